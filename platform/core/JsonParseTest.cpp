/*
 * Checks the depth count on valid and broken text, then that parseJson turns both excess depth and
 * malformed input into error codes.
 */
#include "platform/core/JsonParse.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonParseTest, DepthIsCountedOnTheBytesAndCapsTheParse) {
    struct Case {
        const char* name;
        std::string text;
        size_t depth;
    } cases[] = {
        {"scalar", "42", 0},
        {"flat object", R"({"a": 1, "b": [1, 2]})", 2},
        {"brackets inside strings", R"({"a": "[[[{{{", "b": "\"]]"})", 1},
        {"closers before openers", "]]]][", 1},
        {"unclosed", "[[[", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::jsonNestingDepth(c.text), c.depth) << c.name;
    }

    // Builds valid arrays of an exact depth: 2 gives "[[]]". The cap is inclusive, so 512 levels
    // parse and 513 are refused.
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(core::parseJson(nested(core::kMaxJsonDepth)));
    auto deep = core::parseJson(nested(core::kMaxJsonDepth + 1));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().code, core::kJsonTooDeep);
    // A payload that would overflow the stack when copied or destroyed never becomes a value.
    auto hostile = core::parseJson(std::string(200000, '['));
    ASSERT_FALSE(hostile);
    // The text is also unclosed, so getting the depth code rather than the malformed one shows
    // that the depth is checked before parsing.
    EXPECT_EQ(hostile.error().code, core::kJsonTooDeep);
    EXPECT_FALSE(core::parseJson(nested(10), 9));
}

TEST(JsonParseTest, MalformedTextIsAnErrorNeverAThrow) {
    // None of these nests past the cap, so each reaches the parser itself.
    for (const char* text : {"", "{", R"({"a": 1} trailing)", "nul", "\xff\xfe"}) {
        auto parsed = core::parseJson(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().code, core::kJsonMalformed) << text;
    }
    EXPECT_EQ((*core::parseJson(R"({"ret": 0})"))["ret"], 0);
}

} // namespace
