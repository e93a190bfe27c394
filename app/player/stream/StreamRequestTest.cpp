#include "app/player/stream/StreamRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// What a resumed fetch reads from a "Content-Range": where the bytes start decides whether they continue
// what is held, so a value read wrongly would splice a file at the wrong place.
TEST(StreamRequestTest, ContentRangeGivesTheFirstByteAndTotalOrNothing) {
    struct Case {
        const char* value;
        bool parses;
        std::optional<uint64_t> first;
        uint64_t total;
    };
    const Case cases[] = {
        {"bytes 100-199/200", true, 100, 200},
        {"bytes 0-0/1", true, 0, 1},
        {"bytes 100-199/*", true, 100, 0},        // total unknown
        {"bytes */200", true, std::nullopt, 200}, // nothing left to send (a 416's answer)
        {"bytes 18446744073709551615-18446744073709551615/*", true, 18446744073709551615ull, 0},
        {"bytes 200-100/300", false, std::nullopt, 0}, // last before first
        {"bytes 100-199", false, std::nullopt, 0},     // no total
        {"bytes 100/200", false, std::nullopt, 0},     // no last
        {"bytes -199/200", false, std::nullopt, 0},
        {"bytes 100-/200", false, std::nullopt, 0},
        {"bytes 1x0-199/200", false, std::nullopt, 0},
        {"bytes 100-199/2x0", false, std::nullopt, 0},
        {"bytes 18446744073709551616-18446744073709551616/*", false, std::nullopt, 0}, // past 64 bits
        {"items 100-199/200", false, std::nullopt, 0},
        {"bytes=100-199/200", false, std::nullopt, 0},
        {"", false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto range = parseContentRange(c.value);
        ASSERT_EQ(range.has_value(), c.parses);
        if (!range) continue;
        EXPECT_EQ(range->first, c.first);
        EXPECT_EQ(range->total, c.total);
    }
}

TEST(StreamRequestTest, HeaderNumberIsAWholeDecimalNumberOrNothing) {
    net::HeaderMap headers;
    EXPECT_EQ(headerNumber(headers, "Content-Length"), std::nullopt);
    for (const auto& [text, expected] : {std::pair<std::string, std::optional<uint64_t>>{"4096", 4096},
                                         {"0", 0},
                                         {"", std::nullopt},
                                         {"12abc", std::nullopt},
                                         {"-1", std::nullopt},
                                         {" 12", std::nullopt}}) {
        SCOPED_TRACE(text);
        headers["Content-Length"] = text;
        EXPECT_EQ(headerNumber(headers, "Content-Length"), expected);
    }
}

} // namespace
