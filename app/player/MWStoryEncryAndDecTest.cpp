// The story-file container: header recognition, the three transforms at their body positions, chunk-by-chunk
// deciphering against the whole file, rejected headers, the header kept out of the playable length, and the
// whole-file operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player/MWStoryEncryAndDec.h"
#include "platform/core/Files.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using Settings = MWStoryEncryAndDec::Settings;

// The tag array has no terminating zero, so the length must be passed explicitly.
std::string tag() {
    return std::string(reinterpret_cast<const char*>(MWStoryEncryAndDec::kFormatTag),
                       MWStoryEncryAndDec::kFormatTagLength);
}

// Values are not checked, which lets the tests below build headers with unsupported algorithms or
// a zero c.
std::string header(int algorithm, int a, int b, int c) {
    std::string h = tag();
    for (int v : {algorithm, a, b, c}) {
        h.push_back(static_cast<char>(v));
    }
    return h;
}

// Taking ints avoids narrowing errors for values above 0x7f, and a 0x00 in the list does not end
// the string as it would in a C literal.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

// A body of every byte value, long enough to cover every phase for every value.
std::string sampleBody() {
    std::string body;
    // 37 is odd, so each run of 256 steps yields every byte value once. Since 256 leaves remainder
    // 1 when divided by 3, a value moves to the next phase with each run, and three runs (768
    // bytes) cover all pairs.
    for (int i = 0; i < 1000; ++i) {
        body.push_back(static_cast<char>((i * 37 + 11) & 0xff));
    }
    return body;
}

// Compares decryptData with hand-computed bytes. The settings go in as a dictionary, so reading
// them is covered too. The header inside the data is only skipped: the algorithm and parameters
// used are those of the dictionary, which is why each tagged case repeats them.
TEST(MWStoryEncryAndDecTest, DeciphersKnownBytesAtTheirBodyPositions) {
    struct Case {
        const char* name;
        std::string data;
        core::Json settings;
        std::string expected;
    };
    // The fourth body byte of the algorithm 2 and 3 cases shows the phase returning to 0: 0x03 - 6
    // wraps to 0xfd, and 0x01 ^ 0xcc is 0xcd.
    const std::vector<Case> cases = {
        // No tag: the complement, whatever the settings' length says.
        {"untagged", bytes({0x00, 0xff, 0x5a}), core::Json::object(), bytes({0xff, 0x00, 0xa5})},
        {"untagged with length", bytes({0x00, 0xff, 0x5a}), core::Json{{"length", 7}},
         bytes({0xff, 0x00, 0xa5})},
        {"tagged algorithm 0", header(0, 0, 0, 0) + bytes({0x0f, 0xf0}), core::Json{{"algorithm", 0}},
         bytes({0xf0, 0x0f})},
        {"tagged, exactly the header", header(3, 1, 2, 3),
         core::Json{{"algorithm", 3}, {"a", 1}, {"b", 2}, {"c", 3}}, ""},
        // k = 7 mod 3 = 1: x - 6, 5 + 1 - x - 1, -5 - x - 1 - 1, all kept to 8 bits.
        {"algorithm 2", header(2, 7, 5, 3) + bytes({0x10, 0x10, 0x10, 0x03}),
         core::Json{{"algorithm", 2}, {"a", 7}, {"b", 5}, {"c", 3}}, bytes({0x0a, 0xf5, 0xe9, 0xfd})},
        // Keys per phase: a^(a-b) = 0xcc, b^(b-c) = 0xea, c^(c-a) = 0x12.
        {"algorithm 3", header(3, 0x12, 0x34, 0x56) + bytes({0x00, 0x00, 0x00, 0x01}),
         core::Json{{"algorithm", 3}, {"a", 0x12}, {"b", 0x34}, {"c", 0x56}},
         bytes({0xcc, 0xea, 0x12, 0xcd})},
        // A later chunk (no tag) at raw offset 21 is body position 1, so it starts in phase 1.
        {"algorithm 3, later chunk", bytes({0x00, 0x00}),
         core::Json{{"algorithm", 3}, {"a", 0x12}, {"b", 0x34}, {"c", 0x56}, {"length", 21}},
         bytes({0xea, 0x12})},
    };
    for (const Case& c : cases) {
        core::Result<std::string> plain = MWStoryEncryAndDec::decryptData(c.data, c.settings);
        // A fatal assertion, because the next line dereferences the result.
        ASSERT_TRUE(plain.ok()) << c.name;
        EXPECT_EQ(*plain, c.expected) << c.name;
    }
}

