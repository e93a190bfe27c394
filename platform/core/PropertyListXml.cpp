// XML property lists: <plist> holding one value of <dict> (alternating <key> and values), <array>,
// <string>, <integer>, <real>, <true/>, <false/>, <date> (UTC, "yyyy-MM-ddTHH:mm:ssZ", with a fraction of
// a second when there is one) and <data> (Base64).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/core/Base64.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyListFormats.h"
#include "platform/core/Text.h"

namespace core::plist_detail {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. For 2001-01-01 this gives y = 2000, era 5, yoe 0 and doy 306, and
    // then 5 * 146097 + 306 - 719468 = 11323 days.
    y -= m <= 2;
    // An era is 400 years, or 146097 days, after which the calendar repeats. Division truncates
    // toward zero, so negative years are shifted first to round down, which keeps yoe within 0 to
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Undoes daysFromCivil step by step, starting with the shift to an epoch of 0000-03-01. Day
    // 11323 becomes 730791, which is era 5 with 306 days left, then month index 10 counted from
    // March, and so 2001-01-01.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days that have passed before dividing by 365, so the last day of a leap
    // year does not count toward the next one. The result stays within 0 to 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February were counted with the year before, so they get their year back here.
    y += m <= 2;
}

// Seconds since 1970 of "yyyy-MM-ddTHH:mm:ss[.fff]Z" (years 0001-9999).
std::optional<double> parseDate(std::string_view s) {
    // Reads exactly n decimal digits at a fixed position, or gives nothing. Signs and blanks are
    // refused, which a library number parser would let through.
    auto digits = [&](size_t at, size_t n) -> std::optional<unsigned> {
        if (at + n > s.size()) return std::nullopt;
        unsigned v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            v = v * 10 + static_cast<unsigned>(s[i] - '0');
        }
        return v;
    };
    // Twenty characters is the shortest form, without a fraction. Checking the length first makes
    // the fixed positions here, and s[19] further down, valid to read.
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') {
        return std::nullopt;
    }
    auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
         sec = digits(17, 2);
    // The day is checked only against 31, whatever the month, and second 60 is let in for leap
    // seconds. The arithmetic below carries such a second over, so 23:59:60 becomes midnight of
    // the next day.
    if (!y || !mo || !d || !h || !mi || !sec || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 ||
        *mi > 59 || *sec > 60) {
        return std::nullopt;
    }
    double fraction = 0;
    size_t at = 19;
    if (s[at] == '.') {
        size_t start = ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9')
            ++at;
        // A point needs at least one digit after it. Seventeen digits are as many as formatDate
        // writes, so its own output always fits.
        if (at == start || at - start > 17) return std::nullopt;
        fraction = std::strtod(std::string("0.").append(s.substr(start, at - start)).c_str(), nullptr);
    }
    // The Z must be the last character. The length is compared first, so s[at] is not read when
    // the text ends right after the fraction.
    if (at + 1 != s.size() || s[at] != 'Z') return std::nullopt;
    int64_t whole = daysFromCivil(*y, *mo, *d) * 86400 + *h * 3600 + *mi * 60 + *sec;
    return static_cast<double>(whole) + fraction;
}

// A date as text, or nothing when its year falls outside 0001-9999 (or it is not finite).
std::optional<std::string> formatDate(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    // Rounds down, not toward zero, so the fraction left over is not negative before 1970 either.
    // A quarter second before 2001 splits into 978307199 and 0.75 and is written as
    // 2000-12-31T23:59:59.75Z.
    double whole = std::floor(seconds);
    auto wholeSeconds = Numbers::fromDouble<int64_t>(whole);
    if (!wholeSeconds) return std::nullopt;
    // Integer division truncates, so negative seconds are rounded away from zero to reach the day
    // they belong to. For -1 this gives day -1 and a rest of 86399, which is 1969-12-31T23:59:59.
    int64_t days = *wholeSeconds >= 0 ? *wholeSeconds / 86400 : -((-*wholeSeconds + 86399) / 86400);
    int64_t rest = *wholeSeconds - days * 86400;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    // The text form has exactly four digits for the year and no sign, and parseDate relies on
    // those fixed positions.
    if (y < 1 || y > 9999) return std::nullopt;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(y), m, d,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    std::string out = buffer;
    double fraction = seconds - whole;
    if (fraction > 0) {
        std::snprintf(buffer, sizeof buffer, "%.17f", fraction);
        std::string digits = buffer + 2; // after "0."
        // Trailing zeros are dropped, so half a second is written as .5 and not as seventeen
        // digits.
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        if (!digits.empty()) out += "." + digits;
    }
    return out + "Z";
}

