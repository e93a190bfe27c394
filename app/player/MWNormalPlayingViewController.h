#pragma once
// MWNormalPlayingViewController: the full-screen player of audio stories in normal mode, a child screen
// of the playing page (MWPlayingViewController), which creates it, hands it the shared story player and
// calls cancel() before dropping it.
//
//     auto screen = std::make_shared<MWNormalPlayingViewController>();
//     screen->setPlayer(MWStoryPlayerAction::sharedPlayer());   // before the view is loaded
//     contentView->addSubview(screen->view());
//     ...
//     screen->cancel();                                         // drops its delayed calls
//
// From back to front: the story's large picture under a dotted veil; a horizontally paged content area
// with the playlist (page 0), the story picture (page 1) and, when the story has lyrics, the lyrics
// (page 2); the function bar over the picture page (title, play mode, sleep timer, favourite, download),
// which fades in and out with paging; the control bar (progress, previous, play/pause, next); the strip with
// the page dots and the companion-mode button. The screen follows the player, the sleep timer and the
// library through notifications and remembers in the settings which page the user last looked at.
//
// Taps that start player work are guarded: a guarded tap does nothing while its flag is raised, and a
// delayed call lowers it (0.5 s; 1.0 s for the companion-mode button). Short confirmations are toasts of
// 0.5 s centred on the screen.
//
// Thread contract: main thread only; every notification it observes is delivered there.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/player/MWNormalPlayingProgressView.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/alarm/MWNormalAlarmSettingViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

class MWAStory;
class MWLrcView;
class MWNetImageView;
class MWPageView;
class MWStoryPlayerAction;

