#pragma once
// MWRiddlePlayerController: the companion's riddle screen. It plays the spoken riddle playList[index],
// shows its three picture answers (MWRiddleView) and the blinking figure, and steps through the list with
// the previous and next buttons (wrapping at both ends; a second press within 1.0 s is ignored). A right
// pick adds the riddle's id to the solved record "riddleRecord.plist" in the story folder, under the set's
// key (guessID as decimal text), each id once.
//
//   auto screen = MWPlayerManager::sharedInstance()->riddlePlayer();   // riddle mode (3)
//   screen->setPlayList(riddles);  screen->setPlayingRiddleIndex(0);  screen->setGuessID(7);
//   nav->pushViewController(screen, true);
//
// Whoever opens the screen gives it the list first (at least one riddle); the screen starts the riddle
// itself each time it shows afresh, and a return through the now-playing button (the return flag set)
// leaves the riddle it left as it was. The player manager owns the screen for the rest of the run.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/riddles/MWRiddleData.h"
#include "app/companion/riddles/MWRiddlePlayerAction.h"
#include "app/companion/riddles/MWRiddleView.h"
#include "app/kit/base/MWBaseViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"

class MWRiddleMMView;
class MWRiddleButton;

class MWRiddlePlayerController : public MWBaseViewController,
                                 public MWRiddlePlayActionDelegate,
                                 public MWRiddleViewDelegate {
public:
    static constexpr const char* kRecordFileName = "riddleRecord.plist";

    MWRiddlePlayerController() = default;
    ~MWRiddlePlayerController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // YES while the user wants the riddle to sound.
    virtual bool isPlaying() const;
    virtual void stopStory();
    virtual void pauseStory();
    virtual void resumeStory();
    void playStory();

    void playItemPressed();
    void forWardItemPressed();
    void backWardItemPressed();
    void setButtonType(int32_t type);
    void changeButtonPressFlag() { buttonPressFlag_ = true; }
    void resetPlayButton(const core::Notification& notification);
    void remoteControlNotification(const core::Notification& notification);
    // Records the playing riddle as solved.
    void correctPhotoFrameClick() override;
    void cancel();

    // MWRiddlePlayActionDelegate
    void riddleLoading() override { setButtonType(3); }
    void riddlePlay() override { setButtonType(1); }
    void riddlePause() override { setButtonType(2); }
    void riddleStop() override { setButtonType(2); }

    bool bIsBackToCurrentPlayingLayer() const { return bIsBackToCurrentPlayingLayer_; }
    virtual void setBIsBackToCurrentPlayingLayer(bool v) { bIsBackToCurrentPlayingLayer_ = v; }
    const std::vector<std::shared_ptr<MWRiddleData>>& playList() const { return playList_; }
    void setPlayList(std::vector<std::shared_ptr<MWRiddleData>> list) { playList_ = std::move(list); }
    int32_t playingRiddleIndex() const { return playingRiddleIndex_; }
    void setPlayingRiddleIndex(int32_t i) { playingRiddleIndex_ = i; }
    int32_t guessID() const { return guessID_; }
    void setGuessID(int32_t id) { guessID_ = id; }
    int32_t buttonType() const { return buttonType_; }
    bool buttonPressFlag() const { return buttonPressFlag_; }

    const std::shared_ptr<MWRiddleView>& photoView() const { return photoView_; }
    const std::shared_ptr<MWRiddleMMView>& mmView() const { return mmView_; }
    const std::shared_ptr<MWRiddleButton>& playButton() const { return playButton_; }
    const std::shared_ptr<ui::ImageView>& playButtonSubView() const { return playButtonSubView_; }
    const std::shared_ptr<ui::Button>& prevButton() const { return prevButton_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<MWRiddlePlayerAction>& playerAction() const { return playerAction_; }

    // The solved record: set key → solved riddle ids.
    static core::Json readRecord();

private:
    std::shared_ptr<MWRiddleData> currentRiddle() const;
    void step(int delta);
    void initData();
    void initUI();

    std::shared_ptr<MWRiddleView> photoView_;
    std::shared_ptr<MWRiddleMMView> mmView_;
    std::shared_ptr<MWRiddleButton> playButton_;
    std::shared_ptr<ui::ImageView> playButtonSubView_;
    std::shared_ptr<ui::Button> prevButton_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<MWRiddlePlayerAction> playerAction_;
    std::vector<std::shared_ptr<MWRiddleData>> playList_;
    int32_t playingRiddleIndex_ = 0;
    int32_t guessID_ = 0;
    int32_t buttonType_ = 0;
    bool buttonPressFlag_ = false;
    bool bIsBackToCurrentPlayingLayer_ = false;
    core::Timer pressFlagTimer_;
    std::vector<core::ObserverToken> observers_;
};
