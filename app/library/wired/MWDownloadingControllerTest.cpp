// The downloading screen over the real download engine and the local content server: rows that follow
// their stories, pausing and resuming a row, the toolbar's start all, pause all and delete all, the row's
// delete button, the Wi-Fi-only rule, and the empty state once everything is done.
#include "app/library/MWDownloadingController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/library/wired/LibraryScreenTestSupport.h"
#include "app/player/MWPlayCache.h"
#include "app/settings/MWSettingViewController.h"
#include "platform/core/Files.h"
#include "testing/content-server/ContentServer.h"

namespace library_screen_test {
namespace {

using content_server::FileFault;
using Engine = MWDownLoadManager;
using Cell = MWMyStoryDownloadCell;

constexpr size_t kAudioSize = 300000;
constexpr uint64_t kStallAt = 100000;

class MWDownloadingControllerTest : public LibraryScreenTest {
protected:
    void TearDown() override {
        server().releaseStalls();
        engine->pauseAll();
        core::RunLoop::main()->runUntilIdle();
        screen.reset();
        MWUserDefaults::setBool(false, "DownloadWifiOnly");
        LibraryScreenTest::TearDown();
    }

    // A story on the server whose audio reply stops part way (until released) when `stall`.
    Story served(int64_t id, bool stall) {
        auto s = serveStory(id, download_test::patternBytes(kAudioSize, static_cast<uint32_t>(id)));
        if (stall) {
            FileFault fault;
            fault.mode = FileFault::Mode::Stall;
            fault.bytes = kStallAt;
            server().setFileFault(audioPath(id), fault);
        }
        return s;
    }
    void open() {
        screen = std::make_shared<MWDownloadingController>();
        push(screen);
    }
    std::shared_ptr<Cell> cell(int row) const {
        return std::dynamic_pointer_cast<Cell>(screen->tableView()->cellForRowAtIndexPath({0, row}));
    }
    std::string word(int row) const {
        auto c = cell(row);
        return c ? c->progressIndicator()->label()->text() : "<no row>";
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (int row = 0; row < screen->tableView()->numberOfRowsInSection(0); ++row)
            out.push_back(cell(row) ? cell(row)->storyName()->text() : "<no row>");
        return out;
    }
    bool tapRow(int row) { return TestDriver::selectRow(screen->tableView(), {0, row}); }
    // Waits until the story's main file has arrived up to the stall (every byte sent is written).
    bool waitUntilDownloading(const Story& s) {
        return waitUntil([&] {
            return s->state() == Engine::kStateDownloading &&
                   s->tempProgress() >= static_cast<float>(kStallAt) / kAudioSize - 0.001f;
        });
    }
    bool waitUntilNoRows() {
        return waitUntil([&] { return screen->tableView()->numberOfRowsInSection(0) == 0; });
    }
    void expectEmptyState() {
        EXPECT_EQ(emptyText(*screen), std::string(MWMyStoryBaseController::kEmptyDownloading));
        EXPECT_TRUE(!screen->headerView() || !screen->headerView()->superview());
        EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 0);
    }

