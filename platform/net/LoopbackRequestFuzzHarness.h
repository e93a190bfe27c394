#pragma once
// Request heads and ranges from untrusted bytes, shared by the libFuzzer target (LoopbackRequestFuzz.cpp)
// and the test that replays its corpus. The bytes are
// - judged as "Range" values (the whole input, and every "Range:" line in it) by selectByteRanges against
//   a few totals: what it selects lies inside the representation, at most kMaxByteRanges ranges, none
//   overlapping or touching another;
// - sent as they are to a loopback server (started once, kept for the process) with the kinds of routes
//   the app's servers have: a GET served by a content provider ("/provided"), one from memory ("/memory"),
//   one chunked ("/chunked"), and a POST that reads a body ("/echo"). The server must answer or close;
//   a reply to a GET of a known path carries exactly the bytes it claims (raw::faultInReplyToGet), whole
//   unless the connection was reset (net::raw::Received).
// Answers the first final reply's status (0 when the server closed without one). Aborts on a fault.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/LoopbackServer.h"
#include "platform/net/RawHttpExchange.h"

namespace loopback_fuzz {

// How long the server gives a request (set before the first exchange): long enough that a request sent
// whole is never cut on a loaded machine; a fuzzer shortens it (a request that never ends costs this long).
inline std::chrono::milliseconds& requestDeadline() {
    static std::chrono::milliseconds limit{2000};
    return limit;
}

[[noreturn]] inline void fault(const std::string& what) {
    std::fprintf(stderr, "loopback request fuzz: %s\n", what.c_str());
    std::abort();
}

inline const std::string& content() {
    static const auto* bytes = [] {
        auto* s = new std::string(1000, '\0');
        for (size_t i = 0; i < s->size(); ++i)
            (*s)[i] = static_cast<char>('A' + (i * 7 + i / 26) % 26);
        return s;
    }();
    return *bytes;
}

// Started on first use and never stopped: its threads live as long as the process.
inline net::LoopbackServer& server() {
    static auto* running = [] {
        auto* s = new net::LoopbackServer(2);
        s->setPayloadMaxLength(64 << 10);
        // A request whose head or body never ends costs the exchange its deadline.
        s->setRequestDeadline(requestDeadline());
        auto& http = s->http();
        http.Get("/provided", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(content().size(), "text/plain",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         return sink.write(content().data() + offset, length);
                                     });
        });
        http.Get("/memory", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(content(), "text/plain");
        });
        http.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= content().size()) {
                    sink.done();
                    return true;
                }
                return sink.write(content().data() + offset,
                                  std::min<size_t>(300, content().size() - offset));
            });
        });
        http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.body.size()), "text/plain");
        });
        if (!s->start()) fault("cannot start the server");
        return s;
    }();
    return *running;
}

inline void checkRangeSelection(std::string_view header) {
    for (uint64_t total : {uint64_t{0}, uint64_t{1}, uint64_t{1000}, uint64_t{1} << 62}) {
        const auto selection = net::selectByteRanges(header, total);
        using Kind = net::RangeSelection::Kind;
        if (selection.kind != Kind::Partial) {
            if (!selection.ranges.empty()) fault("ranges with a whole or unsatisfiable selection");
            continue;
        }
        if (selection.ranges.empty() || selection.ranges.size() > net::kMaxByteRanges)
            fault("a partial selection of " + std::to_string(selection.ranges.size()) + " ranges");
        for (size_t i = 0; i < selection.ranges.size(); ++i) {
            const auto& a = selection.ranges[i];
            if (a.first > a.last || a.last >= total) fault("a range outside the representation");
            for (size_t j = i + 1; j < selection.ranges.size(); ++j) {
                const auto& b = selection.ranges[j];
                if (a.first <= b.last + 1 && b.first <= a.last + 1) fault("ranges left overlapping");
            }
        }
    }
}

inline int sendHostileRequest(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRangeSelection(bytes);
    for (size_t at = 0; at < bytes.size();) {
        size_t eol = bytes.find('\n', at);
        if (eol == std::string_view::npos) eol = bytes.size();
        std::string_view line = bytes.substr(at, eol - at);
        if (net::raw::lowered(line.substr(0, 6)) == "range:")
            checkRangeSelection(net::raw::trimmed(line.substr(6)));
        at = eol + 1;
    }

    // A request that can be whole is read by the server as a client sends it, the connection left open (the
    // exchange ends with the first whole reply, or when the server closes, at the latest at the request
    // deadline); one that cannot is ended at once.
    const auto line = net::raw::firstRequestLine(bytes);
    const bool whole = net::raw::holdsWholeHead(bytes);
    auto received = net::raw::exchange(server().port(), bytes, !whole, true, line.method == "HEAD");
    if (!received) fault("the server neither answered nor closed the connection");
    if (net::raw::onlyInterimReplies(received->bytes)) return 0; // closed without a final reply
    auto reply = net::raw::firstReply(received->bytes, line.method == "HEAD");
    if (!reply && received->reset) return 0; // what had come was dropped with the reset
    if (!reply) fault("a reply that is not HTTP: " + received->bytes.substr(0, 200));
    const bool known = line.path == "/provided" || line.path == "/memory" || line.path == "/chunked";
    if (line.method == "GET" && known && (reply->complete || !received->reset)) {
        if (auto problem = net::raw::faultInReplyToGet(*reply, content()))
            fault(*problem + " (status " + std::to_string(reply->status) + ")");
    }
    return reply->status;
}

} // namespace loopback_fuzz
