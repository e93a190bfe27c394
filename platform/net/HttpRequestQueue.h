#pragma once
// A queue of HTTP requests that runs at most maxConcurrentOperationCount of them at once (1 by default:
// one at a time, in the order they were added). A failed request does not stop the others unless
// setShouldCancelAllRequestsOnFailure(true).
//
// Thread contract: main thread only (requests report their end there). The queue holds the requests it
// has not finished; the handlers run after each request's own callbacks.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/net/HttpRequest.h"

namespace net {

class HttpRequestQueue : public std::enable_shared_from_this<HttpRequestQueue> {
public:
    using RequestHandler = std::function<void(const std::shared_ptr<HttpRequest>&)>;

    static std::shared_ptr<HttpRequestQueue> create();

    int maxConcurrentOperationCount() const { return maxConcurrent_; }
    void setMaxConcurrentOperationCount(int count);
    // A suspended queue starts nothing new; requests already running go on.
    bool isSuspended() const { return suspended_; }
    void setSuspended(bool suspended);
    void setShouldCancelAllRequestsOnFailure(bool on) { cancelAllOnFailure_ = on; }
    // With one request at a time: hand the next waiting requests (at most kHandedOverAtMost) to the
    // network thread while one runs, each to begin there the moment the one before it ends
    // (HttpRequest::startAsynchronousAfter), so that no trip through the main thread separates two
    // transfers. Still one transfer at a time on the wire, in the order added; handed-over requests count
    // as running (a suspended queue lets them go on). Off by default. The limit covers a dozen stories of
    // the download engine (three or four requests each): a main thread busy for a while (listing many
    // stories in one turn, or waiting for a core on a loaded machine while each small picture takes well
    // under a millisecond) leaves no gap on the wire.
    static constexpr int kHandedOverAtMost = 48;
    void setStartsNextOnNetworkThread(bool on);
    bool startsNextOnNetworkThread() const { return startsNext_; }

    void addOperation(const std::shared_ptr<HttpRequest>& request);
    // Cancels every request, running or waiting; each reports its cancellation.
    void cancelAllOperations();
    // Requests waiting or running.
    size_t operationCount() const { return waiting_.size() + running_.size(); }
    size_t runningCount() const { return running_.size(); }

    void setRequestDidFinishHandler(RequestHandler h) { didFinish_ = std::move(h); }
    void setRequestDidFailHandler(RequestHandler h) { didFail_ = std::move(h); }
    // Called when the last request of the queue has ended (cancelled ones included, once they reported).
    void setQueueDidFinishHandler(std::function<void()> h) { queueDidFinish_ = std::move(h); }

private:
    HttpRequestQueue() = default;
    void startWaiting();
    void requestEnded(const std::shared_ptr<HttpRequest>& request);

    int maxConcurrent_ = 1;
    bool suspended_ = false;
    bool cancelAllOnFailure_ = false;
    bool startsNext_ = false;
    std::deque<std::shared_ptr<HttpRequest>> waiting_;
    std::vector<std::shared_ptr<HttpRequest>> running_;
    // Cancelled before they ran, their cancellation not yet reported: the queue has not finished until
    // they have.
    std::vector<std::shared_ptr<HttpRequest>> ending_;
    RequestHandler didFinish_;
    RequestHandler didFail_;
    std::function<void()> queueDidFinish_;
};

} // namespace net
