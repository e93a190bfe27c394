// Whether an MP4 file's boxes hold together: what keeps a cut or scrambled video out of the sample data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/content-server/VideoFiles.h"

namespace content_server {
namespace {

namespace fs = std::filesystem;

// The size field is big-endian and counts its own 8-byte header: box("mdat", "data") starts with
// 00 00 00 0c, 12 bytes in all. The type must be exactly four characters.
std::string box(const std::string& type, const std::string& body) {
    const uint32_t size = static_cast<uint32_t>(8 + body.size());
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((size >> shift) & 0xff);
    return out + type + body;
}

// A box with a 64-bit size after its type.
std::string largeBox(const std::string& type, const std::string& body) {
    const uint64_t size = 16 + body.size();
    // A 32-bit size of 1 says that the real size follows the type as 64 bits, so the header takes
    // 16 bytes. The explicit length keeps the leading zero bytes, which would otherwise end the
    // literal.
    std::string out("\0\0\0\1", 4);
    out += type;
    for (int shift = 56; shift >= 0; shift -= 8)
        out += static_cast<char>((size >> shift) & 0xff);
    return out + body;
}

TEST(VideoBoxesTest, OnlyAFileWhoseBoxesRunToItsEndWithIndexAndMediaIsWhole) {
    // The process id keeps test processes running at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("video-boxes-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string encoded = (dir / "clip.mp4").string();
    ASSERT_TRUE(VideoFiles::encode(encoded, VideoFiles::clips().at(1)));
    std::ifstream in(encoded, std::ios::binary);
    const std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also keeps the size - 100 below from wrapping around.
    ASSERT_GT(real.size(), 1000u);

    // The boxes of a broken video seen in a generated data folder: its index, then bytes that are no box.
    const std::string index = box("ftyp", std::string(20, 'i')) + box("moov", std::string(300, 'm'));
    // Read as a box size, these four bytes give about 253 million, far more than the 504 bytes
    // left.
    const std::string scrambled = index + std::string("\x0f\x15\xff\xb8", 4) + std::string(500, '\x7f');
    struct Case {
        const char* name;
        std::string bytes;
        bool whole;
    };
    // In the case that runs to the end, a size of 0 means the box reaches the end of the file.
    for (const auto& c : {
             Case{"the encoder's own file", real, true},
             Case{"the same cut short", real.substr(0, real.size() - 100), false},
             Case{"scrambled after its index", scrambled, false},
             Case{"no index", box("ftyp", std::string(20, 'i')) + box("free", "") + box("mdat", "data"),
                  false},
             Case{"no media data", index, false},
             Case{"a 64-bit media box", index + largeBox("mdat", std::string(64, 'd')), true},
             Case{"a last box that runs to the end", index + std::string("\0\0\0\0mdat", 8) + "data", true},
             Case{"a few bytes after the last box", index + box("mdat", "data") + "xyz", false},
             Case{"empty", "", false},
         }) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "case.mp4").string();
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before boxesWhole reads them.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(VideoFiles::boxesWhole(path), c.whole);
    }
    EXPECT_FALSE(VideoFiles::boxesWhole((dir / "missing.mp4").string()));
    // With an error code, a failed cleanup does not throw and fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
} // namespace content_server
