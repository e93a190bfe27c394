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

void HttpRequestQueue::setStartsNextOnNetworkThread(bool on) {
    startsNext_ = on;
    startWaiting();
}

void HttpRequestQueue::startWaiting() {
    // Handing over, a few requests besides the one running wait on the network thread, each behind the one
    // handed over before it: the main thread may be busy for as long as they take without leaving a gap.
    const bool handOver = startsNext_ && maxConcurrent_ == 1;
    const int limit = handOver ? 1 + kHandedOverAtMost : maxConcurrent_;
    while (!suspended_ && !waiting_.empty() && static_cast<int>(running_.size()) < limit) {
        auto request = waiting_.front();
        waiting_.pop_front();
        if (request->isFinished()) {
            ending_.push_back(request); // cancelled while waiting; it reports by itself
            continue;
        }
        std::shared_ptr<HttpRequest> previous = handOver && !running_.empty() ? running_.back() : nullptr;
        running_.push_back(request);
        request->startAsynchronousAfter(previous);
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