    std::shared_ptr<MWDownloadingController> screen;
};

TEST_F(MWDownloadingControllerTest, ARowPausesAndResumesAndFinishedStoriesLeaveTheList) {
    auto first = served(9101, true);
    auto second = served(9102, false);
    engine->addNewDownLoadTask(first);
    engine->addNewDownLoadTask(second);
    MWMyStoryBadgeHelper::recordDownloadingCounts(2);
    open();
    EXPECT_TRUE(TestDriver::findView(MWDownloadingController::kTitle));
    EXPECT_EQ(titles(), (std::vector<std::string>{"story 9101", "story 9102"}));
    ASSERT_TRUE(screen->headerView() && screen->headerView()->superview());
    EXPECT_TRUE(TestDriver::findButton("全部开始") && TestDriver::findButton("全部删除"));

    // The first downloads (stalled a third of the way), the second waits behind it.
    ASSERT_TRUE(waitUntilDownloading(first));
    EXPECT_EQ(word(0), "33%");
    EXPECT_EQ(word(1), Cell::kWaitingText);

    // Pausing the first frees the queue: the second downloads, finishes and leaves the list at once.
    ASSERT_TRUE(tapRow(0));
    EXPECT_EQ(first->state(), Engine::kStatePaused);
    EXPECT_EQ(word(0), Cell::kPausedText);
    EXPECT_FALSE(engine->hasQueuedRequests(9101));
    ASSERT_TRUE(waitUntil([&] { return titles() == std::vector<std::string>{"story 9101"}; }));
    EXPECT_EQ(word(0), Cell::kPausedText);
    EXPECT_EQ(cell(0)->progressIndicator()->progressView()->progress(), first->tempProgress());

    // Resuming continues the partial file (the stalled reply is ended first: the server would hold it).
    server().releaseStalls();
    ASSERT_TRUE(tapRow(0));
    EXPECT_TRUE(first->state() == Engine::kStateWaiting || first->state() == Engine::kStateDownloading);
    ASSERT_TRUE(waitUntilNoRows());
    ASSERT_TRUE(waitUntilLocal(9101));
    EXPECT_EQ(server().filesRequested(audioPath(9101)).back(), "bytes=100000-");
    EXPECT_TRUE(download_test::readFile(finishedPath(9101)) ==
                download_test::patternBytes(kAudioSize, static_cast<uint32_t>(9101)));
    expectEmptyState();
}

// The serial work queue busy with other stories' store changes must not keep a finished story's row (a
// full bar) on screen: the row goes as the file arrives, and the screen opened again before the story has
// moved into the library does not list it again.
TEST_F(MWDownloadingControllerTest, AFinishedStoryLeavesTheListAtOnceWhileTheWorkQueueIsBusy) {
    // Holds the work queue until released (bounded: a failing test does not hang the queue's thread).
    struct Hold {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        Hold() {
            MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
                [r = released] { r.wait_for(std::chrono::seconds(20)); }, {}));
        }
        ~Hold() { end(); }
        void end() {
            if (!ended) release.set_value();
            ended = true;
        }
        bool ended = false;
    } hold;

    auto story = served(9131, false);
    // The audio reply waits until the row has been looked at: a loopback transfer would otherwise finish
    // while the screen opens.
    download_test::ReplyHold reply(server(), audioPath(9131),
                                   download_test::patternBytes(kAudioSize, static_cast<uint32_t>(9131)));
    engine->addNewDownLoadTask(story);
    MWMyStoryBadgeHelper::recordDownloadingCounts(1);
    open();
    EXPECT_EQ(titles(), (std::vector<std::string>{"story 9131"}));

    reply.release();
    ASSERT_TRUE(waitUntil([&] { return story->state() == Engine::kStateFinished; }));
    EXPECT_TRUE(titles().empty());
    expectEmptyState();
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInLocal(9131)) << "the work queue was to be still held";

    open();
    EXPECT_TRUE(titles().empty());
    expectEmptyState();

    hold.end();
    ASSERT_TRUE(waitUntilLocal(9131));
    EXPECT_TRUE(titles().empty());
    expectEmptyState();
}

// The screen comes into view again (its list read anew, the table reloaded) and, before it has been laid
// out, stories finish: each removal takes one row out of the table, which keeps as many rows as the list
// (a removal counted after the list had changed would leave the table one row short, and log it).
TEST_F(MWDownloadingControllerTest, StoriesFinishingRightAfterTheListIsReadKeepTheTableInStep) {
    auto first = served(9141, false);
    auto second = served(9142, false);
    auto third = served(9143, false);
    std::vector<std::unique_ptr<download_test::ReplyHold>> replies;
    for (int64_t id : {9141, 9142, 9143}) {
        replies.push_back(std::make_unique<download_test::ReplyHold>(
            server(), audioPath(id), download_test::patternBytes(kAudioSize, static_cast<uint32_t>(id))));
    }
    for (const auto& s : {first, second, third})
        engine->addNewDownLoadTask(s);
    MWMyStoryBadgeHelper::recordDownloadingCounts(3);
    // The first story's main file, the last of its requests, is held at the server: no request of the
    // three starts from here on, so none marks its story downloading again after the test has finished it.
    ASSERT_TRUE(waitUntil([&] { return replies.front()->asked(); }));
    core::RunLoop::main()->runUntilIdle();
    open();
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);

    for (const auto& [finished, left] :
         {std::pair{third, std::vector<std::string>{"story 9141", "story 9142"}},
          std::pair{first, std::vector<std::string>{"story 9142"}},
          std::pair{second, std::vector<std::string>{}}}) {
        SCOPED_TRACE(finished->storyID());
        screen->viewWillAppear(false);
        finished->setState(Engine::kStateFinished); // as the engine marks it before it tells the screen
        screen->storyDownloadFinished(finished);
        EXPECT_EQ(table->inconsistentUpdateCount(), 0);
        EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<int>(left.size()));
        EXPECT_EQ(static_cast<int>(screen->items().size()), static_cast<int>(left.size()));
        TestDriver::runDue();
        EXPECT_EQ(titles(), left);
    }
    expectEmptyState();
}

