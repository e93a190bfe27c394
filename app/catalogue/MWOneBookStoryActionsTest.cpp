// The album list's story actions over the real download engine, library and local content server: the
// story menu's entries by story state, each menu choice reaching the engine or the library, download-all
// with and without pages to load, add-all, and the download-all title.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/catalogue/MWBatchView.h"
#include "app/catalogue/MWCheckAlbumInfoViewController.h"
#include "app/catalogue/MWOneBookStoryActions.h"
#include "app/catalogue/MWOneBookStoryActionsBridge.h"
#include "app/library/DownloadTestSupport.h"
#include "app/library/MWCustomDetailController.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWMyPageStoryCell.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "platform/core/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/AlbumServant.h"
#include "testing/content-server/LibraryCatalogue.h"

namespace album_actions_test {
namespace {

using download_test::DownloadTest;
using ui::TestDriver;
using Handler = MWLocalStoryHandler;
using Stories = std::vector<std::shared_ptr<MWAStory>>;

// The album screen's side, recorded.
class Album : public MWOneBookStoryActionsHost {
public:
    bool isVideo() const override { return video; }
    std::string bookTitle() const override { return title; }
    bool isCollectionList() const override { return collection; }
    const MWCacheArray& itemArray() const override { return items; }
    size_t loadedItemCount() const override { return items.size(); }
    int64_t netCount() const override { return total; }
    bool isGetAll() const override { return getAll; }
    void setIsGetAll(bool v) override { getAll = v; }
    void reloadTableViewDataSource() override { ++pageRequests; }
    void cancelAction() override { ++cancels; }
    void reloadTable() override { ++reloads; }
    void setDownloadAllTitle(const std::string& t) override { allTitle = t; }
    void pushViewController(const std::shared_ptr<ui::ViewController>& c) override { pushed.push_back(c); }

    void show(const Stories& stories) {
        items.clear();
        append(stories);
    }
    void append(const Stories& stories) {
        for (const auto& s : stories)
            items.push_back(MWCacheValue(s));
    }

    bool video = false;
    bool collection = false;
    std::string title = "睡前故事";
    MWCacheArray items;
    int64_t total = 0;
    bool getAll = false;
    int pageRequests = 0, cancels = 0, reloads = 0;
    std::string allTitle;
    std::vector<std::shared_ptr<ui::ViewController>> pushed;
};

class AlbumStoryActionsTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        setFreeSpace(10ull << 30);
        ASSERT_TRUE(runOnWorkQueueAndWait([] {
            Handler::createMyLoveFolder();
            Handler::createHistoryFolder();
            Handler::createVideoHistoryFolder();
        }));
        MWMyStoriesManager::destroyInstance();
        ui::Application::reset();
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        album = std::make_shared<Album>();
        actions = MWOneBookStoryActions::create(album);
    }
    void TearDown() override {
        EXPECT_TRUE(drainWorkQueue());
        actions.reset();
        window.reset();
        ui::Application::reset();
        MWShowAllDownloaAlert::destroySharedInstance();
        MWMyStoriesManager::destroyInstance();
        core::files::setFreeSpaceSource(nullptr);
        DownloadTest::TearDown();
    }
    static void setFreeSpace(uint64_t bytes) {
        core::files::setFreeSpaceSource(
            [bytes](const std::string&) { return std::optional<uint64_t>(bytes); });
    }
    void advance(double seconds) {
        clock_.advance(seconds);
        TestDriver::runDue();
    }
    static std::shared_ptr<MWAStory> plain(int64_t id, bool video = false) {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("story " + std::to_string(id));
        s->setIsVideo(video);
        return s;
    }
    static Stories plains(int64_t first, int count) {
        Stories out;
        for (int i = 0; i < count; ++i)
            out.push_back(plain(first + i));
        return out;
    }
    // Opens the story's menu and answers the function types of its rows.
    std::vector<int32_t> openMenu(const std::shared_ptr<MWAStory>& story) {
        actions->onePress(story);
        advance(0.5);
        return actions->menuView() ? actions->menuView()->rowFunctionTypes() : std::vector<int32_t>{};
    }
    // Opens the story's menu and picks the row with the function type, as a person would.
    void choose(const std::shared_ptr<MWAStory>& story, int32_t functionType) {
        const auto rows = openMenu(story);
        const auto at = std::find(rows.begin(), rows.end(), functionType);
        ASSERT_NE(at, rows.end()) << "no row " << functionType;
        ASSERT_TRUE(TestDriver::selectRow(actions->menuView()->tableView(), {0, int(at - rows.begin())}));
        advance(1);
    }
    static const std::vector<std::string>& toasts() { return ui::Application::shared().toastHistory(); }
    static std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (const auto& alert : ui::Application::shared().visibleAlerts())
            titles.push_back(alert->title());
        return titles;
    }
    static bool inDownloading(int64_t id) { return Handler::hasStoryInDownload(id); }
    void fillFavourites(int64_t first, int count) {
        ASSERT_TRUE(runOnWorkQueueAndWait([&] { Handler::addStorysToMyLove(plains(first, count)); }));
        core::RunLoop::main()->runUntilIdle();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<Album> album;
    std::shared_ptr<MWOneBookStoryActions> actions;
};

