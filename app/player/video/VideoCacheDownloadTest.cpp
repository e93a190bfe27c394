// The cached road of the video player against a video server on a loopback port: the first play points the
// player at 127.0.0.1 once the download answers and the growing file reads byte-exact there; a later play
// starts at once from the cache, without network; a cut download resumes from the file's end; the stored
// full length, the play-cache list and the saved traffic follow the rules.
#include "app/player/video/VideoCacheDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayCache.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetError.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

constexpr size_t kVideoBytes = 400000;

std::string cacheTestBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 251) % 251);
    return bytes;
}

// The network's video server. Its modes stand for the ways a real server behaves.
class VideoSource {
public:
    enum class Mode {
        Normal,      // ranges answered, the whole body sent
        HoldAt,      // sends up to `limit`, then waits until released (a slow network)
        StopAt,      // sends up to `limit`, then drops the connection (a server that stops mid-file)
        IgnoreRange, // answers 200 with the whole body, whatever "Range" asks (length not announced)
        Endless,     // answers 200 with a body that never ends (length not announced)
    };

    explicit VideoSource(const std::string& data) : data_(data) {
        server_.setKeepAlive(false);
        server_.http().Get(R"(/video/\d+\.mp4)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                ranges_.push_back(req.get_header_value("Range"));
                ifRanges_.push_back(req.get_header_value("If-Range"));
            }
            if (validators_) {
                // A strong tag of the version, and "If-Range" by the HTTP rules: a range only of the
                // version it names, else the whole video.
                const std::string tag = "\"v" + std::to_string(version_.load()) + "\"";
                res.set_header("ETag", tag);
                if (req.has_header("If-Range") && req.get_header_value("If-Range") != tag)
                    const_cast<httplib::Request&>(req).headers.erase("Range");
            }
            if (mode_ == Mode::Endless) {
                res.set_chunked_content_provider("video/mp4", [this](size_t offset, httplib::DataSink& sink) {
                    return sink.write(data_.get().data() + offset % 65536, 65536);
                });
                return;
            }
            if (mode_ == Mode::IgnoreRange) {
                res.set_chunked_content_provider("video/mp4", [this](size_t offset, httplib::DataSink& sink) {
                    if (offset >= data_.get().size()) {
                        sink.done();
                        return true;
                    }
                    return sink.write(data_.get().data() + offset,
                                      std::min<size_t>(65536, data_.get().size() - offset));
                });
                return;
            }
            res.set_content_provider(data_.get().size(), "video/mp4",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         return provide(offset, length, sink);
                                     });
        });
        EXPECT_TRUE(server_.start());
    }
    ~VideoSource() {
        release();
        server_.stop();
    }

    std::string url(const std::string& id) const { return server_.baseUrl() + "/video/" + id + ".mp4"; }
    void setMode(Mode mode, size_t limit = 0) {
        mode_ = mode;
        limit_ = limit;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }
    void stop() { server_.stop(); }
    std::vector<std::string> ranges() {
        std::lock_guard lock(mutex_);
        return ranges_;
    }
    // The "If-Range" of each request, in order ("" without one).
    std::vector<std::string> ifRanges() {
        std::lock_guard lock(mutex_);
        return ifRanges_;
    }
    // Without "ETag" (a server that gives no validators). Between downloads only.
    void setValidators(bool on) { validators_ = on; }
    // The "ETag" of the video the server has now.
    std::string tag() const { return "\"v" + std::to_string(version_.load()) + "\""; }
    // The video changes on the server: these bytes (kept by the caller) from now on, under a new tag.
    // Between downloads only.
    void replace(const std::string& data) {
        data_ = data;
        ++version_;
    }

private:
    bool provide(size_t offset, size_t length, httplib::DataSink& sink) {
        size_t end = offset + std::min<size_t>(length, 65536);
        Mode mode = mode_;
        if (mode == Mode::HoldAt || mode == Mode::StopAt) {
            if (offset >= limit_) {
                if (mode == Mode::StopAt) return false;
                std::unique_lock lock(mutex_);
                if (!cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; })) return false;
            } else {
                end = std::min<size_t>(end, limit_);
            }
        }
        return sink.write(data_.get().data() + offset, end - offset);
    }

    std::reference_wrapper<const std::string> data_;
    std::atomic<bool> validators_{true};
    std::atomic<int> version_{1};
    net::LoopbackServer server_;
    std::atomic<Mode> mode_{Mode::Normal};
    std::atomic<size_t> limit_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    std::vector<std::string> ranges_;
    std::vector<std::string> ifRanges_;
};

struct Fetched {
    int status = 0;
    std::string body;
};

