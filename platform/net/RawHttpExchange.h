#pragma once
// Raw HTTP exchanges with a server on the loopback interface, for the fuzz harnesses of our servers
// (LoopbackRequestFuzzHarness.h, the content server's) and the tests that replay their corpora: the bytes
// go out as they are, the reply is read back whole and judged against the representation it should carry.
// Any thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace net::raw {

// How long a server may stay silent before an exchange gives up on it (it must close once the request ends).
inline constexpr int kSilenceMillis = 30000;

// What came back on a connection until the server closed it. A server that closes while request bytes it
// never read are still queued resets the connection, and the reset may discard reply bytes that had
// already arrived: after a reset the reply may be cut short by this side's kernel, not by the server.
struct Received {
    std::string bytes;
    bool reset = false;
};

inline bool holdsWholeFinalReply(std::string_view bytes, bool toHead);

// Sends `request` on a fresh connection to 127.0.0.1:port and answers what the server sent until it closed
// the connection or, with `untilFirstReply`, until a whole final reply has come; nothing when it could not
// be reached or stayed silent past kSilenceMillis. With `halfClose` the sending side is ended once the
// request is out (for requests that can never be complete: the server then sees their end at once); note
// that httplib takes a half-closed client for a gone one and drops replies served by a content provider.
inline std::optional<Received> exchange(uint16_t port, std::string_view request, bool halfClose = true,
                                        bool untilFirstReply = false, bool toHead = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Every call is repeated when a signal interrupts it (a fuzzer's timers, a test runner's).
    int rc = 0;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return std::nullopt;
    }
    Received received;
    char buffer[16384];
    size_t sent = 0;
    bool ok = true;
    if (request.empty() && halfClose) ::shutdown(fd, SHUT_WR);
    // Reads while it writes: a server may answer (and stop reading) before the request has all gone out.
    while (ok) {
        short events = POLLIN;
        if (sent < request.size()) events |= POLLOUT;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, kSilenceMillis);
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1) {
            ok = false;
            break;
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) received.reset = true;
            if (n <= 0) break; // closed (or reset) by the server
            received.bytes.append(buffer, static_cast<size_t>(n));
            if (untilFirstReply && holdsWholeFinalReply(received.bytes, toHead)) break;
        } else if (p.revents & POLLOUT) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                received.reset = true;
                sent = request.size(); // the server stopped reading: take what it answers
            } else {
                sent += static_cast<size_t>(n);
            }
            if (sent == request.size() && halfClose) ::shutdown(fd, SHUT_WR);
        }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return received;
}

// The request line of raw request bytes: its method and its target's path (without the query), as a server
// splits the first line at single spaces. Empty when the line is not three pieces.
struct RequestLine {
    std::string method;
    std::string path;
};
inline RequestLine firstRequestLine(std::string_view bytes) {
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto first = line.find(' ');
    if (first == std::string_view::npos) return {};
    const auto second = line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return {};
    std::string_view target = line.substr(first + 1, second - first - 1);
    target = target.substr(0, target.find('?'));
    return {std::string(line.substr(0, first)), std::string(target)};
}

// One reply of a server: its status, headers (names in lower case) and body as far as it came.
struct Reply {
    int status = 0;
    std::multimap<std::string, std::string> headers;
    std::string body;
    bool complete = false; // the body announced (by length or chunks) arrived whole; false without either

    std::optional<std::string> header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        if (it == headers.end()) return std::nullopt;
        return it->second;
    }
};

inline std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