TEST_F(AlbumStoryActionsTest, MenuTypeByAlbumKindStoryStateAndScreen) {
    struct Case {
        bool video, listed, favorite, collection;
        int type;
    } cases[] = {
        {true, true, false, false, 27},   {true, true, true, true, 27},    {true, false, true, false, 28},
        {false, false, false, false, 25}, {false, false, true, false, 26}, {false, true, false, false, 24},
        {false, true, true, false, 23},   {false, false, false, true, 21}, {false, false, true, true, 22},
        {false, true, false, true, 20},   {false, true, true, true, 19},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWOneBookStoryActions::menuTypeFor(c.video, c.listed, c.favorite, c.collection), c.type)
            << c.video << c.listed << c.favorite << c.collection;
    }
}

TEST_F(AlbumStoryActionsTest, MenuRowsFollowTheLibraryState) {
    auto story = plain(301);
    album->show({story});
    EXPECT_EQ(openMenu(story), (std::vector<int32_t>{7, 6, 8}));
    EXPECT_EQ(actions->menuView()->title(), "story 301");

    // A favourite audio story that is downloading, in an album.
    ASSERT_TRUE(runOnWorkQueueAndWait([&] {
        Handler::addStorysToDownload({story});
        Handler::addStorysToMyLove({story});
    }));
    core::RunLoop::main()->runUntilIdle();
    auto first = actions->menuView();
    EXPECT_EQ(openMenu(story), (std::vector<int32_t>{17, 11, 8}));
    EXPECT_FALSE(first->delegate()) << "the previous menu no longer reports here";

    album->collection = true;
    EXPECT_EQ(openMenu(story), (std::vector<int32_t>{17, 11, 8, 9}));
    // A video album offers only the download row, whatever the story says.
    album->video = true;
    EXPECT_EQ(openMenu(story), (std::vector<int32_t>{17}));
    EXPECT_EQ(openMenu(plain(302)), (std::vector<int32_t>{7}));
}