// GET on a loopback address, on a thread of its own (the server never needs the main loop).
std::future<Fetched> fetchLoopback(const std::string& url, const std::string& range = "") {
    return std::async(std::launch::async, [url, range] {
        auto rest = url.substr(std::string("http://").size());
        auto slash = rest.find('/');
        httplib::Client client("http://" + rest.substr(0, slash));
        client.set_read_timeout(20, 0);
        httplib::Headers headers;
        if (!range.empty()) headers.emplace("Range", range);
        auto result = client.Get(rest.substr(slash).c_str(), headers);
        return result ? Fetched{result->status, result->body} : Fetched{};
    });
}

Fetched awaitFetched(std::future<Fetched>& pending) {
    if (pending.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
        ADD_FAILURE() << "the loopback reply hung";
        return {};
    }
    return pending.get();
}

class VideoCacheDownloadTest : public ::testing::Test {
protected:
    VideoCacheDownloadTest() : home_(dir_.str()), data_(cacheTestBytes(kVideoBytes)), source_(data_) {
        core::UserDefaults::resetStandard();
        core::files::createFolders(MWUtilityClass::getStoryCacheFolderPath());
        core::files::setFreeSpaceSource([this](const std::string&) { return freeSpace_; });
        cache_ = makeCache();
    }
    ~VideoCacheDownloadTest() override {
        dismissToasts();
        cache_->quit();
        core::files::setFreeSpaceSource(nullptr);
        core::UserDefaults::resetStandard();
    }

    std::shared_ptr<VideoCacheDownload> makeCache() {
        auto cache = VideoCacheDownload::create();
        cache->setPlayURLHandler([this](const std::string& url) { played_.push_back(url); });
        cache->setPlayerHasItemHandler([this] { return !played_.empty(); });
        cache->setResumeHandler([this] { ++resumed_; });
        return cache;
    }
    std::string cacheFile(const std::string& id) const {
        return MWUtilityClass::getVideoCacheFolderPath() + "/" + id + "_save.mp4";
    }
    std::string fileBytes(const std::string& id) const {
        return core::files::readAll(cacheFile(id)).value_or("");
    }
    bool runUntil(const std::function<bool()>& pred) {
        return core::RunLoop::main()->runUntil(pred, std::chrono::milliseconds(15000));
    }
    bool downloadEnded() {
        auto request = cache_->request();
        return runUntil([&] { return !request || request->isFinished(); });
    }
    static std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (const auto& toast : ui::Application::shared().visibleToasts())
            texts.push_back(toast->text());
        return texts;
    }
    static void dismissToasts() {
        auto toasts = ui::Application::shared().visibleToasts();
        for (const auto& toast : toasts)
            toast->dismiss();
    }
    static core::Json storedLength(const std::string& id) {
        return MWUtilityClass::getVideoContentLengthWithID(id);
    }

    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    std::string data_;
    VideoSource source_;
    std::optional<uint64_t> freeSpace_ = uint64_t{1} << 40;
    std::vector<std::string> played_;
    int resumed_ = 0;
    std::shared_ptr<VideoCacheDownload> cache_;
};

TEST_F(VideoCacheDownloadTest, AFirstPlayReadsTheGrowingFileThroughLoopbackAndASecondPlayNeedsNoNetwork) {
    source_.setMode(VideoSource::Mode::HoldAt, 150000);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("501", source_.url("501")));
    EXPECT_TRUE(played_.empty()) << "no address before the download answers";
    EXPECT_FALSE(cache_->hasLocalCache());

    ASSERT_TRUE(runUntil([&] { return !played_.empty(); }));
    const std::string expected =
        "http://127.0.0.1:" + std::to_string(cache_->listeningPort()) + "/501_save.mp4";
    ASSERT_EQ(played_, std::vector<std::string>{expected});
    EXPECT_EQ(storedLength("501"), std::to_string(kVideoBytes));

    // The player reads while the download is held mid-file, then the network lets the rest through.
    auto whole = fetchLoopback(expected);
    auto tail = fetchLoopback(expected, "bytes=390000-");
    source_.release();
    Fetched body = awaitFetched(whole);
    EXPECT_EQ(body.status, 200);
    EXPECT_TRUE(body.body == data_) << "got " << body.body.size() << " bytes";
    EXPECT_TRUE(awaitFetched(tail).body == data_.substr(390000));
    ASSERT_TRUE(downloadEnded());
    EXPECT_TRUE(VideoCacheDownload::hasCompleteCache("501"));
    EXPECT_EQ(MWPlayCache::readCacheList(), core::Json::array({"501_save.mp4"}));

    // Second play: the network is gone, the player is quit and started again.
    cache_->quit();
    source_.stop();
    played_.clear();
    cache_ = makeCache();
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("501", source_.url("501")));
    ASSERT_EQ(played_.size(), 1u) << "a cached video starts at once";
    EXPECT_TRUE(cache_->hasLocalCache());
    auto again = fetchLoopback(played_[0], "bytes=1000-");
    EXPECT_TRUE(awaitFetched(again).body == data_.substr(1000));
    ASSERT_TRUE(downloadEnded());
    EXPECT_TRUE(fileBytes("501") == data_) << "a failed download leaves the file as it was";
    EXPECT_EQ(MWPlayCache::readCacheList(), core::Json::array({"501_save.mp4"})) << "listed once, not moved";
    EXPECT_NEAR(MWUserDefaults::saveFlowAndDate().value("saveFlowNum", 0.0), kVideoBytes / 1048576.0, 1e-9);
}

