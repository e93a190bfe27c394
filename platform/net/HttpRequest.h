#pragma once
// One HTTP request of the shared HTTP client (HttpClient): URL, method, body from memory or a file,
// headers, cookies, an inactivity time-out with retries, gzip of the body and of replies, progress,
// download to a file with byte-range resume, and cancellation.
//
// Configuration is one value, RequestConfig, written by the setters below (or all at once by
// setConfig()) and frozen once the request has been built:
//
//     auto request = net::HttpRequest::create(url);
//     request->setTimeOutSeconds(8);                  // main thread, before start
//     request->setCompletionHandler([](const auto& r) { use(r->responseData()); });
//     request->startAsynchronous();                   // from here on every setter is refused
//
// Threads:
// - Configure the request on the main thread before startAsynchronous(), or on the network thread from
//   requestStartedOnRequestThread(), which runs before the body and headers are built. A setter called at
//   any other time (after start, from another thread) is refused: it changes nothing and logs an error,
//   and in debug builds a setter called off the main thread outside the build steps aborts.
// - The body and headers are built on the network thread, once per request (a retry on time-out reuses
//   them); then the configuration is frozen and the network thread reads only that frozen copy.
//   Subclasses may override buildPostBody(), buildRequestHeaders(), decodeResponse(),
//   isResponseCompressed() and responseData(); the first three run on the network thread.
// - startAsynchronous() and every delivery run on the main thread (core::RunLoop::main()); after
//   finished or failed has been delivered, no further callback comes.
// - cancel() may be called from any thread; the request then fails with kRequestCancelledError, delivered
//   on the main run loop, and nothing else is delivered after it. Once cancel() has returned, a file
//   download writes nothing more: no byte, no new temporary file, no move to the destination (the caller
//   may delete its files at once).
// - Configuration getters and response accessors may be called from any thread; the body is complete
//   once finished is delivered.
//
// Ownership: the client holds the request while it runs; delegates are held weakly, handlers strongly
// (capture weak pointers in them).
//
// Replies: every completed reply is "finished", whatever its status, except that
// - a file download whose reply is not 2xx fails with kHttpStatusError and never touches the files (an
//   error body must never pass for the file). A resumed download accepts 206 only when "Content-Range"
//   starts where the partial file ends; a 200 starts the file over;
// - a reply kept in memory that grows past maxResponseBytes (32 MiB by default) fails with
//   kResponseTooLargeError as soon as it passes the cap, and the bytes kept are let go (the buffer never
//   grows past the cap); so does a file download past maxDownloadBytes (when set);
// - a streamed reply (setStreamsResponseData) is not capped, but it is held back: while 4 MiB of it wait for
//   the main loop to deliver them, the transfer pauses (neither a stall nor a failure), so a main loop that
//   does not run or a consumer that does not keep up never piles a reply that does not end up in memory;
// - a reply announced as gzip that does not inflate fails with kCompressionError: the raw bytes never pass
//   for the plain reply.
// Time-outs: timeOutSeconds counts silence (no byte moving) per attempt; totalTimeOutSeconds, when set,
// bounds the whole request from the first start, retries included. Both fail with kRequestTimedOutError.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/net/RequestConfig.h"

namespace net {

class HttpRequest;

// Optional callbacks (empty bodies by default).
class HttpRequestDelegate {
public:
    virtual ~HttpRequestDelegate() = default;
    // Network thread, before the body and headers are built: the last moment to change the URL, body or
    // headers, or to cancel the request, which then sends nothing. Must be safe to call off the main thread.
    virtual void requestStartedOnRequestThread(const std::shared_ptr<HttpRequest>&) {}
    virtual void requestStarted(const std::shared_ptr<HttpRequest>&) {}
    virtual void requestDidReceiveResponseHeaders(const std::shared_ptr<HttpRequest>&, const HeaderMap&) {}
    // Only when setStreamsResponseData(true): each chunk of the body, which is then not kept.
    virtual void requestDidReceiveData(const std::shared_ptr<HttpRequest>&, const std::string&) {}
    virtual void requestFinished(const std::shared_ptr<HttpRequest>&) {}
    virtual void requestFailed(const std::shared_ptr<HttpRequest>&) {}
};

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    using Callback = std::function<void(const std::shared_ptr<HttpRequest>&)>;
    // (bytes done, bytes expected; 0 when unknown). For downloads the counts include a resumed file's part.
    using ProgressHandler = std::function<void(uint64_t done, uint64_t total)>;

