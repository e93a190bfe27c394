// The engine's information check of stale stories (one at a time, and only a story still waiting is
// queued after it) and its take-over of complete play-cache files.
#include <gtest/gtest.h>

#include <thread>

#include "app/library/DownloadTestSupport.h"
#include "app/player/MWPlayCache.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "testing/content-server/ContentServer.h"

namespace download_test {
namespace {

using Engine = MWDownLoadManager;

// 15 days and one second.
constexpr int64_t kStale = 1296001;

class MWDownLoadManagerRePullTest : public DownloadTest {
protected:
    void TearDown() override {
        MWCompareActionsQueue::instant()->removeAll();
        DownloadTest::TearDown();
    }
    std::shared_ptr<MWAStory> staleStory(int64_t id) {
        auto story = serveStory(id, patternBytes(30000, static_cast<uint32_t>(id)));
        story->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()) - kStale);
        return story;
    }
    // Makes every information check fail with a server error code.
    void failChecks() {
        protocol().handleWup("story", "compatibility", [](const UniPacket&) {
            return content_server::WupReply{5, "resp", nullptr};
        });
    }
};

TEST_F(MWDownLoadManagerRePullTest, StaleStoriesWaitForTheirChecksOneAfterAnother) {
    auto engine = Engine::sharedInstance();
    auto first = staleStory(7501);
    auto second = staleStory(7502);
    engine->addNewDownLoadTask(first);
    engine->addNewDownLoadTask(second);
    // No request before the checks answered; the second check waits for the first.
    EXPECT_EQ(engine->requestQueue()->operationCount(), 0u);
    EXPECT_EQ(engine->problemArray().size(), 2u);
    EXPECT_EQ(MWCompareActionsQueue::instant()->count(), 2u);
    ASSERT_TRUE(waitUntilLocal(7501));
    ASSERT_TRUE(waitUntilLocal(7502));
    EXPECT_TRUE(engine->problemArray().empty());
    EXPECT_EQ(MWCompareActionsQueue::instant()->count(), 0u);
    EXPECT_GE(first->storyUpdateTime().value_or(0), static_cast<int64_t>(core::Clock::current()));
}

TEST_F(MWDownLoadManagerRePullTest, AFailedCheckQueuesOnlyAStoryThatStillWaits) {
    failChecks();
    auto engine = Engine::sharedInstance();
    auto waiting = staleStory(7601);
    auto paused = staleStory(7602);
    engine->addNewDownLoadTask(waiting);
    engine->addNewDownLoadTask(paused);
    // The user pauses the second before its check answers.
    paused->setState(Engine::kStatePaused);
    engine->pauseRequestWithStory(paused);
    ASSERT_TRUE(waitUntilLocal(7601));
    ASSERT_TRUE(waitUntil([&] { return MWCompareActionsQueue::instant()->count() == 0; }));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(paused->state(), Engine::kStatePaused);
    EXPECT_FALSE(engine->hasQueuedRequests(7602));
    EXPECT_TRUE(server().filesRequested(audioPath(7602)).empty());
    // Resumed later, it downloads with the addresses it had (its information counts as fresh now).
    engine->addNewDownLoadTask(paused);
    ASSERT_TRUE(waitUntilLocal(7602));
}

// A check the server answers: the story takes the server's fresh addresses before its requests are queued;
// one the user paused meanwhile stays paused.
TEST_F(MWDownLoadManagerRePullTest, AnAnsweredCheckBringsFreshAddressesAndLeavesAPausedStoryPaused) {
    const std::string fresh = patternBytes(30000, 51);
    writeFile((server().dataDir() / "dl" / "7551-fresh.mp3").string(), fresh);
    const std::string base = baseUrl();
    protocol().handleWup("story", "compatibility", [base](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SCompatibilityReq>("req");
        auto answer = std::make_shared<SCompatibilityResp>();
        for (uint32_t id : request ? request->vecStoryID : std::vector<uint32_t>{}) {
            SStoryx found;
            found.sStory.uID = id;
            found.sStory.strName = "story " + std::to_string(id);
            found.sStory.vecRes.emplace();
            SRFile audio;
            audio.strUrl = base + "/dl/" + std::to_string(id) + "-fresh.mp3";
            found.sStory.vecRes->push_back(audio);
            answer->vecStorys.push_back(found);
        }
        return content_server::WupReply{0, "resp", answer};
    });
    auto engine = Engine::sharedInstance();
    auto waiting = staleStory(7551);
    auto paused = staleStory(7552);
    engine->addNewDownLoadTask(waiting);
    engine->addNewDownLoadTask(paused);
    paused->setState(Engine::kStatePaused);
    engine->pauseRequestWithStory(paused);
    ASSERT_TRUE(waitUntilLocal(7551));
    EXPECT_TRUE(readFile(finishedPath(7551)) == fresh);
    EXPECT_TRUE(server().filesRequested(audioPath(7551)).empty()) << "the stale address is not fetched";
    ASSERT_TRUE(waitUntil([&] { return MWCompareActionsQueue::instant()->count() == 0; }));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(paused->state(), Engine::kStatePaused);
    EXPECT_FALSE(engine->hasQueuedRequests(7552));
}