TEST_F(VideoCacheDownloadTest, ADownloadCutMidFileResumesFromTheFileEndAtTheNextStart) {
    source_.setMode(VideoSource::Mode::StopAt, 120000);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("502", source_.url("502")));
    ASSERT_TRUE(downloadEnded());
    ASSERT_EQ(played_.size(), 1u);
    EXPECT_TRUE(fileBytes("502") == data_.substr(0, 120000)) << "the file keeps what arrived";
    EXPECT_EQ(storedLength("502"), std::to_string(kVideoBytes));
    auto head = fetchLoopback(played_[0], "bytes=0-119999");
    EXPECT_TRUE(awaitFetched(head).body == data_.substr(0, 120000));

    source_.setMode(VideoSource::Mode::Normal);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("502", source_.url("502")));
    EXPECT_EQ(played_.size(), 2u) << "the partial file plays at once";
    ASSERT_TRUE(downloadEnded());
    EXPECT_EQ(source_.ranges().back(), "bytes=120000-");
    EXPECT_TRUE(fileBytes("502") == data_);
    EXPECT_EQ(played_.size(), 2u) << "a start that found the file keeps its item when the download answers";
    EXPECT_EQ(storedLength("502"), std::to_string(kVideoBytes));
}

// A first response that is itself a resumed one: the full length comes from "Content-Range", not from
// "Content-Length" (the rest only), or the loopback server would cut the video short. Until that answer the
// file (left by a process that ended before its length was recorded) is not played: the loopback server
// could announce no length for it, and the player would wait on it for ever.
TEST_F(VideoCacheDownloadTest, AResumedFirstResponseStoresTheTotalOfContentRange) {
    // A partial and a whole file that downloads left (each with the record of its version), then the
    // lengths are lost.
    source_.setMode(VideoSource::Mode::StopAt, 100000);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("503", source_.url("503")));
    ASSERT_TRUE(downloadEnded());
    source_.setMode(VideoSource::Mode::Normal);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("506", source_.url("506")));
    ASSERT_TRUE(downloadEnded());
    cache_->quit();
    ASSERT_TRUE(fileBytes("503") == data_.substr(0, 100000));
    ASSERT_TRUE(fileBytes("506") == data_);
    ASSERT_TRUE(
        core::files::remove(MWUtilityClass::getVideoCacheFolderPath() + "/videoContentLength_cache.plist"));
    ASSERT_TRUE(core::files::writeAtomically(cacheFile("505"), ""));
    played_.clear();
    cache_ = makeCache();
    source_.setMode(VideoSource::Mode::HoldAt, 200000);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("505", source_.url("505")));
    EXPECT_TRUE(played_.empty()) << "an empty file with no length recorded waits for the answer";
    ASSERT_TRUE(runUntil([&] { return !played_.empty(); }));
    EXPECT_EQ(storedLength("505"), std::to_string(kVideoBytes));
    auto head = fetchLoopback(played_.at(0), "bytes=0-999");
    EXPECT_TRUE(awaitFetched(head).body == data_.substr(0, 1000));
    cache_->quit();
    source_.release();
    source_.setMode(VideoSource::Mode::Normal);
    played_.clear();
    cache_ = makeCache();

    // A whole file: the resume past its end is refused (416, "bytes */<total>"), which shows it whole.
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("506", source_.url("506")));
    EXPECT_TRUE(played_.empty()) << "nor a whole one";
    ASSERT_TRUE(runUntil([&] { return !played_.empty(); }));
    EXPECT_EQ(storedLength("506"), std::to_string(kVideoBytes));
    EXPECT_TRUE(VideoCacheDownload::hasCompleteCache("506"));
    EXPECT_TRUE(fileBytes("506") == data_);
    cache_->quit();
    played_.clear();
    cache_ = makeCache();

    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("503", source_.url("503")));
    EXPECT_TRUE(played_.empty()) << "nor a partial one";
    ASSERT_TRUE(downloadEnded());
    ASSERT_EQ(played_.size(), 1u);
    EXPECT_EQ(source_.ranges().back(), "bytes=100000-");
    EXPECT_EQ(source_.ifRanges().back(), "\"v1\"") << "continued only while the server has that version";
    EXPECT_EQ(storedLength("503"), std::to_string(kVideoBytes));
    EXPECT_TRUE(fileBytes("503") == data_);
    auto tail = fetchLoopback(played_.at(0), "bytes=300000-");
    EXPECT_TRUE(awaitFetched(tail).body == data_.substr(300000));
}

