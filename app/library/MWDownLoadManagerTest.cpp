// The download engine against the local content server: a story from the list to the library, one set of
// requests per story in the order added, start, pause and remove from any thread, file names that follow
// the home, and the cap on its downloads while a story streams.
#include "app/library/MWDownLoadManagerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWHelper.h"
#include "app/library/MWDownLoadManager+Files.h"
#include "testing/support/TempDirTestSupport.h"

namespace download_test {
namespace {

using Engine = MWDownLoadManager;

TEST_F(MWDownLoadManagerTest, AStoryGoesFromTheListToTheLibraryWithItsFiles) {
    const std::string audio = patternBytes(150000, 1);
    auto story = serveStory(7001, audio);
    NoticeLog log;
    auto engine = Engine::sharedInstance();
    engine->addNewDownLoadTask(story);
    // The id is reserved at once: cells show the mark before the work queue has run.
    EXPECT_TRUE(engine->isInMyStoryList(story));
    ASSERT_TRUE(waitUntilLocal(7001));

    EXPECT_EQ(story->state(), Engine::kStateFinished);
    EXPECT_TRUE(readFile(finishedPath(7001)) == audio);
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7001_storyIcon")), "icon of 7001");
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7001_storyPlayView")), "view of 7001");
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7001.lrc")), "[00:00.00]lyrics of 7001");
    EXPECT_TRUE(story->iconHasExisted() && story->playViewImageHasExisted());
    EXPECT_FALSE(exists(partialPath(7001)));
    EXPECT_FALSE(exists(partialPath(7001) + ".info"));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(7001));
    EXPECT_TRUE(engine->downLoadingStorys().empty());
    EXPECT_TRUE(engine->isInMyStoryList(story));
    // Announced in order, on the main thread.
    ASSERT_GE(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].name, Engine::kStartDownloadingNotification);
    EXPECT_EQ(log.count(Engine::kUpdateBadgeCountsNotification), 1u);
    EXPECT_EQ(log.count(Engine::kRefreshMystoryViewNotification), 1u);
    for (const auto& e : log.entries)
        EXPECT_TRUE(e.onMain) << e.name;
}

TEST_F(MWDownLoadManagerTest, AQuickDoubleAddQueuesTheStoryOnce) {
    auto story = serveStory(7002, patternBytes(60000, 2));
    auto again = std::make_shared<MWAStory>(*story); // another list's object for the same story
    NoticeLog log;
    auto engine = Engine::sharedInstance();
    engine->addNewDownLoadTask(story);
    engine->addNewDownLoadTask(story);
    engine->addNewDownLoadTask(again);
    EXPECT_EQ(engine->requestQueue()->operationCount(), 4u); // icon, play view, lyrics, audio
    EXPECT_EQ(engine->downLoadingStorys().size(), 1u);
    ASSERT_TRUE(waitUntilLocal(7002));
    EXPECT_EQ(server().filesRequested(audioPath(7002)).size(), 1u);
    EXPECT_EQ(log.count(Engine::kStartDownloadingNotification), 1u);
    EXPECT_EQ(engine->localAndDownloadStoryIDs(), (std::vector<int64_t>{7002}));
}

// Two downloads queued within one second keep their order in the local list (newest first), also once the
// stories have been through the store.
TEST_F(MWDownLoadManagerTest, DownloadsQueuedWithinOneSecondKeepTheirOrder) {
    auto first = serveStory(7010, patternBytes(20000, 3));
    auto second = serveStory(7011, patternBytes(20000, 4));
    double now = 1700000000.25;
    auto engine = Engine::sharedInstance();
    engine->setNowSource([&now] { return now; });
    engine->addNewDownLoadTask(first);
    now += 0.5;
    engine->addNewDownLoadTask(second);
    ASSERT_TRUE(waitUntilLocal(7010));
    ASSERT_TRUE(waitUntilLocal(7011));
    engine->setNowSource({});

    auto stored = MWLocalStoryHandler::readStorysFromLocal();
    std::vector<std::shared_ptr<MWAStory>> stories(stored.begin(), stored.end());
    std::vector<int64_t> order;
    for (const auto& s : MWHelper::sortedLocalStories(stories, 0)) {
        order.push_back(s->storyID());
        EXPECT_EQ(s->downloadStamp(), s->storyID() == 7010 ? 1700000000.25 : 1700000000.75);
    }
    EXPECT_EQ(order, (std::vector<int64_t>{7011, 7010}));
}