// An engine released while its checks wait takes them along: none answers into the library afterwards, and
// the check queue (only the engine that queued a check takes it out) is free for the next engine's checks.
TEST_F(MWDownLoadManagerRePullTest, AReleasedEngineLeavesNoCheckBehind) {
    auto engine = Engine::sharedInstance();
    engine->addNewDownLoadTask(staleStory(7521));
    engine->addNewDownLoadTask(staleStory(7522));
    ASSERT_EQ(MWCompareActionsQueue::instant()->count(), 2u);
    engine.reset();
    Engine::destorySharedInstance(); // before the first check's answer reached the main thread
    EXPECT_EQ(MWCompareActionsQueue::instant()->count(), 0u);

    auto next = Engine::sharedInstance();
    next->addNewDownLoadTask(staleStory(7523));
    ASSERT_TRUE(waitUntilLocal(7523));
    EXPECT_EQ(MWCompareActionsQueue::instant()->count(), 0u);
}

TEST_F(MWDownLoadManagerRePullTest, ACompletePlayCacheFileIsTakenOverInsteadOfFetched) {
    auto engine = Engine::sharedInstance();
    auto story = serveStory(7701, patternBytes(30000, 9));
    const std::string cached = "complete cached bytes of 7701";
    writeFile(homeDir_.str() + "/Documents/cacheFolder/cache_0_7701.mp3", cached);
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json::array({"7701"})));
    NoticeLog log;
    engine->addNewDownLoadTask(story);
    ASSERT_TRUE(waitUntilLocal(7701));
    EXPECT_EQ(readFile(finishedPath(7701)), cached);
    // The main request was cancelled when it started: the server's bytes never became the story.
    EXPECT_FALSE(exists(partialPath(7701)));
    EXPECT_EQ(log.count(Engine::kRefreshMystoryViewNotification), 1u);
    EXPECT_FALSE(engine->isInMyStoryList(7702));
}

TEST_F(MWDownLoadManagerRePullTest, OnlyACompleteVideoCacheIsTakenAndAnExistingFileIsNeverReplaced) {
    auto engine = Engine::sharedInstance();
    auto video = serveStory(7801, "v");
    video->setIsVideo(true);
    const std::string videoCache = MWUtilityClass::getVideoCacheFolderPath() + "/7801_save.mp4";
    writeFile(videoCache, "short");
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json::array({"7801_save.mp4", "7802"})));
    ASSERT_TRUE(MWUtilityClass::saveVideoCLWithID("7801", 10));
    EXPECT_FALSE(engine->tryDownLoadCacheStory(video)) << "shorter than its recorded length";
    writeFile(videoCache, "0123456789");
    EXPECT_TRUE(engine->tryDownLoadCacheStory(video));
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7801.mp4")), "0123456789");

    auto audio = serveStory(7802, "a");
    audio->setEncrypt(1);
    writeFile(homeDir_.str() + "/Documents/cacheFolder/cache_0_7802.mp3", "cache");
    writeFile(MWUtilityClass::fileWithPath("7802_1.mp3"), "already local");
    EXPECT_FALSE(engine->tryDownLoadCacheStory(audio));
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7802_1.mp3")), "already local");
    // Once that file is gone, the enciphered story's cache file becomes <id>_1.mp3, byte for byte.
    fs::remove(MWUtilityClass::fileWithPath("7802_1.mp3"));
    EXPECT_TRUE(engine->tryDownLoadCacheStory(audio));
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7802_1.mp3")), "cache");
    EXPECT_FALSE(exists(MWUtilityClass::fileWithPath("7802_0.mp3")));
}

