// The download engine's finished stories: they move into the library together, share one save while more
// are queued, are saved even when the engine is retired, and their badge counts are saved once the queue
// runs dry.
#include "app/library/MWDownLoadManagerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "platform/core/UserDefaults.h"

// What the engine holds inside, for the cases that need an interleaving the outside cannot show.
class MWDownLoadManagerTestAccess {
public:
    // The finished stories waiting to share a save, not yet handed to a work-queue step.
    static size_t heldStories(MWDownLoadManager& engine) {
        std::lock_guard lock(engine.finishingMutex_);
        return engine.held_.size();
    }
};

namespace download_test {
namespace {

using Engine = MWDownLoadManager;

// Stories that finish while the work queue is busy move into the library together, once it is free: each
// local and out of the downloading folder, the badges counted once per story, each story announced. A
// story whose folder write has not run when it finishes moves behind that write.
TEST_F(MWDownLoadManagerTest, StoriesFinishedWhileTheWorkQueueIsBusyMoveIntoTheLibraryTogether) {
    const std::vector<int64_t> written = {7011, 7012, 7013}; // their folder writes ran before the hold
    const int64_t late = 7014;                               // added while the queue is held
    auto engine = Engine::sharedInstance();
    bool allowed = false;
    engine->setDownloadAllowedSource([&allowed] { return allowed; });
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (int64_t id : written) {
        stories.push_back(serveStory(id, patternBytes(40000, static_cast<uint32_t>(id))));
        engine->addNewDownLoadTask(stories.back());
    }
    ASSERT_TRUE(drainWorkQueue());
    MWMyStoryBadgeHelper::recordDownloadingCounts(4);
    MWMyStoryBadgeHelper::recordLocalBadgeCounts(0);

    std::promise<void> release;
    auto released = release.get_future().share();
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [released] { released.wait_for(std::chrono::seconds(20)); }, {}));
    NoticeLog log;
    allowed = true;
    stories.push_back(serveStory(late, patternBytes(40000, static_cast<uint32_t>(late))));
    engine->addNewDownLoadTask(stories.back());
    engine->startAll();
    const bool finished = waitUntil([&] {
        return std::all_of(stories.begin(), stories.end(),
                           [](const auto& s) { return s->state() == Engine::kStateFinished; });
    });
    // Nothing has moved while the queue is held: every story is still in a folder.
    for (int64_t id : written)
        EXPECT_TRUE(MWLocalStoryHandler::hasStoryInDownload(id)) << id;
    release.set_value();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(drainWorkQueue());

    for (const auto& story : stories) {
        const int64_t id = story->storyID();
        EXPECT_TRUE(MWLocalStoryHandler::hasStoryInLocal(id)) << id;
        EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(id)) << id;
        EXPECT_TRUE(story->bIsInLocal()) << id;
        EXPECT_TRUE(engine->isInMyStoryList(story)) << id;
    }
    EXPECT_TRUE(engine->downLoadingStorys().empty());
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 0);
    EXPECT_EQ(MWMyStoryBadgeHelper::returnLocalBadgeCounts(), 4);
    EXPECT_EQ(log.count(Engine::kUpdateBadgeCountsNotification), 4u);
    EXPECT_EQ(log.count(Engine::kRefreshMystoryViewNotification), 4u);
    // A new launch finds them local, none downloading.
    Engine::destorySharedInstance();
    EXPECT_TRUE(Engine::sharedInstance()->downLoadingStorys().empty());
    EXPECT_EQ(MWLocalStoryHandler::readStorysFromLocal().size(), 4u);
}

// The transactions committed to the stores of the home so far: the frames of their write-ahead logs that end
// one (the logs are not checkpointed after a store's creation, so they only grow within a test).
size_t storeCommits() {
    size_t commits = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(core::AppFolders::documents(), ec)) {
        const std::string path = entry.path().string();
        if (!path.ends_with(".sqlite-wal")) continue;
        const std::string bytes = readFile(path);
        auto be32 = [&bytes](size_t at) {
            uint32_t v = 0;
            for (size_t i = 0; i < 4; ++i)
                v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
            return v;
        };
        if (bytes.size() < 32) continue;
        const size_t pageSize = be32(8) == 1 ? 65536 : be32(8);
        for (size_t at = 32; at + 24 + pageSize <= bytes.size(); at += 24 + pageSize) {
            if (be32(at + 8) != be32(16) || be32(at + 12) != be32(20)) break; // left from before a restart
            if (be32(at + 4) != 0) ++commits;                                 // the frame ends a transaction
        }
    }
    return commits;
}