// Stories queued behind a long queue (its requests waiting): each gets one set of requests, in the order
// added, however often and as whichever object it is added again; a paused story is no longer counted as
// queued and gets one new set when it is added again, the others keeping theirs.
TEST_F(MWDownLoadManagerTest, AddsToALongQueueKeepTheirOrderAndQueueEachStoryOnce) {
    auto engine = Engine::sharedInstance();
    engine->requestQueue()->setSuspended(true); // every request waits
    std::vector<std::shared_ptr<MWAStory>> stories;
    std::vector<int64_t> ids;
    for (int64_t id = 7801; id <= 7840; ++id) {
        stories.push_back(serveStory(id, patternBytes(1000, static_cast<uint32_t>(id))));
        ids.push_back(id);
    }
    for (const auto& story : stories) {
        engine->addNewDownLoadTask(story);
    }
    // Again, the same objects and copies, in another order.
    for (auto it = stories.rbegin(); it != stories.rend(); ++it) {
        engine->addNewDownLoadTask(*it);
        engine->addNewDownLoadTask(std::make_shared<MWAStory>(**it));
    }
    core::RunLoop::main()->runUntilIdle();
    auto listedIDs = [&] {
        std::vector<int64_t> out;
        for (const auto& s : engine->downLoadingStorys())
            out.push_back(s->storyID());
        return out;
    };
    EXPECT_EQ(listedIDs(), ids);
    EXPECT_EQ(engine->localAndDownloadStoryIDs(), ids);
    EXPECT_EQ(engine->requestQueue()->operationCount(), 4u * ids.size()); // icon, play view, lyrics, audio

    // Paused: its requests are forgotten, the others' kept; added again, it is queued once more.
    const auto& paused = stories[17];
    paused->setState(Engine::kStatePaused);
    engine->pauseRequestWithStory(paused);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(engine->hasQueuedRequests(7818));
    EXPECT_TRUE(engine->hasQueuedRequests(7817));
    EXPECT_TRUE(engine->hasQueuedRequests(7819));
    EXPECT_EQ(engine->requestQueue()->operationCount(), 4u * (ids.size() - 1));
    engine->addNewDownLoadTask(paused);
    engine->addNewDownLoadTask(paused);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(engine->hasQueuedRequests(7818));
    EXPECT_EQ(engine->requestQueue()->operationCount(), 4u * ids.size());
    EXPECT_EQ(listedIDs(), ids);

    // Each stored once, and nothing left pending.
    ASSERT_TRUE(drainWorkQueue());
    std::vector<int64_t> stored;
    for (const auto& s : MWLocalStoryHandler::readStorysFromDownload())
        stored.push_back(s->storyID());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, ids);
    EXPECT_FALSE(exists(mw_download_files::documentsFolder() + "/pendingDownloads.json"));
}

// Stories added in a row while the work queue is busy are stored in one folder write, in the order added
// (a launch lists them oldest first), their notices in that order; a story added after a delete all is
// stored after it, not with the write queued before it (which the delete all would then undo).
TEST_F(MWDownLoadManagerTest, StoriesAddedInARowAreStoredTogetherAndAfterADeleteAll) {
    auto engine = Engine::sharedInstance();
    engine->setDownloadAllowedSource([] { return false; }); // listed paused, no requests
    WorkQueueGate gate;
    NoticeLog log;
    auto add = [&](std::initializer_list<int64_t> ids) {
        for (int64_t id : ids) {
            engine->addNewDownLoadTask(serveStory(id, patternBytes(1000, static_cast<uint32_t>(id))));
        }
    };
    add({7401, 7402});
    engine->removeAllDownload(false);
    add({7403, 7404, 7405});
    gate.open();
    ASSERT_TRUE(drainWorkQueue());

    std::vector<int64_t> announced;
    for (const auto& entry : log.entries) {
        if (entry.name == Engine::kStartDownloadingNotification) announced.push_back(entry.storyID);
    }
    EXPECT_EQ(announced, (std::vector<int64_t>{7401, 7402, 7403, 7404, 7405}));
    for (int64_t id : {7401, 7402}) {
        EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(id)) << id;
    }
    MWDownLoadManager::destorySharedInstance();
    std::vector<int64_t> listed;
    for (const auto& story : Engine::sharedInstance()->downLoadingStorys()) {
        listed.push_back(story->storyID());
    }
    EXPECT_EQ(listed, (std::vector<int64_t>{7403, 7404, 7405}));
}

