#pragma once
// MWRecordPlayPageController: what the record play pages (the confirm screen and the local recording page)
// share on top of MWNewRecordBaseController: the page's views (title bar, photo slideshow, button bar,
// time bar), the play list with its index, the 0.25 s progress timer, previous/next with their 1.0 s
// guard, seeking after a drag, and the reactions to the record player's messages.
//
//     class MyPage : public MWRecordPlayPageController { void playRecord() override { ... } };
//     page->setPlayList(records); page->setRecordIndex(2);
//     navigationController->pushViewController(page, true);
//
// Subclasses build their views in viewDidLoad after calling this class's, and fill the hooks playRecord,
// changePlayView, recordImageViewPress, addPhotosPress and recordStopped. Player messages: loading shows
// state 3 on the button bar, playing 1 (and runs the slideshow), paused 2 (and stops it); a stop shows 2,
// and at the end of the file (reason 1) the time bar goes back to zero and the next recording of the list
// plays, so a list plays in a loop.
//
// Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/recording/MWNewRecordBaseController.h"
#include "app/recording/screens/MWRecordFunctionDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"

class CDRecord;
class MWNewRecordNavView;
class MWPlayerFuctionView;
class MWRecordImageView;
class MWRecordProgressView;
namespace ui {
class ScrollView;
}

class MWRecordPlayPageController : public MWNewRecordBaseController,
                                   public MWRecordPlayActionDelegate,
                                   public MWRecordFunctionDelegate,
                                   public MWNewRecordNavViewDelegate,
                                   public MWRecordImageViewDelegate {
public:
    static constexpr double kProgressTick = 0.25;
    static constexpr double kButtonGuardSeconds = 1.0;

    MWRecordPlayPageController();
    ~MWRecordPlayPageController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Hooks (empty here) ----
    // Plays the current entry of the play list.
    virtual void playRecord() {}
    virtual void changePlayView() {}
    void recordImageViewPress() override {}
    void addPhotosPress() override {}
    // After the bars showed the stop (the stream player's reason).
    virtual void recordStopped(int32_t reason) { (void)reason; }

    // ---- Photos ----
    // The signed-in user's photo-wall pictures as the slideshow, or the page's add-photo prompt (signed
    // out, or no picture on the wall). Pages call it when they appear; the page then follows sign-in,
    // sign-out and each photo the wall saves ("MWPhotoWallDataUpdated" type 1, once per path) while shown.
    void showPhotos();
    // The add-photo prompt of the page (the confirm screen shows the star field's).
    virtual void showPhotoPrompt();
    // Signed out: the QQ sign-in over this page; signed in: the photo-wall page from the hand-off.
    void addPhotos();
    // Makes the photo-wall page (set at start-up by the account subsystem); unset: nothing opens.
    using PhotoWallScreenMaker = std::function<std::shared_ptr<ui::ViewController>()>;
    static void setPhotoWallScreenMaker(PhotoWallScreenMaker maker);
    static PhotoWallScreenMaker photoWallScreenMaker();
    const std::vector<std::string>& currentImages() const { return currentImages_; }

    // ---- Playing ----
    // Plays a saved recording's MP3 ("recorders/<display_name><last 18 characters of audio_fileName>").
    void playRecordWithData(const std::shared_ptr<CDRecord>& record);
    // Plays a file path or address.
    void playRecordAtPath(const std::string& path);
    void stopStory() override;
    // Cancels the page's delayed calls (previous and next are accepted again at once).
    virtual void cancel();
    // The progress timer's tick.
    void updateMusicPlayer();

    // ---- Delegates ----
    void playButtonPress() override;
    void nextButtonPress() override;
    void preButtonPress() override;
    void drugStopAtPoint(float point) override;
    // Where a drag released at fraction `point` seeks, with `loaded` of `duration` seconds held: within the
    // loaded part its place (the end when past 95 % or less than 6 s before it); beyond it the loaded edge
    // (the end when nearly all is loaded); nothing when nothing is loaded or the duration is 0.
    static std::optional<double> seekTarget(double point, double loaded, double duration);
    void navViewBackPress() override;
    void recordLoading() override;
    void recordPlay() override;
    void recordPause() override;
    using MWRecordPlayActionDelegate::recordStop;
    void recordStop(int32_t reason) override;

    // ---- Properties ----
    const std::vector<std::shared_ptr<CDRecord>>& playList() const { return playList_; }
    void setPlayList(std::vector<std::shared_ptr<CDRecord>> list) { playList_ = std::move(list); }
    int32_t recordIndex() const { return recordIndex_; }
    void setRecordIndex(int32_t index) { recordIndex_ = index; }
    int32_t viewStatus() const { return viewStatus_; }
    int32_t bgMusicID() const { return bgMusicID_; }
    bool buttonPressFlag() const { return buttonPressFlag_; }
    bool isProgressTimerRunning() const { return progressTimer_.isValid(); }

    const std::shared_ptr<MWNewRecordNavView>& navView() const { return navView_; }
    const std::shared_ptr<MWRecordImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<MWPlayerFuctionView>& functionView() const { return functionView_; }
    const std::shared_ptr<MWRecordProgressView>& progressView() const { return progressView_; }

protected:
    void startProgressTimer();
    void stopProgressTimer();
    // Every bar that shows a state.
    virtual void setBarsState(int32_t state);

    std::vector<std::shared_ptr<CDRecord>> playList_;
    int32_t recordIndex_ = 0;
    int32_t viewStatus_ = 0;
    int32_t bgMusicID_ = 0;
    bool buttonPressFlag_ = true;
    std::shared_ptr<ui::ScrollView> rootScrollView_;
    std::shared_ptr<MWNewRecordNavView> navView_;
    std::shared_ptr<MWRecordImageView> imageView_;
    std::shared_ptr<MWPlayerFuctionView> functionView_;
    std::shared_ptr<MWRecordProgressView> progressView_;
    std::vector<std::string> currentImages_;

private:
    void observePhotos();
    void onePhotoDownLoadFinish(const core::Json& info);

    void step(int32_t delta);

    core::Timer progressTimer_;
    core::Timer buttonGuard_;
    core::ObserverToken loginToken_;
    core::ObserverToken logoutToken_;
    core::ObserverToken photoToken_;
};
