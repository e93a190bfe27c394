#pragma once
// The process's HTTP client: one libcurl multi handle driven by one network thread. Requests
// (HttpRequest) are handed to it by startAsynchronous(); their callbacks go to the main run loop.
//
// Shared by every request: the cookie store and the connection cache. Bandwidth is capped per request, never
// for the client as a whole: a request may carry a BandwidthLimit (a token bucket measured on core::Clock,
// shared by the requests given the same limit); a transfer that finds its bucket empty pauses from its
// write or read callback and resumes when tokens return. Time-outs are measured on core::Clock too, so a
// test can make a request time out by advancing a manual clock.
//
// The network thread never polls: it sleeps in curl_multi_poll until a socket or curl timer is due, a
// command arrives (start, cancel), a limit changes its rate, the shared clock announces a jump (a manual
// clock moved or the clock was replaced), or, on the system clock, the nearest time-out or bucket refill
// computed from the deadlines.
//
// Thread contract: every public method may be called from any thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Error.h"
#include "platform/net/BandwidthLimit.h"

namespace net {

class HttpRequest;
struct Transfer;

class HttpClient {
public:
    // The process-wide client, never destroyed; its network thread starts on first use and stops at
    // shutdown().
    static HttpClient& shared();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Called by BandwidthLimit when its rate changes: the network thread looks at the buckets again (a
    // lifted cap resumes the transfers that wait for tokens at once).
    void bandwidthLimitChanged();

    // Empties the shared cookie store. Waits (bounded) for the network thread to do it.
    void clearCookies();
    // Number of requests running or waiting to be set up.
    size_t activeCount() const;
    // Waits until activeCount() is 0 (the network thread has let every transfer go: none writes any more),
    // at most `limit`; answers whether it is. Never on the main thread while it must deliver a start.
    bool waitUntilIdle(std::chrono::milliseconds limit) const;

    // Default time-out of new requests (seconds without progress). 10 by default.
    static double defaultTimeOutSeconds();
    static void setDefaultTimeOutSeconds(double seconds);
    // "User-Agent" of requests that set none: "<app.name>/<app.version>" from the configuration.
    static std::string defaultUserAgent();

    // libcurl's loading (about 25 libraries) holds the dynamic loader's lock throughout, and every thread's
    // first use of a thread-local with a destructor waits for that lock. A program whose launch must not
    // wait so holds the loading before the shared client is made and releases it once its first screen is
    // laid out; requests made meanwhile wait in the queue. Not held by default.
    static void holdLibraryLoading();
    static void releaseLibraryLoading();
    // Network threads waiting for the release (for tests).
    static int threadsHeldBeforeLoading();

    // Ends the network thread at exit: transfers in flight stop where they are (no callback follows), and
    // requests started later are dropped unanswered. Waits for the thread, which wakes at once from its
    // poll. Idempotent; any thread but the network thread.
    void shutdown();

    // Used by HttpRequest.
    void start(std::shared_ptr<HttpRequest> request);
    // Starts the request on the network thread the moment `previous` has ended there (finished, failed or
    // cancelled), without a trip through the main thread in between; at once when `previous` is not running.
    // With `when`, only if `previous` ended with a complete reply and `when` answers true for it; otherwise
    // the request is cancelled unsent (HttpRequest::startAsynchronousWhen).
    void startAfter(std::shared_ptr<HttpRequest> request, std::shared_ptr<HttpRequest> previous,
                    std::function<bool(const std::shared_ptr<HttpRequest>&)> when = nullptr);
    void cancel(const std::shared_ptr<HttpRequest>& request);

private:
    struct Command {
        enum Kind { Start, Cancel, Run } kind;
        std::shared_ptr<HttpRequest> request;
        std::function<void()> work;
        std::shared_ptr<HttpRequest> after; // Start: begin once this request's transfer has ended
        std::function<bool(const std::shared_ptr<HttpRequest>&)> when; // Start: and only if this allows
    };
    // A start waiting for the request before it to end.
    struct Parked {
        std::shared_ptr<HttpRequest> request;
        std::shared_ptr<HttpRequest> after;
        std::function<bool(const std::shared_ptr<HttpRequest>&)> when;
    };
    void post(Command command);
    void threadMain();
    void drainCommands();
    void startTransfer(const std::shared_ptr<HttpRequest>& request);
    // A start that waits for another request (startAfter); true when the request was parked.
    bool parkBehind(const Command& command);
    // Starts the parked requests whose predecessor has ended (or drops those whose condition does not
    // hold); answers whether any started or went.
    bool startParked();
    // Whether a start behind `after` with the condition `when` may begin now that `after` has ended.
    static bool mayFollow(const std::shared_ptr<HttpRequest>& after,
                          const std::function<bool(const std::shared_ptr<HttpRequest>&)>& when);
    // Cancels a pending start whose condition does not hold: nothing of it is sent.
    void dropStart(const std::shared_ptr<HttpRequest>& request);
    // Counts a pending start as begun (see drainCommands).
    void startCounted();
    // Sets up one attempt of a built request and adds it to the multi handle; on failure the request
    // fails and the answer is false.
    bool addAttempt(const std::shared_ptr<HttpRequest>& request);
    // How long the network thread may sleep before something it measures is due.
    int nextWaitMillis();
    void removeTransfer(Transfer* transfer);
    void finishTransfer(Transfer* transfer, int curlCode);
    void failTransfer(Transfer* transfer, const core::Error& error);
    void retryTransfer(Transfer* transfer);
    bool setUpEasy(Transfer* transfer);
    // Easy handles are kept for the next request (reset to their defaults): a new one allocates and
    // first touches its buffers on every request.
    void* takeEasy();
    void returnEasy(void* easy);
    void checkTimeouts();
    // Each file download that has received nothing since the last look, or is paused, writes the bytes it
    // holds (Transfer::unwritten), so that a stalled reply's file holds what arrived; one whose write fails
    // ends failed. Answers whether any download still holds bytes (then the thread looks again within
    // Transfer::kQuietWriteMillis).
    bool writeQuietTransfers();
    void serviceThrottle();
    // Resumes the streamed replies that waited for the main loop to take what they had posted (see
    // Transfer::streamedInFlight) once it has taken half.
    void resumeConsumedStreams();
    // Loads and sets up libcurl: the network thread's first work.
    void setUpCurl();
    // Wakes the network thread from its wait for sockets (no-op until it has set libcurl up).
    void wake();
    void publishStats();

    friend struct Transfer;

    // Made by the network thread when it starts (setUpCurl); other threads read multi_ under
    // commandsMutex_, and find it null until then.
    void* multi_ = nullptr; // CURLM*
    void* share_ = nullptr; // CURLSH*
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex shutdownMutex_;
    uint64_t clockObserver_ = 0;

    mutable std::mutex commandsMutex_;
    std::deque<Command> commands_;
    size_t pendingStarts_ = 0;

    // Network thread only.
    std::deque<std::unique_ptr<Transfer>> transfers_;
    // Starts waiting for the request before them to end; still pending starts.
    std::vector<Parked> parked_;
    bool parkedMayStart_ = false;  // a transfer or a parked start has gone since parked_ was last looked at
    std::vector<void*> spareEasy_; // CURL*
    // The limits published last time, so that one no transfer carries any more is published idle.
    std::vector<std::shared_ptr<BandwidthLimit>> publishedLimits_;

    mutable std::mutex statsMutex_;
    mutable std::condition_variable statsChanged_; // notified whenever the stats are published
    struct Stats {
        size_t activeTransfers = 0;
    } stats_;
};

} // namespace net
