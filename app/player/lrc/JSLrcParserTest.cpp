// The LRC parser and the line records made from it: time tags, headers, encodings of the text bytes, and
// broken or hostile input that must parse into what can be read and end.
#include "app/player/lrc/JSLrc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/player/lrc/MWLRCManager.h"
#include "testing/content-server/LyricFiles.h"
#include "testing/support/TempDirTestSupport.h"

namespace jslrc_test {

using Lines = std::vector<std::pair<float, std::string>>;

// Flattens the map into a list in ascending time, so an expected list must be written in that
// order. A null result gives the same empty list as lyrics without lines, so callers assert on the
// pointer first.
Lines timed(const std::shared_ptr<JSLrc>& lrc) {
    Lines out;
    if (lrc) {
        for (const auto& [time, text] : lrc->lyric)
            out.emplace_back(time, text);
    }
    return out;
}

// `lines` is in time order, not in the order of the text. Tags written with two values leave
// `bare` false, as the text parser does; the comparison of tags includes that flag.
struct ParseCase {
    const char* name;
    std::string text;
    Lines lines;
    std::vector<JSLrcTag> tags;
};

// The expected times follow tagTime: "[12:3]" is 12 * 60 + 3 = 723 s, "[-1:00.00]" is -60 s and
// falls below the 0.01 s limit, and "[ar:Someone]" is read here as a time tag without digits, so
// it gives 0 s and is dropped. In "[00:03 open\n[00:04]d" the tag is everything up to the first
// "]", and reading the digits from index 3 stops at the space, which gives 3 s.
TEST(JSLrcParserTest, ReadsTimeTagsHeadersAndBrokenInputIntoWhatCanBeRead) {
    const std::vector<ParseCase> cases = {
        {"several tags before one text give it several times",
         "[00:01.00][00:05.50]Hello\n[00:03.00]World",
         {{1.0f, "Hello"}, {3.0f, "World"}, {5.5f, "Hello"}},
         {}},
        {"the title is a header tag", "[ti:Title]\n[00:02.00]A", {{2.0f, "A"}}, {{"ti", "Title"}}},
        {"a line at 0 s is dropped", "[00:00.00]zero\n[00:01.00]one", {{1.0f, "one"}}, {}},
        {"other metadata tags contribute nothing",
         "[ar:Someone]\n[al:Album]\n[00:01.00]x",
         {{1.0f, "x"}},
         {}},
        {"unsorted lines come out by time",
         "[00:03.00]c\n[00:01.00]a\n[00:02.00]b",
         {{1.0f, "a"}, {2.0f, "b"}, {3.0f, "c"}},
         {}},
        {"a later line with the same time replaces the earlier",
         "[00:01.00]a\n[00:01.00]b",
         {{1.0f, "b"}},
         {}},
        {"negative minutes or seconds are dropped",
         "[-1:00.00]neg\n[00:-5]neg2\n[00:01]ok",
         {{1.0f, "ok"}},
         {}},
        {"minutes are two characters, seconds may be long",
         "[01:05.25]a\n[12:3]b",
         {{65.25f, "a"}, {723.0f, "b"}},
         {}},
        {"tags that are not times are dropped", "[xx:yy]a\n[]b\n[1]c\n[00:02]d", {{2.0f, "d"}}, {}},
        {"not-a-number and infinity texts are not times",
         "[00:nan]a\n[00:inf]b\n[00:03]c",
         {{3.0f, "c"}},
         {}},
        {"a '[' without ']' anywhere after it ends the parse",
         "[00:01.00]a\n[00:02.00]b\n[00:03.00 never closed\n",
         {{1.0f, "a"}, {2.0f, "b"}},
         {}},
        {"a tag runs to the next ']'", "[00:03 open\n[00:04]d", {{3.0f, "d"}}, {}},
        {"an unclosed title ends the parse", "[00:01]a\n[ti:never", {{1.0f, "a"}}, {}},
        {"an unclosed offset ends the parse", "[offset:12", {}, {}},
        {"Windows line ends are not part of the text",
         "[00:01.00]a\r\n[00:02.00]b\r\n",
         {{1.0f, "a"}, {2.0f, "b"}},
         {}},
        {"a multi-byte character before the next tag stays whole",
         "[00:01]你[00:02]好",
         {{1.0f, ""}, {2.0f, "好"}},
         {}},
        {"text before the first tag is skipped", "garbage\n[00:01]a", {{1.0f, "a"}}, {}},
        {"a ']' inside a line is text", "[00:01]a]b\n[00:02]c", {{1.0f, "a]b"}, {2.0f, "c"}}, {}},
        {"tags without text give empty lines", "[00:01][00:02]", {{1.0f, ""}, {2.0f, ""}}, {}},
    };
    for (const auto& c : cases) {
        auto lrc = JSLrcParser::lrcValueWithStr(c.text);
        // A null result leaves the test here, before the tags are read through the pointer.
        ASSERT_TRUE(lrc) << c.name;
        // Times are compared exactly: the parser rounds minutes and seconds to single precision
        // before adding them, and the sums used here, such as 60 + 5.25, are exact in a float.
        EXPECT_EQ(timed(lrc), c.lines) << c.name;
        EXPECT_EQ(lrc->tags, c.tags) << c.name;
    }
    EXPECT_FALSE(JSLrcParser::lrcValueWithStr("")) << "an empty text gives no lyrics";
    // The offset is kept as text, sign included, and the parser does not add it to the line times.
    auto offset = JSLrcParser::lrcValueWithStr("[offset:+500]\n[00:01]a");
    ASSERT_TRUE(offset && offset->offset);
    EXPECT_EQ(*offset->offset, "+500");
}

TEST(JSLrcParserTest, AbsurdTimesAndHugeOrBinaryInputEnd) {
    // Long digit runs give a huge but finite time; the readable line is still there.
    auto absurd = JSLrcParser::lrcValueWithStr("[99:" + std::string(400, '9') + "]far\n[00:01]ok");
    ASSERT_TRUE(absurd);
    // The 400 nines saturate at 1e300 and tagTime then caps the seconds at 1e30, which a float
    // still holds. "far" therefore stays in the map at about 1e30 s, and "ok" at 1 s comes first.
    ASSERT_FALSE(absurd->lyric.empty());
    EXPECT_EQ(absurd->lyric.begin()->second, "ok");
    for (const auto& [time, text] : absurd->lyric)
        EXPECT_TRUE(std::isfinite(time)) << text;

    // 100,000 lines, written out of order.
    std::string big;
    constexpr int kLines = 100000;
    for (int i = kLines - 1; i >= 0; --i) {
        // Steps of 0.05 s stay distinct keys in single precision even near 5000 s, where
        // neighbouring floats are about 0.0005 s apart, so the map ends with one entry per line.
        // The last, i = 99999, is 499996 hundredths, written "[83:19.96]"; minutes must fit two
        // digits because tagTime reads no more.
        const int hundredths = 1 + i * 5; // 0.01 s ... 4999.96 s
        char tag[32];
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", hundredths / 6000, hundredths / 100 % 60,
                      hundredths % 100);
        big += tag + std::string("line ") + std::to_string(i) + "\n";
    }
    auto many = JSLrcParser::lrcValueWithStr(big);
    ASSERT_TRUE(many);
    ASSERT_EQ(many->lyric.size(), static_cast<size_t>(kLines));
    EXPECT_EQ(many->lyric.begin()->second, "line 0");
    EXPECT_EQ(many->lyric.rbegin()->second, "line 99999");

