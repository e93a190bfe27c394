// The cached road end to end against the local content server's sample videos: a throttled download read
// through 127.0.0.1 while it grows, a download that the server cuts mid-file and the next start resumes,
// and a second play from the cache once the server is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/foundation/MWUtilityClass.h"
#include "app/player/video/VideoCacheDownload.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/LoopbackServer.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/VideoFiles.h"
#include "testing/content-server/VideoServant.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// GET on the loopback address from a thread of its own; nothing when the connection failed.
std::future<std::optional<std::string>> getLoopback(const std::string& url, const std::string& range = "") {
    return std::async(std::launch::async, [url, range]() -> std::optional<std::string> {
        auto rest = url.substr(std::string("http://").size());
        auto slash = rest.find('/');
        httplib::Client client("http://" + rest.substr(0, slash));
        client.set_read_timeout(20, 0);
        httplib::Headers headers;
        if (!range.empty()) headers.emplace("Range", range);
        auto result = client.Get(rest.substr(slash).c_str(), headers);
        if (!result || (result->status != 200 && result->status != 206)) return std::nullopt;
        return result->body;
    });
}

std::string awaitBody(std::future<std::optional<std::string>>& pending) {
    if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the loopback reply hung";
        return {};
    }
    return pending.get().value_or("<failed>");
}

TEST(VideoCacheContentServerTest, SampleVideosPlayThroughTheGrowingCacheAndAgainWithoutNetwork) {
    testing_support::TempDir dir;
    core::AppHomeScope home((dir.path() / "home").string());
    core::UserDefaults::resetStandard();
    core::files::setFreeSpaceSource(
        [](const std::string&) { return std::optional<uint64_t>(uint64_t{1} << 40); });
    auto server = std::make_unique<content_server::ContentServer>();
    const std::string data = (dir.path() / "data").string();
    ASSERT_TRUE(server->start(data).ok());
    ASSERT_TRUE(content_server::VideoServant::shared().prepareFiles(data).ok());
    auto clip = [&](const std::string& name) {
        return core::files::readAll(data + "/" + content_server::VideoFiles::relativePath(name)).value_or("");
    };
    const std::string a = clip("pattern-a"), b = clip("pattern-b");
    ASSERT_GT(a.size(), 10000u);
    ASSERT_GT(b.size(), 10000u);
    const std::string base = server->baseUrl() + content_server::VideoServant::kPathPrefix;

    std::vector<std::string> played;
    auto makeCache = [&] {
        auto cache = VideoCacheDownload::create();
        cache->setPlayURLHandler([&](const std::string& url) { played.push_back(url); });
        cache->setPlayerHasItemHandler([&] { return !played.empty(); });
        return cache;
    };
    auto downloadEnded = [](const std::shared_ptr<VideoCacheDownload>& cache) {
        auto request = cache->request();
        return core::RunLoop::main()->runUntil([&] { return !request || request->isFinished(); },
                                               std::chrono::milliseconds(20000));
    };
    auto cached = [](const std::string& id) {
        return core::files::readAll(MWUtilityClass::getVideoCacheFolderPath() + "/" + id + "_save.mp4")
            .value_or("");
    };

    // A server that stops mid-file; the next start goes on from the file's end.
    auto cache = makeCache();
    const size_t cut = b.size() / 3;
    ASSERT_TRUE(cache->startFetchVideoUseNetCall("-45", base + "pattern-b.mp4?cut=" + std::to_string(cut)));
    ASSERT_TRUE(downloadEnded(cache));
    EXPECT_TRUE(cached("-45") == b.substr(0, cut)) << cached("-45").size() << " bytes cached";
    ASSERT_TRUE(cache->startFetchVideoUseNetCall("-45", base + "pattern-b.mp4"));
    ASSERT_TRUE(cache->request());
    ASSERT_TRUE(downloadEnded(cache));
    EXPECT_EQ(cache->request()->responseStatusCode(), 206) << "the same version: continued";
    EXPECT_TRUE(cached("-45") == b);
    EXPECT_TRUE(VideoCacheDownload::hasCompleteCache("-45"));

    // The process ends mid-download; meanwhile the server's clip is replaced by another of the same length.
    // The next start's resume names the old version, so the server sends the new one whole and the file
    // holds it alone.
    const std::string c = clip("pattern-c");
    ASSERT_TRUE(
        cache->startFetchVideoUseNetCall("-46", base + "pattern-c.mp4?cut=" + std::to_string(c.size() / 2)));
    ASSERT_TRUE(downloadEnded(cache));
    ASSERT_TRUE(cached("-46") == c.substr(0, c.size() / 2));
    cache->quit();
    std::string changed = c;
    for (size_t i = c.size() / 4; i < c.size(); ++i)
        changed[i] = static_cast<char>(changed[i] ^ 0x5a);
    ASSERT_TRUE(core::files::writeAtomically(
        data + "/" + content_server::VideoFiles::relativePath("pattern-c"), changed));
    played.clear();
    cache = makeCache();
    ASSERT_TRUE(cache->startFetchVideoUseNetCall("-46", base + "pattern-c.mp4"));
    EXPECT_EQ(played.size(), 1u) << "the partial file plays at once";
    ASSERT_TRUE(cache->request());
    ASSERT_TRUE(downloadEnded(cache));
    EXPECT_EQ(cache->request()->responseStatusCode(), 200) << "another version: sent whole";
    EXPECT_TRUE(cached("-46") == changed) << "never the old beginning with the new rest";
    EXPECT_TRUE(VideoCacheDownload::hasCompleteCache("-46"));
    EXPECT_EQ(played.size(), 2u) << "the player is given the new version from its beginning";

    // A throttled download, read through the loopback server while it grows.
    played.clear();
    const std::string throttled = base + "pattern-a.mp4?bps=" + std::to_string(a.size() * 2);
    ASSERT_TRUE(cache->startFetchVideoUseNetCall("3001", throttled));
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !played.empty(); }, std::chrono::seconds(20)));
    auto whole = getLoopback(played.back());
    auto tail = getLoopback(played.back(), "bytes=" + std::to_string(a.size() - 1000) + "-");
    EXPECT_TRUE(awaitBody(whole) == a);
    EXPECT_TRUE(awaitBody(tail) == a.substr(a.size() - 1000));
    ASSERT_TRUE(downloadEnded(cache));
    cache->quit();

    // The network is gone: the second play comes from the cache file.
    server.reset();
    played.clear();
    cache = makeCache();
    ASSERT_TRUE(cache->startFetchVideoUseNetCall("3001", throttled));
    ASSERT_EQ(played.size(), 1u);
    auto again = getLoopback(played[0]);
    EXPECT_TRUE(awaitBody(again) == a);
    ASSERT_TRUE(downloadEnded(cache));
    cache->quit();
    core::files::setFreeSpaceSource(nullptr);
    core::UserDefaults::resetStandard();
}

} // namespace
