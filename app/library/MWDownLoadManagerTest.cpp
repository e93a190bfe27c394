// The download engine against the local content server: a story from the list to the library, one set of
// requests per story, resumes that continue only what may be continued, delete all, and notices that reach
// the main thread whoever calls.
#include "app/library/MWDownLoadManager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/library/DownloadTestSupport.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpRequest.h"
#include "testing/content-server/ContentServer.h"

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

using content_server::FileFault;
using Engine = MWDownLoadManager;

class MWDownLoadManagerTest : public DownloadTest {
protected:
    // Lets the queue run until every story of `finishing` is finished and the held transfer of the story
    // `lastID` runs; the work queue has run what they queued.
    void runUntilOnlyTheLastRuns(Engine& engine, bool& allowed,
                                 const std::vector<std::shared_ptr<MWAStory>>& finishing, int64_t lastID) {
        allowed = true;
        engine.startAll();
        ASSERT_TRUE(waitUntil([&] {
            auto current = engine.currentRequest();
            return current && current->url() == audioUrl(lastID) &&
                   std::all_of(finishing.begin(), finishing.end(),
                               [](const auto& s) { return s->state() == Engine::kStateFinished; });
        }));
        ASSERT_TRUE(drainWorkQueue());
    }
};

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

// A delete all while a finished story waits for its save leaves that story alone: it moves into the library
// with its pictures; only the story still downloading goes.
TEST_F(MWDownLoadManagerTest, DeleteAllSparesAStoryWaitingForItsSave) {
    const std::string audio = patternBytes(30000, 81);
    const std::string cutAudio = patternBytes(30000, 82);
    auto finished = serveStory(7651, audio);
    auto cut = serveStory(7652, cutAudio);
    ReplyHold hold(server(), audioPath(7652), cutAudio);
    auto engine = Engine::sharedInstance();
    engine->addNewDownLoadTask(finished);
    engine->addNewDownLoadTask(cut);
    ASSERT_TRUE(waitUntil([&] {
        auto current = engine->currentRequest();
        return finished->state() == Engine::kStateFinished && current && current->url() == audioUrl(7652);
    }));
    ASSERT_TRUE(drainWorkQueue());
    ASSERT_FALSE(MWLocalStoryHandler::hasStoryInLocal(7651)) << "held for a shared save";

    engine->removeAllDownload(false);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInLocal(7651));
    EXPECT_TRUE(readFile(finishedPath(7651)) == audio);
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7651_storyIcon")), "icon of 7651");
    EXPECT_TRUE(engine->isInMyStoryList(7651));
    EXPECT_FALSE(engine->isInMyStoryList(7652));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(7652));
    EXPECT_TRUE(engine->downLoadingStorys().empty());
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

// The first attempt is cut part way; what the second attempt meets decides what the engine keeps.
TEST_F(MWDownLoadManagerTest, AResumeContinuesOnlyWhatFits) {
    const std::string audio = patternBytes(200000, 3);
    const std::string longer = patternBytes(230000, 4);
    struct Case {
        std::string name;
        std::optional<FileFault> second; // the second attempt's fault
        bool changeAddress;
        std::string range;    // what the second attempt asks for
        bool finished;        // the story is finished after the second attempt
        std::string expected; // its file when finished
    };
    FileFault ignoreRange;
    ignoreRange.mode = FileFault::Mode::IgnoreRange;
    FileFault errorPage;
    errorPage.mode = FileFault::Mode::ErrorPage;
    FileFault changed;
    changed.body = longer;
    const std::vector<Case> cases = {
        {"continued with a matching range", std::nullopt, false, "bytes=70000-", true, audio},
        {"200 to the range starts over", ignoreRange, false, "bytes=70000-", true, audio},
        {"an error page is never a story", errorPage, false, "bytes=70000-", false, ""},
        // The file changed on the server: "If-Range" names the version the partial file began with, and the
        // server's 200 starts it over.
        {"a changed file starts over", changed, false, "bytes=70000-", true, longer},
        {"a changed address starts over", std::nullopt, true, "", true, audio},
    };
    int64_t id = 7100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        auto story = serveStory(id, audio);
        if (c.changeAddress) {
            writeFile((server().dataDir() / "dl" / "moved.mp3").string(), audio);
        }
        FileFault cut;
        cut.mode = FileFault::Mode::CutAfter;
        cut.bytes = 70000;
        server().setFileFault(audioPath(id), cut);
        auto engine = Engine::sharedInstance();
        engine->addNewDownLoadTask(story);
        ASSERT_TRUE(waitUntil([&] { return story->state() == Engine::kStateFailed; }));
        ASSERT_EQ(fs::file_size(partialPath(id)), 70000u);
        EXPECT_FALSE(exists(finishedPath(id)));

        if (c.second) server().setFileFault(audioPath(id), *c.second);
        if (c.changeAddress) {
            story->setHstory(server().baseUrl() + "/dl/moved.mp3");
            story->refresh();
        }
        engine->addNewDownLoadTask(story); // a resume on the downloading screen
        if (c.finished) {
            ASSERT_TRUE(waitUntilLocal(id));
            EXPECT_TRUE(readFile(finishedPath(id)) == c.expected);
        } else {
            ASSERT_TRUE(waitUntil(
                [&] { return story->state() == Engine::kStateFailed && !engine->hasQueuedRequests(id); }));
            EXPECT_FALSE(exists(finishedPath(id)));
            EXPECT_FALSE(exists(finishedPath(id) + ".tmp"));
            EXPECT_TRUE(engine->isInMyStoryList(story));
        }
        auto log = server().filesRequested(c.changeAddress ? "/dl/moved.mp3" : audioPath(id));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.range);
        if (c.name == "an error page is never a story") {
            // The partial file is kept for the next attempt, which then completes it.
            EXPECT_EQ(fs::file_size(partialPath(id)), 70000u);
            engine->addNewDownLoadTask(story);
            ASSERT_TRUE(waitUntilLocal(id));
            EXPECT_TRUE(readFile(finishedPath(id)) == audio);
        }
        server().clearFileFaults();
    }
}

