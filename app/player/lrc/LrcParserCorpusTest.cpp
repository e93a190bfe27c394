// Replays the lyric fuzz target's corpus through its harness: the seeds give their timed lines, bytes that
// are neither UTF-8 nor GB 18030 are not lyrics, and every file (seed or crasher found since) is handled
// without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/player/lrc/LrcParserFuzzHarness.h"
#include "testing/support/FileTestSupport.h"

namespace lrcparsercorpus_test {

namespace fs = std::filesystem;

TEST(LrcParserCorpus, EveryFileGoesThroughTheHarness) {
    const fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "app/player/lrc/fuzz-corpus/lrc_parser_fuzz";
    const std::map<std::string, int> expected = {
        {"utf8.lrc", 4}, {"gb18030.lrc", 2}, {"unclosed.lrc", 2}, {"bad-times.lrc", 2}, {"garbage.bin", -1}};
    std::map<std::string, int> got;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string bytes = testing_support::readFileBytes(entry.path());
        const int lines = parseHostileLyrics(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::string name = entry.path().filename().string();
        if (expected.count(name)) got[name] = lines;
    }
    EXPECT_EQ(got, expected);
}

} // namespace lrcparsercorpus_test