    // Binary garbage rich in brackets and colons: whatever reads, and the parse ends.
    std::mt19937 random(17);
    std::string garbage;
    // A brace list adds no terminating zero, so sizeof is the 11 characters listed, '\0' included.
    // With the fixed seed above, the same bytes are drawn on every run.
    const char alphabet[] = {'[', ']', ':', '.', '0', '9', '\n', '\0', '\xff', '\xe4', 'a'};
    for (int i = 0; i < 200000; ++i)
        garbage += alphabet[random() % sizeof alphabet];
    auto noise = JSLrcParser::lrcValueWithStr(garbage);
    ASSERT_TRUE(noise);
    for (const auto& [time, text] : noise->lyric)
        ASSERT_TRUE(std::isfinite(time) && time >= 0.01f);
    // Pieces of 0 to 63 bytes of any value go through the record builder; the results are dropped
    // because only the return matters.
    for (int i = 0; i < 2000; ++i) {
        const size_t length = random() % 64;
        std::string piece;
        for (size_t j = 0; j < length; ++j)
            piece += static_cast<char>(random() % 256);
        (void)MWLRCManager::getLRCSuccess(piece);
    }
}

TEST(JSLrcParserTest, LineRecordsListHeadersThenTimedLinesByTime) {
    const auto lines = MWLRCManager::getLRCSuccess("[ti:T]\n[00:01.00][00:05.50]Hello\n[00:03.00]World");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& line : lines) {
        got.emplace_back(line.timeORinfo, line.content);
        EXPECT_FALSE(line.isShow);
        EXPECT_EQ(line.height, 0);
    }
    // Record times are short text, "5.5" and not "5.500000", unlike timeToSecond below, which
    // gives six decimals.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ti", "T"}, {"1", "Hello"}, {"3", "World"}, {"5.5", "Hello"}};
    EXPECT_EQ(got, expected);
    // Text without a "[" parses into lyrics with no lines, so the answer is an empty list.
    EXPECT_TRUE(MWLRCManager::getLRCSuccess("no tags at all").empty());

    auto lrc = JSLrcParser::lrcValueWithStr("[00:03]c\n[00:01]a");
    ASSERT_TRUE(lrc);
    EXPECT_EQ(MWLRCManager::KeysSortLRC(*lrc), (std::vector<float>{1.0f, 3.0f}));
    EXPECT_EQ(MWLRCManager::timeToSecond("[01:05.50]"), "65.500000");
    EXPECT_FALSE(MWLRCManager::timeToSecond(""));
    EXPECT_FALSE(MWLRCManager::timeToSecond("01:05"));
}

