// Lyrics are small, whatever the server sends: a reply or a file past MWLRCManager::kMaxLyricBytes is a
// failure (nothing is parsed, shown or cached), and a fetched text is parsed off the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "app/foundation/MWAStory.h"
#include "app/player/lrc/MWLRCCache.h"
#include "app/player/lrc/MWLRCManager.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/net/LoopbackServer.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Keeps successes and failures apart, while answers() adds them up, so a load that reports twice,
// in either way, shows as 2.
struct CountingLrcDelegate : MWLRCGetDelegate {
    void getSuccess(const std::vector<MWOneLineLrcInfo>& lines) override { successes.push_back(lines); }
    void getFailed() override { ++failures; }
    size_t answers() const { return successes.size() + static_cast<size_t>(failures); }
    std::vector<std::vector<MWOneLineLrcInfo>> successes;
    int failures = 0;
};

// `count` timed lines: "[00:01.00]line 1\n..." (a hostile reply is millions of them).
std::string taggedLines(size_t count) {
    // Seconds run from 10 to 59 and then repeat, so a parse of this text gives at most 50 lines,
    // later ones replacing earlier ones. A test that expects `count` records must stay at 50 or
    // below.
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "[00:" + std::to_string(10 + i % 50) + ".00]line " + std::to_string(i) + "\n";
    return text;
}

class LyricBoundsTest : public ::testing::Test {
protected:
    LyricBoundsTest() : home_(dir_.str()) {
        server_.setKeepAlive(false);
        // The number in the address is the number of lines in the reply: "/lrc/20.lrc" gives 20
        // lines.
        server_.http().Get(R"(/lrc/(\d+)\.lrc)", [](const httplib::Request& req, httplib::Response& res) {
            const size_t lines = std::stoul(req.matches[1]);
            res.set_content(taggedLines(lines), "text/plain");
        });
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // start is recorded and the test goes on.
        EXPECT_TRUE(server_.start());
    }
    // The server stops first, then work already queued on the main loop runs while the temporary
    // home still exists.
    ~LyricBoundsTest() override {
        server_.stop();
        core::RunLoop::main()->runUntilIdle();
    }

    // Runs one asynchronous load to its answer, waiting up to 20 s. The local manager pointer
    // keeps the manager alive during the wait.
    std::shared_ptr<CountingLrcDelegate> load(int64_t storyID, const std::string& path) {
        auto delegate = std::make_shared<CountingLrcDelegate>();
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(storyID);
        auto manager = std::make_shared<MWLRCManager>();
        manager->setStory(story);
        manager->setDelegate(delegate);
        manager->getLRCArrByPath(path);
        EXPECT_TRUE(core::RunLoop::main()->runUntil([&] { return delegate->answers() > 0; },
                                                    std::chrono::milliseconds(20000)));
        // Draining the loop after the first answer lets a second one arrive and be counted by the
        // check below.
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(delegate->answers(), 1u) << "one answer per load";
        return delegate;
    }
    static bool cached(int64_t storyID) {
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(storyID);
        return core::files::exists(MWLRCCache::cachePath(*story));
    }

    // Order matters: home_ is built from dir_, and members are destroyed in reverse, so the server
    // and the home scope go before the folder.
    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    net::LoopbackServer server_;
};

TEST_F(LyricBoundsTest, ARemoteOrLocalTextPastTheCapIsAFailureAndIsNotCached) {
    const size_t smallLines = 20;
    const size_t hugeLines = MWLRCManager::kMaxLyricBytes / 10; // ~17 bytes a line: past the cap
    ASSERT_GT(taggedLines(hugeLines).size(), MWLRCManager::kMaxLyricBytes);
    const std::string local = dir_.str() + "/huge.lrc";
    std::ofstream(local) << taggedLines(hugeLines);
    struct Case {
        const char* name;
        int64_t storyID;
        std::string path;
        bool succeeds;
    };
    // Each case has its own story ID, so a cache file left by one cannot answer another.
    const Case cases[] = {
        {"small reply", 31, server_.baseUrl() + "/lrc/" + std::to_string(smallLines) + ".lrc", true},
        {"reply past the cap", 32, server_.baseUrl() + "/lrc/" + std::to_string(hugeLines) + ".lrc", false},
        {"file past the cap", 33, local, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = load(c.storyID, c.path);
        if (c.succeeds) {
            ASSERT_EQ(delegate->successes.size(), 1u);
            EXPECT_EQ(delegate->successes[0].size(), smallLines);
        } else {
            EXPECT_EQ(delegate->failures, 1);
        }
        // Only a successful load from the network leaves a cache file; both oversized inputs must
        // leave none.
        EXPECT_EQ(cached(c.storyID), c.succeeds && c.path.rfind("http", 0) == 0);
    }
    // The synchronous read applies the same limit to the local file.
    auto error = MWLRCManager().getLRCArrByPathError(local);
    ASSERT_FALSE(error.ok());
}

// A lyric cache file that grew past the cap (written by an older build) is not parsed either.
TEST_F(LyricBoundsTest, AnOversizedCacheFileIsNotShown) {
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(34);
    // An output stream does not create folders, so without this the cache file would not be
    // written.
    ASSERT_TRUE(core::files::createFolders(MWLRCCache::cacheFolder()));
    std::ofstream(MWLRCCache::cachePath(*story)) << taggedLines(MWLRCManager::kMaxLyricBytes / 10);
    auto delegate = std::make_shared<CountingLrcDelegate>();
    auto manager = std::make_shared<MWLRCManager>();
    manager->setStory(story);
    manager->setDelegate(delegate);
    // The address is never fetched when the cache answers; a refused cache entry fetches it.
    manager->getLRCArrByPath(server_.baseUrl() + "/lrc/5.lrc");
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return delegate->answers() > 0; },
                                                std::chrono::milliseconds(20000)));
    ASSERT_EQ(delegate->successes.size(), 1u);
    // Five records can only come from the server: the cache file, if parsed, would give 50
    // distinct times.
    EXPECT_EQ(delegate->successes[0].size(), 5u);
}

} // namespace
