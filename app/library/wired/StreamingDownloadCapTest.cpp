// The download queue's cap while a story streams, in the launched app against the content server: the cap
// belongs to the download engine's requests alone. The story's own stream, a category page's catalogue
// request and a video album's request sent meanwhile, and the next story's stream run at full speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/MWOneBookStorysController.h"
#include "app/catalogue/MWStoryBookViewController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/stream/AudioModel.h"
#include "platform/core/Files.h"
#include "platform/net/HttpClient.h"
#include "testing/content-server/ContentServer.h"

namespace {

class StreamingDownloadCapTest : public CommandServerTest {
protected:
    void TearDown() override {
        server_->releaseStalls();
        server_->clearFileFaults();
        CommandServerTest::TearDown();
    }
    // Whether a line the command mode wrote holds the text.
    static bool contains(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // The bytes the story player's loader holds when it fetches `file` (0 while it fetches another).
    static size_t streamedBytes(const std::string& file) {
        auto loader = MWStoryPlayerAction::sharedPlayer()->audioModel();
        if (!loader || !loader->url().ends_with(file)) return 0;
        return loader->cacheDataLength();
    }
};

// Stories 200013 and 200014 play the sample files audio/1002.mp3 and audio/1003.mp3. Here those are long
// files whose replies stop part way, so a story keeps streaming (and the engine keeps its cap on) for the
// whole test; the clock hardly moves, so a capped transfer would get about one bucket of bytes and then
// none.
TEST_F(StreamingDownloadCapTest, ACategoryPageLoadsWhileAStoryStreams) {
    constexpr uint64_t kStreamed = 40000; // more than the cap's bucket of one second
    const auto sample = core::files::readAll((server_->dataDir() / "audio" / "1002.mp3").string());
    ASSERT_TRUE(sample && !sample->empty());
    std::string longStory;
    while (longStory.size() < 5 * kStreamed)
        longStory += *sample;
    content_server::FileFault fault;
    fault.mode = content_server::FileFault::Mode::Stall;
    fault.bytes = kStreamed;
    fault.times = -1;
    fault.body = longStory;
    server_->setFileFault("/audio/1002.mp3", fault);
    server_->setFileFault("/audio/1003.mp3", fault);

    launchLater();
    advance(4); // the splash goes
    auto loop = core::RunLoop::main();
    ASSERT_TRUE(
        loop->runUntil([] { return net::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(20)))
        << "the launch's requests are over";

    ASSERT_TRUE(contains(run("play 200013\n"), "ok"));
    // The stream is not held back: it receives everything the server sent, on a clock that stands still.
    EXPECT_TRUE(
        loop->runUntil([] { return streamedBytes("/1002.mp3") >= kStreamed; }, std::chrono::seconds(20)))
        << "streamed " << streamedBytes("/1002.mp3") << " bytes";
    ASSERT_FALSE(server_->filesRequested("/audio/1002.mp3").empty());
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->isThrottledForStreaming()) << "the story still streams";
    EXPECT_TRUE(
        contains(run("library\n"), "downloading: none, slowed to 14800 bytes/s while a story streams"));

    // The category page's catalogue request (WUP) answers, and its rows come.
    ASSERT_TRUE(contains(run("open category 2203\n"), "ok"));
    auto screen = std::dynamic_pointer_cast<MWStoryBookViewController>(top());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(loop->runUntil([&] { return !screen->itemArray().empty(); }, std::chrono::seconds(20)))
        << "the category page did not load while the story streamed";
    EXPECT_FALSE(contains(run("dump\n"), "网络信息读取失败"));
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->isThrottledForStreaming());

    // A video album (动画故事 → 经典动画故事) loads its stories too.
    ASSERT_TRUE(contains(run("open album 22240 video\n"), "ok"));
    auto album = std::dynamic_pointer_cast<MWOneBookStorysController>(top());
    ASSERT_TRUE(album && album->isVideo());
    EXPECT_TRUE(loop->runUntil([&] { return !album->currentAction() && !album->itemArray().empty(); },
                               std::chrono::seconds(20)))
        << "the video album did not load while the story streamed";
    EXPECT_FALSE(contains(run("dump\n"), "网络信息读取失败"));
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->isThrottledForStreaming());

    // The next story (once the player takes a new list, 2 s on) streams in full as well.
    advance(2.5);
    ASSERT_TRUE(contains(run("play 200014\n"), "ok"));
    EXPECT_TRUE(
        loop->runUntil([] { return streamedBytes("/1003.mp3") >= kStreamed; }, std::chrono::seconds(20)))
        << "streamed " << streamedBytes("/1003.mp3") << " bytes of the second story";
}

} // namespace
