// The transport under load, on loopback in one process.
//
// Downloads: a 64 MiB file served from memory by an in-process loopback server, written to a file, once
// through the app's HTTP client (net::HttpRequest on the client's network thread, delivered to the main
// run loop, temporary file renamed at the end) and once through plain libcurl easy calls writing to a
// file. The libcurl peer is set up as a careful user sets it up: one easy handle kept for every download
// (connection and buffers reused), a 256 KiB receive buffer (CURLOPT_BUFFERSIZE, as the app's client sets
// for file downloads), and the file written by fwrite through a 1 MiB stdio buffer (setvbuf).
// BM_Download64MiB_Net and BM_Download64MiB_RawCurl give each figure alone; BM_Download64MiB_Ratio runs
// both in turn in every iteration (the order alternating) and reports both throughputs and net/raw, which
// should be at least 0.95.
//
// Server calls: one WUP call end to end (action -> service -> MWNetCallRequest -> content server ->
// decode -> delegate) answering a page of 100 stories; reports calls per second.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/MWServiceFamilies.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "bench/AppBenchSupport.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "platform/sdk/Analytics.h"
#include "testing/content-server/ContentServer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileSize = 64u << 20;
constexpr size_t kServePiece = 1u << 20;
constexpr uint32_t kPageStories = 100;
constexpr uint32_t kBenchAlbum = 9001;

const fs::path& gWorkDir = bench_support::workDir();

// --- Downloads ---------------------------------------------------------------------------------------

// The file, served for the whole program from its first use.
bench_support::PieceServer& fileServer() {
    static bench_support::PieceServer server(bench_support::noiseBytes(kFileSize, 1), kServePiece,
                                             "file server");
    return server;
}

// Answers the time taken, or a negative value when the download failed.
double downloadWithNet(const std::string& url, const fs::path& destination) {
    auto request = net::HttpRequest::create(url);
    request->setDownloadDestinationPath(destination.string());
    request->setAllowResumeForFileDownloads(true); // as story downloads run; no partial file here
    auto begin = std::chrono::steady_clock::now();
    request->startAsynchronous();
    bool ended = core::RunLoop::main()->runUntil([&] { return request->isFinished(); },
                                                 std::chrono::milliseconds(120000));
    auto elapsed = bench_support::secondsSince(begin);
    if (!ended || request->state() != net::HttpRequest::State::Finished ||
        fs::file_size(destination) != kFileSize) {
        return -1;
    }
    return elapsed;
}

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}

// The peer as a user who tuned it calls it: one easy handle for the whole program (its connection and
// buffers kept from one download to the next), the app client's receive buffer (256 KiB), and the file
// written through stdio with a 1 MiB buffer.
constexpr long kCurlReceiveBuffer = 256 * 1024;
constexpr size_t kStdioBuffer = 1u << 20;

CURL* peerHandle() {
    static CURL* easy = [] {
        CURL* e = curl_easy_init();
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kCurlReceiveBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToFile);
        return e;
    }();
    return easy;
}

double downloadWithCurl(const std::string& url, const fs::path& destination) {
    static std::vector<char> stdioBuffer(kStdioBuffer);
    auto begin = std::chrono::steady_clock::now();
    FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out) return -1;
    std::setvbuf(out, stdioBuffer.data(), _IOFBF, stdioBuffer.size());
    CURL* easy = peerHandle();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, out);
    CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    bool closed = std::fclose(out) == 0;
    auto elapsed = bench_support::secondsSince(begin);
    if (code != CURLE_OK || status != 200 || !closed || fs::file_size(destination) != kFileSize) {
        return -1;
    }
    return elapsed;
}