    enum class State { Ready, Running, Finished, Failed, Cancelled };

    explicit HttpRequest(std::string url);
    static std::shared_ptr<HttpRequest> create(std::string url);
    virtual ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // --- Configuration -----------------------------------------------------------------------------
    // The whole configuration: the frozen copy once built, else the one being written.
    RequestConfig config() const;
    // Replaces the whole configuration (refused like every setter once the request has started).
    void setConfig(RequestConfig config);
    // Whether the configuration is frozen (the request has been built on the network thread).
    bool isConfigurationFrozen() const { return frozen_.load(); }

    std::string url() const;
    void setUrl(std::string url);
    // "GET" by default. A non-empty body turns "GET", "HEAD" and "DELETE" into "POST".
    std::string requestMethod() const;
    void setRequestMethod(std::string method);

    // Body in memory (replaces any body file) ...
    void setPostBody(std::string body);
    void appendPostData(const std::string& bytes);
    std::string postBody() const;
    // ... or streamed from a file (replaces any memory body).
    void setPostBodyFilePath(std::string path);
    std::string postBodyFilePath() const;

    void addRequestHeader(const std::string& name, const std::string& value);
    void removeRequestHeader(const std::string& name);
    HeaderMap requestHeaders() const;
    // Cookies sent with this request besides the shared cookie store's.
    void addRequestCookie(const std::string& name, const std::string& value);
    // Whether the shared cookie store is used (sends stored cookies, keeps received ones). Default true.
    bool useCookiePersistence() const;
    void setUseCookiePersistence(bool on);
    std::string userAgent() const;
    void setUserAgent(std::string agent);

    // Seconds without any byte moving after which the request times out (10 by default).
    double timeOutSeconds() const;
    void setTimeOutSeconds(double seconds);
    // Seconds from the first start after which the request fails, whatever moves (0 = none, the default).
    double totalTimeOutSeconds() const;
    void setTotalTimeOutSeconds(double seconds);
    // Cap on a reply kept in memory; past it the request fails with kResponseTooLargeError.
    uint64_t maxResponseBytes() const;
    void setMaxResponseBytes(uint64_t bytes);
    // How many times a timed-out request starts again before failing with kRequestTimedOutError.
    int numberOfTimesToRetryOnTimeout() const;
    void setNumberOfTimesToRetryOnTimeout(int count);
    int retryCount() const;

    // gzip the body and send "Content-Encoding: gzip". Default false.
    bool shouldCompressRequestBody() const;
    void setShouldCompressRequestBody(bool on);
    // Send "Accept-Encoding: gzip" and inflate a gzip reply (once it is complete). Default true. Off, a
    // download to a file refuses a reply that comes encoded anyway (kCompressionError, the file untouched).
    bool allowCompressedResponse() const;
    void setAllowCompressedResponse(bool on);
    bool shouldRedirect() const;
    void setShouldRedirect(bool on);
    bool validatesSecureCertificate() const;
    void setValidatesSecureCertificate(bool on);