// Stories that finish while more are queued wait to share one save: until the hold's time has passed on the
// clock, or until the hold is full, whichever comes first. Their notices follow that save. The last story,
// with nothing queued behind it, is saved at once.
TEST_F(MWDownLoadManagerTest, StoriesFinishingInARowShareOneSave) {
    struct Case {
        const char* name;
        size_t finishing;
        bool clockMoves;
    };
    const std::vector<Case> cases = {
        {"the hold's time passes", 3, true},
        {"the hold is full", Engine::kFinishedHeldAtMost, false},
    };
    int64_t nextID = 7601;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = Engine::sharedInstance();
        bool allowed = false;
        engine->setDownloadAllowedSource([&allowed] { return allowed; });
        std::vector<std::shared_ptr<MWAStory>> finishing;
        for (size_t i = 0; i < c.finishing; ++i) {
            const int64_t id = nextID++;
            finishing.push_back(serveStory(id, patternBytes(30000, static_cast<uint32_t>(id))));
            engine->addNewDownLoadTask(finishing.back());
        }
        const int64_t lastID = nextID++;
        const std::string lastAudio = patternBytes(30000, 77);
        engine->addNewDownLoadTask(serveStory(lastID, lastAudio));
        ReplyHold hold(server(), audioPath(lastID), lastAudio);
        ASSERT_TRUE(drainWorkQueue()); // the folder writes of the adds are saved
        const size_t before = storeCommits();

        NoticeLog log;
        ASSERT_NO_FATAL_FAILURE(runUntilOnlyTheLastRuns(*engine, allowed, finishing, lastID));
        if (c.clockMoves) {
            EXPECT_EQ(storeCommits(), before) << "nothing saved while the hold lasts";
            for (const auto& story : finishing)
                EXPECT_FALSE(MWLocalStoryHandler::hasStoryInLocal(story->storyID())) << story->storyID();
            EXPECT_EQ(log.count(Engine::kRefreshMystoryViewNotification), 0u);
            clock_.advance(Engine::kFinishedHoldSeconds);
            core::RunLoop::main()->runUntilIdle();
            ASSERT_TRUE(drainWorkQueue());
        }
        EXPECT_EQ(storeCommits(), before + 1) << "one save for every story held";
        for (const auto& story : finishing) {
            EXPECT_TRUE(MWLocalStoryHandler::hasStoryInLocal(story->storyID())) << story->storyID();
            EXPECT_TRUE(story->bIsInLocal()) << story->storyID();
        }
        EXPECT_EQ(log.count(Engine::kRefreshMystoryViewNotification), c.finishing);
        EXPECT_EQ(log.count(Engine::kUpdateBadgeCountsNotification), c.finishing);

        hold.release();
        ASSERT_TRUE(waitUntilLocal(lastID)) << "the queue ran dry: saved without waiting";
        EXPECT_TRUE(readFile(finishedPath(lastID)) == lastAudio);
        EXPECT_EQ(storeCommits(), before + 2);
        EXPECT_TRUE(engine->downLoadingStorys().empty());
        Engine::destorySharedInstance();
    }
}

// An engine retired while finished stories wait for their shared save still saves them: the retire hands
// them to a work-queue step that holds the engine. Here that step waits behind a busy work queue, so it
// holds the engine's last reference when it ends there, off the main thread; the stories reach the library
// and the engine goes with the step.
TEST_F(MWDownLoadManagerTest, AnEngineRetiredWhileStoriesWaitForTheirSaveSavesThemFromTheWorkQueue) {
    std::weak_ptr<Engine> retired;
    std::vector<std::shared_ptr<MWAStory>> finishing;
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    // The last story's reply stays held until the end: were it to arrive, the retired engine (still alive
    // in the step) would queue a save of its own, which could still hold it when the test looks.
    std::unique_ptr<ReplyHold> hold;
    {
        auto engine = Engine::sharedInstance();
        retired = engine;
        bool allowed = false;
        engine->setDownloadAllowedSource([&allowed] { return allowed; });
        for (int64_t id = 7631; id <= 7633; ++id) {
            finishing.push_back(serveStory(id, patternBytes(30000, static_cast<uint32_t>(id))));
            engine->addNewDownLoadTask(finishing.back());
        }
        const int64_t lastID = 7634;
        const std::string lastAudio = patternBytes(30000, 76);
        engine->addNewDownLoadTask(serveStory(lastID, lastAudio));
        hold = std::make_unique<ReplyHold>(server(), audioPath(lastID), lastAudio);
        ASSERT_TRUE(drainWorkQueue());
        const size_t before = storeCommits();

        ASSERT_NO_FATAL_FAILURE(runUntilOnlyTheLastRuns(*engine, allowed, finishing, lastID));
        ASSERT_EQ(MWDownLoadManagerTestAccess::heldStories(*engine), finishing.size());
        EXPECT_EQ(storeCommits(), before) << "held, not saved yet";

        // The work queue is busy: whatever the retire queues waits behind this step.
        MWSingleOperationQueue::addOperation(
            MWSingleOperationQueue::operationWithBlock([opened] { opened.wait(); }, {}));
        Engine::destorySharedInstance();
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(MWDownLoadManagerTestAccess::heldStories(*engine), 0u) << "handed to the work queue";
    }
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(retired.expired()) << "the queued save holds the retired engine";
    for (const auto& story : finishing)
        EXPECT_FALSE(MWLocalStoryHandler::hasStoryInLocal(story->storyID())) << story->storyID();

    open.set_value();
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(retired.expired()) << "the engine went with the step";
    for (const auto& story : finishing) {
        EXPECT_TRUE(MWLocalStoryHandler::hasStoryInLocal(story->storyID())) << story->storyID();
        EXPECT_TRUE(story->bIsInLocal()) << story->storyID();
        EXPECT_TRUE(readFile(finishedPath(story->storyID())) ==
                    patternBytes(30000, static_cast<uint32_t>(story->storyID())));
    }
    auto fresh = Engine::sharedInstance();
    for (const auto& listed : fresh->downLoadingStorys()) {
        EXPECT_TRUE(std::none_of(finishing.begin(), finishing.end(),
                                 [&](const auto& s) { return s->storyID() == listed->storyID(); }))
            << "saved stories are not listed again: " << listed->storyID();
    }
}

