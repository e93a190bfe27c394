// The video player through its cache road, end to end: a sample video from the local content server is
// decoded while its cache file grows and is served on 127.0.0.1; once the server is gone the same video
// plays again from the cache.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/video/ClipDeck.h"
#include "app/player/video/VideoCacheDownload.h"
#include "app/player/video/VideoCacheRoad.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/shell/MWAppWiring.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/media/Player.h"
#include "platform/net/Reachability.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/VideoServant.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

class VideoCacheRoadTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        player_testing::resetSharedPlayers();
        core::files::setFreeSpaceSource(
            [](const std::string&) { return std::optional<uint64_t>(uint64_t{1} << 40); });
        host = std::make_shared<ui::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        ClipDeck::setVideoCacheSource(std::make_shared<VideoCacheRoad>());
    }
    void TearDown() override {
        if (auto deck = ClipDeck::shared()) deck->quitVideoClicked();
        advance(1);
        ClipDeck::setVideoCacheSource(nullptr);
        player_testing::resetSharedPlayers();
        core::files::setFreeSpaceSource(nullptr);
        host.reset();
        ui::UiTest::TearDown();
    }

    std::shared_ptr<ClipDeck> start(const std::string& url, const std::string& videoID,
                                    int32_t storyType = 2) {
        auto deck = ClipDeck::videoPlayerWithContainingViewController(host, nullptr, true);
        deck->setStoryType(storyType);
        deck->setAllowCacheData(true);
        deck->setPlayList(std::nullopt);
        deck->setPlayingStoryIndex(0);
        deck->setPlayInFullScreen(true);
        deck->setIsEducation(false);
        deck->setAllowCyclePlay(false);
        deck->setIsNeedPlay(true);
        deck->playVideoWithTitle(std::string("clip"), url, videoID, std::nullopt, false, true);
        return deck;
    }

    // Runs the main loop (the decoder and the download report there) and moves the clock in small steps
    // until `pred` holds or `seconds` of real time have passed.
    bool playUntil(const std::function<bool()>& pred, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            core::RunLoop::main()->runUntil([&] { return pred(); }, std::chrono::milliseconds(20));
            if (pred()) return true;
            advance(0.05);
        }
        return pred();
    }

    static std::string currentURL(const std::shared_ptr<ClipDeck>& deck) {
        auto item = deck->videoPlayer() ? deck->videoPlayer()->currentItem() : nullptr;
        return item ? item->url() : std::string();
    }

    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<ui::ViewController> host;
};

TEST_F(VideoCacheRoadTest, AVideoPlaysThroughTheGrowingCacheAndAgainFromTheCacheWithoutTheServer) {
    testing_support::TempDir data;
    auto server = std::make_unique<content_server::ContentServer>();
    ASSERT_TRUE(server->start(data.str()).ok());
    ASSERT_TRUE(content_server::VideoServant::shared().prepareFiles(data.str()).ok());
    // Throttled, so the player starts on a cache file that is still growing.
    const std::string url =
        server->baseUrl() + content_server::VideoServant::kPathPrefix + "pattern-c.mp4?bps=200000";
    const std::string id = "4201";

    auto deck = start(url, id);
    ASSERT_TRUE(playUntil([&] { return currentURL(deck).rfind("http://127.0.0.1:", 0) == 0; }))
        << "the player is handed the loopback address, not " << currentURL(deck);
    EXPECT_NE(currentURL(deck).find(id + "_save.mp4"), std::string::npos);
    ASSERT_TRUE(playUntil([&] {
        auto player = deck->videoPlayer();
        return deck->isPlaying() && player && player->currentTime() > 0.5 &&
               player->currentFrame() != nullptr;
    })) << "a decoded picture plays from the cache file";
    ASSERT_TRUE(playUntil([&] { return VideoCacheDownload::hasCompleteCache(id); }, 30))
        << "the whole video reaches the cache";

    deck->quitVideoClicked();
    advance(1);
    server.reset(); // no network from here on

    deck = start(url, id);
    EXPECT_TRUE(deck->hasLocalCache());
    ASSERT_TRUE(playUntil([&] {
        auto player = deck->videoPlayer();
        return deck->isPlaying() && player && player->currentTime() > 0.5 &&
               player->currentFrame() != nullptr;
    })) << "the second play comes from the cache alone";
    EXPECT_EQ(currentURL(deck).rfind("http://127.0.0.1:", 0), 0u);
}

// A remote video started from the local library's list streams straight from its address; when the
// network comes back (the monitor reports a change) it is fetched into its cache file all the same and,
// at the download's answer, plays on from the loopback address.
TEST_F(VideoCacheRoadTest, TheNetworkComingBackMovesAStraightPlayedRemoteVideoToItsCache) {
    testing_support::TempDir data;
    auto server = std::make_unique<content_server::ContentServer>();
    ASSERT_TRUE(server->start(data.str()).ok());
    ASSERT_TRUE(content_server::VideoServant::shared().prepareFiles(data.str()).ok());
    const std::string url = server->baseUrl() + content_server::VideoServant::kPathPrefix + "pattern-c.mp4";
    const std::string id = "4203";
    auto monitor = net::Reachability::reachabilityForInternetConnection();
    ASSERT_TRUE(monitor->startNotifier());

    auto deck = start(url, id, 3);
    ASSERT_TRUE(playUntil([&] { return deck->isPlaying(); }));
    EXPECT_EQ(currentURL(deck), url) << "the local library's list plays straight";
    EXPECT_FALSE(VideoCacheDownload::hasCacheFile(id));

    net::Reachability::setNetworkStatus(net::NotReachable);
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    const std::string local = "/" + id + "_save.mp4";
    ASSERT_TRUE(playUntil([&] { return currentURL(deck).find(local) != std::string::npos; }))
        << "the player is handed the loopback address of the cache file, not " << currentURL(deck);
    EXPECT_EQ(currentURL(deck).rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_TRUE(playUntil([&] { return deck->isPlaying(); }));
    EXPECT_TRUE(playUntil([&] { return VideoCacheDownload::hasCompleteCache(id); }, 30));
    monitor->stopNotifier();
}

// The real start-up hands the player its cache road: a remote video story started from a list, as every
// list starts one, is played from the loopback address of its cache file.
TEST_F(VideoCacheRoadTest, TheStartUpSendsAListsRemoteVideoThroughTheCacheRoad) {
    ClipDeck::setVideoCacheSource(nullptr);
    MWAppWiring::installAll();
    ASSERT_NE(std::dynamic_pointer_cast<VideoCacheRoad>(ClipDeck::videoCacheSource()), nullptr);

    testing_support::TempDir data;
    auto server = std::make_unique<content_server::ContentServer>();
    ASSERT_TRUE(server->start(data.str()).ok());
    ASSERT_TRUE(content_server::VideoServant::shared().prepareFiles(data.str()).ok());
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(4202);
    story->setName("clip");
    story->setIsVideo(true);
    story->setHstory(server->baseUrl() + content_server::VideoServant::kPathPrefix + "pattern-a.mp4");
    MWPlayerHelper::playStories({story}, story, 2, host, true);
    auto deck = ClipDeck::shared();
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(playUntil([&] { return currentURL(deck).rfind("http://127.0.0.1:", 0) == 0; }))
        << "the player is handed the loopback address, not " << currentURL(deck);
    EXPECT_NE(currentURL(deck).find("4202_save.mp4"), std::string::npos);
    EXPECT_TRUE(playUntil([&] { return deck->isPlaying(); }));
}

} // namespace