// The full length is recorded by the download itself, before the first byte of the reply is in the file,
// without the main loop running: a process whose main thread is busy (or is ended) while the bytes arrive
// never holds a whole file with no length recorded. A fresh file (200), a partial one (206) and a whole one
// (416 to the resume past its end); the main loop then only lists the file and hands the address over.
TEST_F(VideoCacheDownloadTest, TheFullLengthIsRecordedBeforeTheFirstByteWithoutTheMainLoop) {
    core::files::createFolders(MWUtilityClass::getVideoCacheFolderPath());
    // Waits on this thread, bounded, while the main loop does not run.
    auto waitWithoutMainLoop = [](const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    struct Case {
        const char* id;
        size_t held; // bytes of the cache file before the start
    };
    for (const Case& c : {Case{"521", 0}, Case{"522", 100000}, Case{"523", kVideoBytes}}) {
        SCOPED_TRACE(c.id);
        if (c.held > 0) ASSERT_TRUE(core::files::writeAtomically(cacheFile(c.id), data_.substr(0, c.held)));
        ASSERT_TRUE(cache_->startFetchVideoUseNetCall(c.id, source_.url(c.id)));
        EXPECT_TRUE(played_.empty()) << "a file with no length recorded waits for the download's answer";
        if (c.held < kVideoBytes) {
            ASSERT_TRUE(waitWithoutMainLoop([&] { return fileBytes(c.id).size() > c.held; }));
        }
        ASSERT_TRUE(waitWithoutMainLoop([&] { return !storedLength(c.id).is_null(); }));
        EXPECT_EQ(storedLength(c.id), std::to_string(kVideoBytes));

        ASSERT_TRUE(runUntil([&] { return !played_.empty(); }));
        EXPECT_EQ(played_.size(), 1u);
        ASSERT_TRUE(downloadEnded());
        EXPECT_TRUE(VideoCacheDownload::hasCompleteCache(c.id));
        EXPECT_TRUE(fileBytes(c.id) == data_);
        const std::string name = std::string(c.id) + "_save.mp4";
        const auto list = MWPlayCache::readCacheList();
        EXPECT_EQ(std::count(list.begin(), list.end(), core::Json(name)), 1) << list.dump();
        cache_->quit();
        played_.clear();
        cache_ = makeCache();
    }
}

// A server that ignores "Range" and sends the whole video: the partial file starts over instead of having
// the whole appended to it.
TEST_F(VideoCacheDownloadTest, AWholeReplyToAResumeReplacesThePartialFile) {
    source_.setMode(VideoSource::Mode::StopAt, 100000);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("504", source_.url("504")));
    ASSERT_TRUE(downloadEnded());
    ASSERT_TRUE(fileBytes("504") == data_.substr(0, 100000));
    source_.setMode(VideoSource::Mode::IgnoreRange);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("504", source_.url("504")));
    ASSERT_TRUE(downloadEnded());
    EXPECT_EQ(source_.ranges().back(), "bytes=100000-");
    EXPECT_TRUE(fileBytes("504") == data_) << "file of " << fileBytes("504").size() << " bytes";
}