TEST_F(AlbumStoryActionsTest, DownloadFromTheMenuQueuesTheStoryAndItArrives) {
    const std::string audio = download_test::patternBytes(40000, 311);
    auto story = serveStory(311, audio);
    auto other = plain(312);
    album->show({story, other});
    album->allTitle = "全部下载";
    // The story's sound is held until the queued state is checked: on loopback it could otherwise arrive
    // while the menu's choice is still being handled, and the story would no longer be downloading.
    download_test::ReplyHold hold(server(), audioPath(311), audio);

    choose(story, MWOneBookStoryActions::kFunctionDownload);
    EXPECT_TRUE(story->bIsInLocal());
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->isInMyStoryList(story));
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), "《story 311》成功加入下载队列～\n请在“我“中查看");
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 1);
    EXPECT_EQ(album->allTitle, "全部下载") << "another story is not listed yet";
    const int reloads = album->reloads;
    advance(0.2);
    EXPECT_EQ(album->reloads, reloads + 1) << "the table reloads shortly after";

    hold.release();
    ASSERT_TRUE(waitUntilLocal(311));
    EXPECT_EQ(download_test::readFile(finishedPath(311)), download_test::patternBytes(40000, 311));

    // The last unlisted story: the download-all title turns to "已下载". A second download of a listed
    // story queues nothing more.
    choose(other, MWOneBookStoryActions::kFunctionDownload);
    EXPECT_EQ(album->allTitle, "已下载");
    ASSERT_TRUE(drainWorkQueue());
    const size_t shown = toasts().size();
    choose(other, MWOneBookStoryActions::kFunctionDownloaded);
    actions->selectEvent(*actions->menuView(), MWOneBookStoryActions::kFunctionDownload);
    EXPECT_EQ(toasts().size(), shown);
}

TEST_F(AlbumStoryActionsTest, DownloadStopsAtTheDiskSpaceAlert) {
    setFreeSpace(1000);
    auto story = plain(321);
    album->show({story});
    choose(story, MWOneBookStoryActions::kFunctionDownload);
    EXPECT_FALSE(MWDownLoadManager::sharedInstance()->isInMyStoryList(story));
    EXPECT_FALSE(story->bIsInLocal());
    EXPECT_EQ(alertTitles().size(), 1u);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(AlbumStoryActionsTest, FavouriteTogglesInTheLibraryAndTheToastFollowsSuccess) {
    auto story = plain(331);
    album->show({story});

    choose(story, MWOneBookStoryActions::kFunctionFavorite);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(Handler::hasStoryInMylove(331));
    EXPECT_TRUE(story->bIsInFavorite());
    EXPECT_EQ(toasts().back(), "已经将故事《story 331》添加到喜欢列表！");

    choose(story, MWOneBookStoryActions::kFunctionUnfavorite);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(Handler::hasStoryInMylove(331));
    EXPECT_FALSE(story->bIsInFavorite());
    EXPECT_EQ(toasts().back(), "已经将故事《story 331》从喜欢列表移除！");

    // Full favourites refuse the story: the limit message only, no confirmation, the mark unchanged.
    fillFavourites(5000, 100);
    const size_t shown = toasts().size();
    choose(story, MWOneBookStoryActions::kFunctionFavorite);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(Handler::hasStoryInMylove(331));
    EXPECT_FALSE(story->bIsInFavorite());
    EXPECT_EQ(toasts().size(), shown);
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"我喜欢列表的上限为100个"});
}

TEST_F(AlbumStoryActionsTest, FavouriteChoiceFollowsTheLibraryNotTheFreshRecord) {
    // The story became a favourite elsewhere; the album's page brings a new record of it whose own mark
    // is clear. The menu offers "取消喜欢", and choosing it removes the story (not adds it again).
    fillFavourites(351, 1);
    auto story = plain(351);
    ASSERT_FALSE(story->bIsInFavorite());
    album->show({story});

    choose(story, MWOneBookStoryActions::kFunctionUnfavorite);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(Handler::hasStoryInMylove(351));
    EXPECT_FALSE(story->bIsInFavorite());
    EXPECT_EQ(toasts().back(), "已经将故事《story 351》从喜欢列表移除！");

    // And the other way round: a record marked favourite that the library no longer holds is added.
    story->setBIsInFavorite(true);
    choose(story, MWOneBookStoryActions::kFunctionFavorite);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(Handler::hasStoryInMylove(351));
    EXPECT_TRUE(story->bIsInFavorite());
    EXPECT_EQ(toasts().back(), "已经将故事《story 351》添加到喜欢列表！");
}