    // Download into a file: bytes go to the temporary path (destination + ".download" when not set) and
    // the file moves to the destination when the download succeeds.
    std::string downloadDestinationPath() const;
    void setDownloadDestinationPath(std::string path);
    std::string temporaryFileDownloadPath() const;
    void setTemporaryFileDownloadPath(std::string path);
    // Continue an existing temporary file with a byte range. Default false (the file starts over).
    bool allowResumeForFileDownloads() const;
    void setAllowResumeForFileDownloads(bool on);
    // Resume only what is known to be the same file (default false; only with resume allowed). The reply
    // that begins the temporary file leaves its validator beside it, in resumeValidatorPath(temporary path),
    // written atomically once the file has been started over and before its first byte: a strong "ETag", else
    // "Last-Modified", and an MD5 the server gives ("Content-MD5", or "Digest: md5="). A resume then sends
    // "If-Range" with the validator, so that a server whose file changed answers 200 and the file starts
    // over; with only a digest it sends a plain "Range" and checks the whole file's digest at the end (a
    // mismatch removes the file and fails with kResumeMismatchError); with nothing to check by (no record,
    // an unreadable one, a weak tag alone) the file starts over rather than be continued. A 206 naming
    // another strong "ETag" than the one recorded fails with kBadContentRangeError. The record is removed
    // with the temporary file when the download moves it to its destination; an owner that keeps the
    // temporary file (needsRemoveTemporaryFileAfterDownload false) removes the record with it.
    bool validatesResume() const;
    void setValidatesResume(bool on);
    static std::string resumeValidatorPath(const std::string& temporaryPath);
    // Cap on the downloaded file, a resumed part included (0, the default: none). A reply that announces
    // more fails with kResponseTooLargeError before the file is touched; one that grows past it fails with
    // it as soon as the next bytes would pass the cap (the file then holds at most the cap, and is never
    // moved to the destination).
    uint64_t maxDownloadBytes() const;
    void setMaxDownloadBytes(uint64_t bytes);
    // When false the finished download stays at the temporary path (not moved, not removed). Default true.
    bool needsRemoveTemporaryFileAfterDownload() const;
    void setNeedsRemoveTemporaryFileAfterDownload(bool on);

    // Deliver body chunks to requestDidReceiveData / the data handler instead of keeping them.
    void setStreamsResponseData(bool on);
    // The revalidation cache (see DownloadCache); the class default at creation, nullptr for none.
    std::shared_ptr<DownloadCache> downloadCache() const;
    void setDownloadCache(std::shared_ptr<DownloadCache> cache);
    // The cap this request's body bytes count against (see BandwidthLimit); none by default: the request is
    // never held back, whatever other requests are capped at. The limit's rate may change while it runs.
    std::shared_ptr<BandwidthLimit> bandwidthLimit() const;
    void setBandwidthLimit(std::shared_ptr<BandwidthLimit> limit);

    std::weak_ptr<HttpRequestDelegate> delegate() const;
    void setDelegate(std::weak_ptr<HttpRequestDelegate> delegate);
    // Handler forms of the delegate's main-thread callbacks; both are called when both are set.
    void setStartedOnRequestThreadHandler(Callback handler); // network thread
    void setCompletionHandler(Callback handler);
    void setFailedHandler(Callback handler);
    void setHeadersHandler(std::function<void(const std::shared_ptr<HttpRequest>&, const HeaderMap&)> h);
    // Network thread: the final reply's headers once the client accepted them (a download's file is open),
    // before any byte of its body is kept. Runs under the download's file lock, never after cancel() has
    // returned, and not for a reply answered from the download cache. For an owner that records what the
    // reply announces before the body lands, whether or not the main thread is running.
    void setHeadersOnRequestThreadHandler(
        std::function<void(const std::shared_ptr<HttpRequest>&, const HeaderMap&)> h);
    void setDataHandler(std::function<void(const std::shared_ptr<HttpRequest>&, const std::string&)> h);
    void setDownloadProgressHandler(ProgressHandler handler);
    void setUploadProgressHandler(ProgressHandler handler);
    // Free-form tag for the owner.
    int tag() const { return tag_.load(); }
    void setTag(int tag) { tag_.store(tag); }

    // --- Running -----------------------------------------------------------------------------------
    // Hands the request to HttpClient::shared(). A request runs once; starting it again does nothing.
    void startAsynchronous();
    // The same, but the network thread begins the transfer only once `previous` has ended there (at once
    // when it is not running): a queue keeps one transfer on the wire with no gap between two. The request
    // counts as running from here on (cancel() works as usual); its start is delivered when it begins.
    void startAsynchronousAfter(const std::shared_ptr<HttpRequest>& previous);
    // Whether the request after `previous` may go, asked on the network thread: see startAsynchronousWhen.
    using StartCondition = std::function<bool(const std::shared_ptr<HttpRequest>& previous)>;
    // The same, for an owner that picks each request from the reply to the one before: the transfer begins
    // only when `previous` has ended with a complete reply (finished, whatever its status) and `when`
    // answers true for it. `when` runs once, on the network thread, as soon as that reply is in (before or
    // after previous's finished is delivered); it may read previous's response accessors and must touch
    // nothing of the main thread's. Otherwise (previous failed or was cancelled, or `when` answered false)
    // not a byte of this request is sent: it is cancelled, and its cancellation is delivered after
    // previous's end. So the next request goes out without a trip through the main loop, and only when the
    // reply asks for it.
    void startAsynchronousWhen(const std::shared_ptr<HttpRequest>& previous, StartCondition when);
    void cancel();
    // Drops the delegate and handlers, then cancels: nothing is delivered afterwards.
    void clearDelegatesAndCancel();