// A download cut mid-file (the process killed), then the video changes on the server: the next start plays
// the partial file at once and resumes it with "If-Range" naming the version it was begun with; the server
// answers with the whole new video, the file starts over and holds the new video alone (never the old
// beginning with the new rest), its length is the new one, and the player is given the address again.
TEST_F(VideoCacheDownloadTest, AVideoChangedOnTheServerIsFetchedWholeNeverStitchedOntoTheOldPartial) {
    struct Case {
        const char* what;
        const char* id;
        size_t newLength;
    };
    for (const Case& c :
         {Case{"the same length", "511", kVideoBytes}, Case{"longer", "512", kVideoBytes + 5000}}) {
        SCOPED_TRACE(c.what);
        source_.replace(data_);
        source_.setMode(VideoSource::Mode::StopAt, 30500);
        ASSERT_TRUE(cache_->startFetchVideoUseNetCall(c.id, source_.url(c.id)));
        ASSERT_TRUE(downloadEnded());
        ASSERT_TRUE(fileBytes(c.id) == data_.substr(0, 30500));
        cache_->quit(); // the process ends; a new one starts

        std::string changed = cacheTestBytes(c.newLength);
        for (auto& byte : changed)
            byte = static_cast<char>(byte ^ 0x5a);
        source_.replace(changed);
        source_.setMode(VideoSource::Mode::Normal);
        played_.clear();
        cache_ = makeCache();
        ASSERT_TRUE(cache_->startFetchVideoUseNetCall(c.id, source_.url(c.id)));
        ASSERT_EQ(played_.size(), 1u) << "the partial file plays at once";
        ASSERT_TRUE(downloadEnded());
        EXPECT_EQ(source_.ranges().back(), "bytes=30500-");
        EXPECT_FALSE(source_.ifRanges().back().empty()) << "the resume names the version it continues";
        EXPECT_TRUE(fileBytes(c.id) == changed) << "file of " << fileBytes(c.id).size() << " bytes";
        EXPECT_EQ(storedLength(c.id), std::to_string(c.newLength));
        EXPECT_TRUE(VideoCacheDownload::hasCompleteCache(c.id));
        ASSERT_EQ(played_.size(), 2u) << "the player reads the new version from its beginning";
        EXPECT_EQ(played_[1], played_[0]);
        auto whole = fetchLoopback(played_[1]);
        EXPECT_TRUE(awaitFetched(whole).body == changed);
    }
}

// A server that gives no validators: a partial file cannot be checked, so it starts over rather than be
// continued; a whole file is played and not fetched again (nothing could tell whether it changed, and a
// fetch would rewrite the file being played).
TEST_F(VideoCacheDownloadTest, WithoutValidatorsAPartialStartsOverAndAWholeFileIsNotFetchedAgain) {
    source_.setValidators(false);
    source_.setMode(VideoSource::Mode::StopAt, 100000);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("513", source_.url("513")));
    ASSERT_TRUE(downloadEnded());
    ASSERT_TRUE(fileBytes("513") == data_.substr(0, 100000));

    source_.setMode(VideoSource::Mode::Normal);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("513", source_.url("513")));
    ASSERT_TRUE(downloadEnded());
    EXPECT_EQ(source_.ranges().back(), "") << "started over";
    EXPECT_TRUE(fileBytes("513") == data_);
    EXPECT_TRUE(VideoCacheDownload::hasCompleteCache("513"));

    cache_->quit();
    played_.clear();
    cache_ = makeCache();
    const size_t asked = source_.ranges().size();
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("513", source_.url("513")));
    ASSERT_EQ(played_.size(), 1u) << "the whole file plays at once";
    EXPECT_FALSE(cache_->request()) << "and is not fetched again";
    EXPECT_EQ(source_.ranges().size(), asked);
    auto whole = fetchLoopback(played_[0]);
    EXPECT_TRUE(awaitFetched(whole).body == data_);
}

TEST_F(VideoCacheDownloadTest, TheNetworkComingBackResumesAPlayingCachedVideoWithoutANewItem) {
    // An earlier play left a partial file; this one finds it, plays it and resumes it, and the network
    // drops again.
    source_.setMode(VideoSource::Mode::StopAt, 50000);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("505", source_.url("505")));
    ASSERT_TRUE(downloadEnded());
    cache_->quit();
    played_.clear();
    cache_ = makeCache();
    source_.setMode(VideoSource::Mode::StopAt, 60000);
    ASSERT_TRUE(cache_->startFetchVideoUseNetCall("505", source_.url("505")));
    ASSERT_TRUE(downloadEnded());
    ASSERT_EQ(played_.size(), 1u);
    ASSERT_EQ(source_.ranges().size(), 2u);

    const std::string remote = source_.url("505");
    cache_->networkChanged(0, remote, true);
    cache_->networkChanged(2, std::string("file:///videos/505.mp4"), true);
    cache_->networkChanged(2, remote, false);
    cache_->networkChanged(1, std::nullopt, true);
    EXPECT_EQ(source_.ranges().size(), 2u) << "no network, a local file, caching off or no address: nothing";

    source_.setMode(VideoSource::Mode::Normal);
    cache_->networkChanged(2, remote, true);
    EXPECT_EQ(resumed_, 1);
    EXPECT_EQ(played_.size(), 1u) << "the player keeps its item and seeks";
    ASSERT_TRUE(downloadEnded());
    EXPECT_EQ(source_.ranges().back(), "bytes=60000-");
    EXPECT_TRUE(fileBytes("505") == data_);
}