TEST_F(AlbumStoryActionsTest, ListAndAlbumChoicesPushTheirScreens) {
    auto story = plain(341);
    album->show({story});
    album->collection = true;
    choose(story, MWOneBookStoryActions::kFunctionAddToList);
    choose(story, MWOneBookStoryActions::kFunctionViewAlbum);
    ASSERT_EQ(album->pushed.size(), 2u);
    auto chooser = std::dynamic_pointer_cast<MWCustomListChooseController>(album->pushed[0]);
    ASSERT_TRUE(chooser);
    // On a collection list the story goes as it is: the collection's title names no album.
    EXPECT_EQ(chooser->story(), story);
    auto albumScreen = std::dynamic_pointer_cast<MWCheckAlbumInfoViewController>(album->pushed[1]);
    ASSERT_TRUE(albumScreen);
    EXPECT_EQ(albumScreen->story(), story);
}

TEST_F(AlbumStoryActionsTest, DownloadAllWithEveryPageLoadedQueuesAtOnce) {
    auto served = serveStory(351, download_test::patternBytes(30000, 351));
    Stories stories{served, plain(352), plain(353)};
    album->show(stories);
    album->total = 3;
    ASSERT_TRUE(runOnWorkQueueAndWait([&] { Handler::addStorysToDownload({stories[1]}); }));
    MWDownLoadManager::sharedInstance()->addStoriesToLocalAndDownloadingArray({stories[1]});

    net::Reachability::setNetworkStatus(net::NotReachable); // no network check when nothing is missing
    actions->getMoreStory();
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    EXPECT_TRUE(alertTitles().empty()) << "no progress alert";
    EXPECT_EQ(album->pageRequests, 0);
    EXPECT_EQ(album->allTitle, "已下载");
    EXPECT_EQ(toasts().back(), "《睡前故事》成功加入下载队列～\n请在“我”中查看！");
    ASSERT_TRUE(drainWorkQueue());

    for (const auto& s : stories)
        EXPECT_TRUE(inDownloading(s->storyID()) || Handler::hasStoryInLocal(s->storyID())) << s->storyID();
    EXPECT_GE(album->reloads, 1);
    ASSERT_TRUE(waitUntilLocal(351));
    // Counted once the served story's move has settled (it may finish at any time after the queueing).
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 1)
        << "the two not listed before, less the one downloaded since";
}

TEST_F(AlbumStoryActionsTest, DownloadAllOnMobileDataWithWifiOnlyRegistersButStartsNothing) {
    net::Reachability::setNetworkStatus(net::ReachableViaWWAN);
    MWUserDefaults::setBool(true, "DownloadWifiOnly");
    auto served = serveStory(361, download_test::patternBytes(20000, 361));
    album->show({served});
    album->total = 1;
    actions->getMoreStory();
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(inDownloading(361));
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->isInMyStoryList(served));
    EXPECT_TRUE(server().filesRequested(audioPath(361)).empty());
}

TEST_F(AlbumStoryActionsTest, DownloadAllLoadsTheMissingPagesWithProgressThenQueues) {
    album->show(plains(400, 99));
    album->total = 250;
    actions->getMoreStory();
    EXPECT_TRUE(album->getAll);
    EXPECT_EQ(album->pageRequests, 1);
    auto alert = MWShowAllDownloaAlert::sharedInstance();
    ASSERT_TRUE(alert->percentLabel());
    EXPECT_EQ(alert->percentLabel()->text(), "39%");
    actions->getMoreStory();
    EXPECT_EQ(album->pageRequests, 1) << "ignored while the pages load";

    // The screen's page loop: after each page, the progress, then the next page or the finish.
    album->append(plains(499, 99));
    actions->updateProgress();
    EXPECT_EQ(alert->percentLabel()->text(), "79%");
    album->append(plains(598, 52));
    actions->updateProgress();
    EXPECT_TRUE(alertTitles().empty()) << "the alert closes itself at 100 %";
    actions->hasGetAllInfo();
    EXPECT_FALSE(album->getAll);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(inDownloading(400));
    EXPECT_TRUE(inDownloading(649));
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 250);
}

