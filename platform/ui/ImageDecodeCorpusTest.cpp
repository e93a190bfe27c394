// Replays the picture-decoding fuzz target's corpus through its harness: every committed file (crafted
// hostile inputs and crashers found since) is handled without a crash. The valid seeds, small PNG and JPEG
// pictures of each colour type, are made here by the real encoders (zlib for PNG, libjpeg) rather than kept
// in the tree; they must decode, and cut-off copies must be handled cleanly.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/ImageDecodeFuzzHarness.h"
#include "platform/ui/testing/JpegTestSupport.h"
#include "testing/support/FileTestSupport.h"

namespace {

namespace fs = std::filesystem;

void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    appendBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                     static_cast<uInt>(body.size()))));
}

// A PNG of `width` × `height` whose unfiltered rows are `rowBytes` long, sample bytes counting up.
std::vector<uint8_t> pngSeed(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                             size_t rowBytes, const std::string& palette = {}) {
    std::string ihdr;
    appendBigEndian(ihdr, width);
    appendBigEndian(ihdr, height);
    ihdr += std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
    std::string raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (size_t x = 0; x < rowBytes; ++x)
            raw.push_back(static_cast<char>((y * rowBytes + x) * 37 % 251));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(packedSize);

    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", ihdr);
    if (!palette.empty()) appendChunk(png, "PLTE", palette);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return std::vector<uint8_t>(png.begin(), png.end());
}

std::vector<uint8_t> jpegSeed(int width, int height, int components, bool progressive) {
    return testing_support::encodeJpeg(
        width, height, components,
        [](int y, std::vector<JSAMPLE>& row) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<JSAMPLE>((i * 29 + static_cast<size_t>(y) * 53) % 256);
        },
        progressive);
}

TEST(ImageDecodeCorpus, EveryCommittedFileGoesThroughTheHarness) {
    fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "platform/ui/fuzz-corpus/image_decode_fuzz";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string bytes = testing_support::readFileBytes(entry.path());
        (void)decodeHostileImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(ImageDecodeCorpus, SeedsOfEveryColourTypeDecodeAndCutCopiesFailCleanly) {
    std::string palette; // every index the rows use has its colour
    for (int i = 0; i < 256; ++i)
        palette += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2)};
    struct Seed {
        const char* name;
        std::vector<uint8_t> bytes;
        bool png;
    } seeds[] = {
        {"rgb.png", pngSeed(5, 3, 8, 2, 15), true},
        {"rgba.png", pngSeed(4, 4, 8, 6, 16), true},
        {"gray16.png", pngSeed(3, 3, 16, 0, 6), true},
        {"gray-alpha.png", pngSeed(2, 2, 8, 4, 4), true},
        {"palette.png", pngSeed(6, 2, 8, 3, 6, palette), true},
        {"colour.jpg", jpegSeed(9, 7, 3, false), false},
        {"gray.jpg", jpegSeed(8, 8, 1, false), false},
        {"progressive.jpg", jpegSeed(17, 5, 3, true), false},
    };
    for (const auto& seed : seeds) {
        EXPECT_TRUE(decodeHostileImage(seed.bytes.data(), seed.bytes.size())) << seed.name;
        // A cut PNG fails its checksums; libjpeg fills a cut JPEG out with grey, so that may pass.
        bool halfDecoded = decodeHostileImage(seed.bytes.data(), seed.bytes.size() / 2);
        if (seed.png) {
            EXPECT_FALSE(halfDecoded) << seed.name;
        }
    }
}

} // namespace