    State state() const { return state_.load(); }
    bool isExecuting() const { return state() == State::Running; }
    bool isFinished() const; // finished, failed or cancelled
    bool isCancelled() const { return state() == State::Cancelled; }

    // --- Response ----------------------------------------------------------------------------------
    int responseStatusCode() const;
    std::string responseStatusMessage() const;
    HeaderMap responseHeaders() const;
    std::optional<std::string> responseHeader(const std::string& name) const;
    // Cookies the final reply set (name -> value).
    std::map<std::string, std::string> responseCookies() const;
    // The error of a failed or cancelled request.
    std::optional<core::Error> error() const;
    // The reply body as received (memory requests).
    std::string rawResponseData() const;
    // The plain reply: rawResponseData() inflated when isResponseCompressed(), decoded on the network
    // thread before finished is delivered; later calls answer the same bytes. A body that does not
    // inflate (the request then failed with kCompressionError) answers empty, never the raw bytes.
    virtual std::string responseData();
    std::string responseString() { return responseData(); }
    // True when "Content-Encoding" contains "gzip".
    virtual bool isResponseCompressed() const;

    // True when a 304 answer was answered with the reply stored in the download cache (status, headers
    // and body are then the stored ones).
    bool didUseCachedResponse() const;

    // Bytes of the body received in this run (not counting a resumed file's part); for a download into a
    // file, the bytes already in the file (what arrived is written before it is counted, and before the
    // progress handler hears of it).
    uint64_t totalBytesRead() const;
    // Bytes of the temporary file that the download continued from (0 when it started over).
    uint64_t partialDownloadSize() const;
    // The whole length expected: "Content-Length" (+ the resumed part), or the total of "Content-Range".
    uint64_t contentLength() const;

protected:
    // Builds the bytes to send from the body (gzip when asked). Runs once, on the network thread; a
    // failure fails the request with the error. Subclasses that transform the body further call this
    // first, then setBodyToSend().
    virtual core::Status buildPostBody();
    // Adds the headers the flags ask for (user agent, gzip headers). Runs once, on the network thread,
    // after buildPostBody(). "Content-Length" and "Range" are added by the client afterwards.
    virtual void buildRequestHeaders();
    // The bytes that go on the wire (memory bodies), as built so far: the post body itself unless a build
    // step set others.
    std::string bodyToSend() const;
    void setBodyToSend(std::string bytes);
    // The file that goes on the wire (file bodies): the body file or its gzipped copy.
    std::string bodyFileToSend() const;
    // Turns the raw reply of a finished memory request into the plain reply (inflating a gzip reply) and
    // stores it with setDecodedResponse(). Runs once, on the network thread, before finished is delivered;
    // an error fails the request with it instead.
    virtual core::Status decodeResponse();
    void setDecodedResponse(std::string plain);
    // Main thread, once, right after the final delivery (finished, failed or cancelled, also when the
    // delegate and handlers were cleared): for subclasses that hold something for as long as the request
    // runs.
    virtual void requestDidEnd() {}
    // For setters of subclasses: true when the configuration may still be written now (see Threads);
    // otherwise logs the refusal of `what` and answers false.
    bool acceptsConfiguration(const char* what) const;

private:
    friend class HttpClient;
    friend struct Transfer;
    friend class HttpRequestQueue;

