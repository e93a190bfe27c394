#include "platform/core/Text.h"

#include <cstdint>

namespace core {

namespace {

// Decodes one character at `i`; answers its byte length and code point, or length 1 and U+FFFD when the
// bytes are ill-formed.
size_t decode(std::string_view s, size_t i, char32_t& cp, bool* ok = nullptr) {
    if (ok) {
        *ok = false;
    }
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b0 = byte(i);
    cp = 0xFFFD;
    if (b0 < 0x80) {
        cp = b0;
        if (ok) {
            *ok = true;
        }
        return 1;
    }
    size_t need;
    char32_t value;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        need = 1;
        value = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        need = 2;
        value = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        need = 3;
        value = b0 & 0x07;
        min = 0x10000;
    } else {
        return 1;
    }
    if (i + need >= s.size()) {
        return 1;
    }
    for (size_t k = 1; k <= need; ++k) {
        uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            return 1;
        }
        value = (value << 6) | (b & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 1;
    }
    cp = value;
    if (ok) {
        *ok = true;
    }
    return need + 1;
}

size_t unitsOf(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        bool ok;
        size_t len = decode(text, i, cp, &ok);
        if (!ok) {
            return false;
        }
        i += len;
    }
    return true;
}

size_t utf16Length(std::string_view text) {
    size_t units = 0;
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        i += decode(text, i, cp);
        units += unitsOf(cp);
    }
    return units;
}

std::string utf16Prefix(std::string_view text, size_t maxUnits) {
    return utf16Substring(text, 0, maxUnits);
}

std::string utf16Substring(std::string_view text, size_t start, size_t length) {
    size_t units = 0;
    size_t i = 0;
    size_t from = std::string_view::npos;
    size_t end = start + length < start ? SIZE_MAX : start + length;
    while (i < text.size()) {
        char32_t cp;
        size_t len = decode(text, i, cp);
        size_t u = unitsOf(cp);
        if (from == std::string_view::npos && units >= start) {
            from = i;
        }
        if (from != std::string_view::npos && units + u > end) {
            break;
        }
        units += u;
        i += len;
    }
    if (from == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(from, i - from));
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        i += decode(text, i, cp);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string fromUtf16(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // a lone surrogate
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::string trimWhitespace(std::string_view text) {
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    size_t b = 0;
    size_t e = text.size();
    while (b < e && isSpace(text[b])) {
        ++b;
    }
    while (e > b && isSpace(text[e - 1])) {
        --e;
    }
    return std::string(text.substr(b, e - b));
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Copies `text`, each byte of an ill-formed UTF-8 sequence written as \xNN, and each ASCII character through
// `ascii` (which appends it, escaped or not).
template <typename Ascii> std::string escapeText(std::string_view text, Ascii ascii) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x80) {
            ascii(out, text[i]);
            ++i;
            continue;
        }
        char32_t cp = 0;
        bool ok = false;
        const size_t length = decode(text, i, cp, &ok);
        if (ok) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            appendByteEscape(out, u);
            ++i;
        }
    }
    return out;
}

} // namespace

std::string escapeIllFormedUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    return escapeText(text, [](std::string& out, char c) { out += c; });
}

std::string escapeControlCharacters(std::string_view text) {
    return escapeText(text, [](std::string& out, char c) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            appendByteEscape(out, u);
        }
    });
}

} // namespace core
