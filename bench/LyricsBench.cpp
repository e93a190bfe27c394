// Reading lyrics: a 5,000-line LRC text (Chinese and English lines, some with two time tags, a title)
// parsed into its timed lines (BM_ParseLrc5000), the same text decoded from GB 18030 bytes and turned into
// the lyric view's line records as a fetched file is (BM_FetchedLrc5000). Both report lines per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/player/lrc/JSLrc.h"
#include "app/player/lrc/MWLRCManager.h"
#include "testing/content-server/LyricFiles.h"

namespace {

constexpr int kLines = 5000;

const std::string& lyricText() {
    static const std::string text = [] {
        std::string out = "[ti:五千行的歌]\n[ar:Bench]\n";
        for (int i = 0; i < kLines; ++i) {
            const int hundredths = 50 + i * 37;
            char tag[32];
            std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", hundredths / 6000, hundredths / 100 % 60,
                          hundredths % 100);
            out += tag;
            if (i % 10 == 0) out += tag; // a repeated line
            out +=
                i % 2 ? "Twinkle, twinkle, little star, how I wonder\n" : "一闪一闪亮晶晶，满天都是小星星\n";
        }
        return out;
    }();
    return text;
}

void BM_ParseLrc5000(benchmark::State& state) {
    const std::string& text = lyricText();
    for (auto _ : state) {
        auto lrc = JSLrcParser::lrcValueWithStr(text);
        benchmark::DoNotOptimize(lrc);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseLrc5000)->Unit(benchmark::kMillisecond);

void BM_FetchedLrc5000(benchmark::State& state) {
    const auto bytes = content_server::LyricFiles::toGb18030(lyricText());
    if (!bytes.ok()) {
        state.SkipWithError("no GB 18030 converter");
        return;
    }
    for (auto _ : state) {
        auto text = MWLRCManager::decodeLyricBytes(bytes.value());
        auto lines = MWLRCManager::getLRCSuccess(*text);
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FetchedLrc5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
