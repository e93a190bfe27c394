// libFuzzer target for the lyric decoding and LRC parsing (cmake/Fuzz.cmake); corpus in
// fuzz-corpus/lrc_parser_fuzz.
#include "app/player/lrc/LrcParserFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parseHostileLyrics(data, size);
    return 0;
}