TEST(JSLrcParserTest, LyricBytesAreUtf8OrGb18030) {
    const std::string utf8 = "[00:01]你好，小星星";
    auto gb = content_server::LyricFiles::toGb18030(utf8);
    ASSERT_TRUE(gb.ok());
    // Without this check, a conversion that changed nothing would let the GB 18030 case below pass
    // as plain UTF-8.
    ASSERT_NE(gb.value(), utf8);
    // Each pair is the input bytes and the decoded text, where nullopt means refused. A byte-order
    // mark with nothing after it counts as no text, like empty input.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {utf8, utf8},                         // UTF-8 that would also read as GB 18030 stays UTF-8
        {gb.value(), utf8},                   // GB 18030 is converted
        {"\xEF\xBB\xBF[00:01]a", "[00:01]a"}, // a byte-order mark is dropped
        {"[00:01]plain", "[00:01]plain"},
        {"", std::nullopt},
        {"\xEF\xBB\xBF", std::nullopt},
        {"[00:01]\x81", std::nullopt}, // a GB 18030 sequence cut at the end
        {std::string("\x80\x80\xff", 3), std::nullopt},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(MWLRCManager::decodeLyricBytes(bytes), text) << bytes;
}

TEST(JSLrcParserTest, FilesKeepEveryHeaderTagAsABareValue) {
    testing_support::TempDir dir;
    const auto write = [&dir](const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the path is returned; binary mode keeps them unchanged.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    auto lrc = JSLrcParser::lrcValueWithFile(write("a.lrc", "[ti:T]\n[ar:A]\n[al:L]\n[by:B]\n[00:01]x"));
    ASSERT_TRUE(lrc);
    const std::vector<JSLrcTag> tags = {
        {"ti", "T", true}, {"ar", "A", true}, {"al", "L", true}, {"by", "B", true}};
    EXPECT_EQ(lrc->tags, tags);
    EXPECT_EQ(timed(lrc), (Lines{{1.0f, "x"}}));
    // Bytes that are not UTF-8 give an empty object, while a missing file gives null, so a caller
    // can tell the two apart.
    auto notUtf8 = JSLrcParser::lrcValueWithFile(write("b.lrc", "[00:01]\xff\xfe"));
    ASSERT_TRUE(notUtf8);
    EXPECT_TRUE(notUtf8->lyric.empty() && notUtf8->tags.empty());
    EXPECT_FALSE(JSLrcParser::lrcValueWithFile((dir / "missing.lrc").string()));
}

} // namespace jslrc_test

TEST(JSLrcParserTest, TheSynchronousReadAnswersLineRecordsOrItsError) {
    testing_support::TempDir dir;
    const auto write = [&dir](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const std::string lyrics = write("a.lrc", "[ti:星星]\n[00:02.00]一闪一闪");
    // One expected answer: `records` is checked on success only, `domain` and `code` on failure
    // only.
    struct Case {
        std::string name;
        std::string path;
        std::string domain; // empty: success
        int code;
        size_t records;
    };
    // An empty file is an error, but text without tags is a success with no records. GB 18030
    // bytes, which decodeLyricBytes accepts, are refused on this path with EILSEQ.
    const std::vector<Case> cases = {
        {"file path", lyrics, "", 0, 2},
        {"file address", "file://" + lyrics, "", 0, 2},
        {"text without tags", write("plain.lrc", "no tags"), "", 0, 0},
        {"empty file", write("empty.lrc", ""), MWLRCManager::kErrorDomain, MWLRCManager::kEmptyTextCode, 0},
        {"missing file", (dir / "none.lrc").string(), "core.files", ENOENT, 0},
        {"not UTF-8", write("gb.lrc", "[00:01]\xc4\xe3\xba\xc3"), "core.files", EILSEQ, 0},
        {"network address", "http://127.0.0.1:9/a.lrc", MWLRCManager::kErrorDomain,
         MWLRCManager::kRemoteAddressCode, 0},
    };
    // One manager serves all the cases, so an error from one read must not carry over into the
    // next.
    MWLRCManager manager;
    for (const auto& c : cases) {
        auto result = manager.getLRCArrByPathError(c.path);
        if (c.domain.empty()) {
            ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().describe();
            EXPECT_EQ(result.value().size(), c.records) << c.name;
            continue;
        }
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().domain, c.domain) << c.name;
        EXPECT_EQ(result.error().code, c.code) << c.name;
    }
    auto empty = manager.getLRCArrByPathError(write("empty2.lrc", ""));
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message, "解析到的字符串是空的");
    auto first = manager.getLRCArrByPathError(lyrics);
    ASSERT_TRUE(first.ok());
    // The header tag takes record 0, so the first timed line is record 1.
    EXPECT_EQ(first.value()[0].timeORinfo, "ti");
    EXPECT_EQ(first.value()[1].content, "一闪一闪");
}
