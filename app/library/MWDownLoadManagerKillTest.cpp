// The process dies (SIGKILL) in the middle of a download: after a new launch the story finished before is
// whole and local, and the cut download is listed paused and resumes from its partial file byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <optional>

#include "app/library/DownloadTestSupport.h"
#include "platform/core/Files.h"
#include "testing/content-server/ContentServer.h"

namespace download_test {
namespace {

using content_server::FileFault;
using Engine = MWDownLoadManager;

constexpr uint64_t kStallAt = 200000;

class MWDownLoadManagerKillTest : public DownloadTest {
protected:
    // The child: one story finishes, the next one is killed part way (its reply stalls at kStallAt).
    void downloadThenDie() {
        auto engine = Engine::sharedInstance();
        engine->addNewDownLoadTask(serveStory(8001, patternBytes(50000, 11)));
        if (!waitUntilLocal(8001)) std::_Exit(3);
        engine->addNewDownLoadTask(serveStory(8002, patternBytes(600000, 12)));
        bool cut = waitUntil([&] {
            auto request = engine->currentRequest();
            return request && request->tag() == 0 && request->totalBytesRead() >= kStallAt &&
                   MWLocalStoryHandler::hasStoryInDownload(8002);
        });
        if (!cut) std::_Exit(4);
        std::raise(SIGKILL);
    }

    // The child: the work queue is held busy, so that none of the adds' folder writes has run when the
    // process dies right after the last add returned (as after a "download" that a user saw listed).
    void addWhileTheWorkQueueIsBusyThenDie(const std::vector<std::string>& bodies) {
        auto engine = Engine::sharedInstance();
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [] {
                std::promise<void> never;
                never.get_future().wait();
            },
            {}));
        for (size_t i = 0; i < bodies.size(); ++i) {
            engine->addNewDownLoadTask(serveStory(kFirstQueued + static_cast<int64_t>(i), bodies[i]));
        }
        if (engine->downLoadingStorys().size() != bodies.size()) std::_Exit(3);
        std::raise(SIGKILL);
    }

    // The child: the first story finishes while the second one's file is still coming, so that the first
    // waits for a save shared with what finishes next; the process dies in that wait.
    void finishThenDieBeforeTheSave(int64_t finished, int64_t coming) {
        auto engine = Engine::sharedInstance();
        auto story = serveStory(finished, patternBytes(50000, 21));
        engine->addNewDownLoadTask(story);
        engine->addNewDownLoadTask(serveStory(coming, patternBytes(50000, 22)));
        bool held = waitUntil([&] {
            auto current = engine->currentRequest();
            return story->state() == Engine::kStateFinished && current && current->url() == audioUrl(coming);
        });
        if (!held || !drainWorkQueue()) std::_Exit(3);
        if (MWLocalStoryHandler::hasStoryInLocal(finished)) std::_Exit(4); // saved already: nothing to test
        std::raise(SIGKILL);
    }

    // A new launch in the same home.
    static std::shared_ptr<Engine> relaunch() {
        MWSingleOperationQueue::destoryQueue();
        GWStore::resetRegistry();
        GWStore::init();
        return Engine::sharedInstance();
    }

    static constexpr int64_t kFirstQueued = 8101;
};