// A launch finds each partial file's record in the log of partial files (whole lines only, a drop forgets
// a record) or, from an earlier build, beside the file; a record of another address starts the file over,
// and so does a file without the validator the HTTP client keeps beside it (nothing vouches for its bytes).
// Once the story is finished nothing of its record is left.
TEST_F(MWDownLoadManagerTest, ALaunchReadsThePartialRecordsOfTheLastRun) {
    const std::string audio = patternBytes(200000, 5);
    const std::string log = core::AppFolders::caches() + "/partialDownloads.log";
    auto line = [](const core::Json& j) { return j.dump() + "\n"; };
    auto record = [&](int64_t id, const std::string& url) {
        return line(core::Json{{"file", std::to_string(id) + ".mp3"}, {"url", url}, {"length", 200000}});
    };
    const std::string elsewhere = "http://127.0.0.1:9/dl/elsewhere.mp3";
    struct Case {
        const char* name;
        std::function<void(int64_t id)> write; // the records the last run left
        std::string range;                     // what the resume asks for
    };
    const std::vector<Case> cases = {
        {"a record of the same address continues the file",
         [&](int64_t id) { writeFile(log, record(id, audioUrl(id))); }, "bytes=70000-"},
        {"a record of another address starts over",
         [&](int64_t id) { writeFile(log, record(id, audioUrl(id)) + record(id, elsewhere)); }, ""},
        {"no validator beside the file starts over",
         [&](int64_t id) {
             writeFile(log, record(id, audioUrl(id)));
             core::files::remove(net::HttpRequest::resumeValidatorPath(partialPath(id)));
         },
         ""},
        {"a dropped record and a cut line say nothing",
         [&](int64_t id) {
             const std::string cut = record(id, elsewhere);
             writeFile(log, record(id, elsewhere) + line(core::Json{{"drop", std::to_string(id) + ".mp3"}}) +
                                cut.substr(0, cut.size() / 2));
         },
         "bytes=70000-"},
        {"an earlier build's record beside the file",
         [&](int64_t id) {
             core::files::remove(log);
             writeFile(partialPath(id) + ".info", core::Json{{"url", elsewhere}, {"length", 200000}}.dump());
         },
         ""},
    };
    int64_t id = 7150;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        auto story = serveStory(id, audio);
        Engine::destorySharedInstance();
        ASSERT_TRUE(drainWorkQueue());
        writeFile(partialPath(id), audio.substr(0, 70000));
        // What the HTTP client left beside it: the digest the server gave of the whole file.
        writeFile(net::HttpRequest::resumeValidatorPath(partialPath(id)),
                  core::Json{{"md5", core::digest::md5Hex(audio)}}.dump());
        c.write(id);
        auto engine = Engine::sharedInstance(); // a new launch
        engine->addNewDownLoadTask(story);
        ASSERT_TRUE(waitUntilLocal(id));
        EXPECT_TRUE(readFile(finishedPath(id)) == audio);
        auto requested = server().filesRequested(audioPath(id));
        ASSERT_FALSE(requested.empty());
        EXPECT_EQ(requested.back(), c.range);
        ASSERT_TRUE(drainWorkQueue());
        EXPECT_FALSE(exists(partialPath(id) + ".info"));
        EXPECT_FALSE(exists(net::HttpRequest::resumeValidatorPath(partialPath(id))));
        EXPECT_TRUE(!exists(log) || readFile(log).empty()) << "no record is left";
    }
}

