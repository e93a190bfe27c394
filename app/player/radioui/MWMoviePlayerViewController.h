#pragma once
// MWMoviePlayerViewController: a full-screen movie player screen that turns only to the two landscape
// orientations. The screen owns its movie player, made for the address it is given. Main thread only.
#include <memory>
#include <string>

#include "platform/media/MoviePlayer.h"
#include "platform/ui/ViewController.h"

class MWMoviePlayerViewController : public ui::ViewController {
public:
    explicit MWMoviePlayerViewController(std::string contentURL)
        : moviePlayer_(media::MoviePlayer::create(std::move(contentURL))) {}

    const std::shared_ptr<media::MoviePlayer>& moviePlayer() const { return moviePlayer_; }

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override {
        return o == ui::OrientationLandscapeLeft || o == ui::OrientationLandscapeRight;
    }
    bool shouldAutorotate() override { return true; }
    unsigned supportedInterfaceOrientations() override { return ui::OrientationMaskLandscape; }

private:
    std::shared_ptr<media::MoviePlayer> moviePlayer_;
};