TEST_F(VideoCacheDownloadTest, IdsThatCannotNameACacheFileAreRefused) {
    for (const std::string id : {"", "../1", "1_2", "abc", "1/2", "-"}) {
        EXPECT_FALSE(cache_->startFetchVideoUseNetCall(id, source_.url("1"))) << id;
        EXPECT_FALSE(VideoCacheDownload::cacheFileNameForVideoID(id)) << id;
    }
    EXPECT_FALSE(cache_->isServerRunning());
    EXPECT_EQ(VideoCacheDownload::cacheFileNameForVideoID("-45"), "-45_save.mp4");
}

// The play-cache list on a fake disk whose free space grows by 1 MiB with every cache file deleted.
TEST_F(VideoCacheDownloadTest, ThePlayCacheListMakesRoomAndListsTheVideoOnce) {
    constexpr uint64_t kMiB = 1024 * 1024;
    constexpr uint64_t kLimit = 314572800;
    const std::string video = MWUtilityClass::getVideoCacheFolderPath();
    core::files::createFolders(video);
    struct Case {
        const char* what;
        size_t entries;                 // "1_save.mp4" ... listed, each with a file
        std::optional<int64_t> missing; // bytes below the limit at the start; nothing: free space unknown
        bool alreadyListed;
        size_t expectDeleted;
        bool expectListedLast;
    };
    const Case cases[] = {
        {"roomy disk, short list", 3, -int64_t{kMiB} * 100, false, 0, true},
        {"roomy disk, full list: the oldest goes", 50, -int64_t{kMiB} * 100, false, 1, true},
        {"low disk: oldest go until there is room", 10, 3 * int64_t{kMiB} - 1, false, 3, true},
        {"free space unknown: nothing is evicted", 50, std::nullopt, false, 0, true},
        {"already listed: not moved", 5, -int64_t{kMiB} * 100, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::Json list = core::Json::array();
        for (size_t i = 1; i <= c.entries; ++i) {
            std::string name = std::to_string(i) + "_save.mp4";
            std::ofstream(video + "/" + name) << "v"; // no flush to disk: fixtures only
            list.push_back(name);
        }
        if (c.alreadyListed) list.push_back("900_save.mp4");
        list.push_back(c.alreadyListed ? "6_save.mp4" : "7_save.mp4"); // a later entry
        ASSERT_TRUE(MWPlayCache::writeCacheList(list));
        ASSERT_TRUE(core::files::writeAtomically(cacheFile("900"), std::string(1000, 'x')));
        ASSERT_TRUE(MWUtilityClass::saveVideoCLWithID("900", "1000")); // cached by an earlier play
        auto countFiles = [&] { return core::files::list(video).size(); };
        const size_t filesBefore = countFiles();
        core::files::setFreeSpaceSource([&](const std::string&) -> std::optional<uint64_t> {
            if (!c.missing) return std::nullopt;
            uint64_t deleted = filesBefore - countFiles();
            return static_cast<uint64_t>(int64_t{kLimit} + 1000 - *c.missing) + deleted * kMiB;
        });
        ASSERT_TRUE(cache_->startFetchVideoUseNetCall("900", source_.url("900")));
        core::Json after = MWPlayCache::readCacheList();
        EXPECT_EQ(filesBefore - countFiles(), c.expectDeleted);
        for (size_t i = 1; i <= c.expectDeleted; ++i)
            EXPECT_FALSE(core::files::exists(video + "/" + std::to_string(i) + "_save.mp4"))
                << "oldest first";
        EXPECT_EQ(after.back() == "900_save.mp4", c.expectListedLast);
        EXPECT_EQ(std::count(after.begin(), after.end(), core::Json("900_save.mp4")), 1);
        // Writes nothing more, so the files may go (a whole file with no version recorded is not fetched).
        if (auto request = cache_->request()) request->clearDelegatesAndCancel();
        for (const auto& name : core::files::list(video))
            core::files::remove(video + "/" + name);
    }
    core::files::setFreeSpaceSource(nullptr);
}

TEST_F(VideoCacheDownloadTest, SavedTrafficAddsUpPerMonthAndIsCapped) {
    const int32_t month = MWUtilityClass::getCurrentYearAndMonth();
    const std::string path = dir_.str() + "/two-mib";
    ASSERT_TRUE(core::files::writeAtomically(path, std::string(2 * 1024 * 1024, 'x')));
    struct Case {
        core::Json before;
        double expected;
    };
    const Case cases[] = {
        {core::Json(), 2.0},
        {core::Json{{"saveFlowNum", 5.5}, {"saveFlowDate", month}}, 7.5},
        {core::Json{{"saveFlowNum", 5.5}, {"saveFlowDate", month - 1}}, 2.0},
        {core::Json{{"saveFlowNum", 1023999.0}, {"saveFlowDate", month}}, 1024000.0},
    };
    for (const Case& c : cases) {
        if (!c.before.is_null()) MWUserDefaults::setSaveFlowAndDate(c.before);
        VideoCacheDownload::recordSaveFlowWithFilePath(path);
        core::Json after = MWUserDefaults::saveFlowAndDate();
        EXPECT_DOUBLE_EQ(after.value("saveFlowNum", -1.0), c.expected) << c.before.dump();
        EXPECT_EQ(after.value("saveFlowDate", 0), month);
    }
}

} // namespace