TEST_F(MWDownLoadManagerTest, DeleteAllWithVideoOffRemovesOnlyTheAudioStories) {
    auto engine = Engine::sharedInstance();
    engine->setDownloadAllowedSource([] { return false; }); // listed paused, nothing fetched
    auto audio = serveStory(7201, "a");
    auto video = serveStory(7202, "v");
    video->setIsVideo(true);
    engine->addNewDownLoadTask(audio);
    engine->addNewDownLoadTask(video);
    ASSERT_TRUE(drainWorkQueue());
    writeFile(partialPath(7201), "partial audio");
    writeFile(core::AppFolders::caches() + "/7202.mp4", "partial video");
    MWUserDefaults::setDownloadingVideoBadgeCounts(1);
    MWUserDefaults::setBool(false, "videoEnable");

    NoticeLog log;
    ASSERT_TRUE(runOnWorkQueueAndWait([engine] { engine->removeAllDownload(true); }));
    ASSERT_TRUE(drainWorkQueue());

    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(7201));
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInDownload(7202)) << "the kept video stays stored";
    EXPECT_FALSE(exists(partialPath(7201)));
    EXPECT_EQ(readFile(core::AppFolders::caches() + "/7202.mp4"), "partial video");
    EXPECT_FALSE(engine->isInMyStoryList(audio));
    EXPECT_TRUE(engine->isInMyStoryList(video));
    MWUserDefaults::setBool(true, "videoEnable");
    ASSERT_EQ(engine->downLoadingStorys().size(), 1u);
    EXPECT_EQ(engine->downLoadingStorys().front()->storyID(), 7202);
    EXPECT_EQ(video->state(), Engine::kStatePaused);
    // Posted from the work queue's call, announced on the main thread.
    ASSERT_EQ(log.count(Engine::kNoMoreLocalNotification), 1u);
    for (const auto& e : log.entries)
        EXPECT_TRUE(e.onMain) << e.name;
    // After a new launch the kept video is listed again, paused.
    Engine::destorySharedInstance();
    auto relaunched = Engine::sharedInstance();
    ASSERT_EQ(relaunched->downLoadingStorys().size(), 1u);
    EXPECT_EQ(relaunched->downLoadingStorys().front()->storyID(), 7202);
}

// Stories stored in the downloading folder after the engine read it (an upgrade joining an older build's
// list) are dropped by delete all like the listed ones; a video stays while "videoEnable" is off.
TEST_F(MWDownLoadManagerTest, DeleteAllAlsoDropsStoriesStoredBehindTheEngine) {
    for (const bool videoOn : {false, true}) {
        SCOPED_TRACE(videoOn ? "video on" : "video off");
        MWUserDefaults::setBool(true, "videoEnable");
        Engine::destorySharedInstance();
        auto engine = Engine::sharedInstance();
        engine->setDownloadAllowedSource([] { return false; });
        auto listed = serveStory(7211, "l");
        engine->addNewDownLoadTask(listed);
        auto unlistedAudio = serveStory(7212, "a");
        auto unlistedVideo = serveStory(7213, "v");
        unlistedVideo->setIsVideo(true);
        ASSERT_TRUE(runOnWorkQueueAndWait([&] {
            MWLocalStoryHandler::addStoryToDownload(unlistedAudio);
            MWLocalStoryHandler::addStoryToDownload(unlistedVideo);
        }));
        ASSERT_TRUE(drainWorkQueue());
        MWUserDefaults::setBool(videoOn, "videoEnable");

        ASSERT_TRUE(runOnWorkQueueAndWait([engine] { engine->removeAllDownload(false); }));
        ASSERT_TRUE(drainWorkQueue());

        EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(7211));
        EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(7212));
        EXPECT_EQ(MWLocalStoryHandler::hasStoryInDownload(7213), !videoOn);
        EXPECT_TRUE(engine->downLoadingStorys().empty());
        // A new launch lists what the folder kept, nothing more.
        MWUserDefaults::setBool(true, "videoEnable");
        Engine::destorySharedInstance();
        EXPECT_EQ(Engine::sharedInstance()->downLoadingStorys().size(), videoOn ? 0u : 1u);
        ASSERT_TRUE(runOnWorkQueueAndWait([] { MWLocalStoryHandler::removeAllFromDownload(); }));
    }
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