TEST_F(MWDownLoadManagerTest, StartAllAndPauseAllFromTheWorkQueueActOnTheMainThread) {
    auto engine = Engine::sharedInstance();
    bool allowed = false;
    engine->setDownloadAllowedSource([&] { return allowed; });
    auto first = serveStory(7301, patternBytes(40000, 5));
    auto second = serveStory(7302, patternBytes(40000, 6));
    engine->addNewDownLoadTask(first);
    engine->addNewDownLoadTask(second);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(first->state(), Engine::kStatePaused);
    EXPECT_EQ(engine->requestQueue()->operationCount(), 0u);

    allowed = true;
    ASSERT_TRUE(runOnWorkQueueAndWait([engine] { engine->startAll(); }));
    core::RunLoop::main()->runUntilIdle();
    ASSERT_TRUE(waitUntilLocal(7301));
    ASSERT_TRUE(waitUntilLocal(7302));
    EXPECT_EQ(server().filesRequested(audioPath(7301)).size(), 1u);

    // Pause all from the work queue while a story waits: it ends paused, never failed.
    auto third = serveStory(7303, patternBytes(40000, 7));
    engine->setDownloadAllowedSource([] { return false; });
    engine->addNewDownLoadTask(third);
    ASSERT_TRUE(drainWorkQueue());
    engine->setDownloadAllowedSource([] { return true; });
    engine->addRequestToQueue(third);
    ASSERT_TRUE(runOnWorkQueueAndWait([engine] { engine->pauseAll(); }));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(third->state(), Engine::kStatePaused);
    EXPECT_EQ(engine->requestQueue()->operationCount(), 0u);
}

TEST_F(MWDownLoadManagerTest, RemovingOneDownloadDeletesItsPartsAndAnnouncesIt) {
    auto engine = Engine::sharedInstance();
    engine->setDownloadAllowedSource([] { return false; });
    auto story = serveStory(7401, "x");
    engine->addNewDownLoadTask(story);
    ASSERT_TRUE(drainWorkQueue());
    writeFile(partialPath(7401), "part");
    writeFile(MWUtilityClass::fileWithPath("7401_storyIcon"), "icon");
    NoticeLog log;
    engine->removeRequestFromQueue(story);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(exists(partialPath(7401)));
    EXPECT_FALSE(exists(MWUtilityClass::fileWithPath("7401_storyIcon")));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(7401));
    EXPECT_FALSE(engine->isInMyStoryList(story));
    EXPECT_EQ(log.count(Engine::kNoMoreLocalNotification), 1u);
}

// The engine looks its folders up once a home: a change of home (a new launch's home, a test's) moves every
// file name with it, and the way back finds the first home's names again.
TEST_F(MWDownLoadManagerTest, FileNamesFollowAChangeOfHome) {
    struct Case {
        std::optional<bool> isVideo;
        int64_t encrypt;
        std::string partial, finished;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0, "/7501.mp3", "/7501_0.mp3"},
        {false, 1, "/7501.mp3", "/7501_1.mp3"},
        {true, 1, "/7501.mp4", "/7501.mp4"},
    };
    auto names = [](const Case& c) {
        MWAStory story;
        story.setStoryID(7501);
        if (c.isVideo) story.setIsVideo(*c.isVideo);
        story.setEncrypt(c.encrypt);
        return std::make_pair(Engine::partialFilePath(story), Engine::finishedFilePath(story));
    };
    auto expected = [](const Case& c) {
        return std::make_pair(core::AppFolders::caches() + c.partial,
                              MWUtilityClass::getDaduZudodFolderPath() + c.finished);
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(c), expected(c)) << c.finished;
    const auto first = names(cases[0]);
    {
        core::AppHomeScope other(core::AppFolders::home() + "/other-home");
        for (const auto& c : cases)
            EXPECT_EQ(names(c), expected(c)) << c.finished;
        EXPECT_NE(names(cases[0]), first);
    }
    EXPECT_EQ(names(cases[0]), first);
}

