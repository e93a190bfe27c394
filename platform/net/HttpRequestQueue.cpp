#include "platform/net/HttpRequestQueue.h"

#include <algorithm>

namespace net {

std::shared_ptr<HttpRequestQueue> HttpRequestQueue::create() {
    return std::shared_ptr<HttpRequestQueue>(new HttpRequestQueue());
}

void HttpRequestQueue::setMaxConcurrentOperationCount(int count) {
    maxConcurrent_ = count < 1 ? 1 : count;
    startWaiting();
}

void HttpRequestQueue::setSuspended(bool suspended) {
    suspended_ = suspended;
    startWaiting();
}

void HttpRequestQueue::addOperation(const std::shared_ptr<HttpRequest>& request) {
    std::weak_ptr<HttpRequestQueue> weak = weak_from_this();
    request->setEndHook([weak](const std::shared_ptr<HttpRequest>& r) {
        if (auto self = weak.lock()) {
            self->requestEnded(r);
        }
    });
    if (request->isFinished()) {
        return; // a request runs once: it reports its end (if it has not yet) and never starts
    }
    waiting_.push_back(request);
    startWaiting();
}

void HttpRequestQueue::startWaiting() {
    while (!suspended_ && !waiting_.empty() && static_cast<int>(running_.size()) < maxConcurrent_) {
        auto request = waiting_.front();
        waiting_.pop_front();
        if (request->isFinished()) {
            ending_.push_back(request); // cancelled while waiting; it reports by itself
            continue;
        }
        running_.push_back(request);
        request->startAsynchronous();
    }
}

void HttpRequestQueue::cancelAllOperations() {
    auto waiting = std::move(waiting_);
    waiting_.clear();
    auto running = running_;
    for (auto& r : waiting) {
        ending_.push_back(r);
        r->cancel();
    }
    for (auto& r : running) {
        r->cancel();
    }
}

void HttpRequestQueue::requestEnded(const std::shared_ptr<HttpRequest>& request) {
    auto self = shared_from_this(); // a handler may drop the last reference to the queue
    std::erase(running_, request);
    std::erase(waiting_, request);
    std::erase(ending_, request);
    bool succeeded = request->state() == HttpRequest::State::Finished;
    if (succeeded && didFinish_) {
        didFinish_(request);
    } else if (!succeeded && didFail_) {
        didFail_(request);
    }
    if (!succeeded && cancelAllOnFailure_ && !request->isCancelled()) {
        cancelAllOperations();
    }
    startWaiting();
    if (waiting_.empty() && running_.empty() && ending_.empty() && queueDidFinish_) {
        queueDidFinish_();
    }
}

} // namespace net