// A story played to its end has its complete play-cache file, which the engine takes over instead of
// fetching the story. The row goes as the file is taken, like a downloaded story's, not only once the work
// queue has moved the story into the library: meanwhile the story would be local and still listed here,
// stuck at its pictures' 1 %.
TEST_F(MWDownloadingControllerTest, AStoryTakenFromThePlayCacheLeavesTheListAtOnce) {
    constexpr int64_t kId = 9151;
    auto story = served(kId, false);
    const std::string cached = "the complete play-cache file of 9151";
    download_test::writeFile(MWUtilityClass::fileWithCacheFolderPath("cache_0_9151.mp3"), cached);
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json::array({"9151"})));
    engine->addNewDownLoadTask(story);
    engine->pauseAll(); // queued and paused at once, as a user who pauses everything right away
    MWMyStoryBadgeHelper::recordDownloadingCounts(1);
    open();
    ASSERT_EQ(titles(), (std::vector<std::string>{"story 9151"}));
    EXPECT_EQ(word(0), Cell::kPausedText);

    ASSERT_TRUE(TestDriver::tapButton("全部开始"));
    // Behind start all's own step: the story's move into the library waits until released.
    struct Hold {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        Hold() {
            MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
                [r = released] { r.wait_for(std::chrono::seconds(20)); }, {}));
        }
        ~Hold() { end(); }
        void end() {
            if (!ended) release.set_value();
            ended = true;
        }
        bool ended = false;
    } hold;
    ASSERT_TRUE(waitUntil([&] { return core::files::isRegularFile(finishedPath(kId)); }));
    EXPECT_EQ(story->state(), Engine::kStateFinished);
    EXPECT_TRUE(titles().empty());
    expectEmptyState();

    hold.end();
    ASSERT_TRUE(waitUntilLocal(kId));
    EXPECT_EQ(download_test::readFile(finishedPath(kId)), cached);
    EXPECT_FALSE(core::files::isRegularFile(partialPath(kId))) << "the server's bytes never became the story";
    EXPECT_TRUE(titles().empty());
    expectEmptyState();
}

TEST_F(MWDownloadingControllerTest, AFailedStoryResumesFromItsRow) {
    auto s = served(9111, false);
    FileFault error;
    error.mode = FileFault::Mode::ErrorPage;
    server().setFileFault(audioPath(9111), error);
    engine->addNewDownLoadTask(s);
    open();
    ASSERT_TRUE(waitUntil([&] { return s->state() == Engine::kStateFailed; }));
    EXPECT_EQ(word(0), Cell::kFailedText);
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(waitUntilNoRows());
    EXPECT_TRUE(waitUntilLocal(9111));
}