TEST_F(MWDownLoadManagerKillTest, AKilledDownloadLosesNothingAndResumesByteExact) {
    const std::string small = patternBytes(50000, 11);
    const std::string big = patternBytes(600000, 12);
    serveStory(8001, small);
    serveStory(8002, big);
    FileFault stall;
    stall.mode = FileFault::Mode::Stall;
    stall.bytes = kStallAt;
    server().setFileFault(audioPath(8002), stall);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Not replaced in the child, which runs this body again up to the statement below.
    setenv(kParentHomeVariable, homeDir_.str().c_str(), 0);
    setenv(kParentServerVariable, server().baseUrl().c_str(), 0);
    EXPECT_EXIT(downloadThenDie(), ::testing::KilledBySignal(SIGKILL), "");
    unsetenv(kParentHomeVariable);
    unsetenv(kParentServerVariable);
    server().releaseStalls();
    server().clearFileFaults();

    // A new launch in the same home.
    MWSingleOperationQueue::destoryQueue();
    GWStore::resetRegistry();
    GWStore::init();
    auto engine = Engine::sharedInstance();
    EXPECT_TRUE(readFile(finishedPath(8001)) == small);
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInLocal(8001));
    EXPECT_TRUE(engine->isInMyStoryList(8001));
    ASSERT_EQ(engine->downLoadingStorys().size(), 1u);
    auto story = engine->downLoadingStorys().front();
    EXPECT_EQ(story->storyID(), 8002);
    EXPECT_EQ(story->state(), Engine::kStatePaused);
    EXPECT_FALSE(exists(finishedPath(8002)));
    std::error_code ec;
    const uint64_t partial = fs::file_size(partialPath(8002), ec);
    ASSERT_FALSE(ec);
    ASSERT_GT(partial, 0u);
    ASSERT_LE(partial, kStallAt);
    EXPECT_TRUE(readFile(partialPath(8002)) == big.substr(0, partial)) << "the partial file is a prefix";

    engine->startAll();
    ASSERT_TRUE(waitUntilLocal(8002));
    EXPECT_EQ(server().filesRequested(audioPath(8002)).back(), "bytes=" + std::to_string(partial) + "-");
    EXPECT_TRUE(readFile(finishedPath(8002)) == big);
    EXPECT_TRUE(readFile(finishedPath(8001)) == small);
}

TEST_F(MWDownLoadManagerKillTest, StoriesQueuedButNotYetStoredSurviveAKillAndResume) {
    std::vector<std::string> bodies;
    for (int i = 0; i < 6; ++i) {
        bodies.push_back(patternBytes(40000 + 7000 * static_cast<size_t>(i), 30 + static_cast<uint32_t>(i)));
        serveStory(kFirstQueued + i, bodies.back());
    }

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv(kParentHomeVariable, homeDir_.str().c_str(), 0);
    setenv(kParentServerVariable, server().baseUrl().c_str(), 0);
    EXPECT_EXIT(addWhileTheWorkQueueIsBusyThenDie(bodies), ::testing::KilledBySignal(SIGKILL), "");
    unsetenv(kParentHomeVariable);
    unsetenv(kParentServerVariable);

    auto engine = relaunch();
    auto listed = engine->downLoadingStorys();
    ASSERT_EQ(listed.size(), bodies.size()) << "every story whose add had returned is listed again";
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i]->storyID(), kFirstQueued + static_cast<int64_t>(i)) << "in the order added";
        EXPECT_EQ(listed[i]->state(), Engine::kStatePaused);
        EXPECT_TRUE(engine->isInMyStoryList(listed[i]->storyID()));
        EXPECT_FALSE(exists(finishedPath(listed[i]->storyID())));
    }
    // They are stored now: a second launch finds them in the downloading folder.
    ASSERT_TRUE(drainWorkQueue());
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_TRUE(MWLocalStoryHandler::hasStoryInDownload(kFirstQueued + static_cast<int64_t>(i)));
    }
    MWDownLoadManager::destorySharedInstance();
    engine = relaunch();
    ASSERT_EQ(engine->downLoadingStorys().size(), bodies.size()) << "listed once, not twice";

    engine->startAll();
    for (size_t i = 0; i < bodies.size(); ++i) {
        const int64_t id = kFirstQueued + static_cast<int64_t>(i);
        ASSERT_TRUE(waitUntilLocal(id)) << id;
        EXPECT_TRUE(readFile(finishedPath(id)) == bodies[i]) << id;
    }
    EXPECT_TRUE(engine->downLoadingStorys().empty());
}