// A reply that stalls part way is paused by the user and resumed: the resumed request asks for the rest
// at once and completes, while the stalled reply still hangs on the server.
TEST_F(MWDownLoadManagerTest, AResumeAfterAStalledReplyAsksForTheRestAtOnce) {
    const std::string audio = patternBytes(120000, 11);
    auto story = serveStory(7501, audio, false);
    FileFault stall;
    stall.mode = FileFault::Mode::Stall;
    stall.bytes = 40000;
    server().setFileFault(audioPath(7501), stall);
    auto engine = Engine::sharedInstance();
    engine->addNewDownLoadTask(story);
    // Progress counts the bytes received: the whole first part has arrived, then the reply stalls.
    ASSERT_TRUE(waitUntil([&] { return story->tempProgress() >= 40000.0f / 120000.0f; }));

    // The downloading screen's pause, then its resume.
    engine->pauseRequestWithStory(story);
    story->setState(Engine::kStatePaused);
    engine->addNewDownLoadTask(story);
    EXPECT_TRUE(waitUntilLocal(7501));
    server().releaseStalls();
    EXPECT_TRUE(readFile(finishedPath(7501)) == audio);
    auto log = server().filesRequested(audioPath(7501));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back(), "bytes=40000-");
}

// Delete all off the main thread while a story's reply is on its way and the main thread is busy: the
// transfer is stopped before the files go, so no byte arriving afterwards brings the partial file back.
TEST_F(MWDownLoadManagerTest, DeleteAllStopsTheTransferBeforeItDeletesTheFiles) {
    const std::string audio = patternBytes(100000, 12);
    auto story = serveStory(7601, audio, false);
    // The reply waits for the test's word: the request is on the wire, nothing written yet.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool entered = false;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    server().handle("GET", audioPath(7601), [gate, audio](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(gate->mutex);
        gate->entered = true;
        gate->cv.notify_all();
        gate->cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
        res.set_content(audio, "audio/mpeg");
    });
    auto openGate = [gate] {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->cv.notify_all();
    };
    struct OpenAtExit {
        std::function<void()> open;
        ~OpenAtExit() { open(); }
    } openAtExit{openGate};

    auto engine = Engine::sharedInstance();
    engine->addNewDownLoadTask(story);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(gate->mutex);
        return gate->entered;
    }));
    ASSERT_TRUE(drainWorkQueue());

    // The delete runs on another thread while the main loop does not turn (nothing posted there runs
    // yet); the store's part of it waits on the work queue.
    std::thread([engine] { engine->removeAllDownload(false); }).join();
    openGate();
    // Until the network thread has let the transfer go (finished, failed or cancelled).
    ASSERT_TRUE(net::HttpClient::shared().waitUntilIdle(std::chrono::seconds(20)));
    core::RunLoop::main()->runUntilIdle();
    ASSERT_TRUE(drainWorkQueue());

    EXPECT_FALSE(exists(partialPath(7601)));
    EXPECT_FALSE(exists(partialPath(7601) + ".info"));
    EXPECT_FALSE(exists(finishedPath(7601)));
    EXPECT_FALSE(engine->isInMyStoryList(story));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(7601));
    EXPECT_EQ(engine->requestQueue()->operationCount(), 0u);
}

// A story deleted by delete all gets no requests afterwards (a check that answers late, a stale resume).
TEST_F(MWDownLoadManagerTest, ADeletedStoryIsNotQueuedAgain) {
    auto engine = Engine::sharedInstance();
    engine->setDownloadAllowedSource([] { return false; });
    auto story = serveStory(7701, patternBytes(30000, 13), false);
    engine->addNewDownLoadTask(story);
    ASSERT_TRUE(drainWorkQueue());
    ASSERT_TRUE(runOnWorkQueueAndWait([engine] { engine->removeAllDownload(false); }));
    ASSERT_TRUE(drainWorkQueue());

    engine->setDownloadAllowedSource([] { return true; });
    engine->addRequestToQueue(story);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(engine->requestQueue()->operationCount(), 0u);
    EXPECT_FALSE(engine->hasQueuedRequests(7701));
    ASSERT_TRUE(net::HttpClient::shared().waitUntilIdle(std::chrono::seconds(20)));
    EXPECT_FALSE(exists(partialPath(7701)));
    EXPECT_TRUE(server().filesRequested(audioPath(7701)).empty());
}

TEST_F(MWDownLoadManagerTest, StreamingCapsAllTrafficUntilItEnds) {
    auto engine = Engine::sharedInstance();
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(Engine::kPauseDownloadQueueNotification);
    EXPECT_EQ(net::HttpClient::shared().maxBandwidthPerSecond(), Engine::kStreamingBandwidthLimit);
    center.post(Engine::kResumeDownloadQueueNotification);
    EXPECT_EQ(net::HttpClient::shared().maxBandwidthPerSecond(), 0u);
}

} // namespace
} // namespace download_test