TEST_F(MWDownloadingControllerTest, ToolbarPausesStartsAndDeletesEverything) {
    auto first = served(9121, true);
    auto second = served(9122, true);
    engine->addNewDownLoadTask(first);
    engine->addNewDownLoadTask(second);
    open();
    ASSERT_TRUE(waitUntilDownloading(first));

    // Start all while nothing is paused or failed: nothing happens.
    ASSERT_TRUE(TestDriver::tapButton("全部开始"));
    EXPECT_FALSE(screen->isStartAllPending());

    ASSERT_TRUE(TestDriver::tapButton("全部暂停"));
    EXPECT_EQ(word(0), Cell::kPausedText);
    EXPECT_EQ(word(1), Cell::kPausedText);
    EXPECT_FALSE(engine->hasQueuedRequests(9121) || engine->hasQueuedRequests(9122));

    // Start all marks every row waiting at once and queues them through the work queue.
    server().clearFileFaults();
    server().releaseStalls();
    ASSERT_TRUE(TestDriver::tapButton("全部开始"));
    EXPECT_EQ(word(0), Cell::kWaitingText);
    EXPECT_EQ(word(1), Cell::kWaitingText);
    EXPECT_TRUE(screen->isStartAllPending());
    ASSERT_TRUE(TestDriver::tapButton("全部开始")); // ignored while pending
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(screen->isStartAllPending());
    EXPECT_TRUE(engine->hasQueuedRequests(9121) || first->state() == Engine::kStateFinished);
    ASSERT_TRUE(waitUntilNoRows());
    expectEmptyState();
}

TEST_F(MWDownloadingControllerTest, DeleteAllAsksThenEmptiesTheListBehindACover) {
    auto first = served(9131, true);
    auto second = served(9132, true);
    engine->addNewDownLoadTask(first);
    engine->addNewDownLoadTask(second);
    MWMyStoryBadgeHelper::recordDownloadingCounts(2);
    open();
    ASSERT_TRUE(waitUntilDownloading(first));

    ASSERT_TRUE(TestDriver::tapButton("全部删除"));
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "全部删除确认");
    EXPECT_EQ(topAlert()->message(), "是否删除正在下载的故事?");
    ASSERT_TRUE(TestDriver::clickAlertButton("取消"));
    EXPECT_EQ(titles().size(), 2u);

    ASSERT_TRUE(TestDriver::tapButton("全部删除"));
    ASSERT_TRUE(TestDriver::clickAlertButton("确认"));
    EXPECT_TRUE(window->viewWithTag(MWDownloadingController::kDeleteAllCoverTag));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(window->viewWithTag(MWDownloadingController::kDeleteAllCoverTag));
    EXPECT_FALSE(screen->isDeleteAllPending());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(engine->downLoadingStorys().empty());
    EXPECT_FALSE(engine->isInMyStoryList(9131) || engine->isInMyStoryList(9132));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(9131));
    EXPECT_FALSE(download_test::exists(partialPath(9131)));
    expectEmptyState();
}

TEST_F(MWDownloadingControllerTest, WithVideoOffOnlyAudioIsShownAndDeletedAndVideosSurviveDeleteAll) {
    auto audio = served(9141, true);
    auto other = served(9143, true);
    auto video = served(9142, true);
    video->setIsVideo(true);
    engine->addNewDownLoadTask(audio);
    engine->addNewDownLoadTask(video);
    engine->addNewDownLoadTask(other);
    ASSERT_TRUE(drainWorkQueue());
    MWUserDefaults::setBool(false, "videoEnable");
    open();
    EXPECT_EQ(titles(), (std::vector<std::string>{"story 9141", "story 9143"}));

    // The row's delete button takes the story out of the engine and of both of the screen's lists.
    auto button = std::dynamic_pointer_cast<ui::Button>(
        cell(0)->contentView()->viewWithTag(MWDownloadingController::kDeleteButtonTag));
    ASSERT_TRUE(button);
    ASSERT_TRUE(TestDriver::tap(button));
    EXPECT_EQ(titles(), (std::vector<std::string>{"story 9143"}));
    EXPECT_EQ(screen->itemExceptVideoArray().size(), 1u);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(engine->isInMyStoryList(9141));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(9141));

    ASSERT_TRUE(TestDriver::tapButton("全部删除"));
    ASSERT_TRUE(TestDriver::clickAlertButton("确认"));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    // The hidden video was not deleted with the shown stories.
    MWUserDefaults::setBool(true, "videoEnable");
    ASSERT_EQ(engine->downLoadingStorys().size(), 1u);
    EXPECT_EQ(engine->downLoadingStorys()[0]->storyID(), 9142);
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInDownload(9142));
}