TEST_F(MWDownLoadManagerKillTest, AStoryFinishedBeforeAKillIsLocalAtTheNextLaunch) {
    const int64_t finished = 8401;
    const int64_t coming = 8402;
    serveStory(finished, patternBytes(50000, 21));
    serveStory(coming, patternBytes(50000, 22));
    ReplyHold hold(server(), audioPath(coming), patternBytes(50000, 22));

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv(kParentHomeVariable, homeDir_.str().c_str(), 0);
    setenv(kParentServerVariable, server().baseUrl().c_str(), 0);
    EXPECT_EXIT(finishThenDieBeforeTheSave(finished, coming), ::testing::KilledBySignal(SIGKILL), "");
    unsetenv(kParentHomeVariable);
    unsetenv(kParentServerVariable);
    hold.release();

    auto engine = relaunch();
    for (const auto& story : engine->downLoadingStorys())
        EXPECT_EQ(story->state(), Engine::kStatePaused) << story->storyID();
    engine->startAll(); // the cut story resumes; the finished one is not fetched again
    ASSERT_TRUE(waitUntilLocal(coming));
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInLocal(finished));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(finished));
    EXPECT_TRUE(readFile(finishedPath(finished)) == patternBytes(50000, 21));
    EXPECT_TRUE(engine->isInMyStoryList(finished));
    EXPECT_EQ(server().filesRequested(audioPath(finished)).size(), 1u) << "fetched once, before the kill";
    EXPECT_TRUE(engine->downLoadingStorys().empty());
    // Said once: the launch after this one finds nothing more to move.
    Engine::destorySharedInstance();
    engine = relaunch();
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(MWLocalStoryHandler::readStorysFromLocal().size(), 2u);
    EXPECT_TRUE(engine->downLoadingStorys().empty());
}

// What a launch makes of a story the log says finished, by what the process left at the finished name: a
// file of the recorded length moves into the library; a short or missing file, or a record cut short by
// the end of the process, leaves the story listed (paused, to be downloaded again), and the record is
// forgotten.
TEST_F(MWDownLoadManagerKillTest, ALaunchMovesOnlyAStoryWhoseFinishedFileIsWhole) {
    const std::string audio = patternBytes(30000, 41);
    auto line = [](int64_t id, size_t length) {
        return core::Json{{"finished", std::to_string(id) + "_0.mp3"}, {"id", id}, {"length", length}}
                   .dump() +
               "\n";
    };
    struct Case {
        const char* name;
        std::optional<std::string> file; // at the finished name
        bool cutRecord;
        bool local;
    };
    const std::vector<Case> cases = {
        {"the file is whole", audio, false, true},
        {"the file is short", audio.substr(0, 20000), false, false},
        {"the file is missing", std::nullopt, false, false},
        {"the record is cut short", audio, true, false},
    };
    const std::string log = core::AppFolders::caches() + "/partialDownloads.log";
    int64_t id = 8501;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = Engine::sharedInstance();
        engine->setDownloadAllowedSource([] { return false; }); // listed and stored, paused
        engine->addNewDownLoadTask(serveStory(id, audio));
        ASSERT_TRUE(drainWorkQueue());
        Engine::destorySharedInstance();
        if (c.file) writeFile(finishedPath(id), *c.file);
        std::string record = line(id, audio.size());
        if (c.cutRecord) record.resize(record.size() / 2);
        ASSERT_TRUE(core::files::writeAtomically(log, record).ok());

        engine = relaunch();
        for (const auto& story : engine->downLoadingStorys())
            EXPECT_EQ(story->state(), Engine::kStatePaused) << "listed stories wait paused";
        ASSERT_TRUE(drainWorkQueue());
        EXPECT_EQ(MWLocalStoryHandler::hasStoryInLocal(id), c.local);
        EXPECT_EQ(MWLocalStoryHandler::hasStoryInDownload(id), !c.local);
        EXPECT_TRUE(engine->isInMyStoryList(id));
        const auto listed = engine->downLoadingStorys();
        ASSERT_EQ(listed.size(), c.local ? 0u : 1u);
        if (!c.local) EXPECT_EQ(listed[0]->state(), Engine::kStatePaused);
        if (!c.cutRecord) EXPECT_EQ(readFile(log), "") << "the record is forgotten";
        // Nothing changes at the launch after.
        Engine::destorySharedInstance();
        engine = relaunch();
        ASSERT_TRUE(drainWorkQueue());
        EXPECT_EQ(MWLocalStoryHandler::hasStoryInLocal(id), c.local);
        EXPECT_EQ(engine->downLoadingStorys().size(), c.local ? 0u : 1u);
        engine->removeAllDownload(false); // the next case starts with an empty downloading list
        ASSERT_TRUE(drainWorkQueue());
        Engine::destorySharedInstance();
        ++id;
    }
}

