#pragma once
// Numbers that come from outside (JSON replies, property lists, stored settings) turned into C++ numbers.
//
//     auto id = core::Numbers::toUInt32(reply["storyId"]);   // nothing for 1e300, -1, NaN, "12", true
//     if (!id) return parseError("storyId");
//     int64_t count = core::Numbers::integerValue(stored);    // settings: never fails, saturates
//
// The range rule, the same everywhere:
// - A floating number becomes an integer by truncation toward zero. NaN has no integer value; a value whose
//   truncation lies outside the target type is out of range. Nothing ever casts a double to an integer
//   type before this check (that cast is undefined behaviour).
// - The checked conversions (to...) answer nothing for an out-of-range value, NaN, or a JSON value that is
//   not a number (booleans, strings and null included): use them for data whose meaning a wrong number
//   would change (ids, lengths, offsets).
// - The saturating conversions (clampTo..., integerValue) answer the nearest bound for an out-of-range
//   value and 0 for NaN: use them where the platform reads leniently (settings, counters), so that a
//   damaged value stays a harmless one.
//
// Thread contract: pure functions, callable from any thread.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "platform/core/Json.h"

namespace core {

class Numbers {
public:
    Numbers() = delete;

    // The truncation of d when it lies within T; nothing for NaN, infinities and values beyond T.
    template <typename T> static std::optional<T> fromDouble(double d) {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
        if (std::isnan(d)) return std::nullopt;
        double t = std::trunc(d);
        // 2^digits is exactly representable and is the first value past T's maximum.
        const double past = std::ldexp(1.0, std::numeric_limits<T>::digits);
        const double lowest = std::is_signed_v<T> ? -past : 0.0;
        if (!(t < past) || t < lowest) return std::nullopt;
        return static_cast<T>(t);
    }

    // As fromDouble(), but NaN is 0 and values beyond T are T's nearest bound.
    template <typename T> static T clampFromDouble(double d) {
        if (std::isnan(d)) return 0;
        if (auto v = fromDouble<T>(d)) return *v;
        return d < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }

    // Checked conversions from JSON: integers within T, floating numbers by fromDouble(); anything else
    // (out of range, NaN, booleans, strings, null, containers) is nothing.
    template <typename T> static std::optional<T> to(const Json& v) {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
        if (v.is_number_unsigned()) return fromUnsigned<T>(v.get<uint64_t>());
        if (v.is_number_integer()) return fromSigned<T>(v.get<int64_t>());
        if (v.is_number_float()) return fromDouble<T>(v.get<double>());
        return std::nullopt;
    }
    static std::optional<int32_t> toInt32(const Json& v) { return to<int32_t>(v); }
    static std::optional<int64_t> toInt64(const Json& v) { return to<int64_t>(v); }
    static std::optional<uint32_t> toUInt32(const Json& v) { return to<uint32_t>(v); }
    static std::optional<uint64_t> toUInt64(const Json& v) { return to<uint64_t>(v); }
    // Any JSON number (large integers round to the nearest double); NaN and non-numbers are nothing.
    static std::optional<double> toDouble(const Json& v);

    // Saturating conversion of any JSON number to T (NaN is 0); nothing for a value that is not a number.
    template <typename T> static std::optional<T> clampTo(const Json& v) {
        if (v.is_number_unsigned()) {
            uint64_t u = v.get<uint64_t>();
            return fromUnsigned<T>(u).value_or(std::numeric_limits<T>::max());
        }
        if (v.is_number_integer()) {
            int64_t i = v.get<int64_t>();
            if (auto t = fromSigned<T>(i)) return t;
            return i < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        }
        if (v.is_number_float()) return clampFromDouble<T>(v.get<double>());
        return std::nullopt;
    }

    // The lenient reading of a stored value as an integer: numbers saturate (NaN is 0), booleans are 0 or
    // 1, a text reads its leading integer (see leadingInteger()); anything else is 0.
    static int64_t integerValue(const Json& v);
    // The lenient reading as a floating number: numbers, booleans as 0 or 1, a text's leading number; NaN
    // stays NaN; anything else is 0.
    static double doubleValue(const Json& v);
    // The lenient reading as a flag: booleans as they are, numbers by integerValue() != 0, a text when it
    // starts with Y, y, T, t or a digit 1 to 9; anything else is false.
    static bool boolValue(const Json& v);
    // The integer that a text starts with (leading white space and a sign allowed, then decimal digits),
    // saturated to int64; 0 when the text does not start with one.
    static int64_t leadingInteger(std::string_view text);

private:
    template <typename T> static std::optional<T> fromUnsigned(uint64_t u) {
        if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(u);
    }
    template <typename T> static std::optional<T> fromSigned(int64_t i) {
        if constexpr (std::is_signed_v<T>) {
            if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                i > static_cast<int64_t>(std::numeric_limits<T>::max())) {
                return std::nullopt;
            }
        } else {
            if (i < 0 || static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
                return std::nullopt;
            }
        }
        return static_cast<T>(i);
    }
};

} // namespace core