class MWNormalPlayingViewController : public MWBaseViewController,
                                      public MWPlayingControllerProtocol,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public MWNormalPlayingProgressViewDelegate,
                                      public MWNormalAlarmSettingViewControllerDelegate {
public:
    static constexpr const char* kCellIdentifier = "CELL_ID";
    static constexpr double kToastDuration = 0.5;
    static constexpr double kButtonGuard = 0.5;
    static constexpr double kModeButtonGuard = 1.0;
    // Pages of the content area.
    enum Page : uint32_t { PagePlaylist = 0, PagePicture = 1, PageLyrics = 2 };

    // ---- The story library behind the favourite and download buttons ----
    // The library's managers live on a floor above the player: the root sets these slots at launch
    // (installPlayingScreenHooks in app/shell/wiring). While a slot is unset its question has no answer:
    // no story is in the list (the download button stays enabled), a favourite change or a download is
    // refused and nothing is queued.
    struct StoryLibrary {
        // The story is downloaded or waiting in the download queue.
        std::function<bool(const std::shared_ptr<MWAStory>&)> isInMyStoryList;
        // Adds or removes a favourite; false when the library refused (the favourites are full).
        std::function<bool(const std::shared_ptr<MWAStory>&)> addFavorite;
        std::function<bool(const std::shared_ptr<MWAStory>&)> removeFavorite;
        // True when the library showed an alert instead (no space, mobile network): nothing is queued.
        std::function<bool()> showDownloadAlert;
        std::function<void(const std::shared_ptr<MWAStory>&)> addDownloadTask;
    };
    static StoryLibrary& storyLibrary();
    // The library's announcements the buttons follow (the names its managers post).
    static constexpr const char* kStoryIsFavoriteNotification = "MWStoryIsFavoriteNotification";
    static constexpr const char* kStoryIsNotFavoriteNotification = "MWStoryIsNotFavoriteNotification";
    static constexpr const char* kStoryStartDownloadingNotification = "MWStoryStartDownloadingNotification";
    static constexpr const char* kStoryNoMoreLocalNotification = "MWStoryNoMoreLocalNotification";

    MWNormalPlayingViewController();
    ~MWNormalPlayingViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- The container ----
    std::shared_ptr<MWStoryPlayerAction> player() const override { return player_; }
    void setPlayer(std::shared_ptr<MWStoryPlayerAction> player) override { player_ = std::move(player); }
    // Cancels every delayed call aimed at the screen (guard resets, the companion button's enabling).
    void cancel() override;

    // The player's current story, or null.
    std::shared_ptr<MWAStory> currentData() const;

    // ---- Refreshes (any time after the view is built) ----
    void updateAll();
    void updateZiruDazi();
    void updateBackgroundView();
    void updatePlayButton();
    void updateTitleLabel();
    void updateFavoriteButton();
    bool isCurrentStoryFavorite() const;
    void updateDownloadButton();
    void enableDownloadButton(bool enabled);
    // Rebuilds the pages: 0 (empty playlist), 2 (no lyrics) or 3; then the function bar and the
    // remembered page.
    void updateContentView();
    // Places the page dots and remembers the page shown.
    void updatePageView();
    // Shows the function bar and the time labels over the picture page only, fading with paging.
    void updateFunctionView();
    void updateSleepButton();
    void updateProgressView();
    void updateLrcView();
    void resetProgressView();
    void scrollToPlaylistMiddle();
    // The remembered page, at the end of every rebuild.
    void resetCurrentPage();

    // ---- Actions ----
    void onClickPlayButton();
    void onClickPreviousButton();
    void onClickNextButton();
    void onClickPlaybackModeButton(ui::Button& sender);
    void onClickSleepButton(ui::Button& sender);
    void onClickFavoriteButton(ui::Button& sender);
    void onClickDownloadButton(ui::Button& sender);
    void onClickZiruDaziButton(ui::Button& sender);
    // A tap on (or beside) a page dot turns the content area to that dot's page.
    void onClickPageDot(ui::Button& sender);
    // Lowers all five click guards, then updateAll (the application became active again).
    void updateWhenAppWillEnterForeground();
    // The open sleep-timer panel leaves the window and is released.
    void clearAlarmSettingVC();

    // ---- Callbacks ----
    void onProgressView(MWNormalPlayingProgressView& view, double seconds) override;
    void onCloseNormalAlarmSettingViewController(MWNormalAlarmSettingViewController& controller) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ---- Parts, for the playing page's tests and the command mode ----
    const std::shared_ptr<MWNetImageView>& backgroundImageView() const { return backgroundImageView_; }
    const ui::ViewPtr& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<MWLrcView>& lrcView() const { return lrcView_; }
    const ui::ViewPtr& pictureView() const { return pictureView_; }
    const std::shared_ptr<MWNetImageView>& pictureImageView() const { return pictureImageView_; }
    const std::shared_ptr<ui::TableView>& playlistView() const { return playlistView_; }
    const ui::ViewPtr& navigationView() const { return navigationView_; }
    const std::shared_ptr<ui::ScrollView>& contentView() const { return contentView_; }
    const ui::ViewPtr& functionView() const { return functionView_; }
    const ui::ViewPtr& controlView() const { return controlView_; }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    const std::shared_ptr<ui::ImageView>& playImageView() const { return playImageView_; }
    const std::shared_ptr<ui::Button>& previousButton() const { return previousButton_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<MWNormalPlayingProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& playbackModeButton() const { return playbackModeButton_; }
    const std::shared_ptr<ui::Button>& sleepButton() const { return sleepButton_; }
    const std::shared_ptr<ui::ImageView>& sleepImageView() const { return sleepImageView_; }
    const std::shared_ptr<ui::Label>& sleepTextLabel() const { return sleepTextLabel_; }
    const std::shared_ptr<ui::Button>& favoriteButton() const { return favoriteButton_; }
    const std::shared_ptr<ui::Button>& downloadButton() const { return downloadButton_; }
    const std::shared_ptr<MWPageView>& pageView() const { return pageView_; }
    const std::shared_ptr<ui::Button>& zirudaziButton() const { return zirudaziButton_; }
    // Clear tap targets over the page dots, one a page (the dots themselves are too small to aim at).
    const std::vector<std::shared_ptr<ui::Button>>& pageDotButtons() const { return pageDotButtons_; }
    const std::shared_ptr<MWNormalAlarmSettingViewController>& alarmSettingVC() const {
        return alarmSettingVC_;
    }
    // Pages now in the content area (0, 2 or 3) and the one shown.
    uint32_t pageCount() const;
    uint32_t currentPage() const;
    // Pages the content area to `page` as a person's swipe would end.
    void showPage(uint32_t page);

private:
    std::shared_ptr<MWNormalPlayingViewController> self();
    void initUI();
    void createBackgroundView();
    void createContentView();
    void createFunctionView();
    void createControlView();
    void createNavigationView();
    void observerNotifications();
    void enableButton();
    // One clear tap target over each page dot, remade when the number of pages changes.
    void updatePageDotButtons(const ui::Rect& dotsFrame, uint32_t pages);
    void refreshLibraryButtons();
    void handleFinishedNotification();
    void handleStopedNotification();
    void showToast(const std::string& text);
    // A guarded tap: false while `flag` is raised; otherwise raises it and lowers it after `seconds`.
    double pageWidth() const;

    std::shared_ptr<MWStoryPlayerAction> player_;

    ui::ViewPtr backgroundView_;
    std::shared_ptr<MWNetImageView> backgroundImageView_;
    std::shared_ptr<MWLrcView> lrcView_;
    ui::ViewPtr pictureView_;
    std::shared_ptr<MWNetImageView> pictureImageView_;
    std::shared_ptr<ui::TableView> playlistView_;
    ui::ViewPtr navigationView_;
    std::shared_ptr<ui::ScrollView> contentView_;
    ui::ViewPtr functionView_;
    ui::ViewPtr controlView_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::ImageView> playImageView_;
    std::shared_ptr<ui::Button> previousButton_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<MWNormalPlayingProgressView> progressView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> playbackModeButton_;
    std::shared_ptr<ui::Button> sleepButton_;
    std::shared_ptr<ui::ImageView> sleepImageView_;
    std::shared_ptr<ui::Label> sleepTextLabel_;
    std::shared_ptr<ui::Button> favoriteButton_;
    std::shared_ptr<ui::Button> downloadButton_;
    std::shared_ptr<MWPageView> pageView_;
    std::shared_ptr<ui::Button> zirudaziButton_;
    std::vector<std::shared_ptr<ui::Button>> pageDotButtons_;
    std::shared_ptr<MWNormalAlarmSettingViewController> alarmSettingVC_;

    bool hasClickedPlayButtonFlag_ = false;
    bool hasClickedPreviousButtonFlag_ = false;
    bool hasClickedNextButtonFlag_ = false;
    bool hasClickedPlaylistCellFlag_ = false;
    bool hasClickedModeButtonFlag_ = false;
    core::Timer resetPlayButtonFlag_;
    core::Timer resetPreviousButtonFlag_;
    core::Timer resetNextButtonFlag_;
    core::Timer resetPlaylistCellFlag_;
    core::Timer resetModeButtonFlag_;
    core::Timer enableButtonTimer_;

    std::vector<core::ObserverToken> observers_;
};