std::string formatReal(double d) {
    // These spellings are ones parseReal accepts, so the special values can be read back.
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    // Seventeen significant digits are enough to bring any double back exactly, so 0.1 is written
    // as 0.10000000000000001. A whole number such as 1.0 becomes plain 1, and the real element
    // around it is what keeps it a real.
    std::snprintf(buffer, sizeof buffer, "%.17g", d);
    return buffer;
}

std::optional<double> parseReal(std::string_view text) {
    std::string s(trimWhitespace(text));
    if (s.empty()) return std::nullopt;
    std::string lower;
    for (char c : s)
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    if (lower == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity") {
        return std::numeric_limits<double>::infinity();
    }
    if (lower == "-inf" || lower == "-infinity") return -std::numeric_limits<double>::infinity();
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so ending anywhere but at the end of the
    // text means there was something after the number.
    if (end != s.c_str() + s.size()) return std::nullopt;
    return d;
}

std::optional<Json> parseInteger(std::string_view text) {
    std::string s(trimWhitespace(text));
    if (s.empty()) return std::nullopt;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    // The digits are checked by hand because strtoll and strtoull would quietly stop at the first
    // other character and read 12abc as 12.
    for (size_t j = i; j < s.size(); ++j) {
        if (s[j] < '0' || s[j] > '9') return std::nullopt;
    }
    // Both conversions report overflow only through errno and do not clear it on success, so a
    // value left by an earlier call would look like a failure.
    errno = 0;
    if (s[0] == '-') {
        long long v = std::strtoll(s.c_str(), nullptr, 10);
        if (errno == ERANGE) return std::nullopt;
        return Json(static_cast<int64_t>(v));
    }
    unsigned long long u = std::strtoull(s.c_str() + i, nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    // A number that fits the signed range becomes signed, and only one above 9223372036854775807
    // becomes unsigned. The full range from the smallest int64_t to the largest uint64_t is thus
    // readable with one type for each value.
    if (u <= static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) {
        return Json(static_cast<int64_t>(u));
    }
    return Json(static_cast<uint64_t>(u));
}

// A small XML reader for exactly what property lists use; anything else fails the document.
class XmlReader {
public:
    explicit XmlReader(std::string_view text) : s_(text) {}

    // Takes the document from start to end: an optional byte order mark, the prolog, one value,
    // and then nothing but blanks, comments and the like. The plist wrapper may be missing, in
    // which case the root element itself is the value.
    std::optional<Json> read() {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        if (!skipMisc()) return std::nullopt;
        std::optional<Json> value;
        Tag tag;
        if (!openTag(tag)) return std::nullopt;
        if (tag.name == "plist") {
            if (tag.empty) return std::nullopt;
            if (!skipMisc()) return std::nullopt;
            Tag inner;
            if (!openTag(inner)) return std::nullopt;
            value = element(inner, 0);
            if (!value || !skipMisc() || !closeTag("plist")) return std::nullopt;
        } else {
            value = element(tag, 0);
            if (!value) return std::nullopt;
        }
        // Without the position check a complete list followed by other text would be accepted.
        if (!skipMisc() || pos_ != s_.size()) return std::nullopt;
        return value;
    }

private:
    struct Tag {
        // A view into the input, so a Tag is valid only while the text given to the reader is
        // alive. It costs no copy, even when a name is very long.
        std::string_view name;
        bool empty = false;
    };

    bool startsWith(std::string_view p) const { return s_.substr(pos_, p.size()) == p; }

    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    bool skipPast(std::string_view end) {
        size_t at = s_.find(end, pos_);
        if (at == std::string_view::npos) return false;
        pos_ = at + end.size();
        return true;
    }

    // White space, comments, processing instructions and the document type between elements.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else if (startsWith("<!DOCTYPE")) {
                // An internal subset is not supported: the document type runs to the first '>'.
                size_t end = s_.find('>', pos_);
                // Refusing '[' keeps out entity declarations, so a document cannot define entities
                // that expand to something large. Only the five predefined names and numeric
                // references are ever decoded.
                if (end == std::string_view::npos ||
                    s_.substr(pos_, end - pos_).find('[') != std::string_view::npos)
                    return false;
                pos_ = end + 1;
            } else {
                return true;
            }
        }
    }

    bool openTag(Tag& tag) {
        // An end tag is turned down here without moving, since closeTag deals with those. This is
        // also how a key with no value fails: the dictionary asks for an opening tag and finds
        // </dict>.
        if (!startsWith("<") || startsWith("</")) return false;
        ++pos_;
        size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != '>' && s_[pos_] != '/' && s_[pos_] != ' ' &&
               s_[pos_] != '\t' && s_[pos_] != '\n' && s_[pos_] != '\r')
            ++pos_;
        tag.name = s_.substr(start, pos_ - start);
        if (tag.name.empty()) return false;
        // Attributes (plist's version) are passed over; a '>' inside a quoted value is not an end.
        char quote = 0;
        // The name stops at '/', so <true/> gives true. Scanning then goes on from that character,
        // and the element counts as empty when the one just before '>' is a slash.
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                tag.empty = pos_ > start && s_[pos_ - 1] == '/';
                ++pos_;
                return true;
            }
            ++pos_;
        }
        return false;
    }

    bool closeTag(std::string_view name) {
        if (!startsWith("</")) return false;
        pos_ += 2;
        // Comparing only the length of the name is enough, because just blanks may follow before
        // '>'. For the name dict, </dictx> matches this line and then fails on the x.
        if (s_.substr(pos_, name.size()) != name) return false;
        pos_ += name.size();
        skipSpace();
        if (!startsWith(">")) return false;
        ++pos_;
        return true;
    }

    // Character data up to the element's end tag: entities decoded, CDATA kept, comments dropped, line
    // ends normalised (CR LF and a lone CR read as LF; a carriage return written as &#13; stays one).
    std::optional<std::string> text(std::string_view name) {
        // Collects the content piece by piece, so entities, CDATA sections and plain runs join
        // into one string. A comment in between adds nothing, so a<!-- c -->b reads as ab.
        std::string out;
        for (;;) {
            if (pos_ >= s_.size()) return std::nullopt;
            char c = s_[pos_];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    size_t end = s_.find("]]>", pos_ + 9);
                    if (end == std::string_view::npos) return std::nullopt;
                    appendRaw(out, s_.substr(pos_ + 9, end - pos_ - 9));
                    pos_ = end + 3;
                    continue;
                }
                if (startsWith("<!--")) {
                    if (!skipPast("-->")) return std::nullopt;
                    continue;
                }
                if (!closeTag(name)) return std::nullopt;
                // Checked once the string is complete, so raw bytes from plain text and CDATA are
                // covered together.
                if (!isValidUtf8(out)) return std::nullopt;
                return out;
            }
            if (c == '&') {
                if (!entity(out)) return std::nullopt;
                continue;
            }
            size_t end = s_.find_first_of("<&", pos_);
            if (end == std::string_view::npos) return std::nullopt;
            appendRaw(out, s_.substr(pos_, end - pos_));
            pos_ = end;
        }
    }

    static void appendRaw(std::string& out, std::string_view raw) {
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\r') {
                out.push_back('\n');
                // Skips the LF of a CR LF pair, which would otherwise turn into two line feeds.
                if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            } else {
                out.push_back(raw[i]);
            }
        }
    }

    bool entity(std::string& out) {
        size_t end = s_.find(';', pos_);
        // Twelve characters leave room for the longest useful reference, such as &#1114111; or
        // &#x10FFFF;. A stray '&' with its semicolon far away fails here.
        if (end == std::string_view::npos || end - pos_ > 12) return false;
        std::string_view name = s_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end + 1;
        if (name == "lt")
            out.push_back('<');
        else if (name == "gt")
            out.push_back('>');
        else if (name == "amp")
            out.push_back('&');
        else if (name == "quot")
            out.push_back('"');
        else if (name == "apos")
            out.push_back('\'');
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty()) return false;
            uint32_t cp = 0;
            for (char c : digits) {
                int v = c >= '0' && c <= '9'          ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                if (v < 0) return false;
                cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
                // Testing after each digit keeps cp small enough that the next multiplication
                // cannot overflow 32 bits, however many digits follow.
                if (cp > 0x10FFFF) return false;
            }
            // Surrogates are not characters on their own and have no valid UTF-8 form.
            if (cp >= 0xD800 && cp <= 0xDFFF) return false;
            appendUtf8(out, cp);
        } else {
            return false;
        }
        return true;
    }

    std::optional<Json> element(const Tag& tag, int depth) {
        // The root value has depth 0 and each container passes depth + 1 to its items, so
        // recursion ends at the first element nested more than 256 levels below the root.
        if (depth > kMaxDepth) return std::nullopt;
        const std::string_view name = tag.name;
        if (name == "true" || name == "false") {
            if (!tag.empty && !closeTag(name)) return std::nullopt;
            return Json(name == "true");
        }
        if (name == "dict") return tag.empty ? Json::object() : dictionary(depth);
        if (name == "array") return tag.empty ? Json::array() : array(depth);
        // An empty tag counts as empty content. So <string/> is an empty string, while <integer/>
        // and <real/> fail because their parsers refuse empty text.
        std::optional<std::string> content = tag.empty ? std::string() : text(name);
        if (!content) return std::nullopt;
        if (name == "string") return Json(std::move(*content));
        if (name == "integer") return parseInteger(*content);
        if (name == "real") {
            auto d = parseReal(*content);
            if (!d) return std::nullopt;
            return Json(*d);
        }
        if (name == "date") {
            auto d = parseDate(trimWhitespace(*content));
            if (!d) return std::nullopt;
            // JSON has no date type, so a date is held as an object with this single member, in
            // seconds since 1970. writeValue looks for the same form when it writes.
            return Json{{kDateKey, *d}};
        }
        if (name == "data") {
            // Base64 in these files is usually broken over indented lines, so blanks are removed
            // before decoding. The decoded bytes serve only as a check, and the value keeps the
            // compact text.
            std::string compact;
            for (char c : *content) {
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact.push_back(c);
            }
            if (!base64::decode(compact)) return std::nullopt;
            return Json{{kDataKey, compact}};
        }
        return std::nullopt;
    }

    std::optional<Json> array(int depth) {
        Json out = Json::array();
        for (;;) {
            if (!skipMisc()) return std::nullopt;
            // The end tag has to be looked for before the next item, since openTag refuses it. An
            // array cut off before its end finds neither and fails.
            if (startsWith("</")) {
                if (!closeTag("array")) return std::nullopt;
                return out;
            }
            Tag tag;
            if (!openTag(tag)) return std::nullopt;
            auto item = element(tag, depth + 1);
            if (!item) return std::nullopt;
            out.push_back(std::move(*item));
        }
    }

    std::optional<Json> dictionary(int depth) {
        Json out = Json::object();
        for (;;) {
            if (!skipMisc()) return std::nullopt;
            if (startsWith("</")) {
                if (!closeTag("dict")) return std::nullopt;
                return out;
            }
            Tag keyTag;
            // Keys and values must strictly alternate, so any other element in the place of a key
            // fails the whole document.
            if (!openTag(keyTag) || keyTag.name != "key") return std::nullopt;
            auto key = keyTag.empty ? std::string() : text("key");
            if (!key || !skipMisc()) return std::nullopt;
            Tag valueTag;
            if (!openTag(valueTag)) return std::nullopt;
            auto item = element(valueTag, depth + 1);
            if (!item) return std::nullopt;
            // When a key appears twice the later value replaces the earlier one.
            out[*key] = std::move(*item);
        }
    }

    std::string_view s_;
    // The one cursor all methods share. It never passes the end of the text, which substr
    // requires. A method that fails may leave it partway through a construct, so callers give up
    // the document instead of trying another reading.
    size_t pos_ = 0;
};

