// The download engine against plain sequential downloads, on loopback, in one process.
//
// The local content server serves 50 stories, each a 1 MiB audio file and two small pictures (no lyrics).
// BM_EngineQueue50 hands the 50 stories to MWDownLoadManager in a fresh home and waits until every one is
// finished and stored in the library (requests one at a time, the partial-file checks, the rename to the
// finished name, the store writes on the work queue). BM_PlainSequential50 downloads the same 150 files
// with net::HttpRequest into files, one after another. BM_Download50_Ratio runs both in every iteration
// (the order alternating) and reports both rates and engine/plain, which should be at least 0.9.
// BM_Download50_CurlKeepAlive_Ratio and BM_Download50_CurlFresh_Ratio pair the engine in the same way with
// plain libcurl writing the same 150 files one after another: one easy handle reused for every file (its
// connection kept alive), and a new easy handle per file; BM_CurlKeepAlive50 runs the kept-alive peer alone
// (to profile it by itself). The peer is set up as a user who tuned it would: the same receive buffer as the
// app's client gives file downloads (CURLOPT_BUFFERSIZE 256 KiB) and writes buffered in 1 MiB pieces (a
// stdio buffer of that size, reused). Goal: engine/curl_keepalive at least 0.9.
// BM_ResumeChecks50_Ratio measures what the resume checks (the validator kept beside each partial story
// file) cost a normal download: the same stories with and without them, in turns.
//
// This machine is shared and slow to touch fresh pages: compare the figures of one run, not runs.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "testing/content-server/ContentServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStories = 50;
constexpr size_t kAudioSize = 1u << 20;
constexpr size_t kPictureSize = 4096;
constexpr int64_t kFirstID = 90001;

const fs::path& gWorkDir = bench_support::workDir();
int gRun = 0;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// What the timed part of one side's runs cost the whole process (the content server's threads included,
// the same work for either side): CPU time and context switches. Steadier than the times on a machine
// whose other cores are busy, and the switches count the hand-overs between threads.
struct Cost {
    double cpuSeconds = 0;
    long switches = 0;
    int runs = 0;

    struct Scope {
        explicit Scope(Cost* cost) : cost_(cost) {
            if (cost_) getrusage(RUSAGE_SELF, &before_);
        }
        ~Scope() {
            if (!cost_) return;
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            auto secs = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
            cost_->cpuSeconds +=
                secs(after.ru_utime) - secs(before_.ru_utime) + secs(after.ru_stime) - secs(before_.ru_stime);
            cost_->switches += after.ru_nvcsw - before_.ru_nvcsw + after.ru_nivcsw - before_.ru_nivcsw;
            ++cost_->runs;
        }
        Cost* cost_;
        rusage before_{};
    };

    void report(benchmark::State& state, const std::string& name) const {
        if (runs == 0) return;
        const double stories = static_cast<double>(runs) * kStories;
        state.counters[name + "_cpu_ms/story"] = cpuSeconds * 1e3 / stories;
        state.counters[name + "_switches/story"] = static_cast<double>(switches) / stories;
    }
};

void writeFile(const fs::path& path, size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed;
    for (auto& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class StoryServer {
public:
    static StoryServer& shared() {
        static StoryServer instance;
        return instance;
    }
    std::string url(const std::string& name) const { return server_.baseUrl() + "/dl/" + name; }
    static std::string audio(int64_t id) { return std::to_string(id) + ".mp3"; }
    static std::string icon(int64_t id) { return std::to_string(id) + "_icon.png"; }
    static std::string view(int64_t id) { return std::to_string(id) + "_view.png"; }
    static size_t bytesPerRun() { return kStories * (kAudioSize + 2 * kPictureSize); }

private:
    StoryServer() {
        const fs::path data = gWorkDir / "server";
        for (int i = 0; i < kStories; ++i) {
            const int64_t id = kFirstID + i;
            writeFile(data / "dl" / audio(id), kAudioSize, static_cast<uint32_t>(id));
            writeFile(data / "dl" / icon(id), kPictureSize, static_cast<uint32_t>(id) + 1);
            writeFile(data / "dl" / view(id), kPictureSize, static_cast<uint32_t>(id) + 2);
        }
        if (auto status = server_.start(data.string()); !status) {
            std::fprintf(stderr, "cannot start the content server: %s\n", status.error().message.c_str());
            std::abort();
        }
    }
    content_server::ContentServer server_;
};

bool drainWorkQueue() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock({}, [done] { *done = true; }));
    return core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(60));
}