// The process ends while the work queue still holds both adds' folder writes and the delete of one of the
// stories: the next launch lists the story kept, not the one deleted.
TEST_F(MWDownLoadManagerKillTest, AStoryDeletedBeforeItWasStoredDoesNotComeBack) {
    auto engine = Engine::sharedInstance();
    engine->setDownloadAllowedSource([] { return false; }); // listed paused, no requests
    WorkQueueGate gate;
    engine->addNewDownLoadTask(serveStory(8201, patternBytes(1000, 1)));
    auto deleted = serveStory(8202, patternBytes(1000, 2));
    engine->addNewDownLoadTask(deleted);
    engine->removeRequestFromQueue(deleted);
    MWSingleOperationQueue::destoryQueue(); // what the queue still held never runs
    gate.open();
    MWDownLoadManager::destorySharedInstance();

    engine = relaunch();
    auto listed = engine->downLoadingStorys();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->storyID(), 8201);
    EXPECT_FALSE(engine->isInMyStoryList(8202));
}

// The record of stories not yet stored is a log that grows a line at a time; a process that ends in the
// middle of a line leaves it cut short. A launch keeps what the whole lines say (an add cleared later is
// gone), skips the cut one, and reads the whole-array form of earlier builds as well.
TEST_F(MWDownLoadManagerKillTest, ThePendingRecordKeepsWhatItsWholeLinesSay) {
    auto entry = [this](int64_t id) {
        auto dictionary = serveStory(id, patternBytes(1000, static_cast<uint32_t>(id)))->toDictionary();
        dictionary["id"] = id;
        return dictionary;
    };
    auto line = [](const core::Json& j) { return j.dump() + "\n"; };
    const std::string cut = line(core::Json{{"add", entry(8304)}});
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int64_t> listed;
    };
    const std::vector<Case> cases = {
        {"log with a cut last line",
         line(core::Json{{"add", entry(8301)}}) + line(core::Json{{"add", entry(8302)}}) +
             line(core::Json{{"clear", 8301}}) + line(core::Json{{"add", entry(8303)}}) +
             cut.substr(0, cut.size() / 2),
         {8302, 8303}},
        {"an id added twice is listed once, where it was added last",
         line(core::Json{{"add", entry(8305)}}) + line(core::Json{{"add", entry(8306)}}) +
             line(core::Json{{"add", entry(8305)}}),
         {8306, 8305}},
        {"whole array of an earlier build",
         core::Json::array({entry(8307), entry(8308)}).dump(),
         {8307, 8308}},
    };
    const std::string record = core::AppFolders::documents() + "/pendingDownloads.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MWDownLoadManager::destorySharedInstance();
        ASSERT_TRUE(core::files::writeAtomically(record, c.bytes).ok());
        auto engine = relaunch();
        std::vector<int64_t> listed;
        for (const auto& story : engine->downLoadingStorys()) {
            listed.push_back(story->storyID());
            EXPECT_EQ(story->state(), Engine::kStatePaused);
        }
        EXPECT_EQ(listed, c.listed);
        // Once stored, nothing is pending any more: the record is gone.
        ASSERT_TRUE(drainWorkQueue());
        EXPECT_FALSE(exists(record));
        engine->removeAllDownload(false);
        ASSERT_TRUE(drainWorkQueue());
    }
}

} // namespace
} // namespace download_test
