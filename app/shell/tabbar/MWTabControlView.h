#pragma once
// The mini-player face of the root tab bar (320 x 49, clear): the current story's picture, title and
// narrator on the left, a play-state button and a next button on the right. It follows the shared story
// player ("MWPlayerStateChangedNotification", "MWPlayerPlaylistIndexChangedNotification", the return to
// the foreground) and the live radio ("MWRadioPlaylistChangedNotification", "MWRadioPlayStateNotification").
//
// Ownership: made with create(); the tab bar controller owns it and wires the buttons. Observers hold the
// view weakly. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/protocol/MWNetImageView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// "UIApplicationWillEnterForegroundNotification" and "UIApplicationDidBecomeActiveNotification": posted by
// the application (ui::Application) on the default centre.
inline constexpr const char* kUIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kUIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";

// The mini player's story picture: a network picture view over the whole button, taking no touches.
class MWTabMiddleButton : public ui::Button {
public:
    explicit MWTabMiddleButton(const ui::Rect& frame);
    const std::shared_ptr<MWNetImageView>& pictureImageView() const { return pictureImageView_; }
    // The default picture shown until (and unless) the address loads, and the address (none: only the
    // default picture).
    void setPicture(const std::string& defaultImageName, const std::string& url);
    const std::string& pictureURL() const { return pictureImageView_->urlPath(); }

private:
    std::shared_ptr<MWNetImageView> pictureImageView_;
};

class MWTabControlView : public ui::View {
public:
    static std::shared_ptr<MWTabControlView> create();
    MWTabControlView();

    void updatePlayStateView();
    void updateRadioPlayState();
    // Starts the loading picture when the live radio is loading.
    void loadingView();
    void updateStoryInfo();
    void updateRadioInfo();
    void updateAll();

    bool isRadio() const { return isRadio_; }
    const std::shared_ptr<ui::View>& storyInfoView() const { return storyInfoView_; }
    const std::shared_ptr<MWTabMiddleButton>& iconButton() const { return iconButton_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& authorLabel() const { return authorLabel_; }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    const std::shared_ptr<ui::ImageView>& playStateView() const { return playStateView_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }

private:
    void initUI();

    bool isRadio_ = false;
    std::shared_ptr<ui::View> storyInfoView_;
    std::shared_ptr<MWTabMiddleButton> iconButton_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> authorLabel_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::ImageView> playStateView_;
    std::shared_ptr<ui::Button> nextButton_;
    std::vector<core::ObserverToken> observers_;
};
