#pragma once
// The lyric reading of the app driven by untrusted bytes, shared by the libFuzzer target (LrcParserFuzz.cpp)
// and the test that replays its corpus: the bytes are decoded as lyric text (UTF-8 or GB 18030), parsed and
// turned into line records, as a fetched lyric file is. Answers the number of timed lines, or -1 when the
// bytes are not lyric text. Aborts when a parsed time is not a usable start time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/player/lrc/JSLrc.h"
#include "app/player/lrc/MWLRCManager.h"

inline int parseHostileLyrics(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto text = MWLRCManager::decodeLyricBytes(bytes);
    if (!text) return -1;
    auto lrc = JSLrcParser::lrcValueWithStr(*text);
    if (!lrc) return -1;
    for (const auto& entry : lrc->lyric) {
        if (!std::isfinite(entry.first) || entry.first < 0.01f) std::abort();
    }
    const auto lines = MWLRCManager::getLRCSuccess(*text);
    if (lines.size() != lrc->tags.size() + lrc->lyric.size()) std::abort();
    return static_cast<int>(lrc->lyric.size());
}
