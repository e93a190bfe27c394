// The download engine's delete all: a story waiting for its save is spared, video stays while it is off,
// stories stored behind the engine go too, the transfer stops before the files go, and a deleted story is
// not queued again.
#include "app/library/MWDownLoadManagerTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/foundation/MWUserDefaults.h"

namespace download_test {
namespace {

using Engine = MWDownLoadManager;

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

} // namespace
} // namespace download_test
