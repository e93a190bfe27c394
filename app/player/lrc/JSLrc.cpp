#include "app/player/lrc/JSLrc.h"

#include <cmath>
#include <sstream>

#include "platform/core/Files.h"
#include "platform/core/Text.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The integer at the start of `text` (leading white space and a sign allowed), 0 when there is none, as a
// platform string's intValue reads it; held to the int range.
double lrcIntegerValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(value * 10 + (text[i] - '0'), 2147483648.0);
    }
    return negative ? -value : std::min(value, 2147483647.0);
}

// The decimal number at the start of `text` (white space, sign, digits, a point, digits), 0 when there is
// none. No exponents, no "inf" or "nan": a time is written with digits. Long digit runs saturate to a huge
// but finite value that the caller's finiteness check turns away after the float conversion.
double lrcDecimalValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(value * 10 + (text[i] - '0'), 1e300);
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    return negative ? -value : value;
}

// The start time of a tag such as "01:05.50": two characters of minutes, then seconds from index 3 on,
// in single precision; nothing when the tag is too short, has no ":", or does not give a usable time.
std::optional<float> tagTime(std::string_view tag) {
    if (tag.size() < 3 || tag.find(':') == std::string_view::npos) return std::nullopt;
    const double minutes = lrcIntegerValue(tag.substr(0, 2));
    const double seconds = lrcDecimalValue(tag.substr(3));
    const float time = static_cast<float>(minutes * 60) + static_cast<float>(std::min(seconds, 1e30));
    if (!std::isfinite(time) || !(time >= 0.01f)) return std::nullopt;
    return time;
}

// The text before `end` without its last character (normally the line break before the next tag); a
// "\r\n" pair counts as one, and a character of several bytes is removed whole.
std::string_view withoutLastCharacter(std::string_view text) {
    if (text.empty()) return text;
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") return text.substr(0, text.size() - 2);
    size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

enum class HeaderStyle { TitleAndOffset, FileTags };

// The parse itself, on a view that moves forward: every step consumes at least one byte or ends the parse,
// so the work is linear and a "[" without a "]" after it ends the parse with what was read so far.
std::shared_ptr<JSLrc> parse(std::string_view copy, HeaderStyle style) {
    auto lrc = JSLrc::lrc();
    const auto skipToNextTag = [&copy] {
        const size_t next = copy.find('[');
        if (next != std::string_view::npos) copy.remove_prefix(next);
    };
    while (!copy.empty()) {
        std::string_view headerName;
        if (startsWith(copy, "[ti:")) {
            headerName = "ti";
        } else if (style == HeaderStyle::FileTags &&
                   (startsWith(copy, "[ar:") || startsWith(copy, "[al:") || startsWith(copy, "[by:"))) {
            headerName = copy.substr(1, 2);
        }
        if (!headerName.empty()) {
            const size_t close = copy.find(']');
            if (close == std::string_view::npos) break;
            std::string value(copy.substr(4, close - 4));
            lrc->tags.push_back(
                JSLrcTag{std::string(headerName), std::move(value), style == HeaderStyle::FileTags});
            copy.remove_prefix(close + 1);
            skipToNextTag();
            continue;
        }
        if (startsWith(copy, "[offset:")) {
            const size_t close = copy.find(']');
            if (close == std::string_view::npos) break;
            lrc->offset = std::string(copy.substr(8, close - 8));
            copy.remove_prefix(close + 1);
            skipToNextTag();
            continue;
        }
        std::vector<std::string_view> tags;
        bool unclosed = false;
        while (!copy.empty() && copy.front() == '[') {
            const size_t close = copy.find(']');
            if (close == std::string_view::npos) {
                unclosed = true;
                break;
            }
            tags.push_back(copy.substr(1, close - 1));
            copy.remove_prefix(close + 1);
        }
        if (unclosed) break;
        std::string_view text;
        const size_t next = copy.find('[');
        if (next == std::string_view::npos) {
            // The last line: the rest of the text without the line breaks that end the file.
            text = copy;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.remove_suffix(1);
            copy = {};
        } else {
            text = withoutLastCharacter(copy.substr(0, next));
            copy.remove_prefix(next);
        }
        for (const auto tag : tags) {
            if (auto time = tagTime(tag)) lrc->lyric[*time] = std::string(text);
        }
    }
    return lrc;
}

} // namespace

std::string JSLrc::description() const {
    std::ostringstream out;
    out << "\n{\nlyric:{";
    for (const auto& [time, text] : lyric)
        out << time << " = \"" << text << "\"; ";
    out << "},\ntags:(";
    for (const auto& tag : tags)
        out << (tag.bare ? "" : tag.name + " = ") << tag.value << ", ";
    out << "),\noffset:" << (offset ? *offset : std::string("(null)"));
    return out.str();
}

std::shared_ptr<JSLrc> JSLrcParser::lrcValueWithStr(std::string_view text) {
    if (text.empty()) return nullptr;
    return parse(text, HeaderStyle::TitleAndOffset);
}

std::shared_ptr<JSLrc> JSLrcParser::lrcValueWithFile(const std::string& path) {
    auto bytes = core::files::readAll(path);
    if (!bytes) return nullptr;
    if (!core::isValidUtf8(*bytes)) return JSLrc::lrc();
    return parse(*bytes, HeaderStyle::FileTags);
}