// A fresh home with the library's folders, as a first launch makes it, and the caches folder where the
// engine keeps partial files (made before the clock starts, as the plain runs make their folder).
struct FreshHome {
    FreshHome() : scope((gWorkDir / ("home-" + std::to_string(++gRun))).string()) {
        GWStore::resetRegistry();
        GWStore::init();
        fs::create_directories(MWUtilityClass::getDaduZudodFolderPath());
        (void)core::AppFolders::caches();
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [] {
                MWLocalStoryHandler::createDownloadFolder();
                MWLocalStoryHandler::createLocalFolder();
            },
            {}));
        drainWorkQueue();
    }
    ~FreshHome() {
        MWDownLoadManager::destorySharedInstance();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->runUntilIdle();
        GWStore::resetRegistry();
        std::error_code ec;
        fs::remove_all(core::AppFolders::home(), ec);
    }
    core::AppHomeScope scope;
};

// Answers the time taken, or a negative value when a download failed.
double runEngine(Cost* cost = nullptr) {
    auto& server = StoryServer::shared();
    FreshHome home;
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (int i = 0; i < kStories; ++i) {
        auto story = std::make_shared<MWAStory>();
        const int64_t id = kFirstID + i;
        story->setStoryID(id);
        story->setIsVideo(false);
        story->setEncrypt(0);
        story->setHstory(server.url(StoryServer::audio(id)));
        story->setSpic(server.url(StoryServer::icon(id)));
        story->setBpic(server.url(StoryServer::view(id)));
        story->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()));
        stories.push_back(story);
    }
    std::optional<Cost::Scope> metered(std::in_place, cost);
    auto begin = std::chrono::steady_clock::now();
    auto engine = MWDownLoadManager::sharedInstance();
    engine->setDownloadAllowedSource([] { return true; });
    for (const auto& story : stories) {
        engine->addNewDownLoadTask(story);
    }
    bool ended = core::RunLoop::main()->runUntil(
        [&] {
            return std::all_of(stories.begin(), stories.end(), [](const auto& s) {
                return s->state() == MWDownLoadManager::kStateFinished ||
                       s->state() == MWDownLoadManager::kStateFailed;
            });
        },
        std::chrono::seconds(120));
    ended = drainWorkQueue() && ended;
    auto elapsed = seconds(std::chrono::steady_clock::now() - begin);
    metered.reset();
    bool whole = std::all_of(stories.begin(), stories.end(), [](const auto& s) {
        std::error_code ec;
        return s->state() == MWDownLoadManager::kStateFinished &&
               fs::file_size(MWDownLoadManager::finishedFilePath(*s), ec) == kAudioSize;
    });
    return ended && whole ? elapsed : -1;
}

double runPlain() {
    auto& server = StoryServer::shared();
    const fs::path dir = gWorkDir / ("plain-" + std::to_string(++gRun));
    fs::create_directories(dir);
    std::vector<std::string> names;
    for (int i = 0; i < kStories; ++i) {
        const int64_t id = kFirstID + i;
        names.push_back(StoryServer::icon(id));
        names.push_back(StoryServer::view(id));
        names.push_back(StoryServer::audio(id));
    }
    bool ok = true;
    auto begin = std::chrono::steady_clock::now();
    for (const auto& name : names) {
        auto request = net::HttpRequest::create(server.url(name));
        request->setAllowCompressedResponse(false);
        request->setDownloadDestinationPath((dir / name).string());
        request->startAsynchronous();
        bool ended =
            core::RunLoop::main()->runUntil([&] { return request->isFinished(); }, std::chrono::seconds(60));
        if (!ended || request->state() != net::HttpRequest::State::Finished) {
            ok = false;
            break;
        }
    }
    auto elapsed = seconds(std::chrono::steady_clock::now() - begin);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? elapsed : -1;
}

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}

// The peer as a user who tuned it would call it: the receive buffer of the app's client for files (256 KiB)
// and writes buffered in pieces of 1 MiB (the stdio buffer), with the one handle of the caller.
constexpr long kCurlReceiveBufferBytes = 256 * 1024;
constexpr size_t kCurlWriteBufferBytes = 1u << 20;

// One file into `destination` with `easy` (reused as it is: its connection stays open between calls).
bool curlToFile(CURL* easy, const std::string& url, const fs::path& destination, size_t expected) {
    FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out) return false;
    static thread_local std::vector<char> writeBuffer(kCurlWriteBufferBytes); // reused: fresh pages are slow
    std::setvbuf(out, writeBuffer.data(), _IOFBF, writeBuffer.size());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kCurlReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, out);
    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    return code == CURLE_OK && status == 200 && closed && fs::file_size(destination, ec) == expected;
}

// The 150 files with libcurl, one after another: one handle for all (`keepAlive`) or one per file.
double runCurl(bool keepAlive, Cost* cost = nullptr) {
    auto& server = StoryServer::shared();
    const fs::path dir = gWorkDir / ("curl-" + std::to_string(++gRun));
    fs::create_directories(dir);
    bool ok = true;
    std::optional<Cost::Scope> metered(std::in_place, cost);
    auto begin = std::chrono::steady_clock::now();
    CURL* shared = keepAlive ? curl_easy_init() : nullptr;
    for (int i = 0; i < kStories && ok; ++i) {
        const int64_t id = kFirstID + i;
        for (const auto& [name, size] :
             {std::pair{StoryServer::icon(id), kPictureSize}, std::pair{StoryServer::view(id), kPictureSize},
              std::pair{StoryServer::audio(id), kAudioSize}}) {
            CURL* easy = keepAlive ? shared : curl_easy_init();
            ok = easy && curlToFile(easy, server.url(name), dir / name, size);
            if (!keepAlive && easy) curl_easy_cleanup(easy);
            if (!ok) break;
        }
    }
    if (shared) curl_easy_cleanup(shared);
    auto elapsed = seconds(std::chrono::steady_clock::now() - begin);
    metered.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? elapsed : -1;
}