inline std::optional<uint64_t> number(std::string_view text, int base = 10) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Status line and headers up to the blank line; `rest` is left after it. Nothing when they are malformed.
inline std::optional<Reply> replyHead(std::string_view& rest) {
    const auto end = rest.find("\r\n\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view head = rest.substr(0, end + 2);
    rest.remove_prefix(end + 4);
    const auto lineEnd = head.find("\r\n");
    std::string_view statusLine = head.substr(0, lineEnd);
    if (statusLine.size() < 12 || statusLine.substr(0, 5) != "HTTP/" || statusLine[8] != ' ')
        return std::nullopt;
    auto status = number(statusLine.substr(9, 3));
    if (!status || *status < 100 || *status > 599) return std::nullopt;
    Reply reply;
    reply.status = static_cast<int>(*status);
    head.remove_prefix(lineEnd + 2);
    while (!head.empty()) {
        const auto eol = head.find("\r\n");
        std::string_view line = head.substr(0, eol);
        head.remove_prefix(eol + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        reply.headers.emplace(lowered(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
    }
    return reply;
}

// Whether `bytes` hold interim (1xx) replies only: the server closed before it had a final answer.
inline bool onlyInterimReplies(std::string_view bytes) {
    while (!bytes.empty()) {
        auto reply = replyHead(bytes);
        if (!reply || reply->status >= 200) return false;
    }
    return true;
}

// The first final reply in `bytes` (interim 1xx replies skipped). A reply to HEAD has no body.
inline std::optional<Reply> firstReply(std::string_view bytes, bool toHead) {
    for (;;) {
        auto reply = replyHead(bytes);
        if (!reply) return std::nullopt;
        if (reply->status < 200) continue;
        if (toHead || reply->status == 204 || reply->status == 304) {
            reply->complete = true;
            return reply;
        }
        if (auto encoding = reply->header("transfer-encoding"); encoding && lowered(*encoding) == "chunked") {
            for (;;) {
                const auto eol = bytes.find("\r\n");
                if (eol == std::string_view::npos) return reply;
                std::string_view sizeText = bytes.substr(0, eol);
                sizeText = sizeText.substr(0, sizeText.find(';'));
                auto size = number(trimmed(sizeText), 16);
                if (!size) return reply;
                bytes.remove_prefix(eol + 2);
                if (*size == 0) {
                    reply->complete = true;
                    return reply;
                }
                if (bytes.size() < *size + 2) {
                    reply->body.append(bytes.substr(0, std::min<size_t>(bytes.size(), *size)));
                    return reply;
                }
                reply->body.append(bytes.substr(0, *size));
                bytes.remove_prefix(*size + 2);
            }
        }
        if (auto length = reply->header("content-length")) {
            auto size = number(*length);
            if (!size) return reply;
            reply->body = std::string(bytes.substr(0, std::min<uint64_t>(*size, bytes.size())));
            reply->complete = reply->body.size() == *size;
            return reply;
        }
        reply->body = std::string(bytes);
        return reply;
    }
}

inline bool holdsWholeFinalReply(std::string_view bytes, bool toHead) {
    auto reply = firstReply(bytes, toHead);
    return reply && reply->complete;
}

// Whether raw request bytes hold the blank line that ends a head (else no request in them can be whole).
inline bool holdsWholeHead(std::string_view bytes) {
    return bytes.find("\r\n\r\n") != std::string_view::npos || bytes.find("\n\n") != std::string_view::npos;
}

// "bytes first-last/total" of a "Content-Range".
struct ContentRange {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t total = 0;
};
inline std::optional<ContentRange> contentRange(std::string_view value) {
    if (value.substr(0, 6) != "bytes ") return std::nullopt;
    value.remove_prefix(6);
    const auto dash = value.find('-');
    const auto slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return std::nullopt;
    auto first = number(value.substr(0, dash));
    auto last = number(value.substr(dash + 1, slash - dash - 1));
    auto total = number(value.substr(slash + 1));
    if (!first || !last || !total) return std::nullopt;
    return ContentRange{*first, *last, *total};
}

// What is wrong with `reply` as an answer to a GET of `content` (nothing when it is a sound one): a 200
// carries the whole, a 206 exactly the bytes its "Content-Range" (or each part's) names of the real total,
// a 416 names the real total; a success never comes short.
inline std::optional<std::string> faultInReplyToGet(const Reply& reply, std::string_view content) {
    const uint64_t total = content.size();
    auto rangeMatches = [&](const ContentRange& range, std::string_view bytes) -> std::optional<std::string> {
        if (range.total != total) return "Content-Range with the wrong total";
        if (range.first > range.last || range.last >= total) return "Content-Range outside the content";
        if (bytes != content.substr(range.first, range.last - range.first + 1))
            return "range with wrong bytes";
        return std::nullopt;
    };
    if (reply.status >= 200 && reply.status < 300 && !reply.complete) return "a success that came short";
    if (reply.status == 200) {
        if (reply.body != content) return "200 without the whole content";
        return std::nullopt;
    }
    if (reply.status == 416) {
        if (reply.header("content-range") != "bytes */" + std::to_string(total))
            return "416 without the total";
        return std::nullopt;
    }
    if (reply.status != 206) return std::nullopt;
    const std::string type = lowered(reply.header("content-type").value_or(""));
    if (type.rfind("multipart/byteranges", 0) != 0) {
        auto range = contentRange(reply.header("content-range").value_or(""));
        if (!range) return "206 without a Content-Range";
        return rangeMatches(*range, reply.body);
    }
    const auto mark = type.find("boundary=");
    if (mark == std::string::npos) return "multipart reply without a boundary";
    const std::string boundary =
        "--" + reply.header("content-type")->substr(mark + 9); // the boundary keeps its case
    std::string_view body = reply.body;
    int parts = 0;
    for (;;) {
        const auto start = body.find(boundary);
        if (start == std::string_view::npos) return "multipart reply without its closing boundary";
        body.remove_prefix(start + boundary.size());
        if (body.substr(0, 2) == "--") break;
        if (body.substr(0, 2) != "\r\n") return "multipart boundary not followed by a line end";
        body.remove_prefix(2);
        const auto headEnd = body.find("\r\n\r\n");
        if (headEnd == std::string_view::npos) return "multipart part without a head";
        std::optional<ContentRange> range;
        std::string_view head = body.substr(0, headEnd + 2);
        while (!head.empty()) {
            const auto eol = head.find("\r\n");
            std::string_view line = head.substr(0, eol);
            head.remove_prefix(eol + 2);
            const auto colon = line.find(':');
            if (colon != std::string_view::npos && lowered(line.substr(0, colon)) == "content-range")
                range = contentRange(trimmed(line.substr(colon + 1)));
        }
        if (!range) return "multipart part without a Content-Range";
        body.remove_prefix(headEnd + 4);
        if (range->last < range->first || range->last - range->first + 1 > body.size())
            return "multipart part shorter than its range";
        const uint64_t length = range->last - range->first + 1;
        if (auto fault = rangeMatches(*range, body.substr(0, length))) return fault;
        body.remove_prefix(length);
        ++parts;
    }
    if (parts == 0) return "multipart reply without parts";
    return std::nullopt;
}

} // namespace net::raw
