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
// Thread contract: any thread; the handlers run where the HTTP client calls them (the main thread).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpRequest.h"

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
