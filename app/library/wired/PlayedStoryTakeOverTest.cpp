// A story played to its end in the launched app and then downloaded is taken from the player's play cache:
// the download engine copies the complete cache file into the story folder and asks the server for none of
// the audio again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/player/MWStoryPlayerAction.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/HttpClient.h"
#include "testing/content-server/ContentServer.h"

namespace {

class PlayedStoryTakeOverTest : public CommandServerTest {
protected:
    static bool contains(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // Runs the main loop, moving the clock on a little whenever it idles, until `done` holds.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto loop = core::RunLoop::main();
        while (std::chrono::steady_clock::now() < deadline) {
            if (loop->runUntil(done, std::chrono::milliseconds(5))) return true;
            advance(0.1);
        }
        return done();
    }
};

// Story 200013 plays the sample file audio/1002.mp3.
TEST_F(PlayedStoryTakeOverTest, AStoryPlayedToItsEndIsDownloadedWithoutFetchingItsAudio) {
    const auto served = core::files::readAll((server_->dataDir() / "audio" / "1002.mp3").string());
    ASSERT_TRUE(served && !served->empty());
    launchLater();
    advance(4); // the splash goes
    ASSERT_TRUE(core::RunLoop::main()->runUntil([] { return net::HttpClient::shared().activeCount() == 0; },
                                                std::chrono::seconds(20)));

    ASSERT_TRUE(contains(run("play 200013\n"), "ok"));
    // Where the stream player keeps a complete high-quality file: Documents/cacheFolder/cache_0_<id>.mp3.
    const std::string cacheFile = core::AppFolders::documents() + "/cacheFolder/cache_0_200013.mp3";
    // A list of one story starts again at its end: the end is told by the player's end-of-file notice.
    std::atomic<int> ends{0};
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kMWPlayingEOFNotification, [&](const core::Notification&) { ++ends; });
    ASSERT_TRUE(runUntil([&] { return ends > 0; }))
        << "the story did not play to its end: " << run("player\n").at(1);
    ASSERT_TRUE(core::files::isRegularFile(cacheFile));
    ASSERT_TRUE(core::files::readAll(cacheFile) == served);
    const auto fetchedWhilePlaying = server_->filesRequested("/audio/1002.mp3");
    ASSERT_FALSE(fetchedWhilePlaying.empty());

    ASSERT_TRUE(contains(run("download 200013\n"), "ok"));
    ASSERT_TRUE(runUntil([] { return MWLocalStoryHandler::hasStoryInLocal(200013); }))
        << "the story did not reach the library";
    EXPECT_EQ(server_->filesRequested("/audio/1002.mp3"), fetchedWhilePlaying)
        << "the audio was fetched again";
    const std::string finished = core::AppFolders::documents() + "/daduZudod/200013_0.mp3";
    EXPECT_TRUE(core::files::readAll(finished) == served) << finished;
    // The work queue moves it into the library.
    bool listed = false;
    for (int turn = 0; turn < 100 && !listed; ++turn) {
        advance(0.1);
        listed = contains(run("library\n"), "local: 200013");
    }
    EXPECT_TRUE(listed) << "the library does not list it";
}

} // namespace
