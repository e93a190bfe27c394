// The process dies (SIGKILL) in the middle of a download: after a new launch the story finished before is
// whole and local, and the cut download is listed paused and resumes from its partial file byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "app/library/DownloadTestSupport.h"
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

} // namespace
} // namespace download_test