void BM_Download64MiB_Net(benchmark::State& state) {
    auto url = fileServer().url();
    auto destination = gWorkDir / "net.mp3";
    for (auto _ : state) {
        double t = downloadWithNet(url, destination);
        if (t < 0) {
            state.SkipWithError("net download failed");
            break;
        }
        state.SetIterationTime(t);
        fs::remove(destination);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_Download64MiB_Net)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Download64MiB_RawCurl(benchmark::State& state) {
    auto url = fileServer().url();
    auto destination = gWorkDir / "raw.mp3";
    for (auto _ : state) {
        double t = downloadWithCurl(url, destination);
        if (t < 0) {
            state.SkipWithError("raw download failed");
            break;
        }
        state.SetIterationTime(t);
        fs::remove(destination);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_Download64MiB_RawCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both clients in the same iteration, taking turns to go first.
void BM_Download64MiB_Ratio(benchmark::State& state) {
    auto url = fileServer().url();
    auto netFile = gWorkDir / "net.mp3", rawFile = gWorkDir / "raw.mp3";
    bench_support::timeInTurns(
        state, "net", [&] { return downloadWithNet(url, netFile); }, "raw",
        [&] { return downloadWithCurl(url, rawFile); }, static_cast<double>(kFileSize) / (1 << 20),
        [&] {
            fs::remove(netFile);
            fs::remove(rawFile);
        });
}
BENCHMARK(BM_Download64MiB_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

// --- WUP calls ---------------------------------------------------------------------------------------

class AlbumPageService : public MWWupBaseService {
public:
    std::shared_ptr<JceObject> getJceObj() override {
        auto request = std::make_shared<SGetAlbumStorysReq>();
        request->uAlbumID = kBenchAlbum;
        request->sComm.uLC = kStoryClientCode;
        request->sComm.uCount = kPageStories;
        return request;
    }
    std::string wupFunction() const override { return "getAlbumStorys"; }
    std::string wupResponseClass() const override { return "SGetAlbumStorysResp"; }
};

// A list action as list screens use them, without the catalogue cache: every start is a server call.
class AlbumPageAction : public MWBaseAction {
public:
    void start() override {
        if (service()) return;
        sendService(std::make_shared<AlbumPageService>());
    }
    void receiveData(const MWServiceResponse& response) override {
        auto keep = shared_from_this();
        releaseService();
        if (onError(response)) return;
        auto page = response.dataAs<SGetAlbumStorysResp>();
        auto list = std::make_shared<MWListInfo>();
        if (page && page->vecStorys) {
            for (const auto& story : *page->vecStorys) {
                list->editableResult().push_back(
                    MWCacheValue(getStoryWithJceStory(story, kBenchAlbum, "Bedtime", 0)));
            }
            list->setCountInNet(static_cast<int32_t>(page->uTotal));
        }
        reportData(MWActionData(list));
    }
};

class CountingDelegate : public MWBaseActionDelegate {
public:
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error&) override { ++errors; }
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) override {
        auto list = data.as<MWListInfo>();
        lastCount = list ? list->result().size() : 0;
        ++answers;
    }
    int answers = 0, errors = 0;
    size_t lastCount = 0;
};

// The content server with an album of 100 stories (the sample catalogue's albums are small).
class BenchContentServer {
public:
    static BenchContentServer& shared() {
        static BenchContentServer instance;
        return instance;
    }
    void pointAppHere() { bench_support::useAppConfig(server_.appConfig()); }

private:
    BenchContentServer() {
        if (auto status = server_.start((gWorkDir / "content").string()); !status) {
            std::fprintf(stderr, "cannot start the content server: %s\n", status.error().message.c_str());
            std::abort();
        }
        std::string base = server_.baseUrl() + "/";
        auto page = std::make_shared<SGetAlbumStorysResp>();
        page->uStamp = 1;
        page->uTotal = kPageStories;
        page->vecStorys.emplace();
        for (uint32_t i = 0; i < kPageStories; ++i) {
            SStory story;
            story.uID = 500000 + i;
            story.strName = "睡前故事 " + std::to_string(i + 1);
            story.strAnnouncer = "Storyteller";
            story.uSeconds = 180 + i;
            story.uAgeBegin = 2;
            story.uAgeEnd = 6;
            story.uStamp = 1;
            story.sPic = SPFile{};
            story.sPic->strUrl = base + "images/story_" + std::to_string(story.uID) + ".png";
            story.vecRes.emplace();
            SRFile audio;
            audio.strUrl = base + "audio/" + std::to_string(story.uID) + ".mp3";
            audio.uSize = 720000 + i;
            story.vecRes->push_back(audio);
            page->vecStorys->push_back(story);
        }
        server_.protocol().handleWup("story", "getAlbumStorys", [page](const UniPacket&) {
            return content_server::WupReply{0, "resp", page};
        });
    }

    content_server::ContentServer server_;
};

void BM_WupAlbumPage100(benchmark::State& state) {
    BenchContentServer::shared().pointAppHere();
    auto delegate = std::make_shared<CountingDelegate>();
    for (auto _ : state) {
        int before = delegate->answers + delegate->errors;
        auto action = std::make_shared<AlbumPageAction>();
        action->setActionDelegate(delegate);
        action->start();
        bool answered = core::RunLoop::main()->runUntil(
            [&] { return delegate->answers + delegate->errors > before; }, std::chrono::milliseconds(10000));
        if (!answered || delegate->errors > 0 || delegate->lastCount != kPageStories) {
            state.SkipWithError("the call did not answer a page of 100 stories");
            break;
        }
    }
    // The statistics stand-in records every call; let it go between runs.
    core::RunLoop::main()->runUntilIdle();
    sdk::UserActionAnalytics::reset();
    state.SetItemsProcessed(state.iterations());
    state.counters["calls/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WupAlbumPage100)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "transport-bench", true);
}