    // Main-thread deliveries; each checks that the request still runs.
    void deliverStarted();
    void deliverHeaders(const HeaderMap& headers);
    void deliverData(const std::string& chunk);
    void deliverProgress(bool upload, uint64_t done, uint64_t total);
    void deliverFinished();
    void deliverFailed(core::Error error);
    void deliverCancelled();
    // Calls the delegate's `callback`, then the handler held in `slot` (copied first), with the same
    // arguments. With `whileRunning` the handler is skipped when the delegate has ended the request.
    template <class Handler, class... Args>
    void notify(Handler HttpRequest::*slot,
                void (HttpRequestDelegate::*callback)(const std::shared_ptr<HttpRequest>&, Args...),
                bool whileRunning, std::type_identity_t<Args>... args);
    // The final delivery: notify() without the running check, then the end hook.
    void deliverEnd(Callback HttpRequest::*slot,
                    void (HttpRequestDelegate::*callback)(const std::shared_ptr<HttpRequest>&));
    // Calls the headers-on-request-thread handler (network thread, see its setter).
    void notifyHeadersOnRequestThread(const HeaderMap& headers);
    // Runs build steps once (network thread); answers the error that fails the request, if any.
    core::Status prepareOnNetworkThread();
    core::Status buildOnNetworkThread();
    void resetResponseForAttempt();
    // Freezes the configuration (network thread, end of the build steps).
    void freezeConfiguration();
    // The memory bytes that go on the wire, without a copy: network thread, once frozen (then neither the
    // frozen post body nor the bytes a build step set change again, and both live as long as the request).
    std::string_view memoryBodyToSend() const;
    // The frozen configuration; valid once frozen (network thread and after).
    const RequestConfig& frozenConfig() const { return *frozen_config_; }
    bool isBuildingHere() const;
    template <class F> auto readConfig(F read) const;
    template <class F> void writeConfig(const char* what, F write);
    // Called on the main thread after the final delivery (used by HttpRequestQueue).
    void setEndHook(std::function<void(const std::shared_ptr<HttpRequest>&)> hook);
    void runEndHook();
    // Drops every handler (mutex_ held by the caller).
    void releaseHandlersLocked();

    // The configuration: draft_ is written by the setters (main thread before start, network thread while
    // building); started_ is the copy taken at start, read by other threads until the build steps end;
    // frozen_config_ is the final copy, never changed again.
    RequestConfig draft_;
    mutable std::mutex configMutex_;
    std::shared_ptr<const RequestConfig> started_;
    std::shared_ptr<const RequestConfig> frozen_config_;
    std::atomic<bool> frozen_{false};
    std::atomic<std::thread::id> builder_{};

    mutable std::mutex mutex_;
    int retryCount_ = 0;
    // Held by cancel() while it changes the state, and by the network thread while it checks the state and
    // touches the download's files: a write either ends before a cancel or sees it.
    std::mutex fileWriteMutex_;

    std::weak_ptr<HttpRequestDelegate> delegate_;
    Callback startedOnThreadHandler_;
    Callback completionHandler_;
    Callback failedHandler_;
    std::function<void(const std::shared_ptr<HttpRequest>&, const HeaderMap&)> headersHandler_;
    std::function<void(const std::shared_ptr<HttpRequest>&, const HeaderMap&)> headersOnThreadHandler_;
    std::function<void(const std::shared_ptr<HttpRequest>&, const std::string&)> dataHandler_;
    ProgressHandler downloadProgress_;
    ProgressHandler uploadProgress_;
    std::function<void(const std::shared_ptr<HttpRequest>&)> endHook_;
    std::atomic<int> tag_{0};

    // Built once on the network thread.
    bool built_ = false;
    core::TimePoint firstStart_ = 0; // network thread
    // Set by a build step (gzip, or a subclass's transform); otherwise the post body goes as it is.
    std::string bodyToSend_;
    bool bodyToSendSet_ = false;
    std::string bodyFileToSend_;
    std::string compressedBodyFile_; // removed when the request is destroyed

    std::atomic<State> state_{State::Ready};
    // Set on the network thread once a transfer of this request ended with a complete reply (before its
    // finished is posted): what a conditional start behind it waits for.
    std::atomic<bool> replyComplete_{false};
    int status_ = 0;
    std::string statusMessage_;
    HeaderMap responseHeaders_;
    std::map<std::string, std::string> responseCookies_;
    std::optional<core::Error> error_;
    std::string raw_;
    std::optional<std::string> plain_;
    bool usedCache_ = false;
    uint64_t bytesRead_ = 0;
    uint64_t partial_ = 0;
    uint64_t contentLength_ = 0;
};

} // namespace net
