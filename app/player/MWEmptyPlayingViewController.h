#pragma once
// MWEmptyPlayingViewController: the playing page's child while nothing has been handed over yet. It only
// holds the player it is given. Thread contract: main thread only.
#include <memory>

#include "app/player/MWPlayingViewController.h"

class MWEmptyPlayingViewController : public MWBaseViewController, public MWPlayingControllerProtocol {
public:
    MWEmptyPlayingViewController() = default;
    ~MWEmptyPlayingViewController() override { player_.reset(); }

    std::shared_ptr<MWStoryPlayerAction> player() const override { return player_; }
    void setPlayer(std::shared_ptr<MWStoryPlayerAction> player) override { player_ = std::move(player); }
    // Nothing to cancel.
    void cancel() override {}

private:
    std::shared_ptr<MWStoryPlayerAction> player_;
};
