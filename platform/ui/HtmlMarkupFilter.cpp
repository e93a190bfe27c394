#include "platform/ui/HtmlMarkupFilter.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

namespace ui {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

template <size_t N> bool oneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that never hold content.
constexpr std::array<std::string_view, 19> kVoid = {
    "area",  "base",   "br",    "col", "embed",  "hr",       "img",     "input", "link", "meta",
    "param", "source", "track", "wbr", "keygen", "basefont", "bgsound", "frame", "image"};
// Elements that a following element of their kind (or their container's end) closes: they do not nest.
constexpr std::array<std::string_view, 16> kSelfLimiting = {
    "p",  "li",    "dt",    "dd",    "option", "optgroup", "tr",       "td",
    "th", "thead", "tbody", "tfoot", "rp",     "rt",       "colgroup", "caption"};
// Left out with everything up to their end tag.
constexpr std::array<std::string_view, 4> kDroppedWithContent = {"script", "iframe", "template", "noembed"};
// Left out, their content kept (shown as the fallback it is).
constexpr std::array<std::string_view, 5> kDroppedTagOnly = {"object", "applet", "frameset", "noscript",
                                                             "portal"};
// Raw text up to their end tag, passed through.
constexpr std::array<std::string_view, 6> kRawText = {"style", "title",    "textarea",
                                                      "xmp",   "noframes", "plaintext"};

// Where "</name" followed by a tag-ending character starts, at or after `from`; npos when nowhere.
size_t findEndTag(std::string_view in, size_t from, std::string_view name) {
    for (size_t at = in.find("</", from); at != std::string_view::npos; at = in.find("</", at + 2)) {
        size_t i = at + 2;
        if (in.size() - i < name.size()) return std::string_view::npos;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = lower(in[i + k]) == name[k];
        if (!same) continue;
        i += name.size();
        if (i >= in.size() || isSpace(in[i]) || in[i] == '/' || in[i] == '>') return at;
    }
    return std::string_view::npos;
}

// A tag as the HTML tokenizer reads it: its name (lower case) and where it ends (just past '>').
struct Tag {
    std::string name;
    size_t end = 0;
};

// Reads the tag whose name starts at `i` (just past "<" or "</"). Attribute values are read as the
// tokenizer reads them (quoted only right after "=", unquoted up to a space or '>'), so that every '>'
// the parser takes as the tag's end is the one found here. Nothing when the input ends inside the tag.
std::optional<Tag> readTag(std::string_view in, size_t i) {
    Tag tag;
    while (i < in.size() && !isSpace(in[i]) && in[i] != '/' && in[i] != '>') {
        if (tag.name.size() < 32) tag.name.push_back(lower(in[i]));
        ++i;
    }
    for (;;) {
        while (i < in.size() && (isSpace(in[i]) || in[i] == '/'))
            ++i;
        if (i >= in.size()) return std::nullopt;
        if (in[i] == '>') {
            tag.end = i + 1;
            return tag;
        }
        // An attribute name: its first character may be anything ('=' too).
        ++i;
        while (i < in.size() && !isSpace(in[i]) && in[i] != '/' && in[i] != '>' && in[i] != '=')
            ++i;
        while (i < in.size() && isSpace(in[i]))
            ++i;
        if (i >= in.size()) return std::nullopt;
        if (in[i] != '=') continue;
        ++i;
        while (i < in.size() && isSpace(in[i]))
            ++i;
        if (i >= in.size()) return std::nullopt;
        if (in[i] == '"' || in[i] == '\'') {
            const size_t close = in.find(in[i], i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            i = close + 1;
        } else {
            while (i < in.size() && !isSpace(in[i]) && in[i] != '>')
                ++i;
        }
    }
}

class Filter {
public:
    explicit Filter(std::string_view in) : in_(in) { out_.html.reserve(std::min(in.size(), kCap) + 16); }

    HtmlMarkup run() {
        size_t i = 0;
        while (i < in_.size() && !stopped_) {
            if (in_[i] != '<') {
                const size_t next = std::min(in_.find('<', i), in_.size());
                emitText(in_.substr(i, next - i));
                i = next;
                continue;
            }
            i = markup(i);
        }
        return std::move(out_);
    }

private:
    static constexpr size_t kCap = HtmlMarkupLimits::kMaxBytes;

    // Handles the markup at `i` ('<'); answers where reading goes on.
    size_t markup(size_t i) {
        const size_t n = in_.size();
        if (i + 1 >= n) return stop();
        const char c = in_[i + 1];
        if (c == '!' && in_.substr(i, 4) == "<!--") {
            const size_t close = in_.find("-->", i + 4);
            return close == std::string_view::npos ? stop() : close + 3;
        }
        if (c == '!' || c == '?') {
            const size_t close = in_.find('>', i + 2);
            return close == std::string_view::npos ? stop() : close + 1;
        }
        if (c == '/') {
            if (i + 2 >= n) return stop();
            if (!isAsciiLetter(in_[i + 2])) {
                const size_t close = in_.find('>', i + 2); // a bogus comment
                return close == std::string_view::npos ? stop() : close + 1;
            }
            auto tag = readTag(in_, i + 2);
            if (!tag) return stop();
            endTag(*tag, i);
            return tag->end;
        }
        if (!isAsciiLetter(c)) {
            emitText("<");
            return i + 1;
        }
        auto tag = readTag(in_, i + 1);
        if (!tag) return stop();
        return startTag(*tag, i);
    }

    size_t startTag(const Tag& tag, size_t at) {
        const std::string_view name = tag.name;
        if (oneOf(name, kDroppedWithContent)) {
            ++out_.droppedScripts;
            const size_t close = findEndTag(in_, tag.end, name);
            if (close == std::string_view::npos) return stop(); // an endless script ends the page
            const size_t closeEnd = in_.find('>', close);
            return closeEnd == std::string_view::npos ? stop() : closeEnd + 1;
        }
        if (oneOf(name, kDroppedTagOnly)) {
            ++out_.droppedScripts;
            return tag.end;
        }
        if (oneOf(name, kRawText)) {
            const size_t close =
                name == "plaintext" ? std::string_view::npos : findEndTag(in_, tag.end, name);
            size_t end = in_.size();
            if (close != std::string_view::npos) {
                const size_t closeEnd = in_.find('>', close);
                end = closeEnd == std::string_view::npos ? in_.size() : closeEnd + 1;
            }
            emitTag(in_.substr(at, end - at));
            return end;
        }
        const bool opens = !oneOf(name, kVoid) && !oneOf(name, kSelfLimiting);
        const bool tooManyTables =
            name == "table" && static_cast<size_t>(std::count(open_.begin(), open_.end(), "table")) >=
                                   HtmlMarkupLimits::kMaxTableDepth;
        if (opens && (open_.size() >= HtmlMarkupLimits::kMaxDepth || tooManyTables)) {
            ++out_.droppedTags;
            return tag.end;
        }
        if (emitTag(in_.substr(at, tag.end - at)) && opens) open_.push_back(tag.name);
        return tag.end;
    }

    void endTag(const Tag& tag, size_t at) {
        const std::string_view name = tag.name;
        if (oneOf(name, kDroppedWithContent) || oneOf(name, kDroppedTagOnly)) return;
        if (oneOf(name, kVoid) || oneOf(name, kSelfLimiting)) {
            emitTag(in_.substr(at, tag.end - at));
            return;
        }
        // An end tag closes its element and everything opened inside it; one whose element is not open
        // (its start tag was dropped, or it is stray) is dropped, so it cannot close an outer element.
        auto it = std::find(open_.rbegin(), open_.rend(), tag.name);
        if (it == open_.rend()) {
            ++out_.droppedTags;
            return;
        }
        if (emitTag(in_.substr(at, tag.end - at))) open_.erase(std::prev(it.base()), open_.end());
    }

    bool emitTag(std::string_view text) {
        if (++tags_ > HtmlMarkupLimits::kMaxTags || out_.html.size() + text.size() > kCap) {
            stop();
            return false;
        }
        out_.html.append(text);
        return true;
    }

    void emitText(std::string_view text) {
        const size_t room = kCap - out_.html.size();
        if (text.size() <= room) {
            out_.html.append(text);
            return;
        }
        // Cut at a character boundary.
        size_t keep = room;
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
            --keep;
        out_.html.append(text.substr(0, keep));
        stop();
    }

    size_t stop() {
        stopped_ = true;
        out_.truncated = true;
        return in_.size();
    }

    std::string_view in_;
    HtmlMarkup out_;
    std::vector<std::string> open_;
    size_t tags_ = 0;
    bool stopped_ = false;
};

} // namespace

HtmlMarkup filterHtmlMarkup(std::string_view input) {
    return Filter(input).run();
}

} // namespace ui