namespace {

// A video the cache cannot hold (larger than its cap, an endless body, or more than the disk has room for
// above its floor): the download stops at the bound, the partial file goes (it could never be complete),
// the user is told, and the player plays the remote address instead.
TEST_F(VideoCacheDownloadTest, AVideoPastItsBoundStopsThereIsDroppedAndPlaysFromTheNetwork) {
    struct Case {
        const char* name;
        VideoSource::Mode mode;
        uint64_t cap;
        std::optional<uint64_t> freeSpace;
        const char* message;
    };
    const uint64_t floor = static_cast<uint64_t>(VideoCacheDownload::kMinFreeSpace);
    const Case cases[] = {
        {"announced past the cap", VideoSource::Mode::Normal, 200000, uint64_t{1} << 40,
         VideoCacheDownload::kTooLargeMessage},
        {"endless body", VideoSource::Mode::Endless, 200000, uint64_t{1} << 40,
         VideoCacheDownload::kTooLargeMessage},
        {"endless body, free space unknown", VideoSource::Mode::Endless, 300000, std::nullopt,
         VideoCacheDownload::kTooLargeMessage},
        {"not announced, past the disk's room", VideoSource::Mode::IgnoreRange, 1 << 30, floor + 100000,
         VideoCacheDownload::kDiskFullMessage},
    };
    int id = 601;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string videoID = std::to_string(id++);
        played_.clear();
        dismissToasts();
        freeSpace_ = c.freeSpace;
        source_.setMode(c.mode);
        cache_->setMaxCacheFileBytes(c.cap);
        ASSERT_TRUE(cache_->startFetchVideoUseNetCall(videoID, source_.url(videoID)));
        auto request = cache_->request();
        ASSERT_TRUE(request);
        ASSERT_TRUE(runUntil([&] { return request->isFinished(); }));
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code, net::kResponseTooLargeError);
        EXPECT_LE(request->totalBytesRead(), request->maxDownloadBytes()) << "nothing written past the bound";
        EXPECT_FALSE(core::files::exists(cacheFile(videoID)))
            << "no partial file is left to pass for the video";
        EXPECT_FALSE(VideoCacheDownload::hasCompleteCache(videoID));
        EXPECT_EQ(toastTexts(), std::vector<std::string>{c.message});
        ASSERT_FALSE(played_.empty());
        EXPECT_EQ(played_.back(), source_.url(videoID)) << "the video plays from the network";
    }
}

