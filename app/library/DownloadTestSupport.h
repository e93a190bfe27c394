#pragma once
// Test support for the download engine: a fresh app home with the stores registered, the local content
// server (one per suite) serving story files written by the test under "dl/", and bounded waits on the
// main loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/testing/FileTestSupport.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"

namespace download_test {

namespace fs = std::filesystem;

using file_test::readFile;
using file_test::writeFile;

inline bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Bytes that repeat nowhere near a chunk size: a lost, doubled or shifted piece shows.
inline std::string patternBytes(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    uint32_t x = seed;
    for (auto& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// Records the notifications the engine posts, with the thread each arrived on.
struct NoticeLog {
    struct Entry {
        std::string name;
        int64_t storyID = 0;
        bool onMain = false;
    };
    NoticeLog() {
        for (const char* name : {MWDownLoadManager::kStartDownloadingNotification,
                                 MWDownLoadManager::kRefreshMystoryViewNotification,
                                 MWDownLoadManager::kUpdateBadgeCountsNotification,
                                 MWDownLoadManager::kNoMoreLocalNotification}) {
            tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
                name, [this](const core::Notification& n) {
                    int64_t id = n.userInfo.is_object() && n.userInfo.contains("story") &&
                                         n.userInfo["story"].is_number_integer()
                                     ? n.userInfo["story"].get<int64_t>()
                                     : 0;
                    entries.push_back({n.name, id, core::RunLoop::main()->isCurrent()});
                }));
        }
    }
    size_t count(const std::string& name) const {
        return static_cast<size_t>(
            std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; }));
    }
    std::vector<Entry> entries;
    std::vector<core::ObserverToken> tokens;
};

// Holds every GET of one file of the suite's server until released, then answers the bytes whole (200,
// with their length): a test looks at a transfer that has started and cannot have finished. The route
// stays with the server (a later GET answers at once); the wait is bounded, so a failing test does not
// keep a server thread for good.
class ReplyHold {
public:
    ReplyHold(content_server::ContentServer& server, const std::string& requestPath, std::string bytes)
        : server_(server), requestPath_(requestPath) {
        server.handle("GET", requestPath,
                      [released = released_, asked = asked_,
                       bytes = std::move(bytes)](const httplib::Request&, httplib::Response& res) {
                          asked->store(true);
                          released.wait_for(std::chrono::seconds(20));
                          res.set_content(bytes, "audio/mpeg");
                      });
    }
    // The path is served as before again: the suite's server outlives the test, and a later test may
    // fetch the same story.
    ~ReplyHold() {
        release();
        server_.unhandle("GET", requestPath_);
    }
    ReplyHold(const ReplyHold&) = delete;
    ReplyHold& operator=(const ReplyHold&) = delete;
    void release() {
        if (!ended_) release_.set_value();
        ended_ = true;
    }
    // Whether a GET of the file has reached the server (and is held there).
    bool asked() const { return asked_->load(); }

private:
    content_server::ContentServer& server_;
    std::string requestPath_;
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::shared_ptr<std::atomic<bool>> asked_ = std::make_shared<std::atomic<bool>>(false);
    bool ended_ = false;
};

class DownloadTest : public ServerCallTest {
protected:
    // The child process of a kill test works in its parent's home (named by this variable).
    static constexpr const char* kParentHomeVariable = "STORYAPP_DOWNLOAD_TEST_HOME";
    static constexpr const char* kParentServerVariable = "STORYAPP_DOWNLOAD_TEST_SERVER";

    void SetUp() override {
        ServerCallTest::SetUp();
        if (const char* parentHome = std::getenv(kParentHomeVariable)) {
            parentHome_.emplace(parentHome);
        }
        // A fresh engine in this home: screens of earlier tests that draw story rows may have made one.
        MWDownLoadManager::destorySharedInstance();
        GWStore::resetRegistry();
        GWStore::init();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        MWUserDefaults::setBool(true, "videoEnable");
        server().clearFileFaults();
        // What the start-up sequence makes: the story folder and the library's built-in folders.
        fs::create_directories(MWUtilityClass::getDaduZudodFolderPath());
        ASSERT_TRUE(runOnWorkQueueAndWait([] {
            MWLocalStoryHandler::createDownloadFolder();
            MWLocalStoryHandler::createLocalFolder();
            MWLocalStoryHandler::createLocalVideoFolder();
        }));
    }
    void TearDown() override {
        // The engine goes first (its requests and information checks with it), so that nothing queues
        // more work; what the case left queued then runs to its end while the main loop merges its saves.
        // Released with the queue, and its merge dropped with the main loop's work, a save still running
        // would end only after this case.
        MWDownLoadManager::destorySharedInstance();
        EXPECT_TRUE(drainWorkQueue());
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        parentHome_.reset();
        ServerCallTest::TearDown();
    }

    static bool waitUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return core::RunLoop::main()->runUntil(done, limit);
    }
    // Waits until the serial work queue has run everything queued so far (and its completions).
    static bool drainWorkQueue() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        MWSingleOperationQueue::addOperation(
            MWSingleOperationQueue::operationWithBlock({}, [done] { *done = true; }));
        bool ok = core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(20));
        core::RunLoop::main()->runUntilIdle();
        return ok;
    }

    // Puts a story's files on the server under "dl/<id>..." and answers a story that points at them.
    std::shared_ptr<MWAStory> serveStory(int64_t id, const std::string& audio, bool lyrics = true) {
        const fs::path dir = server().dataDir() / "dl";
        const std::string name = std::to_string(id);
        writeFile((dir / (name + ".mp3")).string(), audio);
        writeFile((dir / (name + "_icon.png")).string(), "icon of " + name);
        writeFile((dir / (name + "_view.png")).string(), "view of " + name);
        writeFile((dir / (name + ".lrc")).string(), "[00:00.00]lyrics of " + name);
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(id);
        story->setName("story " + name);
        story->setIsVideo(false);
        story->setEncrypt(0);
        story->setHstory(audioUrl(id));
        story->setSpic(baseUrl() + "/dl/" + name + "_icon.png");
        story->setBpic(baseUrl() + "/dl/" + name + "_view.png");
        if (lyrics) story->setLrcaddress(baseUrl() + "/dl/" + name + ".lrc");
        story->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()));
        return story;
    }
    std::optional<core::AppHomeScope> parentHome_;

    std::string audioUrl(int64_t id) const { return baseUrl() + audioPath(id); }
    // The server the stories point at: the parent's in a kill test's child process.
    static std::string baseUrl() {
        const char* parent = std::getenv(kParentServerVariable);
        return parent ? std::string(parent) : server().baseUrl();
    }
    static std::string audioPath(int64_t id) { return "/dl/" + std::to_string(id) + ".mp3"; }
    static std::string finishedPath(int64_t id) {
        return MWUtilityClass::fileWithPath(std::to_string(id) + "_0.mp3");
    }
    static std::string partialPath(int64_t id) {
        return core::AppFolders::caches() + "/" + std::to_string(id) + ".mp3";
    }

    // Waits until the story is local (stored and listed) and its completion notices have run.
    bool waitUntilLocal(int64_t id) {
        bool ok = waitUntil([&] { return MWLocalStoryHandler::hasStoryInLocal(id); });
        return drainWorkQueue() && ok;
    }
};

} // namespace download_test
