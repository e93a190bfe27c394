// What the video cache may hold on to: partial cache files that nothing accounts for go at start-up, and a
// crowd of clients at the loopback video server never grows its threads past the server's bound.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayCache.h"
#include "app/player/video/LoopbackConnection.h"
#include "app/player/video/VideoCacheDownload.h"
#include "app/player/video/VideoCacheRoad.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

class VideoCacheBoundsTest : public ::testing::Test {
protected:
    VideoCacheBoundsTest() : home_(dir_.str()) {
        core::UserDefaults::resetStandard();
        core::files::createFolders(MWUtilityClass::getVideoCacheFolderPath());
        core::files::setFreeSpaceSource(
            [](const std::string&) { return std::optional<uint64_t>(uint64_t{1} << 40); });
    }
    ~VideoCacheBoundsTest() override {
        core::files::setFreeSpaceSource(nullptr);
        core::UserDefaults::resetStandard();
    }
    static std::string cacheFile(const std::string& id) {
        return MWUtilityClass::getVideoCacheFolderPath() + "/" + id + "_save.mp4";
    }
    // A cache file of `bytes`, with `full` recorded as the video's length (none when 0).
    static void writeCache(const std::string& id, size_t bytes, size_t full) {
        ASSERT_TRUE(core::files::writeAtomically(cacheFile(id), std::string(bytes, 'v')));
        if (full) MWUtilityClass::saveVideoCLWithID(id, std::to_string(full));
    }

    testing_support::TempDir dir_;
    core::AppHomeScope home_;
};

// A process killed during a download leaves a partial file that may never be listed (the list is written
// on the main thread after the bytes began): the start-up removes it. Listed partials stay for the next
// play to resume (the list's bounds count them), complete files stay, and so does the file a running
// download writes.
TEST_F(VideoCacheBoundsTest, StartUpRemovesThePartialsNothingAccountsFor) {
    writeCache("11", 500, 1000);  // partial, not listed: goes
    writeCache("12", 500, 1000);  // partial, listed: stays
    writeCache("13", 1000, 1000); // complete, not listed: stays
    writeCache("14", 500, 0);     // no length recorded, not listed: goes
    writeCache("15", 500, 0);     // not listed, being downloaded: stays
    ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json::array({"12_save.mp4"})));
    ASSERT_TRUE(core::files::writeAtomically(MWUtilityClass::getVideoCacheFolderPath() + "/notes.txt", "x"));
    // The records of the versions files were begun with go with their files; one whose file is gone goes.
    auto record = [](const std::string& id) { return net::HttpRequest::resumeValidatorPath(cacheFile(id)); };
    for (const char* id : {"11", "12", "16"})
        ASSERT_TRUE(core::files::writeAtomically(record(id), R"({"etag":"\"a\""})"));

    auto downloading = VideoCacheDownload::create();
    ASSERT_TRUE(downloading->startFetchVideoUseNetCall("15", "http://127.0.0.1:9/15.mp4"));

    VideoCacheRoad road; // made once at start-up
    for (const char* id : {"11", "14"})
        EXPECT_FALSE(core::files::exists(cacheFile(id))) << id;
    for (const char* id : {"12", "13", "15"})
        EXPECT_TRUE(core::files::isRegularFile(cacheFile(id))) << id;
    EXPECT_TRUE(core::files::isRegularFile(MWUtilityClass::getVideoCacheFolderPath() + "/notes.txt"))
        << "only cache files are the sweep's";
    EXPECT_FALSE(core::files::exists(record("11")));
    EXPECT_TRUE(core::files::isRegularFile(record("12")));
    EXPECT_FALSE(core::files::exists(record("16"))) << "a record without its file";

    // Once no download owns it, the next start-up takes it too.
    downloading->quit();
    EXPECT_EQ(VideoCacheDownload::removeUnownedPartials(), std::vector<std::string>{"15_save.mp4"});
}

// Three hundred clients that connect and trickle their requests hold at most the video server's threads;
// a player's request for bytes on disk is still answered, and a quit ends every thread.
TEST_F(VideoCacheBoundsTest, ACrowdOfClientsNeverRaisesTheVideoServersThreadsPastItsBound) {
    writeCache("21", 4000, 4000);
    auto cache = VideoCacheDownload::create();
    ASSERT_TRUE(cache->startServer());
    const auto server = cache->httpServer();
    ASSERT_TRUE(server);
    const uint16_t port = server->port();
    EXPECT_EQ(server->maxConnectionThreads(), LoopbackConnection::kServerMaxThreads);

    std::vector<int> crowd;
    for (int i = 0; i < 300; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << i;
        const char head[] = "GET /21_save.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n"; // never finished
        ASSERT_GT(::send(fd, head, sizeof head - 1, MSG_NOSIGNAL), 0);
        crowd.push_back(fd);
    }
    // Connected after the crowd: by the time it is answered, every connection of the crowd was accepted.
    auto player = std::async(std::launch::async, [port] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(20, 0);
        auto result = client.Get("/21_save.mp4", {{"Range", "bytes=0-99"}});
        return result ? result->status : -1;
    });
    ASSERT_EQ(player.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the player hung";
    EXPECT_EQ(player.get(), 206);
    EXPECT_LE(server->connectionThreadCount(), LoopbackConnection::kServerMaxThreads);
    EXPECT_GE(server->connectionThreadCount(), LoopbackConnection::kServerWorkers);

    for (int fd : crowd)
        ::close(fd);
    cache->quit();
    EXPECT_EQ(server->connectionThreadCount(), 0u);
}

} // namespace
