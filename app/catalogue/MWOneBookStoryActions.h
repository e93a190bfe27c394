#pragma once
// MWOneBookStoryActions: what the album story list (and every list built on it) does with its stories
// besides playing them: the per-story menu opened by a row's menu button (download, favourite, add to a
// custom list, view the album), download-all (which first loads every remaining page, then queues every
// story not yet downloaded), add-all to the custom list named after the album, and the download-all
// button's title.
//
//     class Screen : public ..., public MWOneBookStoryActionsHost { ... };   // lends its fields
//     actions_ = MWOneBookStoryActions::create(screen);      // the screen keeps it
//     cell->setOneDelegate(actions_);                         // row menu buttons → onePress
//     batchView->downloadButton → actions_->getMoreStory(); loveButton → actions_->allLove();
//     after each page: actions_->checkAllDownLoadButtonEnable(); and, while isGetAll is set,
//     actions_->updateProgress() then either the next page or actions_->hasGetAllInfo().
//
// The one rule: the list that download-all queues is taken on the main thread when queueing starts; the
// work queue only sees that copy, so a page arriving or the screen going away meanwhile changes nothing.
//
// Ownership: the host is not retained (the screen owns these actions); with the host gone every operation
// does nothing. The menu, once opened, is kept until the next one. Main thread only; the queued work runs
// on the serial work queue and its completion back on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWDataManager.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/kit/common/MWShowAllDownloaAlert.h"
#include "app/library/MWOneBookStorysCell.h"
#include "platform/core/Timer.h"
#include "platform/ui/ViewController.h"

class MWAStory;

// The album screen's side of the actions: its fields and the few operations they call. Main thread.
class MWOneBookStoryActionsHost {
public:
    virtual ~MWOneBookStoryActionsHost() = default;

    // The album is a video album (chooses the video menus and the video badge).
    virtual bool isVideo() const = 0;
    // The album's name (toasts, the custom list's name).
    virtual std::string bookTitle() const = 0;
    // The screen is a collection list (its menus offer "查看专辑").
    virtual bool isCollectionList() const { return false; }
    // The shown items in order (stories, possibly other objects).
    virtual const MWCacheArray& itemArray() const = 0;
    // How many items are loaded, videos included (may exceed the shown items when videos are hidden).
    virtual size_t loadedItemCount() const = 0;
    // The server's total for the list.
    virtual int64_t netCount() const = 0;
    // Set while every page is being loaded for download-all.
    virtual bool isGetAll() const = 0;
    virtual void setIsGetAll(bool v) = 0;
    // Asks for the next page (the screen calls back updateProgress / hasGetAllInfo while isGetAll is set).
    virtual void reloadTableViewDataSource() = 0;
    // Cancels the running page request.
    virtual void cancelAction() = 0;
    virtual void reloadTable() = 0;
    // The download-all button's title in its normal state.
    virtual void setDownloadAllTitle(const std::string& title) = 0;
    // Pushes a screen on the host's navigation stack, animated.
    virtual void pushViewController(const std::shared_ptr<ui::ViewController>& controller) = 0;
};

class MWOneBookStoryActions : public MWOneBookStoryDelete,
                              public MWNewStoryMenuViewSelectDelegate,
                              public allDownloadDelegate,
                              public std::enable_shared_from_this<MWOneBookStoryActions> {
public:
    // Menu entries (function types of the story menu).
    static constexpr int32_t kFunctionFavorite = 6;
    static constexpr int32_t kFunctionDownload = 7;
    static constexpr int32_t kFunctionAddToList = 8;
    static constexpr int32_t kFunctionViewAlbum = 9;
    static constexpr int32_t kFunctionUnfavorite = 11;
    static constexpr int32_t kFunctionDownloaded = 17;
    // Download-all titles.
    static constexpr const char* kDownloadAllTitle = "全部下载";
    static constexpr const char* kDownloadedTitle = "已下载";
    // Statistics events.
    static constexpr const char* kStatDownloadAll = "MWStat_4_4_album_story_download_all";
    static constexpr const char* kStatAddAll = "MWStat_4_4_album_story_add_all";
    // How long the toasts stay.
    static constexpr double kToastSeconds = 1.0;

    explicit MWOneBookStoryActions(std::weak_ptr<MWOneBookStoryActionsHost> host);
    static std::shared_ptr<MWOneBookStoryActions> create(std::weak_ptr<MWOneBookStoryActionsHost> host);

    // The menu type for a story: video albums 27 (listed) / 28; audio albums from 19 to 26 by listed,
    // favourite and collection list.
    static int menuTypeFor(bool albumIsVideo, bool listed, bool favorite, bool collectionList);

    // A row's menu button: opens the story menu (the previous menu's delegate is cleared).
    void onePress(const std::shared_ptr<MWAStory>& story) override;
    // A menu choice: 6/11 favourite, 7 download, 8 custom list chooser, 9 album; others nothing.
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;

    // The batch row's download button.
    void getMoreStory();
    // The batch row's love button: the whole album into the custom list named after it (audio only).
    void allLove();
    // Every page is loaded in download-all mode: queue, then leave the mode.
    void hasGetAllInfo();
    // The progress alert follows the received items (videos included) over the server's total.
    void updateProgress();
    // The progress alert's cancel: leave the mode and cancel the page request.
    void cancelAllDownloadRequest() override;
    void showDownloadProgressAlert();
    // Queues every shown story not yet local or downloading (see the class comment for the snapshot).
    void addAllStoryToQueue();
    // After n stories were queued: badges and the table.
    void reRenderView(int64_t n);
    // "全部下载" when some shown story is not yet local or downloading, else "已下载"; a shown item that
    // is not a story ends the walk and leaves the title as it is.
    void checkAllDownLoadButtonEnable();

    const std::shared_ptr<MWNewStoryMenuView>& menuView() const { return menuView_; }

private:
    void toggleFavorite(const std::shared_ptr<MWAStory>& story, int32_t functionType);
    void downloadOne(const std::shared_ptr<MWAStory>& story);
    bool everyShownStoryListed() const;

    std::weak_ptr<MWOneBookStoryActionsHost> host_;
    std::shared_ptr<MWNewStoryMenuView> menuView_;
    core::Timer reloadTimer_;
};