// Deciphers each file once in one piece and then under several chunkings, and expects identical
// output. This pins down the position arithmetic: an offset wrong by anything but a multiple of 3
// would pick the wrong phase for algorithms 2 and 3.
TEST(MWStoryEncryAndDecTest, ChunkByChunkMatchesTheWholeFile) {
    const std::string body = sampleBody();
    // Parameters above 127 are included because a signed reading of the header bytes would change
    // the algorithm 2 remainder: 3 % 255 is 3, but 3 % -1 is 0.
    const std::vector<std::string> headers = {header(0, 0, 0, 0), header(2, 200, 17, 9),
                                              header(2, 3, 250, 255), header(3, 0x12, 0x34, 0x56),
                                              header(3, 255, 0, 128)};
    // Every first chunk holds at least the 20 header bytes, since a shorter tagged one is
    // rejected. In the first split the header comes alone and gives no output, and then single
    // bytes pass through phases 0, 1 and 2. The last split is the whole file, 20 + 1000 bytes.
    const std::vector<std::vector<std::size_t>> splits = {
        {20, 1, 1, 1, 5}, {21, 2, 7, 100}, {64, 333}, {500, 3, 4}, {1020}};
    for (const std::string& h : headers) {
        const std::string file = h + body;
        core::Result<Settings> settings = MWStoryEncryAndDec::headerSettings(file);
        ASSERT_TRUE(settings.ok());
        core::Result<std::string> whole = MWStoryEncryAndDec::decryptData(file, *settings);
        ASSERT_TRUE(whole.ok());
        ASSERT_EQ(whole->size(), body.size());

        for (const auto& split : splits) {
            std::string streamed;
            std::size_t offset = 0;
            // The loop runs on the offset, not on the split list; once the list is used up, the
            // remainder goes as one chunk. For {64, 333} the chunks start at 0, 64 and 397, and
            // the last has 623 bytes.
            for (std::size_t i = 0; offset < file.size(); ++i) {
                std::size_t size = i < split.size() ? split[i] : file.size() - offset;
                Settings chunkSettings = *settings;
                // This is the raw offset with the header included: 397 stands for body position
                // 377, phase 2.
                chunkSettings.length = static_cast<int64_t>(offset);
                // The loader passes the dictionary form; both forms must agree.
                core::Result<std::string> part =
                    MWStoryEncryAndDec::decryptData(file.substr(offset, size), chunkSettings.toJson());
                ASSERT_TRUE(part.ok());
                streamed += *part;
                offset += size;
            }
            EXPECT_EQ(streamed, *whole)
                << "algorithm " << settings->algorithm << ", first chunk " << split[0];
        }
    }
}

// Runs the transform twice with equal settings and expects the start again. The body has no tag
// and length is 0, so both passes begin at position -20, phase 1, and the XOR keys line up and
// cancel. Algorithm 2 lacks this property: its phase 0 subtracts b + k, and a second pass would
// subtract it again.
TEST(MWStoryEncryAndDecTest, AlgorithmsZeroAndThreeAreTheirOwnInverse) {
    const std::string body = sampleBody();
    for (const Settings& s :
         {Settings{0, 0, 0, 0, 0}, Settings{3, 0x12, 0x34, 0x56, 0}, Settings{3, 9, 200, 1, 0}}) {
        core::Result<std::string> once = MWStoryEncryAndDec::decryptData(body, s);
        ASSERT_TRUE(once.ok());
        // Without this check, a transform that changed nothing would pass as well.
        EXPECT_NE(*once, body);
        core::Result<std::string> twice = MWStoryEncryAndDec::decryptData(*once, s);
        ASSERT_TRUE(twice.ok());
        EXPECT_EQ(*twice, body) << "algorithm " << s.algorithm;
    }
}