TEST_F(AlbumStoryActionsTest, DownloadAllWithoutNetworkOrCancelledQueuesNothing) {
    album->show(plains(700, 10));
    album->total = 40;
    net::Reachability::setNetworkStatus(net::NotReachable);
    actions->getMoreStory();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"网络读取失败"});
    EXPECT_FALSE(album->getAll);
    EXPECT_EQ(album->pageRequests, 0);

    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    actions->getMoreStory();
    ASSERT_TRUE(album->getAll);
    actions->cancelAllDownloadRequest();
    EXPECT_FALSE(album->getAll);
    EXPECT_EQ(album->cancels, 1);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(inDownloading(700));
}

TEST_F(AlbumStoryActionsTest, DownloadAllOfAnEmptyAlbumOnlyConfirms) {
    actions->getMoreStory();
    EXPECT_EQ(album->allTitle, "已下载");
    EXPECT_EQ(toasts().size(), 1u);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 0);
}

// The queued work sees the list as it was when download-all started, not as the screen holds it later.
TEST_F(AlbumStoryActionsTest, DownloadAllQueuesTheListTakenWhenItStarted) {
    // Hold the work queue so that the screen changes before the queued work runs.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> holding{false};
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [&] {
            holding = true;
            std::unique_lock lock(m);
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        },
        {}));
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));

    album->show(plains(800, 3));
    album->total = 3;
    actions->addAllStoryToQueue();
    // A new page replaces the shown list while the work waits.
    album->show(plains(900, 2));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(drainWorkQueue());
    for (int64_t id : {800, 801, 802})
        EXPECT_TRUE(inDownloading(id)) << id;
    for (int64_t id : {900, 901})
        EXPECT_FALSE(inDownloading(id)) << id;
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 3);
}

TEST_F(AlbumStoryActionsTest, AddAllFillsTheListNamedAfterTheAlbumExceptForVideoAlbums) {
    // Records of a page loaded before the album's name was known (an album opened by its id) carry its id
    // only; one of them has a name of its own.
    auto stories = plains(1000, 4);
    for (const auto& s : stories)
        s->setAlbumid(77);
    stories[3]->setCategoryName("另一个专辑");
    album->show(stories);
    actions->allLove();
    ASSERT_TRUE(drainWorkQueue());
    auto folder = Handler::FolderByName("睡前故事");
    ASSERT_TRUE(folder);
    const auto stored = Handler::readStorysInFolder(folder);
    ASSERT_EQ(stored.size(), 4u);
    for (const auto& s : stored) {
        SCOPED_TRACE(s->storyID());
        EXPECT_EQ(s->categoryName().value_or(""), s->storyID() == 1003 ? "另一个专辑" : "睡前故事");
        EXPECT_EQ(s->albumid().value_or(0), 77);
    }
    EXPECT_FALSE(stories[0]->categoryName()) << "the shown records stay as they are";

    // The list's rows show the album line, and "查看专辑" opens the album under its name.
    auto detail = std::make_shared<MWCustomDetailController>();
    detail->setAlbumName("睡前故事");
    detail->setFolder(folder);
    auto nav = ui::NavigationController::create(detail);
    window->setRootViewController(nav);
    TestDriver::runDue();
    auto row =
        std::dynamic_pointer_cast<MWMyPageStoryCell>(detail->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->face()->text(MWOneBookStorysCellFace::TextLine::Speaker).text(), "《睡前故事》 ");
    // (The root sets this hand-off at launch.)
    const auto savedMaker = MWMyStoryBaseController::albumScreenMaker();
    MWMyStoryBaseController::albumScreenMaker() = [](const std::shared_ptr<MWAStory>& story) {
        return std::static_pointer_cast<ui::ViewController>(
            MWCheckAlbumInfoViewController::initWithStory(story));
    };
    detail->popMenuAlbumInfo(detail->items().front().as<MWAStory>());
    MWMyStoryBaseController::albumScreenMaker() = savedMaker;
    TestDriver::runDue();
    auto albumPage = std::dynamic_pointer_cast<MWCheckAlbumInfoViewController>(nav->topViewController());
    ASSERT_TRUE(albumPage);
    EXPECT_EQ(albumPage->title(), "睡前故事");
    window->setRootViewController(nullptr);

    // One story added to a list from its menu keeps the album too.
    choose(stories[1], MWOneBookStoryActions::kFunctionAddToList);
    ASSERT_FALSE(album->pushed.empty());
    auto chooser = std::dynamic_pointer_cast<MWCustomListChooseController>(album->pushed.back());
    ASSERT_TRUE(chooser && chooser->story());
    EXPECT_EQ(chooser->story()->categoryName().value_or(""), "睡前故事");

    album->video = true;
    album->title = "动画";
    actions->allLove();
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(Handler::FolderByName("动画"));
}

