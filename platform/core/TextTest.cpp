#include "platform/core/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(TextTest, Utf16LengthCountsUnitsAsThePlatformDoes) {
    struct Case {
        std::string text;
        size_t units;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"é", 1},      // 2 bytes
        {"小兔子", 3}, // CJK: 3 bytes each, one unit each
        {"😀", 2},      // outside the BMP: a surrogate pair
        {"a😀b", 4},
        {"👨‍👩‍👧", 8},    // a joined emoji is several characters
        {std::string("\xFF\xFE"), 2}, // ill-formed bytes count one unit each
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::utf16Length(c.text), c.units) << c.text;
    }
}

TEST(TextTest, Utf8Validity) {
    EXPECT_TRUE(core::isValidUtf8("小兔子😀 \xEF\xBF\xBD"));
    EXPECT_FALSE(core::isValidUtf8("\xC0\xAF"));         // overlong '/'
    EXPECT_FALSE(core::isValidUtf8("\xED\xA0\x80"));     // a surrogate
    EXPECT_FALSE(core::isValidUtf8("\xE5\xB0"));         // truncated
    EXPECT_FALSE(core::isValidUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
}

TEST(TextTest, CutsNeverSplitACharacter) {
    EXPECT_EQ(core::utf16Prefix("ab😀cd", 3), "ab"); // the pair would be split
    EXPECT_EQ(core::utf16Prefix("ab😀cd", 4), "ab😀");
    EXPECT_EQ(core::utf16Prefix("小兔子", 2), "小兔");
    EXPECT_EQ(core::utf16Prefix("abc", 10), "abc");
    EXPECT_EQ(core::utf16Substring("a😀bc", 2, 3), "bc"); // starts inside the pair: moves past it
    EXPECT_EQ(core::utf16Substring("a😀bc", 1, 2), "😀");
    EXPECT_EQ(core::utf16Substring("abc", 5, 1), "");
}

TEST(TextTest, Utf16RoundTripAndTrim) {
    std::string s = "故事 😀 story";
    EXPECT_EQ(core::toUtf16(s).size(), core::utf16Length(s));
    EXPECT_EQ(core::fromUtf16(core::toUtf16(s)), s);
    EXPECT_EQ(core::trimWhitespace(" \t 小 兔\r\n"), "小 兔");
    EXPECT_EQ(core::trimWhitespace(" \n "), "");
}

} // namespace

TEST(TextTest, ControlCharactersAreWrittenAsEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"龟兔赛跑", "龟兔赛跑"},
        {"name\nok", "name\\nok"},
        {"a\r\tb", "a\\r\\tb"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
        {"back\\slash", "back\\slash"},
        // Bytes of a damaged text that are no UTF-8: the line stays UTF-8.
        {"\xe9\xbe\x9f\xad兔", "龟\\xad兔"},
        {"\xe5\xb0", "\\xe5\\xb0"},
    };
    for (const auto& [raw, escaped] : cases) {
        EXPECT_EQ(core::escapeControlCharacters(raw), escaped) << raw;
    }
    // Only the ill-formed bytes: line breaks stay.
    EXPECT_EQ(core::escapeIllFormedUtf8("龟\xad\n兔"), "龟\\xad\n兔");
    EXPECT_EQ(core::escapeIllFormedUtf8("龟兔\n"), "龟兔\n");
}