// Each bad header must fail with the same code on both routes: parsed by headerSettings, and
// passed to decryptData as settings.
TEST(MWStoryEncryAndDecTest, RejectsHeadersItCannotUndo) {
    struct Case {
        std::string data;
        int64_t code;
    };
    const std::vector<Case> cases = {
        {header(2, 7, 5, 0) + "body", MWStoryEncryAndDec::kErrorZeroDivisor},
        {header(1, 1, 2, 3) + "body", MWStoryEncryAndDec::kErrorUnknownAlgorithm},
        {header(4, 1, 2, 3) + "body", MWStoryEncryAndDec::kErrorUnknownAlgorithm},
        {header(255, 1, 2, 3) + "body", MWStoryEncryAndDec::kErrorUnknownAlgorithm},
        // The tag then only part of the header: a first chunk this short would shift every later position.
        {tag() + bytes({3, 1}), MWStoryEncryAndDec::kErrorTruncatedHeader},
    };
    for (const Case& c : cases) {
        core::Result<Settings> settings = MWStoryEncryAndDec::headerSettings(c.data);
        ASSERT_FALSE(settings.ok()) << c.code;
        EXPECT_EQ(settings.error().domain, MWStoryEncryAndDec::kErrorDomain);
        EXPECT_EQ(settings.error().code, c.code);

        // The same header handed over as settings (the algorithm read with the hook's own helper).
        core::Json json{
            {"algorithm", MWStoryEncryAndDec::algorithmChoose(c.data)}, {"a", 1}, {"b", 2}, {"c", 0}};
        // The fixed c = 0 triggers the zero divisor error only for algorithm 2. For the truncated
        // case algorithmChoose reads 3 from byte 16, the settings pass their check, and the
        // failure comes from the size test that follows.
        core::Result<std::string> plain = MWStoryEncryAndDec::decryptData(c.data, json);
        ASSERT_FALSE(plain.ok()) << c.code;
        EXPECT_EQ(plain.error().code, c.code);
    }
    // The two settings differ only in c, so the zero divisor alone decides the outcome.
    EXPECT_FALSE(MWStoryEncryAndDec::checkSettings(Settings{2, 5, 1, 0, 0}).ok());
    EXPECT_TRUE(MWStoryEncryAndDec::checkSettings(Settings{2, 5, 1, 1, 0}).ok());
}

// The length functions need just the first bytes plus a separately known total, as when a response
// has only begun to arrive.
TEST(MWStoryEncryAndDecTest, HeaderIsNeverCountedInThePlayableLength) {
    struct Case {
        const char* name;
        std::string firstBytes;
        uint64_t rawLength;
        std::size_t headerLength;
        uint64_t payloadLength;
    };
    // Fifteen tag bytes are still untagged data and count in full, while sixteen already imply a
    // 20-byte header. The last case has a total below the header and must give 0 rather than a
    // wrapped number.
    const std::vector<Case> cases = {
        {"tagged file", header(3, 1, 2, 3) + "abc", 23, 20, 3},
        {"tagged response, only its start seen", tag(), 100020, 20, 100000},
        {"exactly the header", header(0, 0, 0, 0), 20, 20, 0},
        {"untagged", "abcdef", 6, 0, 6},
        {"shorter than the tag", tag().substr(0, 15), 15, 0, 15},
        {"empty", "", 0, 0, 0},
        {"length below the header", tag(), 10, 20, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MWStoryEncryAndDec::headerLength(c.firstBytes), c.headerLength) << c.name;
        EXPECT_EQ(MWStoryEncryAndDec::payloadLength(c.firstBytes, c.rawLength), c.payloadLength) << c.name;
    }
}