// The same 50 stories as the engine fetches its story files: each audio file through a temporary file that
// may be resumed, with the resume checks (`checked`: the validator record written beside the file before its
// first byte and removed with it, the reply's validators read) or without them, the pictures plain.
double runResumable(bool checked) {
    auto& server = StoryServer::shared();
    const fs::path dir = gWorkDir / ("resumable-" + std::to_string(++gRun));
    fs::create_directories(dir);
    bool ok = true;
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kStories && ok; ++i) {
        const int64_t id = kFirstID + i;
        for (const auto& name : {StoryServer::icon(id), StoryServer::view(id), StoryServer::audio(id)}) {
            auto request = net::HttpRequest::create(server.url(name));
            request->setAllowCompressedResponse(false);
            request->setDownloadDestinationPath((dir / name).string());
            if (name == StoryServer::audio(id)) {
                request->setTemporaryFileDownloadPath((dir / (name + ".part")).string());
                request->setAllowResumeForFileDownloads(true);
                request->setValidatesResume(checked);
            }
            request->startAsynchronous();
            bool ended = core::RunLoop::main()->runUntil([&] { return request->isFinished(); },
                                                         std::chrono::seconds(60));
            if (!ended || request->state() != net::HttpRequest::State::Finished) {
                ok = false;
                break;
            }
        }
    }
    auto elapsed = seconds(std::chrono::steady_clock::now() - begin);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? elapsed : -1;
}

// The cost of the resume checks on a normal download: with and without, in turns; checked/unchecked is the
// speed of the checked runs relative to the unchecked (1.0: no cost).
void BM_ResumeChecks50_Ratio(benchmark::State& state) {
    bench_support::timeInTurns(
        state, "checked", [] { return runResumable(true); }, "unchecked", [] { return runResumable(false); },
        static_cast<double>(StoryServer::bytesPerRun()) / (1 << 20));
}
BENCHMARK(BM_ResumeChecks50_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

// One side alone, each iteration one run of the 50 stories; `what` names it in the error of a failed run.
void timeAlone(benchmark::State& state, const std::function<double()>& run, const std::string& what) {
    for (auto _ : state) {
        double t = run();
        if (t < 0) {
            state.SkipWithError((what + " download failed").c_str());
            break;
        }
        state.SetIterationTime(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * StoryServer::bytesPerRun()));
}

void BM_EngineQueue50(benchmark::State& state) {
    timeAlone(
        state, [] { return runEngine(); }, "an engine");
}
BENCHMARK(BM_EngineQueue50)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainSequential50(benchmark::State& state) {
    timeAlone(
        state, [] { return runPlain(); }, "a plain");
}
BENCHMARK(BM_PlainSequential50)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// libcurl alone, one handle kept alive (to profile the peer by itself).
void BM_CurlKeepAlive50(benchmark::State& state) {
    timeAlone(
        state, [] { return runCurl(true); }, "a curl");
}
BENCHMARK(BM_CurlKeepAlive50)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both in the same iteration, taking turns to go first.
void BM_Download50_Ratio(benchmark::State& state) {
    bench_support::timeInTurns(
        state, "engine", [] { return runEngine(); }, "plain", runPlain,
        static_cast<double>(StoryServer::bytesPerRun()) / (1 << 20));
}
BENCHMARK(BM_Download50_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

// The engine against libcurl with one handle kept alive, and against libcurl with a new handle per file.
// The first also reports what each side's timed runs cost the process a story (see Cost).
void BM_Download50_CurlKeepAlive_Ratio(benchmark::State& state) {
    Cost engine, curl;
    bench_support::timeInTurns(
        state, "engine", [&] { return runEngine(&engine); }, "curl_keepalive",
        [&] { return runCurl(true, &curl); }, static_cast<double>(StoryServer::bytesPerRun()) / (1 << 20));
    engine.report(state, "engine");
    curl.report(state, "curl_keepalive");
}
BENCHMARK(BM_Download50_CurlKeepAlive_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

void BM_Download50_CurlFresh_Ratio(benchmark::State& state) {
    bench_support::timeInTurns(
        state, "engine", [] { return runEngine(); }, "curl_fresh", [] { return runCurl(false); },
        static_cast<double>(StoryServer::bytesPerRun()) / (1 << 20));
}
BENCHMARK(BM_Download50_CurlFresh_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "download-bench", false);
}
