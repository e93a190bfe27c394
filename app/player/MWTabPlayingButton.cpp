#include "app/player/MWTabPlayingButton.h"

#include <cmath>
#include <cstdint>

#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/shell/tabbar/MWTabControlView.h"
#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"

namespace {

// The still heights of the four bars, left to right.
constexpr double kStillHeights[MWMelodyView::kBarCount] = {15, 19, 14, 10};

} // namespace

// ---- MWMelodyView ----

MWMelodyView::MWMelodyView(ui::Rect frame)
    : ui::View(frame), animatingColor_(ui::Color::rgb(98, 187, 7)),
      stopedColor_(ui::Color::rgb(151, 150, 146)) {
    setBackgroundColor(ui::Color::clear());
    const double height = bounds().height();
    for (int i = 0; i < kBarCount; ++i) {
        const double h = random();
        auto bar = ui::make<ui::View>(ui::Rect(kBarSpacing * i, height - h, kBarWidth, h));
        bar->setBackgroundColor(stopedColor_);
        addSubview(bar);
        views_.push_back(std::move(bar));
    }
    stopAnimating();
}

MWMelodyView::~MWMelodyView() = default;

double MWMelodyView::random() const {
    // Whole points of height, times 100: the number of 0.01 steps below the height. Under one point there
    // is no step at all, and a remainder by zero would be undefined: answer the empty bar instead.
    const double height = std::trunc(bounds().height());
    if (!(height >= 1)) {
        return 0;
    }
    const uint64_t steps = static_cast<uint64_t>(std::min(height, 4294967295.0)) * 100u;
    const auto r = static_cast<uint32_t>(core::Random::shared()->next());
    return static_cast<double>(r % steps) / 100;
}

void MWMelodyView::startAnimating() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isAnimating_ = true;
    resetViewColor();
    releaseTimer();
    std::weak_ptr<ui::View> weak = weak_from_this();
    // The timer is a member, so its callback never outlives the view; the weak pointer keeps a callback
    // that drops the last owner from destroying the view under itself.
    timer_.start(kRedrawInterval, true, [this, weak] {
        if (auto self = weak.lock()) {
            redrawViews();
        }
    });
}

void MWMelodyView::stopAnimating() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isAnimating_ = false;
    resetViewColor();
    releaseTimer();
    const double height = bounds().height();
    for (size_t i = 0; i < views_.size() && i < kBarCount; ++i) {
        const ui::Rect f = views_[i]->frame();
        views_[i]->setFrame(ui::Rect(f.origin.x, height - kStillHeights[i], f.size.width, kStillHeights[i]));
    }
}

void MWMelodyView::redrawViews() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double height = bounds().height();
    for (const auto& bar : views_) {
        const double h = random();
        const ui::Rect f = bar->frame();
        bar->setFrame(ui::Rect(f.origin.x, height - h, f.size.width, h));
    }
}

void MWMelodyView::resetViewColor() {
    for (const auto& bar : views_) {
        bar->setBackgroundColor(isAnimating_ ? animatingColor_ : stopedColor_);
    }
}

void MWMelodyView::releaseTimer() {
    if (timer_.isValid()) {
        timer_.invalidate();
    }
}

// ---- MWTabPlayingButton ----

MWTabPlayingButton::MWTabPlayingButton(const ui::Rect& frame) : ui::Button(frame) {
    setImageNamed("t_playing_bg");
    melodyView_ = ui::make<MWMelodyView>(ui::Rect(14, 13, 22, 20));
    melodyView_->setUserInteractionEnabled(false);
    addSubview(melodyView_);
}

MWTabPlayingButton::~MWTabPlayingButton() {
    observers_.clear();
    melodyView_.reset();
}

std::shared_ptr<MWTabPlayingButton> MWTabPlayingButton::create(const ui::Rect& frame) {
    auto b = std::make_shared<MWTabPlayingButton>(frame);
    b->update();
    std::weak_ptr<MWTabPlayingButton> weak = b;
    auto& center = core::NotificationCenter::defaultCenter();
    auto onUpdate = [weak](const core::Notification&) {
        if (auto self = weak.lock()) {
            self->update();
        }
    };
    b->observers_.push_back(center.addObserver(kMWPlayerStateChangedNotification, onUpdate));
    b->observers_.push_back(center.addObserver(kUIApplicationDidBecomeActiveNotification, onUpdate));
    b->observers_.push_back(
        center.addObserver(kMWRadioPlayStateNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) {
                self->updateRadio();
            }
        }));
    return b;
}

// Both read the live radio without making one (the home entry's first visit makes it with the entry's data).
void MWTabPlayingButton::update() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!melodyView_) {
        return;
    }
    auto radio = MWRadioManager::shareInstance()->existingController();
    if (radio && radio->getRadioPlayState() == MWStreamingRadioController::RadioPlaying) {
        return;
    }
    const auto state = MWStoryPlayerAction::sharedPlayer()->state();
    if (state == MWStoryPlayerAction::StatePlaying || state == MWStoryPlayerAction::StateLoading) {
        melodyView_->startAnimating();
    } else {
        melodyView_->stopAnimating();
    }
}

void MWTabPlayingButton::updateRadio() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!melodyView_) {
        return;
    }
    auto radio = MWRadioManager::shareInstance()->existingController();
    const int state = radio ? radio->getRadioPlayState() : MWStreamingRadioController::RadioStopped;
    if (state == MWStreamingRadioController::RadioPlaying ||
        state == MWStreamingRadioController::RadioLoading) {
        melodyView_->startAnimating();
    } else {
        melodyView_->stopAnimating();
    }
}

void MWTabPlayingButton::setHighlighted(bool h) {
    ui::Button::setHighlighted(h);
    setAlpha(h ? 0.5 : 1.0);
}