TEST(MWStoryEncryAndDecTest, HeaderFieldsAndTagTest) {
    // 0x81 and 0xfe would turn negative if the header were read through a signed char.
    const std::string file = header(3, 0x81, 0x02, 0xfe) + "xyz";
    EXPECT_TRUE(MWStoryEncryAndDec::isNewDesAlgorithm(file));
    EXPECT_TRUE(MWStoryEncryAndDec::isNewDesAlgorithm(tag()));
    EXPECT_FALSE(MWStoryEncryAndDec::isNewDesAlgorithm(tag().substr(0, 15)));
    EXPECT_FALSE(MWStoryEncryAndDec::isNewDesAlgorithm(""));
    // The tag counts only at offset 0; one byte in front of it makes the file untagged.
    EXPECT_FALSE(MWStoryEncryAndDec::isNewDesAlgorithm("x" + file));

    EXPECT_EQ(MWStoryEncryAndDec::algorithmChoose(file), 3);
    // With the tag alone there is no byte 16 to read, so the answer is 0, the same as for untagged
    // data.
    EXPECT_EQ(MWStoryEncryAndDec::algorithmChoose(tag()), 0);
    EXPECT_EQ(MWStoryEncryAndDec::algorithmChoose(bytes({9, 9, 9})), 0);

    core::Result<Settings> settings = MWStoryEncryAndDec::headerSettings(file);
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(*settings, (Settings{3, 0x81, 0x02, 0xfe, 0}));
    // Missing the tag is not an error: the result succeeds with default settings, which mean
    // algorithm 0.
    core::Result<Settings> none = MWStoryEncryAndDec::headerSettings("plain mp3");
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, Settings{});

    EXPECT_EQ(MWStoryEncryAndDec::removeHeaderInfo(file), "xyz");
    EXPECT_EQ(MWStoryEncryAndDec::removeHeaderInfo("short"), "");

    // Absent keys and values that are not numbers count as 0.
    EXPECT_EQ(Settings::fromJson(core::Json{{"algorithm", 3}, {"a", "7"}, {"length", 40.0}}),
              (Settings{3, 0, 0, 0, 40}));
    // A default Json is null, not an object, so every field falls back to 0.
    EXPECT_EQ(Settings::fromJson(core::Json()), Settings{});
}

// Walks one body through the disk operations: written complemented, restored, then complemented
// again. Each step uses the file left by the step before, so the order matters.
TEST(MWStoryEncryAndDecTest, WholeFileOperationsComplementEveryByte) {
    testing_support::TempDir dir;
    const std::string plain = sampleBody();
    const std::string stored = (dir / "story_0.mp3").string();
    const std::string restored = (dir / "story.mp3").string();
    const std::string again = (dir / "again.mp3").string();

    ASSERT_TRUE(MWStoryEncryAndDec::writeDataToFile(plain, stored).ok());
    // readAll yields an optional, so an unreadable file compares unequal here instead of being
    // dereferenced.
    EXPECT_EQ(core::files::readAll(stored), MWStoryEncryAndDec::encryptData(plain));
    // What the app writes, it reads back: no header, algorithm 0.
    core::Result<std::string> read =
        MWStoryEncryAndDec::decryptData(*core::files::readAll(stored), Settings{});
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, plain);

    ASSERT_TRUE(MWStoryEncryAndDec::decryptWithSourcePath(stored, restored).ok());
    EXPECT_EQ(core::files::readAll(restored), plain);
    // Complementing the restored file must reproduce the stored one byte for byte.
    ASSERT_TRUE(MWStoryEncryAndDec::encryptionWithSourcePath(restored, again).ok());
    EXPECT_EQ(core::files::readAll(again), core::files::readAll(stored));

    // The target already exists from the previous step. Reading the missing source fails before
    // any write begins, so its content has to survive.
    core::Status missing = MWStoryEncryAndDec::decryptWithSourcePath((dir / "none.mp3").string(), again);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, MWStoryEncryAndDec::kErrorFile);
    EXPECT_EQ(core::files::readAll(again), core::files::readAll(stored)); // the target is left as it was
    // The parent folder does not exist, and the write is expected to report that rather than
    // create it.
    EXPECT_FALSE(MWStoryEncryAndDec::writeDataToFile(plain, (dir / "no-folder" / "x.mp3").string()).ok());
}

} // namespace