TEST_F(MWDownloadingControllerTest, WifiOnlyRuleMarksRowsPausedAndAsksToChangeTheSetting) {
    auto s = served(9151, true);
    engine->addNewDownLoadTask(s);
    ASSERT_TRUE(waitUntilDownloading(s));
    engine->pauseAll();
    net::Reachability::setNetworkStatus(net::ReachableViaWWAN);
    MWUserDefaults::setBool(true, "DownloadWifiOnly");
    s->setState(Engine::kStateWaiting);
    open();
    EXPECT_EQ(word(0), Cell::kPausedText);

    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), MWDownloadingController::kWifiOnlyAlertTitle);
    EXPECT_EQ(s->state(), Engine::kStatePaused);
    EXPECT_FALSE(engine->hasQueuedRequests(9151));
    ASSERT_TRUE(TestDriver::clickAlertButton("取消"));

    ASSERT_TRUE(TestDriver::tapButton("全部开始"));
    EXPECT_FALSE(screen->isStartAllPending());
    ASSERT_TRUE(TestDriver::clickAlertButton("设置"));
    TestDriver::advance(1.0);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWSettingViewController>(topController()));
}

TEST_F(MWDownloadingControllerTest, ChangesMadeOnAnotherThreadReachTheRowOnTheMainThread) {
    auto s = served(9161, true);
    engine->addNewDownLoadTask(s);
    ASSERT_TRUE(waitUntilDownloading(s));
    engine->pauseAll();
    open();
    ASSERT_EQ(word(0), Cell::kPausedText);
    std::thread([s] { s->setState(Engine::kStateFailed); }).join();
    EXPECT_EQ(word(0), Cell::kPausedText); // not touched from the other thread
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(word(0), Cell::kFailedText);
}

// A cell on its own: the state words, the picture address and the bar's rule for progress 0.
TEST_F(MWDownloadingControllerTest, CellShowsStateWordsPictureAndKeepsItsBarOnARequeue) {
    struct Case {
        int32_t state;
        std::string word;
    };
    auto s = story(9171);
    s->setSpic("http://127.0.0.1:1/9171.png");
    s->setTempProgress(0.5f);
    auto c = std::make_shared<Cell>("downloadingCell");
    s->setState(Engine::kStateDownloading);
    c->setStory(s);
    EXPECT_EQ(c->progressIndicator()->label()->text(), "50%");
    EXPECT_EQ(c->storyImage()->urlPath(), *s->iconURL());
    EXPECT_EQ(c->storyAlbumName()->text(), "");
    for (const Case& k : {Case{Engine::kStateWaiting, "等待中"}, Case{Engine::kStatePaused, "点击继续"},
                          Case{Engine::kStateFailed, "下载失败"}, Case{Engine::kStateDownloading, "下载失败"},
                          Case{Engine::kStateFinished, ""}}) {
        s->setState(k.state);
        EXPECT_EQ(c->progressIndicator()->label()->text(), k.word) << k.state;
    }
    s->setTempProgress(0); // queued again
    EXPECT_FLOAT_EQ(c->progressIndicator()->progressView()->progress(), 0.5f);
    s->setTempProgress(0.25f);
    EXPECT_EQ(c->progressIndicator()->label()->text(), "25%");

    // A downloaded icon is shown from the story folder; a cell filled afresh shows the progress, 0 too.
    auto local = story(9172);
    local->setSpic("http://127.0.0.1:1/9172.png");
    local->setIconHasExisted(true);
    download_test::writeFile(MWUtilityClass::fileWithPath("9172_storyIcon"), "icon");
    c->setStory(local);
    EXPECT_EQ(c->storyImage()->urlPath(), "documents://daduZudod/9172_storyIcon");
    EXPECT_FLOAT_EQ(c->progressIndicator()->progressView()->progress(), 0.f);
    // The old story is no longer followed.
    s->setState(Engine::kStatePaused);
    EXPECT_EQ(c->progressIndicator()->label()->text(), "");
}

} // namespace
} // namespace library_screen_test