// ---- Writing ----

Result<std::string> escaped(const std::string& text) {
    std::string out;
    // Reading the bytes as unsigned matters: with a signed char the bytes of non-ASCII text would
    // be negative, fall below 0x20 and be refused as control characters.
    for (unsigned char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\r':
            out += "&#13;";
            break; // a raw CR would read back as a line feed
        case '\t':
        case '\n':
            out.push_back(static_cast<char>(c));
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                return Error{kDomain, 6, "a string holds a control character that XML cannot carry"};
            }
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Appends one value to out, calling itself for the items of containers, with depth setting only
// the indentation. On an error out keeps what was written so far, so the caller must discard it,
// as writeXml does.
Status writeValue(std::string& out, const Json& v, int depth) {
    std::string indent(static_cast<size_t>(depth), '\t');
    // The marked forms must be recognised before the switch, where they would be written as
    // ordinary dictionaries. Exactly one member is required, so an object with $date and anything
    // else stays a dictionary.
    if (v.is_object() && v.size() == 1 && v.begin().key() == kDateKey && v.begin()->is_number()) {
        auto text = formatDate(v.begin()->get<double>());
        if (!text) return Error{kDomain, 3, "date out of range"};
        out += indent + "<date>" + *text + "</date>\n";
        return Status::success();
    }
    if (v.is_object() && v.size() == 1 && v.begin().key() == kDataKey && v.begin()->is_string()) {
        out += indent + "<data>" + v.begin()->get<std::string>() + "</data>\n";
        return Status::success();
    }
    switch (v.type()) {
    case Json::value_t::boolean:
        out += indent + (v.get<bool>() ? "<true/>\n" : "<false/>\n");
        return Status::success();
    case Json::value_t::number_integer:
        // Signed and unsigned numbers have separate cases because reading a value above the signed
        // range as int64_t would turn it negative.
        out += indent + "<integer>" + std::to_string(v.get<int64_t>()) + "</integer>\n";
        return Status::success();
    case Json::value_t::number_unsigned:
        out += indent + "<integer>" + std::to_string(v.get<uint64_t>()) + "</integer>\n";
        return Status::success();
    case Json::value_t::number_float:
        out += indent + "<real>" + formatReal(v.get<double>()) + "</real>\n";
        return Status::success();
    case Json::value_t::string: {
        auto text = escaped(v.get_ref<const std::string&>());
        if (!text) return text.error();
        out += indent + "<string>" + text.value() + "</string>\n";
        return Status::success();
    }
    case Json::value_t::array:
        if (v.empty()) {
            out += indent + "<array/>\n";
            return Status::success();
        }
        out += indent + "<array>\n";
        for (const auto& item : v) {
            // The first item that cannot be written ends the whole write, so the result never
            // silently lacks a member.
            if (Status s = writeValue(out, item, depth + 1); !s) return s;
        }
        out += indent + "</array>\n";
        return Status::success();
    case Json::value_t::object:
        if (v.empty()) {
            out += indent + "<dict/>\n";
            return Status::success();
        }
        out += indent + "<dict>\n";
        for (const auto& [key, item] : v.items()) {
            auto text = escaped(key);
            if (!text) return text.error();
            out += indent + "\t<key>" + text.value() + "</key>\n";
            if (Status s = writeValue(out, item, depth + 1); !s) return s;
        }
        out += indent + "</dict>\n";
        return Status::success();
    default:
        return Error{kDomain, 1, "no property-list form for null or binary JSON values"};
    }
}

} // namespace

std::optional<Json> readXml(std::string_view bytes) {
    // Running out of memory while building the value counts as unreadable input, so callers have
    // only the empty result to handle.
    try {
        return XmlReader(bytes).read();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

Result<std::string> writeXml(const Json& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    // The partial text is dropped when a value is refused, and the caller gets just the error.
    if (Status s = writeValue(out, value, 0); !s) return s.error();
    out += "</plist>\n";
    return out;
}

} // namespace core::plist_detail
