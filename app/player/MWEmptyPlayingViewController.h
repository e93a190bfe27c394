#pragma once
// MWEmptyPlayingViewController: the playing page's child while nothing has been handed over yet (the tab
// bar's middle button before any story played). It holds the player it is given and tells the child that
// no story plays, in the words and with the face the rest of the player uses for that: the mini player's
// "没有正在播放的故事" under the face shown where a story has no picture yet. The container's back button
// stays above it. Thread contract: main thread only.
#include <memory>

#include "app/player/MWPlayingViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWEmptyPlayingViewController : public MWBaseViewController, public MWPlayingControllerProtocol {
public:
    static constexpr const char* kNoStoryText = "没有正在播放的故事";
    static constexpr const char* kFacePicture = "default_happy";

    MWEmptyPlayingViewController() = default;
    ~MWEmptyPlayingViewController() override { player_.reset(); }

    // A plain view of the main screen's bounds (the container's content view).
    void loadView() override;
    // The page colour, the face and the text, centred on the page.
    void viewDidLoad() override;

    std::shared_ptr<MWStoryPlayerAction> player() const override { return player_; }
    void setPlayer(std::shared_ptr<MWStoryPlayerAction> player) override { player_ = std::move(player); }
    // Nothing to cancel.
    void cancel() override {}

    const std::shared_ptr<ui::ImageView>& faceView() const { return faceView_; }
    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }

private:
    std::shared_ptr<MWStoryPlayerAction> player_;
    std::shared_ptr<ui::ImageView> faceView_;
    std::shared_ptr<ui::Label> textLabel_;
};
