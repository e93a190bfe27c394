// Byte ranges of GET replies, by the HTTP rules. httplib's own range code is never used: it answers a
// first byte past the end with 206 and an underflowed length, "-0" with 206, and gives the parts of a
// multipart reply the total "/0".
#include <algorithm>
#include <limits>
#include <optional>
#include <random>

#include "platform/net/LoopbackServer.h"

namespace net {

namespace {

// Turns a "Range" header into byte ranges and rewrites a finished GET reply to carry only those
// bytes. applyByteRanges takes the total from the reply, lets selectByteRanges parse, clip and
// merge the ranges, then leaves the reply alone, empties it as 416, or lays it out as pieces for a
// 206. PieceProvider later streams these pieces, drawing on the handler's own provider or on its
// body. Ranges are inclusive at both ends, and parsed numbers stay below kNoNumber, which is free
// to mark an absent one.
constexpr uint64_t kNoNumber = std::numeric_limits<uint64_t>::max();

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits to a number, saturating below kNoNumber: a position past any representation stays past it.
uint64_t parseDigits(std::string_view digits) {
    constexpr uint64_t kLargest = kNoNumber - 1;
    uint64_t value = 0;
    for (char c : digits) {
        auto digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so the sum cannot wrap: with value 12 and digit 3, 12 * 10 +
        // 3 is computed only if 12 <= (kLargest - 3) / 10.
        if (value > (kLargest - digit) / 10) {
            return kLargest;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// One parsed element before the total is known: "5-9" is {5, 9}, "5-" is {5, kNoNumber} and "-5"
// is {kNoNumber, 5}.
struct RangeSpec {
    uint64_t first = kNoNumber; // kNoNumber: a suffix range
    uint64_t last = kNoNumber;  // kNoNumber: to the end (int range) / the suffix length otherwise
};

// "first-[last]" or "-suffix"; nothing when the element is not a byte range.
std::optional<RangeSpec> parseSpec(std::string_view element) {
    auto dash = element.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view first = element.substr(0, dash);
    std::string_view last = element.substr(dash + 1);
    // all_of holds for an empty part, so "5-" and "-5" pass here. Inner spaces, signs and a second
    // dash fail: "1-2-3" leaves "2-3" as its last part.
    if (!std::all_of(first.begin(), first.end(), isDigit) ||
        !std::all_of(last.begin(), last.end(), isDigit)) {
        return std::nullopt;
    }
    if (first.empty()) {
        if (last.empty()) return std::nullopt;
        return RangeSpec{kNoNumber, parseDigits(last)};
    }
    RangeSpec spec{parseDigits(first), last.empty() ? kNoNumber : parseDigits(last)};
    // A reversed range such as "9-5" is a syntax error, which discards the whole header, unlike a
    // range that merely starts past the end.
    if (spec.last != kNoNumber && spec.last < spec.first) return std::nullopt;
    return spec;
}

// Adjacent ranges count as touching: 0-4 and 5-9 do, since 5 <= 4 + 1, while 0-4 and 6-9 do not.
// The + 1 cannot overflow because selectByteRanges has already clipped each last below the total.
bool overlapOrTouch(const std::vector<ByteRange>& ranges) {
    for (size_t i = 0; i < ranges.size(); ++i) {
        for (size_t j = i + 1; j < ranges.size(); ++j) {
            const ByteRange& a = ranges[i];
            const ByteRange& b = ranges[j];
            if (a.first <= b.last + 1 && b.first <= a.last + 1) return true;
        }
    }
    return false;
}

// After sorting by first, a range can only join the latest merged one. 5-9, 0-4, 20-29 becomes
// 0-9, 20-29. The max keeps the longer end when a range lies inside its predecessor.
std::vector<ByteRange> merge(std::vector<ByteRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
    std::vector<ByteRange> merged;
    for (const ByteRange& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().last + 1) {
            merged.back().last = std::max(merged.back().last, r.last);
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

std::string makeBoundary() {
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // sizeof counts the terminating zero and the bounds are inclusive, hence - 2: indexes 0 to 35.
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string boundary = "storyapp-";
    for (int i = 0; i < 24; ++i)
        boundary += kAlphabet[pick(generator)];
    return boundary;
}

std::string contentRange(const ByteRange& r, uint64_t total) {
    return "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(total);
}

// A reply body laid out as pieces: literal text (multipart headers) and ranges of the source.
struct Piece {
    std::string text; // when sourceLength is 0
    uint64_t sourceFirst = 0;
    uint64_t sourceLength = 0;
    uint64_t size() const { return sourceLength ? sourceLength : text.size(); }
};

// Serves `pieces` through httplib's provider protocol: asked for bytes from `offset`, write some of them.
class PieceProvider {
public:
    PieceProvider(std::vector<Piece> pieces, httplib::ContentProvider source)
        : pieces_(std::move(pieces)), source_(std::move(source)) {}

    // Becomes the reply's announced length, so it has to equal what operator() hands out over all
    // pieces.
    uint64_t size() const {
        uint64_t total = 0;
        for (const Piece& p : pieces_)
            total += p.size();
        return total;
    }

    // Each call serves from the single piece that holds `offset`, even if `length` reaches beyond
    // it; the next piece is reached by a later call with a larger offset.
    bool operator()(size_t offset, size_t length, httplib::DataSink& sink) const {
        uint64_t start = 0;
        for (const Piece& piece : pieces_) {
            uint64_t size = piece.size();
            if (offset >= start + size) {
                start += size;
                continue;
            }
            uint64_t inner = offset - start;
            uint64_t available = std::min<uint64_t>(size - inner, length);
            if (piece.sourceLength == 0) {
                return sink.write(piece.text.data() + inner, static_cast<size_t>(available));
            }
            // The source writes into a sink that holds it to this piece, so that a source writing more than
            // asked cannot shift the parts that follow.
            uint64_t allowed = available;
            httplib::DataSink bounded;
            bounded.write = [&](const char* data, size_t n) {
                size_t take = static_cast<size_t>(std::min<uint64_t>(n, allowed));
                allowed -= take;
                // Surplus bytes are dropped but reported as written, so the source does not take
                // the cut for a failed connection.
                return take == 0 || sink.write(data, take);
            };
            bounded.is_writable = [&] { return !sink.is_writable || sink.is_writable(); };
            bounded.done = [&] {
                if (sink.done) sink.done();
            };
            // Offsets within the piece become offsets within the source: for range 100-199, inner
            // 20 asks the source for byte 120, at most 80 bytes.
            return source_(static_cast<size_t>(piece.sourceFirst + inner), static_cast<size_t>(available),
                           bounded);
        }
        return false; // past the end: nothing left to give
    }

private:
    std::vector<Piece> pieces_;
    httplib::ContentProvider source_;
};

} // namespace

RangeSelection selectByteRanges(std::string_view header, uint64_t total) {
    RangeSelection whole;
    auto equals = header.find('=');
    if (equals == std::string_view::npos) return whole;
    std::string_view unit = header.substr(0, equals);
    if (unit.size() != 5 ||
        !std::equal(unit.begin(), unit.end(), "bytes", [](char a, char b) { return (a | 0x20) == b; })) {
        return whole; // a unit we do not serve
    }
    std::vector<RangeSpec> specs;
    std::string_view rest = header.substr(equals + 1);
    while (true) {
        auto comma = rest.find(',');
        std::string_view element = trim(rest.substr(0, comma));
        if (!element.empty()) { // empty list elements are allowed and mean nothing
            auto spec = parseSpec(element);
            if (!spec) return whole;
            specs.push_back(*spec);
            // Counted before merging, so a long list is ignored even if its ranges would collapse
            // into one.
            if (specs.size() > kMaxByteRanges) return whole;
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (specs.empty()) return whole;

    std::vector<ByteRange> satisfiable;
    bool suffixOnly = true;
    for (const RangeSpec& spec : specs) {
        if (spec.first == kNoNumber) { // the last N bytes
            // "-0" asks for no bytes, and with an empty representation total - 1 would wrap.
            if (spec.last == 0 || total == 0) continue;
            // Of 1000 bytes, "-200" gives 800-999; "-5000" is held to the total and gives 0-999.
            satisfiable.push_back({total - std::min(spec.last, total), total - 1});
        } else {
            suffixOnly = false;
            // Also skips every such range when total is 0, which keeps total - 1 below from
            // wrapping.
            if (spec.first >= total) continue;
            satisfiable.push_back({spec.first, std::min(spec.last, total - 1)});
        }
    }
    if (satisfiable.empty()) {
        // An empty representation has no byte to give for a suffix, yet the ask was satisfiable: send it.
        if (total == 0 && suffixOnly &&
            std::any_of(specs.begin(), specs.end(), [](const RangeSpec& s) { return s.last != 0; })) {
            return whole;
        }
        return RangeSelection{RangeSelection::Kind::Unsatisfiable, {}};
    }
    // Separate ranges keep the order the client asked for; only a list with an overlap or a touch
    // is sorted.
    if (satisfiable.size() > 1 && overlapOrTouch(satisfiable)) {
        satisfiable = merge(std::move(satisfiable));
    }
    return RangeSelection{RangeSelection::Kind::Partial, std::move(satisfiable)};
}

// Runs after the handler has filled the reply. Only a plain success is cut: a status still unset
// (-1) or 200, without a "Content-Range" of the handler's own.
void applyByteRanges(const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET" || !req.has_header("Range")) return;
    if (res.status != -1 && res.status != 200) return;
    if (res.has_header("Content-Range")) return;
    uint64_t total = 0;
    if (res.content_provider_) {
        if (res.is_chunked_content_provider_ || res.content_length_ == 0) return; // length unknown
        total = res.content_length_;
    } else {
        total = res.body.size();
    }
    RangeSelection selection = selectByteRanges(req.get_header_value("Range"), total);
    if (selection.kind == RangeSelection::Kind::Whole) return;

    httplib::ContentProvider source;
    if (res.content_provider_) {
        source = std::move(res.content_provider_);
    } else {
        // Shared ownership keeps the body alive for as long as any copy of the provider, which
        // httplib calls after this function has returned.
        auto body = std::make_shared<std::string>(std::move(res.body));
        source = [body](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
        };
    }
    // Clears what described the full reply. The 416 below goes out without a body, and the 206
    // sets its own length and provider.
    res.body.clear();
    res.content_provider_ = nullptr;
    res.content_length_ = 0;
    res.headers.erase("Content-Length");

    if (selection.kind == RangeSelection::Kind::Unsatisfiable) {
        res.status = 416;
        res.headers.erase("Content-Type");
        res.set_header("Content-Range", "bytes */" + std::to_string(total));
        return;
    }

    std::vector<Piece> pieces;
    if (selection.ranges.size() == 1) {
        const ByteRange& r = selection.ranges.front();
        pieces.push_back(Piece{{}, r.first, r.length()});
        res.set_header("Content-Range", contentRange(r, total));
    } else {
        std::string type = res.get_header_value("Content-Type");
        std::string boundary = makeBoundary();
        for (const ByteRange& r : selection.ranges) {
            std::string head = "--" + boundary + "\r\n";
            if (!type.empty()) head += "Content-Type: " + type + "\r\n";
            head += "Content-Range: " + contentRange(r, total) + "\r\n\r\n";
            // The line break before a delimiter belongs to the delimiter, so the first part has
            // none. Two ranges make five pieces: head, bytes, head, bytes, closing delimiter.
            if (!pieces.empty()) head.insert(0, "\r\n");
            pieces.push_back(Piece{std::move(head), 0, 0});
            pieces.push_back(Piece{{}, r.first, r.length()});
        }
        pieces.push_back(Piece{"\r\n--" + boundary + "--\r\n", 0, 0});
        res.headers.erase("Content-Type");
        res.set_header("Content-Type", "multipart/byteranges; boundary=" + boundary);
    }
    PieceProvider provider(std::move(pieces), std::move(source));
    res.status = 206;
    // The size has to be read before the provider is moved away on the next line.
    res.content_length_ = static_cast<size_t>(provider.size());
    res.content_provider_ = std::move(provider);
    res.is_chunked_content_provider_ = false;
}

} // namespace net
