/*
 * Turns playback state into moving or resting bars. Story-player changes and the app becoming
 * active run update, while radio changes run updateRadio. Both handlers look up the current state
 * themselves and end in startAnimating or stopAnimating on the melody view, unless they return
 * early. Those two calls set the shared flag, recolour the bars from it and drop the old timer
 * before anything else happens to the bars.
 */
#include "app/player/MWTabPlayingButton.h"

#include "app/foundation/MWWeakNotificationHandler.h"
#include "app/player/MWMelodyBars.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Application.h"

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
        // This height is provisional: stopAnimating at the end of the constructor replaces it, and
        // only the bar's x and width last.
        const double h = random();
        // y grows downwards, so height - h puts the bar's foot on the bottom edge. The x values
        // are 0, 6, 12 and 18, so the last bar ends at 22, the width the button gives this view.
        auto bar = ui::make<ui::View>(ui::Rect(kBarSpacing * i, height - h, kBarWidth, h));
        bar->setBackgroundColor(stopedColor_);
        addSubview(bar);
        // The move empties `bar`, so it has to come after the last use.
        views_.push_back(std::move(bar));
    }
    stopAnimating();
}

MWMelodyView::~MWMelodyView() = default;

double MWMelodyView::random() const {
    return melody_bars::randomHeight(bounds().height());
}

void MWMelodyView::startAnimating() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Set before resetViewColor, which picks the colour by this flag.
    isAnimating_ = true;
    resetViewColor();
    releaseTimer();
    melody_bars::startRedrawing(timer_, *this, kRedrawInterval);
}

void MWMelodyView::stopAnimating() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isAnimating_ = false;
    resetViewColor();
    releaseTimer();
    const double height = bounds().height();
    // setViews can install any number of bars: the double bound keeps the index inside both lists,
    // and bars past the fourth keep their frames.
    for (size_t i = 0; i < views_.size() && i < kBarCount; ++i) {
        const ui::Rect f = views_[i]->frame();
        // In a view 20 high the tops land at 5, 1, 6 and 10.
        views_[i]->setFrame(ui::Rect(f.origin.x, height - kStillHeights[i], f.size.width, kStillHeights[i]));
    }
}

void MWMelodyView::redrawViews() {
    STORYAPP_DCHECK_MAIN_THREAD();
    melody_bars::redraw(views_, bounds().height());
}

void MWMelodyView::resetViewColor() {
    for (const auto& bar : views_) {
        // The colour setters only store a value, so a new colour shows at the next call of this
        // method.
        bar->setBackgroundColor(isAnimating_ ? animatingColor_ : stopedColor_);
    }
}

void MWMelodyView::releaseTimer() {
    // The check lets stopAnimating run with no timer started, as it does from the constructor.
    if (timer_.isValid()) {
        timer_.invalidate();
    }
}

// ---- MWTabPlayingButton ----

MWTabPlayingButton::MWTabPlayingButton(const ui::Rect& frame) : ui::Button(frame) {
    setImageNamed("t_playing_bg");
    // A picture with moving bars and no words: it answers to the page it opens.
    setAccessibilityLabel(kSpokenName);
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
    // A weak pointer needs an owning shared_ptr, which does not exist yet inside the constructor;
    // hence the observers are added here.
    std::weak_ptr<MWTabPlayingButton> weak = b;
    auto& center = core::NotificationCenter::defaultCenter();
    const auto onUpdate = weakNotificationHandler(weak, &MWTabPlayingButton::update);
    b->observers_.push_back(center.addObserver(kMWPlayerStateChangedNotification, onUpdate));
    b->observers_.push_back(center.addObserver(ui::kApplicationDidBecomeActiveNotification, onUpdate));
    b->observers_.push_back(center.addObserver(
        kMWRadioPlayStateNotification, weakNotificationHandler(weak, &MWTabPlayingButton::updateRadio)));
    return b;
}

// Both read the live radio without making one (the home entry's first visit makes it with the entry's data).
void MWTabPlayingButton::update() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // setMelodyView may have stored null.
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
    // With no radio made yet the state counts as stopped, so the bars come to rest.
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
