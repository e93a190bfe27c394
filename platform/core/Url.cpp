/*
 * Converts text to and from percent-escaped form, one byte at a time and with no shared state.
 * Escaping keeps a byte that is unreserved, or that is legal in an address and not listed by the
 * caller; unescaping decodes each escape and then checks the whole result as UTF-8. Escaping
 * leaves an existing '%' alone unless the caller reserves it, so text that contains '%' comes back
 * unchanged for certain only when it was reserved.
 */
#include "platform/core/Url.h"

#include <cctype>

namespace core::url {

namespace {

// Characters that may stand in an address as they are: unreserved, reserved and '%' (taken as already an
// escape unless the caller reserves it).
bool legalInAddress(unsigned char c) {
    if (std::isalnum(c)) return true;
    static constexpr std::string_view kLegal = "-._~:/?#[]@!$&'()*+,;=%";
    return c != 0 && kLegal.find(static_cast<char>(c)) != std::string_view::npos;
}

bool alwaysKept(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes each sequence to its code point instead of checking bit patterns alone, so overlong
// forms and surrogates are refused too. An empty string is valid.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, and are refused here.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

std::string percentEscape(std::string_view text, std::string_view extraReserved) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Unreserved characters win over extraReserved: listing '-' has no effect, while listing
        // '&' turns it into "%26".
        bool keep = alwaysKept(c) || (legalInAddress(c) && extraReserved.find(ch) == std::string_view::npos);
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> percentUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // In "a%4" the '%' is at 1 and 1 + 2 reaches the size of 3, so the second digit is
        // missing.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]);
        int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    // Checked only once everything is decoded, because one character may span several escapes, as
    // in "%C3%A9".
    if (!validUtf8(out)) return std::nullopt;
    return out;
}

} // namespace core::url
