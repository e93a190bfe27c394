#include "platform/core/Numbers.h"

#include <cstdlib>
#include <string>

namespace core {

std::optional<double> Numbers::toDouble(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    // Unsigned is tested first because is_number_integer() is also true for unsigned values, and
    // reading 2^64-1 as int64_t would give -1.
    double d = v.is_number_unsigned()  ? static_cast<double>(v.get<uint64_t>())
               : v.is_number_integer() ? static_cast<double>(v.get<int64_t>())
                                       : v.get<double>();
    if (std::isnan(d)) return std::nullopt;
    return d;
}

int64_t Numbers::integerValue(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (auto n = clampTo<int64_t>(v)) return *n;
    if (v.is_string()) return leadingInteger(v.get_ref<const std::string&>());
    return 0;
}

bool Numbers::boolValue(const Json& v) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s.empty()) return false;
        char c = s[0];
        // Just the first character counts, so "012" and " 1" are both false.
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return integerValue(v) != 0;
}

double Numbers::doubleValue(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number_float()) return v.get<double>();
    if (auto d = toDouble(v)) return *d;
    if (v.is_string()) return std::strtod(v.get_ref<const std::string&>().c_str(), nullptr);
    return 0.0;
}

int64_t Numbers::leadingInteger(std::string_view text) {
    size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated as a negative number, whose range is one larger.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (saturated) continue;
        // Tested before multiplying, so value never overflows. At -922337203685477580 a digit 8
        // passes and gives the minimum exactly, while a 9 raises the limit to -922337203685477579
        // and saturates.
        if (value < (kMin + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated) return negative ? kMin : std::numeric_limits<int64_t>::max();
    if (negative) return value;
    // Negating the minimum would overflow, so 9223372036854775808 without a minus sign becomes the
    // maximum.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

} // namespace core