// Below the disk's floor a first play is fetched all the same: its first response lists the file, evicting
// the oldest play-cache entries until there is room (a fake disk gains 1 MiB with each file deleted), and
// the player gets the loopback address. When no eviction makes room for the rest of the video, the download
// stops, a file it began goes, the user is told and the video plays from the network; a partial file from
// an earlier play stays as it was and keeps playing from the loopback server.
TEST_F(VideoCacheDownloadTest, ADiskBelowTheFloorIsFetchedAndRoomIsMadeAtTheFirstResponse) {
    constexpr uint64_t kMiB = 1024 * 1024;
    const uint64_t floor = static_cast<uint64_t>(VideoCacheDownload::kMinFreeSpace);
    const std::string folder = MWUtilityClass::getVideoCacheFolderPath();
    core::files::createFolders(folder);
    struct Case {
        const char* what;
        const char* id;
        size_t listed;  // "1_save.mp4" ... listed before, each with a file, oldest first
        size_t held;    // bytes of the video's own cache file before the start (listed, length recorded)
        size_t evicted; // the oldest entries expected gone
        bool cached;    // the player is handed the loopback address and the video completes
        bool keepsOwnFile;
    };
    const Case cases[] = {
        {"first play, room made by eviction", "700", 5, 0, 3, true, false},
        {"first play, nothing to evict", "701", 0, 0, 0, false, false},
        {"a listed partial, nothing to evict", "702", 0, 1000, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        played_.clear();
        dismissToasts();
        core::Json list = core::Json::array();
        for (size_t i = 1; i <= c.listed; ++i) {
            std::ofstream(folder + "/" + std::to_string(i) + "_save.mp4") << "v"; // fixtures only
            list.push_back(std::to_string(i) + "_save.mp4");
        }
        const std::string own = std::string(c.id) + "_save.mp4";
        if (c.held > 0) {
            ASSERT_TRUE(core::files::writeAtomically(cacheFile(c.id), data_.substr(0, c.held)));
            // Begun from the version the server still has, as an earlier play leaves it: the download
            // resumes it (a partial nothing validates would start over, rewriting it while the room is
            // judged).
            ASSERT_TRUE(core::files::writeAtomically(net::HttpRequest::resumeValidatorPath(cacheFile(c.id)),
                                                     core::Json{{"etag", source_.tag()}}.dump()));
            ASSERT_TRUE(MWUtilityClass::saveVideoCLWithID(c.id, std::to_string(kVideoBytes)));
            list.push_back(own);
            // The server sends nothing past the held part: what the file holds at the answer is known.
            source_.setMode(VideoSource::Mode::HoldAt, c.held);
        } else {
            source_.setMode(VideoSource::Mode::Normal);
        }
        ASSERT_TRUE(MWPlayCache::writeCacheList(list));
        auto deleted = [&] {
            uint64_t n = 0;
            for (size_t i = 1; i <= c.listed; ++i)
                n += core::files::exists(folder + "/" + std::to_string(i) + "_save.mp4") ? 0 : 1;
            return n;
        };
        core::files::setFreeSpaceSource([&](const std::string&) -> std::optional<uint64_t> {
            return floor - 2 * kMiB + deleted() * kMiB;
        });

        ASSERT_TRUE(cache_->startFetchVideoUseNetCall(c.id, source_.url(c.id)));
        ASSERT_TRUE(cache_->request()) << "the video is fetched whatever the disk holds";
        if (c.held > 0) {
            ASSERT_EQ(played_.size(), 1u) << "the partial file plays at once";
        } else {
            EXPECT_TRUE(played_.empty()) << "nothing to play before the answer";
        }
        const std::string loopback =
            "http://127.0.0.1:" + std::to_string(cache_->listeningPort()) + "/" + own;
        if (c.held > 0) {
            ASSERT_TRUE(runUntil([&] { return !cache_->request(); }));
        } else {
            ASSERT_TRUE(runUntil([&] { return !played_.empty(); }));
        }
        EXPECT_EQ(deleted(), c.evicted);
        for (size_t i = 1; i <= c.evicted; ++i)
            EXPECT_FALSE(core::files::exists(folder + "/" + std::to_string(i) + "_save.mp4"))
                << "oldest first";
        const core::Json after = MWPlayCache::readCacheList();
        if (c.cached) {
            EXPECT_EQ(played_, std::vector<std::string>{loopback});
            EXPECT_EQ(after.back(), own);
            EXPECT_EQ(after.size(), c.listed - c.evicted + 1);
            EXPECT_TRUE(toastTexts().empty());
            ASSERT_TRUE(downloadEnded());
            EXPECT_TRUE(fileBytes(c.id) == data_);
        } else {
            EXPECT_EQ(toastTexts(), std::vector<std::string>{VideoCacheDownload::kDiskFullMessage});
            EXPECT_FALSE(cache_->request()) << "the download was given up";
            EXPECT_EQ(played_.back(), c.keepsOwnFile ? loopback : source_.url(c.id));
            EXPECT_EQ(played_.size(), 1u);
            EXPECT_EQ(core::files::exists(cacheFile(c.id)), c.keepsOwnFile);
            if (c.keepsOwnFile) {
                EXPECT_TRUE(fileBytes(c.id) == data_.substr(0, c.held))
                    << "the partial file is left as it was";
            }
            EXPECT_EQ(std::count(after.begin(), after.end(), core::Json(own)), c.keepsOwnFile ? 1 : 0)
                << after.dump();
        }
        cache_->quit();
        if (c.held > 0) source_.release(); // for good: a held case comes last
        core::files::setFreeSpaceSource([this](const std::string&) { return freeSpace_; });
        for (const auto& name : core::files::list(folder))
            core::files::remove(folder + "/" + name);
        cache_ = makeCache();
    }
}

} // namespace
