#pragma once
// MWDownloadingController: the screen "正在下载". It lists the download engine's downloading list, one
// MWMyStoryDownloadCell a row (progress bar and state word, following the story), and lets the user
// pause or resume a row by tapping it, delete a row with its "删除" button, and start, pause or delete
// everything from the toolbar:
//
//     nav->pushViewController(std::make_shared<MWDownloadingController>(), true);
//
// The list is taken from the engine each time the screen comes into view; while it is visible the screen
// is the engine's progress delegate, and finished stories (storyDownloadFinished, "refreshMystoryView")
// leave the list at once. With "videoEnable" off only the audio stories are shown. While the Wi-Fi-only
// rule forbids downloading, the shown stories are marked paused and taps and start all show the Wi-Fi-only
// alert instead.
//
// Thread contract: main thread only. Start all and delete all run on the serial work queue and finish on
// the main thread; a second one while the first is pending is ignored.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWSingleOperationQueue.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoryBaseController.h"
#include "app/library/MWMyStoryDownloadCell.h"
#include "platform/core/NotificationCenter.h"

class MWDownloadingController : public MWMyStoryBaseController, public MWStroyProgressDelegate {
public:
    static constexpr const char* kTitle = "正在下载";
    static constexpr const char* kCellIdentifier = "downloadingCell";
    static constexpr int kDeleteButtonTag = 700;
    static constexpr int kDeleteAllAlertTag = 24;
    static constexpr int kWifiOnlyAlertTag = 25;
    static constexpr int kDeleteAllCoverTag = 890;
    static constexpr int kToolbarLayout = 0;
    static constexpr const char* kWifiOnlyAlertTitle =
        "仅在wifi网络下才能开始下载!\n如需修改，请设置【系统设置】中的【仅wifi下载故事】功能";

    // Hides the bottom bar when pushed.
    MWDownloadingController();
    ~MWDownloadingController() override;

    ScreenKind screenKind() const override { return ScreenKind::downloading; }

    void viewDidLoad() override;
    // Title, the list from the engine, the layout; becomes the engine's progress delegate and observes
    // "refreshMystoryView".
    void viewWillAppear(bool animated) override;
    // Stops being the progress delegate and observing.
    void viewWillDisappear(bool animated) override;

    // ---- Rows ----
    // The shown list: every story with "videoEnable" on, else the audio ones only.
    MWCacheArray& items() override;
    const MWCacheArray& items() const override;
    // Keeps the list and rebuilds the list without videos.
    void setItems(MWCacheArray items) override;
    const Items& itemArray() const override { return items(); }
    const MWCacheArray& itemExceptVideoArray() const { return itemExceptVideoArray_; }

    // items = a copy of the engine's list without the stories already finished (their files are done and
    // they are on their way into the library); all paused while the Wi-Fi-only rule forbids downloading;
    // the playing mark; reload.
    void generateDataSource() override;
    // The table under the toolbar, or the empty view and no toolbar when nothing is left.
    void checkUIState();
    // Takes the story out of both lists and its row out of the table; an emptied list sets the
    // downloading badge to 0.
    void deleteStory(const std::shared_ptr<MWAStory>& story);
    // A row's "删除": the deletion statistic (audio), the engine's removal, then deleteStory.
    void deleteStoryAction(ui::Button& button);
    void showWifiDownloadOnlyAlert();

    // MWStroyProgressDelegate: the story finished; its row goes.
    void storyDownloadFinished(const std::shared_ptr<MWAStory>& story) override;
    // "refreshMystoryView": the story (the notification's object) goes, then the empty state and toolbar.
    void refreshView(const core::Notification& notification);

    // ---- Toolbar ----
    void myStoryHeaderViewAllStart() override;
    void myStoryHeaderViewAllStop() override;
    void myStoryHeaderViewAllDelete() override;

    // ---- Table ----
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // Pauses a waiting or downloading story; resumes a paused or failed one.
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void addDeleteButtonToCell(MWMyStoryDownloadCell& cell);
    void updateDownloadCell(MWMyStoryDownloadCell& cell, const ui::IndexPath& indexPath);

    // The answers of the delete-all confirmation (24) and the Wi-Fi-only alert (25).
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    // The settings screen the Wi-Fi-only alert's second button pushes. The root sets it at launch
    // (installLibraryHooks in app/shell/wiring); unset, that button only closes the alert.
    static std::function<std::shared_ptr<ui::ViewController>()>& settingsScreenMaker();

    // Pending work-queue operations (tests).
    bool isStartAllPending() const { return operation_ != nullptr; }
    bool isDeleteAllPending() const { return allDeleteOperation_ != nullptr; }

private:
    std::shared_ptr<MWDownloadingController> selfPtr();
    bool downloadAllowedNow() const;
    std::vector<std::shared_ptr<MWAStory>> shownStories() const;

    MWCacheArray itemExceptVideoArray_;
    MWSingleOperationQueue::OperationPtr operation_;
    MWSingleOperationQueue::OperationPtr allDeleteOperation_;
    core::ObserverToken refreshToken_;
};
