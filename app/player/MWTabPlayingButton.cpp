#include "app/player/MWTabPlayingButton.h"

#include <cairo.h>

#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"

void MWMelodyView::draw(cairo_t* cr, const ui::Rect&) const {
    // Still bars are low; moving bars are drawn at staggered heights.
    const double heights[3] = {animating_ ? 0.6 : 0.3, animating_ ? 1.0 : 0.3, animating_ ? 0.45 : 0.3};
    double w = bounds().width() / 5;
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (int i = 0; i < 3; ++i) {
        double h = bounds().height() * heights[i];
        cairo_rectangle(cr, w * (2 * i), bounds().height() - h, w, h);
    }
    cairo_fill(cr);
}

MWTabPlayingButton::MWTabPlayingButton(const ui::Rect& frame) : ui::Button(frame) {
    setBackgroundColor(ui::Color::clear());
    setImageNamed("t_playing_bg");
    melodyView_ = ui::make<MWMelodyView>(ui::Rect(16, 16, 16, 14));
    melodyView_->setBackgroundColor(ui::Color::clear());
    melodyView_->setUserInteractionEnabled(false);
    addSubview(melodyView_);
}

std::shared_ptr<MWTabPlayingButton> MWTabPlayingButton::create(const ui::Rect& frame) {
    auto b = std::make_shared<MWTabPlayingButton>(frame);
    std::weak_ptr<MWTabPlayingButton> weak = b;
    auto refresh = [weak](const core::Notification&) {
        if (auto self = weak.lock()) {
            self->update();
        }
    };
    auto& center = core::NotificationCenter::defaultCenter();
    for (const char* name : {kMWPlayerStateChangedNotification, kMWRadioPlayStateNotification,
                             kMWRadioPlaylistChangedNotification}) {
        b->observers_.push_back(center.addObserver(name, refresh));
    }
    b->update();
    return b;
}

void MWTabPlayingButton::update() {
    auto radio = MWRadioManager::shareInstance()->streamingRadioController();
    int state = MWStoryPlayerAction::sharedPlayer()->state();
    bool storyActive =
        state == MWStoryPlayerAction::StatePlaying || state == MWStoryPlayerAction::StateLoading;
    if (storyActive && !radio->isPlaying()) {
        melodyView_->startAnimating();
    } else {
        melodyView_->stopAnimating();
    }
}

void MWTabPlayingButton::setHighlighted(bool h) {
    ui::Button::setHighlighted(h);
    setAlpha(h ? 0.5 : 1.0);
}
