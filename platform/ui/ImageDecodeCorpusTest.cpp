// Replays the picture-decoding fuzz target's corpus through its harness: the seeds (small PNG and JPEG
// files of each colour type) decode, and every file, seed or crasher found since, is handled without a
// crash. Cut-off copies of the seeds are handled cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ui/ImageDecodeFuzzHarness.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ImageDecodeCorpus, EveryFileGoesThroughTheHarness) {
    fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "platform/ui/fuzz-corpus/image_decode_fuzz";
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::vector<uint8_t> bytes = readFile(entry.path());
        bool decoded = decodeHostileImage(bytes.data(), bytes.size());
        if (name.ends_with(".png") || name.ends_with(".jpg")) {
            ++seeds;
            EXPECT_TRUE(decoded) << name;
            // A cut PNG fails its checksums; libjpeg fills a cut JPEG out with grey, so that may pass.
            bool halfDecoded = decodeHostileImage(bytes.data(), bytes.size() / 2);
            if (name.ends_with(".png")) {
                EXPECT_FALSE(halfDecoded) << name;
            }
        }
    }
    EXPECT_GT(seeds, 0);
}

} // namespace