// A collection list's title is no album's name: its stories go into the list (named after the collection)
// with the album names they carry, and one without stays without, whole or one story at a time.
TEST_F(AlbumStoryActionsTest, ACollectionsTitleIsGivenToNoStoryAsItsAlbum) {
    album->collection = true;
    album->title = "睡前必听";
    auto stories = plains(1200, 2);
    stories[0]->setCategoryName("伊索寓言");
    album->show(stories);
    actions->allLove();
    ASSERT_TRUE(drainWorkQueue());
    auto folder = Handler::FolderByName("睡前必听");
    ASSERT_TRUE(folder);
    const auto stored = Handler::readStorysInFolder(folder);
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& s : stored) {
        SCOPED_TRACE(s->storyID());
        EXPECT_EQ(s->categoryName().value_or(""), s->storyID() == 1200 ? "伊索寓言" : "");
    }

    choose(stories[1], MWOneBookStoryActions::kFunctionAddToList);
    ASSERT_FALSE(album->pushed.empty());
    auto chooser = std::dynamic_pointer_cast<MWCustomListChooseController>(album->pushed.back());
    ASSERT_TRUE(chooser && chooser->story());
    EXPECT_EQ(chooser->story()->categoryName().value_or(""), "");
}

TEST_F(AlbumStoryActionsTest, DownloadAllTitleWalksTheShownItems) {
    auto listed = plain(1100);
    ASSERT_TRUE(runOnWorkQueueAndWait([&] { Handler::addStorysToDownload({listed}); }));
    MWDownLoadManager::sharedInstance()->addStoriesToLocalAndDownloadingArray({listed});
    struct Case {
        std::vector<MWCacheValue> items;
        std::string title;
    } cases[] = {
        {{}, "已下载"},
        {{MWCacheValue(listed)}, "已下载"},
        {{MWCacheValue(listed), MWCacheValue(plain(1101))}, "全部下载"},
        // Something other than a story ends the walk and leaves the title as it was.
        {{MWCacheValue(std::make_shared<std::string>("header")), MWCacheValue(plain(1101))}, "(unchanged)"},
    };
    for (const auto& c : cases) {
        album->items = c.items;
        album->allTitle = "(unchanged)";
        actions->checkAllDownLoadButtonEnable();
        EXPECT_EQ(album->allTitle, c.title) << c.items.size();
    }
}

