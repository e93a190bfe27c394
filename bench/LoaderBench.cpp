// The story loader's fetch on loopback, in one process.
//
// A 50 MiB story file (the container header, algorithm 2, then the transformed body) is served from memory
// by an in-process loopback server. BM_LoaderFetch50MiB fetches it through AudioModel: streamed reply
// chunks delivered to the main run loop, each deciphered and appended to the held buffer, the raw copy kept
// for the play cache (startPause, so nothing plays; no cache file is written). BM_PlainFetch50MiB is net's
// plain download of the same bytes into memory (net::HttpRequest). BM_Fetch50MiB_Ratio runs both in turn in
// every iteration (the order alternating) and reports both rates and loader/plain, which should be at
// least 0.8.
//
// This machine is shared and slow to touch fresh pages: compare the two figures of one run, not runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/player/MWStoryEncryAndDec.h"
#include "app/player/stream/AudioModel.h"
#include "bench/AppBenchSupport.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "testing/content-server/SampleData.h"

namespace {

namespace fs = std::filesystem;
using content_server::SampleData;

constexpr size_t kPlainSize = 50u << 20;
constexpr size_t kServePiece = 1u << 20;

const fs::path& gWorkDir = bench_support::workDir();

// The sealed story, served for the whole program from its first use.
bench_support::PieceServer& storyServer() {
    static bench_support::PieceServer server(
        SampleData::sealStory(bench_support::noiseBytes(kPlainSize, 7),
                              SampleData::sealSettings(SampleData::SealedKind::Algorithm2)),
        kServePiece, "story server");
    return server;
}

// Answers the time taken, or a negative value when the fetch failed.
double fetchWithLoader(const std::string& url) {
    auto loader = std::make_shared<AudioModel>();
    loader->setStartPause(true);
    loader->setAllowCache(false);
    loader->setDecryptMethod([](std::string_view bytes, const core::Json& settings) {
        return MWStoryEncryAndDec::decryptData(bytes, settings);
    });
    auto begin = std::chrono::steady_clock::now();
    loader->setURL(url, "", false);
    bool ended = core::RunLoop::main()->runUntil(
        [&] { return loader->isFinishLoading() || loader->isStopped(); }, std::chrono::milliseconds(120000));
    auto elapsed = bench_support::secondsSince(begin);
    bool whole = loader->isFinishLoading() && loader->tempAudioDataLength() == kPlainSize;
    loader->stop();
    return ended && whole ? elapsed : -1;
}

double fetchPlain(const std::string& url, size_t expected) {
    auto request = net::HttpRequest::create(url);
    request->setMaxResponseBytes(expected + (1u << 20));
    request->setAllowCompressedResponse(false);
    auto begin = std::chrono::steady_clock::now();
    request->startAsynchronous();
    bool ended = core::RunLoop::main()->runUntil([&] { return request->isFinished(); },
                                                 std::chrono::milliseconds(120000));
    auto elapsed = bench_support::secondsSince(begin);
    if (!ended || request->state() != net::HttpRequest::State::Finished ||
        request->responseData().size() != expected) {
        return -1;
    }
    return elapsed;
}

void BM_LoaderFetch50MiB(benchmark::State& state) {
    auto& server = storyServer();
    for (auto _ : state) {
        double t = fetchWithLoader(server.url());
        if (t < 0) {
            state.SkipWithError("loader fetch failed");
            break;
        }
        state.SetIterationTime(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * server.fileSize()));
}
BENCHMARK(BM_LoaderFetch50MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainFetch50MiB(benchmark::State& state) {
    auto& server = storyServer();
    for (auto _ : state) {
        double t = fetchPlain(server.url(), server.fileSize());
        if (t < 0) {
            state.SkipWithError("plain fetch failed");
            break;
        }
        state.SetIterationTime(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * server.fileSize()));
}
BENCHMARK(BM_PlainFetch50MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both in the same iteration, taking turns to go first.
void BM_Fetch50MiB_Ratio(benchmark::State& state) {
    auto& server = storyServer();
    bench_support::timeInTurns(
        state, "loader", [&] { return fetchWithLoader(server.url()); }, "plain",
        [&] { return fetchPlain(server.url(), server.fileSize()); },
        static_cast<double>(server.fileSize()) / (1 << 20));
}
BENCHMARK(BM_Fetch50MiB_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runMain(argc, argv, "loader-bench", true);
}