// The engine names its folders once a home, but Caches removed behind its back (a cleaner emptying the
// caches) is made again before the next story's partial file is written into it.
TEST_F(MWDownLoadManagerTest, ACachesFolderRemovedBehindTheEngineIsMadeAgainForTheNextStory) {
    auto engine = Engine::sharedInstance();
    const std::string first = patternBytes(60000, 1), second = patternBytes(70000, 2);
    engine->addNewDownLoadTask(serveStory(7521, first));
    ASSERT_TRUE(waitUntilLocal(7521));
    ASSERT_TRUE(drainWorkQueue());
    const std::string caches = core::AppFolders::caches();
    fs::remove_all(caches);
    ASSERT_FALSE(fs::exists(caches)); // (asking AppFolders would make it again)

    engine->addNewDownLoadTask(serveStory(7522, second));
    ASSERT_TRUE(waitUntilLocal(7522));
    EXPECT_TRUE(readFile(finishedPath(7522)) == second);
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7522_storyIcon")), "icon of 7522");
    EXPECT_FALSE(exists(partialPath(7522)));
}

// The engine's logs (partial files, pending adds) keep their file open between appends: whatever happens
// to the file in between, the next line lands in the file that is at the path then, after what it holds.
TEST(DownloadLogFileTest, ALineKeptOpenForLandsInTheFileAtThePath) {
    namespace fs = std::filesystem;
    testing_support::TempDir dir;
    const std::string log = (dir / "some.log").string(), other = (dir / "other.log").string();
    auto write = [](const std::string& path, const std::string& bytes) { std::ofstream(path) << bytes; };
    struct Case {
        const char* name;
        std::function<void(mw_download_files::KeptAppendFile&)> between;
        std::string expected; // at `log` after the second line
    };
    const std::vector<Case> cases = {
        {"nothing happens", [](auto&) {}, "first\nsecond\n"},
        {"the file is removed", [&](auto&) { fs::remove(log); }, "second\n"},
        {"another file is moved over it",
         [&](auto&) {
             write(other, "moved\n");
             fs::rename(other, log);
         },
         "moved\nsecond\n"},
        {"the file is emptied in place", [&](auto&) { fs::resize_file(log, 0); }, "second\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log);
        fs::remove(other);
        mw_download_files::KeptAppendFile file;
        ASSERT_TRUE(file.append(log, "first\n").ok());
        c.between(file);
        ASSERT_TRUE(file.append(log, "second\n").ok());
        EXPECT_EQ(readFile(log), c.expected);
    }
    // A line for another path goes there; the first file keeps what it had.
    fs::remove(log);
    mw_download_files::KeptAppendFile file;
    ASSERT_TRUE(file.append(log, "first\n").ok());
    ASSERT_TRUE(file.append(other, "second\n").ok());
    EXPECT_EQ(readFile(log), "first\n");
    EXPECT_EQ(readFile(other), "second\n");
    // A folder that is gone is an error, as an append by name would be.
    EXPECT_FALSE(file.append((dir / "gone" / "some.log").string(), "third\n").ok());
}

// While a story streams the engine's own transfers wait for the cap's tokens (the clock stands still here:
// one bucket's worth comes, then nothing); the cap is the engine's alone, and lifting it lets the story
// finish.
TEST_F(MWDownLoadManagerTest, StreamingCapsTheEnginesDownloadsUntilItEnds) {
    auto engine = Engine::sharedInstance();
    auto& center = core::NotificationCenter::defaultCenter();
    const std::string audio = patternBytes(400000, 5);
    auto story = serveStory(7091, audio);
    center.post(Engine::kPauseDownloadQueueNotification);
    EXPECT_EQ(engine->streamingLimit()->bytesPerSecond(), 14800u);
    engine->addNewDownLoadTask(story);
    ASSERT_TRUE(waitUntil([&] {
        auto current = engine->currentRequest();
        return current && current->url() == audioUrl(7091) &&
               engine->streamingLimit()->stats().pausedTransfers == 1;
    }));
    EXPECT_EQ(engine->currentRequest()->bandwidthLimit(), engine->streamingLimit());
    const auto held = engine->streamingLimit()->stats();
    EXPECT_LE(held.bytesAdmitted, 14800u + 16384u) << "one bucket and at most one more chunk";
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInLocal(7091));
    // Nothing else of the process carries the cap.
    EXPECT_EQ(net::HttpRequest::create(audioUrl(7091))->bandwidthLimit(), nullptr);

    center.post(Engine::kResumeDownloadQueueNotification);
    EXPECT_EQ(engine->streamingLimit()->bytesPerSecond(), 0u);
    ASSERT_TRUE(waitUntilLocal(7091));
    EXPECT_TRUE(readFile(finishedPath(7091)) == audio);
}

} // namespace
} // namespace download_test