// The real album screen with the bridge installed, against the content server's generated library: the
// row menu and the batch row reach the engine, and download-all loads the missing page first.
class AlbumScreenActionsTest : public AlbumStoryActionsTest {
protected:
    void SetUp() override {
        AlbumStoryActionsTest::SetUp();
        MWOneBookStoryActionsBridge::install();
        // Mobile data with the Wi-Fi-only rule: stories are listed but no transfer starts.
        net::Reachability::setNetworkStatus(net::ReachableViaWWAN);
        MWUserDefaults::setBool(true, "DownloadWifiOnly");
    }
    void TearDown() override {
        nav.reset();
        screen.reset();
        MWOneBookStorysController::setAlbumStoryActions(nullptr);
        AlbumStoryActionsTest::TearDown();
    }
    void openAlbum(uint32_t albumID) {
        screen = MWOneCategoryController::initWithAlbumidID(albumID, false, "一百个故事", 1);
        nav = ui::NavigationController::create(screen);
        window->setRootViewController(nav);
        TestDriver::runDue();
        ASSERT_TRUE(waitUntil([&] { return !screen->itemArray().empty(); }));
        TestDriver::runDue();
    }
    std::shared_ptr<MWOneBookStorysCell> row(int index) {
        return std::dynamic_pointer_cast<MWOneBookStorysCell>(
            screen->tableView()->cellForRowAtIndexPath({0, index}));
    }
    std::string downloadAllTitle() { return screen->btOpView()->batchView()->downloadButton()->title(); }
    std::shared_ptr<MWOneCategoryController> screen;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(AlbumScreenActionsTest, RowMenuAndDownloadAllReachTheEngine) {
    using content_server::LibraryCatalogue;
    openAlbum(LibraryCatalogue::kHundredAlbumID);
    ASSERT_EQ(screen->itemArray().size(), 99u);
    EXPECT_EQ(screen->netCount(), LibraryCatalogue::kHundredAlbumStories);
    EXPECT_EQ(downloadAllTitle(), "全部下载");

    // The first row's menu: download.
    auto cell = row(0);
    ASSERT_TRUE(cell);
    auto first = cell->story();
    ASSERT_TRUE(TestDriver::tap(cell->downloadBtn()));
    advance(0.5);
    ASSERT_TRUE(screen->menuView());
    EXPECT_EQ(screen->menuView()->rowFunctionTypes(), (std::vector<int32_t>{7, 6, 8}));
    ASSERT_TRUE(TestDriver::selectRow(screen->menuView()->tableView(), {0, 0}));
    advance(1);
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->isInMyStoryList(first));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(inDownloading(first->storyID()));

    // Download-all: the missing page loads under the progress alert, then everything is queued.
    ASSERT_TRUE(TestDriver::tap(screen->btOpView()->batchView()->downloadButton()));
    EXPECT_TRUE(screen->isGetAll());
    ASSERT_TRUE(MWShowAllDownloaAlert::sharedInstance()->percentLabel());
    EXPECT_EQ(MWShowAllDownloaAlert::sharedInstance()->percentLabel()->text(), "82%");
    ASSERT_TRUE(waitUntil([&] { return !screen->isGetAll(); }));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(screen->itemArray().size(), 120u);
    EXPECT_TRUE(alertTitles().empty()) << "the progress alert closed itself";
    for (const auto& item : screen->itemArray()) {
        auto story = item.as<MWAStory>();
        ASSERT_TRUE(story);
        EXPECT_TRUE(inDownloading(story->storyID())) << story->storyID();
    }
    EXPECT_EQ(downloadAllTitle(), "已下载");
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 120);
}

// A page that fails while download-all loads leaves the progress alert up (and the mode on); a finger on
// its "取消" reaches the button and ends both.
TEST_F(AlbumScreenActionsTest, APageErrorDuringDownloadAllIsEndedByTheAlertsCancel) {
    using content_server::AlbumServant;
    using content_server::LibraryCatalogue;
    openAlbum(LibraryCatalogue::kHundredAlbumID);
    ASSERT_EQ(screen->itemArray().size(), 99u);
    struct NormalAnswersAfter {
        content_server::ContentServer& server;
        ~NormalAnswersAfter() { server.protocol().reset(); }
    } restore{server()};
    server().protocol().handleWup("story", "getAlbumStorys",
                                  AlbumServant::failing(AlbumServant::Fault::ErrorCode));

    ASSERT_TRUE(TestDriver::tap(screen->btOpView()->batchView()->downloadButton()));
    ASSERT_TRUE(screen->isGetAll());
    ASSERT_TRUE(waitUntil([&] { return !screen->currentAction(); }));
    TestDriver::runDue();
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "正在下载");
    EXPECT_TRUE(screen->isGetAll());

    ASSERT_EQ(alert->buttonTitleAtIndex(0), "取消");
    ASSERT_TRUE(TestDriver::tap(alert->buttons()[0]));
    EXPECT_FALSE(screen->isGetAll());
    EXPECT_TRUE(alertTitles().empty());
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 0);
}

} // namespace
} // namespace album_actions_test