// The queue's last story goes with the stories held before it: when it is told finished, they still wait
// for it (a step of their own could already be running on the work queue by the time it joins them), and
// all of them are moved in one save.
TEST_F(MWDownLoadManagerTest, TheQueuesLastStorySharesTheSaveOfTheStoriesHeldBeforeIt) {
    auto engine = Engine::sharedInstance();
    bool allowed = false;
    engine->setDownloadAllowedSource([&allowed] { return allowed; });
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (int64_t id = 7651; id <= 7654; ++id) {
        stories.push_back(serveStory(id, patternBytes(30000, static_cast<uint32_t>(id))));
        engine->addNewDownLoadTask(stories.back());
    }
    ASSERT_TRUE(drainWorkQueue()); // the folder writes of the adds are saved
    const size_t before = storeCommits();
    auto last = stories.back();
    std::optional<size_t> heldWhenLastFinished;
    const uint64_t token = last->addFieldObserver([&](MWAStory& story, const char* key) {
        if (std::string(key) == MWAStory::kStateKey && story.state() == Engine::kStateFinished)
            heldWhenLastFinished = MWDownLoadManagerTestAccess::heldStories(*engine);
    });

    NoticeLog log;
    allowed = true;
    engine->startAll();
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(stories.begin(), stories.end(),
                           [](const auto& s) { return MWLocalStoryHandler::hasStoryInLocal(s->storyID()); });
    }));
    ASSERT_TRUE(drainWorkQueue());
    last->removeFieldObserver(token);
    EXPECT_EQ(heldWhenLastFinished, stories.size() - 1) << "the stories before it wait for it";
    EXPECT_EQ(storeCommits(), before + 1) << "one save for the held stories and the last one";
    EXPECT_EQ(log.count(Engine::kRefreshMystoryViewNotification), stories.size());
    EXPECT_TRUE(engine->downLoadingStorys().empty());
}

// The badge counts a queue moved are saved a moment after it runs dry, not by the step that ends it (the
// settings' save syncs the disk); or when the engine goes before that.
TEST_F(MWDownLoadManagerTest, BadgeCountsMovedByAQueueAreSavedAMomentAfterItRunsDry) {
    const std::vector<std::string> cases = {"the moment passes", "the engine goes"};
    int64_t id = 7681;
    for (const auto& c : cases) {
        SCOPED_TRACE(c);
        auto defaults = core::UserDefaults::standard();
        // Saved now: the flag the finished story raises is up already, and the counters' steps from here on
        // wait for the settings' next save (the last one that asked for a save is not old on the clock).
        MWUserDefaults::setShowNeedUpdateFlagInTabBar(true);
        MWMyStoryBadgeHelper::addDownloadingBadgeCounts(0);
        ASSERT_TRUE(defaults->synchronize().ok());
        const int64_t local = MWMyStoryBadgeHelper::returnLocalBadgeCounts();

        auto engine = Engine::sharedInstance();
        engine->addNewDownLoadTask(serveStory(id, patternBytes(30000, static_cast<uint32_t>(id))));
        ASSERT_TRUE(waitUntilLocal(id));
        ASSERT_TRUE(drainWorkQueue());
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(MWMyStoryBadgeHelper::returnLocalBadgeCounts(), local + 1);
        EXPECT_TRUE(defaults->hasPendingChanges()) << "the queue's end does not wait for the save";

        if (c == cases[0]) {
            clock_.advance(Engine::kCounterSaveDelaySeconds);
            core::RunLoop::main()->runUntilIdle();
        } else {
            Engine::destorySharedInstance();
        }
        ASSERT_TRUE(drainWorkQueue());
        EXPECT_FALSE(defaults->hasPendingChanges());
        core::UserDefaults::resetStandard(); // what is on disk, read again
        EXPECT_EQ(MWMyStoryBadgeHelper::returnLocalBadgeCounts(), local + 1);
        Engine::destorySharedInstance();
        ++id;
    }
}

} // namespace
} // namespace download_test