// A cache file is taken only while the play cache's list holds it (a file the list has dropped may be one
// the stream player is rewriting), and a listed name without its file takes nothing.
TEST_F(MWDownLoadManagerRePullTest, APlayCacheFileIsTakenOnlyWhileTheListHoldsIt) {
    auto engine = Engine::sharedInstance();
    const std::string videoCache = MWUtilityClass::getVideoCacheFolderPath() + "/7811_save.mp4";
    writeFile(videoCache, "0123456789");
    ASSERT_TRUE(MWUtilityClass::saveVideoCLWithID("7811", 10));
    writeFile(homeDir_.str() + "/Documents/cacheFolder/cache_0_7812.mp3", "cache of 7812");
    // Listed without a file: 7813 (audio) and 7814 (video).
    ASSERT_TRUE(MWUtilityClass::saveVideoCLWithID("7814", 10));
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json::array({"7813", "7814_save.mp4"})));
    auto video = serveStory(7811, "v");
    video->setIsVideo(true);
    auto audio = serveStory(7812, "a");
    auto listedAudio = serveStory(7813, "a");
    auto listedVideo = serveStory(7814, "v");
    listedVideo->setIsVideo(true);
    for (const auto& story : {video, audio, listedAudio, listedVideo}) {
        EXPECT_FALSE(engine->tryDownLoadCacheStory(story)) << story->storyID();
    }
    EXPECT_FALSE(exists(MWUtilityClass::fileWithPath("7811.mp4")));
    EXPECT_FALSE(exists(MWUtilityClass::fileWithPath("7812_0.mp3")));

    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json::array({"7811_save.mp4", "7812"})));
    EXPECT_TRUE(engine->tryDownLoadCacheStory(video));
    EXPECT_TRUE(engine->tryDownLoadCacheStory(audio));
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7811.mp4")), "0123456789");
    EXPECT_EQ(readFile(MWUtilityClass::fileWithPath("7812_0.mp3")), "cache of 7812");
}

// The stream player reports a complete high-quality cache file (from its own thread). The story being
// fetched is taken over from the cache at once; another story of the list only gets a copy in the caches
// folder and still downloads from the server.
TEST_F(MWDownLoadManagerRePullTest, AReportedCompleteCacheFileTakesOverOnlyTheStoryBeingFetched) {
    const std::string serverBytes = patternBytes(30000, 41);
    auto fetched = serveStory(7901, serverBytes);
    const std::string queuedBytes = patternBytes(30000, 42);
    auto queued = serveStory(7902, queuedBytes);
    ReplyHold hold(server(), audioPath(7901), serverBytes);
    ReplyHold queuedHold(server(), audioPath(7902), queuedBytes); // it starts once the first is taken over
    auto engine = Engine::sharedInstance();
    NoticeLog log;
    engine->addNewDownLoadTask(fetched);
    engine->addNewDownLoadTask(queued);
    ASSERT_TRUE(waitUntil([&] {
        auto current = engine->currentRequest();
        return current && current->url() == audioUrl(7901);
    }));
    auto report = [](const std::string& id, const std::string& path) {
        std::thread player([&] {
            core::NotificationCenter::defaultCenter().post(Engine::kHighQualityCacheFinishedNotification, {},
                                                           core::Json{{"id", id}, {"cache_file_path", path}});
        });
        player.join();
    };

    // Not the story being fetched: copied beside the caches, left in the list.
    const std::string played = homeDir_.str() + "/played-7902.mp3";
    writeFile(played, "played bytes of 7902");
    report("7902", played);
    const std::string copy = core::AppFolders::caches() + "/7902_0.mp3";
    ASSERT_TRUE(waitUntil([&] { return readFile(copy) == "played bytes of 7902"; }));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInLocal(7902));
    EXPECT_TRUE(engine->isInMyStoryList(7902));

    // The story being fetched: its cache file becomes the story, the transfer is dropped.
    const std::string cached = "complete cached bytes of 7901";
    const std::string cacheFile = homeDir_.str() + "/Documents/cacheFolder/cache_0_7901.mp3";
    writeFile(cacheFile, cached);
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json::array({"7901"})));
    report("7901", cacheFile);
    ASSERT_TRUE(waitUntilLocal(7901));
    EXPECT_EQ(readFile(finishedPath(7901)), cached);
    EXPECT_GT(fetched->downloadStamp().value_or(0), 0);
    // The badges are recounted, then the library view refreshes.
    std::vector<std::string> finishing;
    for (const auto& entry : log.entries)
        if (entry.name != Engine::kStartDownloadingNotification) finishing.push_back(entry.name);
    EXPECT_EQ(finishing, (std::vector<std::string>{Engine::kUpdateBadgeCountsNotification,
                                                   Engine::kRefreshMystoryViewNotification}));

    hold.release();
    queuedHold.release();
    ASSERT_TRUE(waitUntilLocal(7902));
    EXPECT_TRUE(readFile(finishedPath(7902)) == queuedBytes);
}

} // namespace
} // namespace download_test
