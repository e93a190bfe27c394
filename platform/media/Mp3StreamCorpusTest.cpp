// Replays the audio-stream fuzz target's corpus through its harness: the seeds (MP3 with a tag and a Xing
// frame, garbage before frames, MPEG-2; the first byte picks the piece size) become ready and produce
// packets, and every file, seed or crasher found since, is handled without a crash. A PCM WAVE seed is made
// here by the project's own WAVE writer rather than kept in the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/media/AudioFile.h"
#include "platform/media/Mp3StreamFuzzHarness.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Mp3StreamCorpus, EveryFileGoesThroughTheHarness) {
    fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "platform/media/fuzz-corpus/mp3_stream_fuzz";
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::vector<uint8_t> bytes = readFile(entry.path());
        auto outcome = parseHostileAudioStream(bytes.data(), bytes.size());
        if (!name.starts_with("crash-")) {
            ++seeds;
            EXPECT_TRUE(outcome.ready) << name;
            EXPECT_GT(outcome.packets, 0u) << name;
        }
    }
    EXPECT_GT(seeds, 0);
}

TEST(Mp3StreamCorpus, PcmWaveSeedBecomesReady) {
    // Pieces of 9 × 7 + 1 bytes: the header arrives split.
    std::string wave = std::string(1, '\x09') + media::wavHeader(16000, 1, 400) + std::string(400, '\0');
    auto outcome = parseHostileAudioStream(reinterpret_cast<const uint8_t*>(wave.data()), wave.size());
    EXPECT_TRUE(outcome.ready);
    EXPECT_GT(outcome.packets, 0u);
}

} // namespace
