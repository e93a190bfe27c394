/*
 * Checks the number conversions against tables of JSON values, many of them at the bounds of the
 * integer types. A row pairs an input with its expected result, and the loop after the table
 * prints the input when a row fails. The first test wants a refusal where a value does not fit,
 * the last wants the nearest bound instead, and the one between them covers flags.
 */
#include "platform/core/Numbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using core::Json;
using core::Numbers;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumbersTest, CheckedConversionsRefuseWhatDoesNotFit) {
    // One input with the answers of the four checked conversions. Here nullopt means refused,
    // which compares unequal to an optional holding 0.
    struct Case {
        Json value;
        std::optional<int32_t> i32;
        std::optional<int64_t> i64;
        std::optional<uint32_t> u32;
        std::optional<uint64_t> u64;
    };
    // Stored as an unsigned JSON number, so its row runs through fromUnsigned() and not through
    // the double path.
    const uint64_t uMax = std::numeric_limits<uint64_t>::max();
    const int64_t iMin = std::numeric_limits<int64_t>::min();
    // 2147483648 is 2^31, one past int32_t, and 4294967298 is 2^32 + 2, which a cast wrapping at
    // 32 bits would turn into 2. As a double, 2^63 fits uint64_t but not int64_t, while -2^63
    // still fits int64_t.
    const Case cases[] = {
        {Json(7), 7, 7, 7u, 7u},
        {Json(-1), -1, -1, std::nullopt, std::nullopt},
        {Json(2.9), 2, 2, 2u, 2u},
        {Json(-2.9), -2, -2, std::nullopt, std::nullopt},
        {Json(-0.5), 0, 0, 0u, 0u}, // truncates to zero, which fits
        {Json(1e300), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {Json(-1e300), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {Json(kNaN), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {Json(kInf), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {Json(2147483648.0), std::nullopt, 2147483648, 2147483648u, 2147483648u},
        {Json(4294967298.0), std::nullopt, 4294967298, std::nullopt, 4294967298u},
        {Json(9223372036854775808.0), std::nullopt, std::nullopt, std::nullopt, uint64_t{1} << 63},
        {Json(-9223372036854775808.0), std::nullopt, iMin, std::nullopt, std::nullopt},
        {Json(18446744073709551616.0), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {Json(uMax), std::nullopt, std::nullopt, std::nullopt, uMax},
        {Json(iMin), std::nullopt, iMin, std::nullopt, std::nullopt},
        {Json(true), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {Json("12"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {Json(), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // NaN and infinity are dumped as null, so a failure message showing null may come from
        // their rows as well as from the null row.
        EXPECT_EQ(Numbers::toInt32(c.value), c.i32) << c.value.dump();
        EXPECT_EQ(Numbers::toInt64(c.value), c.i64) << c.value.dump();
        EXPECT_EQ(Numbers::toUInt32(c.value), c.u32) << c.value.dump();
        EXPECT_EQ(Numbers::toUInt64(c.value), c.u64) << c.value.dump();
    }
}

TEST(NumbersTest, FlagsReadAsThePlatformReadsThem) {
    // Numbers are truncated first, so 0.5 is false while -1 is true. Text is judged by its first
    // character, which makes 9lives true.
    const std::pair<Json, bool> cases[] = {
        {Json(true), true},     {Json(false), false},    {Json(2), true},     {Json(0.5), false},
        {Json(-1), true},       {Json("YES"), true},     {Json("yes"), true}, {Json("true"), true},
        {Json("9lives"), true}, {Json("0"), false},      {Json("NO"), false}, {Json(""), false},
        {Json(nullptr), false}, {Json::object(), false},
    };
    for (const auto& [value, flag] : cases)
        EXPECT_EQ(Numbers::boolValue(value), flag) << value.dump();
}

TEST(NumbersTest, LenientReadsSaturate) {
    const int64_t iMax = std::numeric_limits<int64_t>::max();
    const int64_t iMin = std::numeric_limits<int64_t>::min();
    struct Case {
        Json value;
        int64_t integer;
    };
    // The two texts that spell the int64_t bounds are read exactly, without saturating; the longer
    // runs of nines end at the same bounds by saturation.
    const Case cases[] = {
        {Json(1e300), iMax},
        {Json(-1e300), iMin},
        {Json(kNaN), 0},
        {Json(-kInf), iMin},
        {Json(std::numeric_limits<uint64_t>::max()), iMax},
        {Json(3.99), 3},
        {Json(true), 1},
        {Json("  -42abc"), -42},
        {Json("+7"), 7},
        {Json("99999999999999999999999"), iMax},
        {Json("-99999999999999999999999"), iMin},
        {Json("-9223372036854775808"), iMin},
        {Json("9223372036854775807"), iMax},
        {Json("abc"), 0},
        {Json::array({1}), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers::integerValue(c.value), c.integer) << c.value.dump();
    // 2^40 lies above int32_t and -5 below uint32_t, so each takes the bound nearest to it.
    EXPECT_EQ(Numbers::clampTo<int32_t>(Json(int64_t{1} << 40)), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Numbers::clampTo<uint32_t>(Json(-5)), 0u);
    // clampTo() accepts JSON numbers alone: the text gives nothing here, although integerValue()
    // would read it as 1.
    EXPECT_EQ(Numbers::clampTo<int32_t>(Json("1")), std::nullopt);
    EXPECT_EQ(Numbers::doubleValue(Json("2.5x")), 2.5);
    // 2^64-1 has no exact double and rounds up to 2^64.
    EXPECT_EQ(Numbers::doubleValue(Json(std::numeric_limits<uint64_t>::max())), 18446744073709551616.0);
    EXPECT_EQ(Numbers::toDouble(Json(kNaN)), std::nullopt);
}

} // namespace
