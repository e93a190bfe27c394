#pragma once
// makeStreamRequest: the request of a player that streams a file and resumes by itself from what it holds
// (the story loader AudioModel, the contest entry player). The answer is streamed as it arrives, not
// decompressed, not cached, and never retried inside the client: a retry would send the same range again
// and deliver bytes twice. With `rangeStart` it asks for the bytes from there on ("Range: bytes=N-").
// Each handler is the owner's member, called while the owner lives (the request holds it weakly).
//
//     auto request = makeStreamRequest(url, kTimeOutSeconds, held, weakSelf(), &Player::onResponse,
//                                      &Player::onData, &Player::onFinished, &Player::onFailed);
//     connection_ = request;
//     request->startAsynchronous();
//
// parseContentRange and headerNumber read the answer: whether it continues at the held length, and its
// length.
//
// Thread contract: any thread; the handlers run where the HTTP client calls them (the main thread).
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpRequest.h"

namespace stream_request {

// An unsigned decimal number and nothing else; nothing for an empty or partly numeric text.
inline std::optional<uint64_t> parseNumber(std::string_view text) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace stream_request

// A "Content-Range" value: "bytes <first>-<last>/<total>" or "bytes */<total>"; total 0 for "*".
struct ContentRange {
    std::optional<uint64_t> first; // nothing for "bytes */<total>"
    uint64_t total = 0;
};

// Nothing for a value of another unit, a missing part, a part that is not a number, or last before first.
inline std::optional<ContentRange> parseContentRange(std::string_view value) {
    constexpr std::string_view kUnit = "bytes ";
    if (value.substr(0, kUnit.size()) != kUnit) return std::nullopt;
    value.remove_prefix(kUnit.size());
    auto slash = value.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    ContentRange range;
    std::string_view span = value.substr(0, slash);
    std::string_view total = value.substr(slash + 1);
    if (total != "*") {
        auto t = stream_request::parseNumber(total);
        if (!t) return std::nullopt;
        range.total = *t;
    }
    if (span != "*") {
        auto dash = span.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        auto first = stream_request::parseNumber(span.substr(0, dash));
        auto last = stream_request::parseNumber(span.substr(dash + 1));
        if (!first || !last || *last < *first) return std::nullopt;
        range.first = first;
    }
    return range;
}

// A header holding one unsigned decimal number (Content-Length); nothing when it is missing or not one.
inline std::optional<uint64_t> headerNumber(const net::HeaderMap& headers, const char* name) {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return stream_request::parseNumber(it->second);
}

template <class Owner>
std::shared_ptr<net::HttpRequest>
makeStreamRequest(const std::string& url, double timeoutSeconds, std::optional<uint64_t> rangeStart,
                  std::weak_ptr<Owner> owner,
                  void (Owner::*onResponse)(const std::shared_ptr<net::HttpRequest>&),
                  void (Owner::*onData)(const std::shared_ptr<net::HttpRequest>&, const std::string&),
                  void (Owner::*onFinished)(const std::shared_ptr<net::HttpRequest>&),
                  void (Owner::*onFailed)(const std::shared_ptr<net::HttpRequest>&)) {
    auto request = net::HttpRequest::create(url);
    request->setStreamsResponseData(true);
    request->setTimeOutSeconds(timeoutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(0);
    request->setAllowCompressedResponse(false);
    request->setDownloadCache(nullptr);
    if (rangeStart) {
        request->addRequestHeader("Range", "bytes=" + std::to_string(*rangeStart) + "-");
    }
    request->setHeadersHandler(
        [owner, onResponse](const std::shared_ptr<net::HttpRequest>& r, const net::HeaderMap&) {
            if (auto self = owner.lock()) ((*self).*onResponse)(r);
        });
    request->setDataHandler(
        [owner, onData](const std::shared_ptr<net::HttpRequest>& r, const std::string& chunk) {
            if (auto self = owner.lock()) ((*self).*onData)(r, chunk);
        });
    request->setCompletionHandler([owner, onFinished](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = owner.lock()) ((*self).*onFinished)(r);
    });
    request->setFailedHandler([owner, onFailed](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = owner.lock()) ((*self).*onFailed)(r);
    });
    return request;
}
