// The loopback video server's throughput against the content server's, on loopback, in one process.
//
// One 64 MiB file is served twice: as a complete video cache file by the loopback video server
// (LoopbackConnection and GrowingFileReply, the full length stored for its id), and as a plain file by the
// local content server ("/dl/"). Both are fetched the same way, with net::HttpRequest into a file, so only
// the server side differs. BM_LoopbackVideo64 and BM_ContentServer64 measure each alone;
// BM_Loopback64_Ratio runs both in every iteration (the order alternating) and reports both rates and
// loopback/content, which should be at least 0.8.
//
// This machine is shared and slow to touch fresh pages: compare the figures of one run, not runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/foundation/MWUtilityClass.h"
#include "app/player/video/LoopbackConnection.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "testing/content-server/ContentServer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kVideoSize = size_t{64} << 20;
constexpr const char* kVideoID = "7001";

const fs::path& gWorkDir = bench_support::workDir();
int gRun = 0;

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Both servers, set up once: the same bytes in the video cache and in the content server's folder.
class Servers {
public:
    static Servers& shared() {
        static Servers instance;
        return instance;
    }
    std::string loopbackUrl() const { return loopback_.baseUrl() + "/" + kVideoID + "_save.mp4"; }
    std::string contentUrl() const { return content_.baseUrl() + "/dl/video.mp4"; }

private:
    Servers() : home_((gWorkDir / "home").string()) {
        std::string bytes(kVideoSize, '\0');
        uint32_t x = 12345;
        for (auto& c : bytes) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        const std::string cache = MWUtilityClass::getVideoCacheFolderPath();
        writeFile(fs::path(cache) / (std::string(kVideoID) + "_save.mp4"), bytes);
        MWUtilityClass::saveVideoCLWithID(kVideoID, std::to_string(kVideoSize));
        writeFile(gWorkDir / "server" / "dl" / "video.mp4", bytes);

        connection_ = LoopbackConnection::create(cache);
        connection_->install(loopback_);
        if (auto status = loopback_.start(); !status) {
            std::fprintf(stderr, "cannot start the loopback video server\n");
            std::abort();
        }
        if (auto status = content_.start((gWorkDir / "server").string()); !status) {
            std::fprintf(stderr, "cannot start the content server: %s\n", status.error().message.c_str());
            std::abort();
        }
    }

    core::AppHomeScope home_;
    std::shared_ptr<LoopbackConnection> connection_;
    net::LoopbackServer loopback_;
    content_server::ContentServer content_;
};

// Fetches the address into a fresh file; answers the seconds taken, or a negative value on failure.
double download(const std::string& url) {
    const fs::path destination = gWorkDir / ("fetch-" + std::to_string(++gRun));
    auto request = net::HttpRequest::create(url);
    request->setAllowCompressedResponse(false);
    request->setDownloadDestinationPath(destination.string());
    auto begin = std::chrono::steady_clock::now();
    request->startAsynchronous();
    bool ended =
        core::RunLoop::main()->runUntil([&] { return request->isFinished(); }, std::chrono::seconds(120));
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::error_code ec;
    bool whole = ended && request->state() == net::HttpRequest::State::Finished &&
                 fs::file_size(destination, ec) == kVideoSize;
    fs::remove(destination, ec);
    return whole ? elapsed : -1;
}

void runAlone(benchmark::State& state, bool loopback) {
    auto& servers = Servers::shared();
    const std::string url = loopback ? servers.loopbackUrl() : servers.contentUrl();
    for (auto _ : state) {
        double t = download(url);
        if (t < 0) {
            state.SkipWithError("a download failed");
            break;
        }
        state.SetIterationTime(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kVideoSize));
}

void BM_LoopbackVideo64(benchmark::State& state) {
    runAlone(state, true);
}
BENCHMARK(BM_LoopbackVideo64)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ContentServer64(benchmark::State& state) {
    runAlone(state, false);
}
BENCHMARK(BM_ContentServer64)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both in the same iteration, taking turns to go first.
void BM_Loopback64_Ratio(benchmark::State& state) {
    auto& servers = Servers::shared();
    bench_support::timeInTurns(
        state, "loopback", [&] { return download(servers.loopbackUrl()); }, "content",
        [&] { return download(servers.contentUrl()); }, static_cast<double>(kVideoSize) / (1 << 20));
}
BENCHMARK(BM_Loopback64_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "loopback-bench", false);
}
