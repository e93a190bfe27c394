/*
 * Carries one HTTP exchange from its configuration to the end of its deliveries. Setters change a
 * draft; starting copies that draft for readers on other threads, moves the state from Ready to
 * Running and hands the request to the shared client. prepareOnNetworkThread then builds body and
 * headers and freezes the configuration, and the deliver methods bring the outcome to delegate and
 * handlers on the main thread. Finish, failure and cancel compete for one atomic change of state.
 * mutex_ guards handlers, error and reply, configMutex_ the published configuration copies, and
 * fileWriteMutex_ keeps cancel() apart from the network thread's file work.
 */
#include "platform/net/HttpRequest.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/DownloadCache.h"
#include "platform/net/Gzip.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"

namespace net {

namespace {

// The plain form of a reply body: inflated when it was announced as gzip.
core::Result<std::string> plainReplyBody(std::string raw, bool compressed) {
    // An empty body passes through even when gzip was announced, as the reply to a HEAD request
    // may do: there is no gzip stream to inflate and that is not an error.
    if (!compressed || raw.empty()) {
        return raw;
    }
    return core::gunzip(raw);
}

} // namespace

// A strict order that ignores case: neither "ETag" nor "etag" is less than the other, so an
// ordered container using it holds them as one key. The comparison ends at the first NUL byte.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

HttpRequest::HttpRequest(std::string url) {
    draft_.url = std::move(url);
    // The default is read once, here; a later change of it leaves requests that already exist as
    // they are.
    draft_.timeOutSeconds = HttpClient::defaultTimeOutSeconds();
    draft_.downloadCache = DownloadCache::defaultCache();
}

// Starting, cancelling and delivering call shared_from_this(), which throws unless a shared_ptr
// owns the request, so requests are made this way and not on the stack.
std::shared_ptr<HttpRequest> HttpRequest::create(std::string url) {
    return std::make_shared<HttpRequest>(std::move(url));
}

HttpRequest::~HttpRequest() {
    // Set only when buildPostBody made a compressed copy, so a body file named by the caller is
    // left in place. The error_code form keeps a failed removal from throwing out of the
    // destructor.
    if (!compressedBodyFile_.empty()) {
        std::error_code ec;
        std::filesystem::remove(compressedBodyFile_, ec);
    }
}

// --- Configuration ---------------------------------------------------------------------------------

#define LOCKED std::lock_guard<std::mutex> lock(mutex_)

// Members guarded by mutex_: a getter answers a copy taken under the lock, a setter replaces the member
// under it.
#define LOCKED_GETTER(getter, member)                                                                        \
    decltype(HttpRequest::member) HttpRequest::getter() const {                                              \
        LOCKED;                                                                                              \
        return member;                                                                                       \
    }
#define LOCKED_SETTER(setter, member)                                                                        \
    void HttpRequest::setter(decltype(member) value) {                                                       \
        LOCKED;                                                                                              \
        member = std::move(value);                                                                           \
    }

// builder_ holds a thread's id only from the start of prepareOnNetworkThread until the freeze.
// Outside that time it is the empty id, which equals no running thread's, so this answers false
// everywhere.
bool HttpRequest::isBuildingHere() const {
    return builder_.load() == std::this_thread::get_id();
}

// Configuration is open in two periods: before start, on the main thread, and during the build, on
// the building thread. The second lets a started-on-request-thread handler still adjust the
// request. At other times the change is logged and dropped, and the caller gets no error.
bool HttpRequest::acceptsConfiguration(const char* what) const {
    if (isBuildingHere()) {
        return true;
    }
    if (state() == State::Ready && !frozen_.load()) {
        // Before start the request belongs to the main thread.
        STORYAPP_DCHECK_MAIN_THREAD();
        return true;
    }
    LOG_ERROR("net", "refused " << what << ": the request has started and its configuration is fixed");
    return false;
}

// Reads from the copy the calling thread may see: the draft while it owns it (configuring before start,
// or building on the network thread), otherwise the copy taken at start or the frozen one.
template <class F> auto HttpRequest::readConfig(F read) const {
    // No lock is needed here: freezeConfiguration fills frozen_config_ before it sets the flag,
    // and built_ keeps the freeze from happening twice. This check must come first, because the
    // freeze has moved the draft's contents away.
    if (frozen_.load()) {
        return read(*frozen_config_);
    }
    // The building thread skips the copy taken at start; otherwise it would not see its own
    // changes to the draft.
    if (!isBuildingHere()) {
        std::shared_ptr<const RequestConfig> started;
        {
            std::lock_guard<std::mutex> lock(configMutex_);
            started = started_;
        }
        // The local shared_ptr keeps the copy alive, so the read can run without the lock.
        if (started) {
            return read(*started);
        }
    }
    return read(draft_);
}

template <class F> void HttpRequest::writeConfig(const char* what, F write) {
    if (acceptsConfiguration(what)) {
        write(draft_);
    }
}

RequestConfig HttpRequest::config() const {
    return readConfig([](const RequestConfig& c) { return c; });
}
void HttpRequest::setConfig(RequestConfig config) {
    // Replaces the whole draft, so the URL, timeout and cache set by the constructor go too unless
    // the new configuration carries them.
    writeConfig("setConfig", [&](RequestConfig& c) { c = std::move(config); });
}

void HttpRequest::freezeConfiguration() {
    // The draft is read no more once frozen (readers look at the frozen copy first): it moves, body and all.
    auto frozen = std::make_shared<const RequestConfig>(std::move(draft_));
    {
        std::lock_guard<std::mutex> lock(configMutex_);
        frozen_config_ = std::move(frozen);
    }
    // The flag goes up only after the pointer is in place, since readers follow the pointer
    // without a lock once they see it. Until then other threads go on reading the copy taken at
    // start. Clearing builder_ afterwards ends this thread's right to configure.
    frozen_.store(true);
    builder_.store(std::thread::id{});
}

// Field accessors: one getter and one setter per field of RequestConfig.
#define CONFIG_FIELD(Type, getter, setter, field)                                                            \
    Type HttpRequest::getter() const {                                                                       \
        return readConfig([](const RequestConfig& c) { return c.field; });                                   \
    }                                                                                                        \
    void HttpRequest::setter(Type value) {                                                                   \
        writeConfig(#setter, [&](RequestConfig& c) { c.field = std::move(value); });                         \
    }

// Getters return by value. For the cache and the bandwidth limit that copies the pointer alone, so
// the caller shares the object with the request.
CONFIG_FIELD(std::string, url, setUrl, url)
CONFIG_FIELD(std::string, requestMethod, setRequestMethod, method)
CONFIG_FIELD(bool, useCookiePersistence, setUseCookiePersistence, useCookiePersistence)
CONFIG_FIELD(std::string, userAgent, setUserAgent, userAgent)
CONFIG_FIELD(double, timeOutSeconds, setTimeOutSeconds, timeOutSeconds)
CONFIG_FIELD(double, totalTimeOutSeconds, setTotalTimeOutSeconds, totalTimeOutSeconds)
CONFIG_FIELD(uint64_t, maxResponseBytes, setMaxResponseBytes, maxResponseBytes)
CONFIG_FIELD(bool, shouldCompressRequestBody, setShouldCompressRequestBody, compressBody)
CONFIG_FIELD(bool, allowCompressedResponse, setAllowCompressedResponse, allowCompressedResponse)
CONFIG_FIELD(bool, shouldRedirect, setShouldRedirect, redirect)
CONFIG_FIELD(bool, validatesSecureCertificate, setValidatesSecureCertificate, validatesCertificate)
CONFIG_FIELD(std::string, downloadDestinationPath, setDownloadDestinationPath, destinationPath)
CONFIG_FIELD(bool, allowResumeForFileDownloads, setAllowResumeForFileDownloads, allowResume)
CONFIG_FIELD(bool, validatesResume, setValidatesResume, validateResume)
CONFIG_FIELD(uint64_t, maxDownloadBytes, setMaxDownloadBytes, maxDownloadBytes)
CONFIG_FIELD(std::shared_ptr<DownloadCache>, downloadCache, setDownloadCache, downloadCache)
CONFIG_FIELD(std::shared_ptr<BandwidthLimit>, bandwidthLimit, setBandwidthLimit, bandwidthLimit)
CONFIG_FIELD(bool, needsRemoveTemporaryFileAfterDownload, setNeedsRemoveTemporaryFileAfterDownload,
             removeTemporaryAfterDownload)

#undef CONFIG_FIELD

void HttpRequest::setPostBody(std::string body) {
    // A body is held either in memory or as a file path, and the last setter wins. Clearing the
    // path matters because buildPostBody looks at the file first and would send it in place of
    // these bytes.
    writeConfig("setPostBody", [&](RequestConfig& c) {
        c.postBody = std::move(body);
        c.postBodyFile.clear();
    });
}
void HttpRequest::appendPostData(const std::string& bytes) {
    // Appending also drops a body file. After setPostBodyFilePath, appending "a" and then "b"
    // gives the memory body "ab", with nothing of the file in it.
    writeConfig("appendPostData", [&](RequestConfig& c) {
        c.postBody += bytes;
        c.postBodyFile.clear();
    });
}
std::string HttpRequest::postBody() const {
    return readConfig([](const RequestConfig& c) { return c.postBody; });
}
void HttpRequest::setPostBodyFilePath(std::string path) {
    writeConfig("setPostBodyFilePath", [&](RequestConfig& c) {
        c.postBodyFile = std::move(path);
        c.postBody.clear();
    });
}
std::string HttpRequest::postBodyFilePath() const {
    return readConfig([](const RequestConfig& c) { return c.postBodyFile; });
}

void HttpRequest::addRequestHeader(const std::string& name, const std::string& value) {
    // A second value for the same name replaces the first.
    writeConfig("addRequestHeader", [&](RequestConfig& c) { c.headers[name] = value; });
}
void HttpRequest::removeRequestHeader(const std::string& name) {
    writeConfig("removeRequestHeader", [&](RequestConfig& c) { c.headers.erase(name); });
}
HeaderMap HttpRequest::requestHeaders() const {
    return readConfig([](const RequestConfig& c) { return c.headers; });
}
void HttpRequest::addRequestCookie(const std::string& name, const std::string& value) {
    // Unlike headers, cookies are appended: adding the same name twice keeps both entries, in the
    // order they were added.
    writeConfig("addRequestCookie", [&](RequestConfig& c) { c.cookies.emplace_back(name, value); });
}

void HttpRequest::setNumberOfTimesToRetryOnTimeout(int count) {
    // A negative count is stored as 0, so -1 means no retries.
    writeConfig("setNumberOfTimesToRetryOnTimeout",
                [&](RequestConfig& c) { c.retriesOnTimeout = count < 0 ? 0 : count; });
}
int HttpRequest::numberOfTimesToRetryOnTimeout() const {
    return readConfig([](const RequestConfig& c) { return c.retriesOnTimeout; });
}
LOCKED_GETTER(retryCount, retryCount_)

std::string HttpRequest::temporaryFileDownloadPath() const {
    return readConfig([](const RequestConfig& c) { return c.temporaryDownloadPath(); });
}
void HttpRequest::setTemporaryFileDownloadPath(std::string path) {
    writeConfig("setTemporaryFileDownloadPath", [&](RequestConfig& c) { c.temporaryPath = std::move(path); });
}
void HttpRequest::setStreamsResponseData(bool on) {
    writeConfig("setStreamsResponseData", [&](RequestConfig& c) { c.streamsData = on; });
}

// The delegate is held weakly: each use must lock() it, and one that has been destroyed simply
// gets no more callbacks.
LOCKED_GETTER(delegate, delegate_)
LOCKED_SETTER(setDelegate, delegate_)
LOCKED_SETTER(setStartedOnRequestThreadHandler, startedOnThreadHandler_)
LOCKED_SETTER(setCompletionHandler, completionHandler_)
LOCKED_SETTER(setFailedHandler, failedHandler_)
LOCKED_SETTER(setHeadersHandler, headersHandler_)
LOCKED_SETTER(setHeadersOnRequestThreadHandler, headersOnThreadHandler_)
LOCKED_SETTER(setDataHandler, dataHandler_)
LOCKED_SETTER(setDownloadProgressHandler, downloadProgress_)
LOCKED_SETTER(setUploadProgressHandler, uploadProgress_)
LOCKED_SETTER(setEndHook, endHook_)

void HttpRequest::releaseHandlersLocked() {
    // The caller must hold mutex_. The end hook is left out on purpose of its use after
    // clearDelegatesAndCancel, where it still has to run; delegate_ is weak and keeps nothing
    // alive.
    startedOnThreadHandler_ = nullptr;
    completionHandler_ = nullptr;
    failedHandler_ = nullptr;
    headersHandler_ = nullptr;
    headersOnThreadHandler_ = nullptr;
    dataHandler_ = nullptr;
    downloadProgress_ = nullptr;
    uploadProgress_ = nullptr;
}

// --- Running ---------------------------------------------------------------------------------------

void HttpRequest::startAsynchronous() {
    startAsynchronousAfter(nullptr);
}

void HttpRequest::startAsynchronousAfter(const std::shared_ptr<HttpRequest>& previous) {
    startAsynchronousWhen(previous, nullptr);
}

void HttpRequest::startAsynchronousWhen(const std::shared_ptr<HttpRequest>& previous, StartCondition when) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state() != State::Ready) {
        return;
    }
    {
        // Other threads read this copy until the network thread has built and frozen the request.
        auto started = std::make_shared<const RequestConfig>(draft_);
        std::lock_guard<std::mutex> lock(configMutex_);
        // Published before the state becomes Running: from then on the draft may be changed by the
        // building thread, and other threads must have a copy of their own to read.
        started_ = std::move(started);
    }
    State expected = State::Ready;
    // A cancel() on another thread may have won since the check above. The request then does not
    // go to the client, and cancel() has its own end delivery under way.
    if (!state_.compare_exchange_strong(expected, State::Running)) {
        return;
    }
    // The request already counts as Running while it waits behind `previous`, so cancelling it in
    // that time goes through the client as well.
    if (previous) {
        HttpClient::shared().startAfter(shared_from_this(), previous, std::move(when));
    } else if (when) {
        HttpClient::shared().startAfter(shared_from_this(), nullptr, std::move(when)); // never goes
    } else {
        HttpClient::shared().start(shared_from_this());
    }
}

void HttpRequest::cancel() {
    State s = State::Ready;
    {
        // The network thread checks the state under this lock before each touch of the download's files.
        std::lock_guard<std::mutex> writeLock(fileWriteMutex_);
        s = state_.load();
        // A failed exchange reloads s, so the loop repeats after a spurious failure and stops once
        // another ending has won. On success s keeps the state from before the cancel, which
        // decides below whether the client must be told.
        while ((s == State::Ready || s == State::Running) &&
               !state_.compare_exchange_weak(s, State::Cancelled)) {
        }
        // Already ended, or cancelled before: returning here keeps a second cancel() from posting
        // a second end delivery.
        if (s != State::Ready && s != State::Running) {
            return;
        }
    }
    {
        // Stored before the delivery is posted, so the failed handler finds the cancellation in
        // error().
        LOCKED;
        error_ = makeHttpError(kRequestCancelledError, "The request was cancelled");
    }
    auto self = shared_from_this();
    // A request cancelled while still Ready was not handed to the client, so there is nothing to
    // stop there; its end is still delivered.
    if (s == State::Running) {
        HttpClient::shared().cancel(self);
    }
    // cancel() may run on any thread while the end callbacks belong to the main one, hence the
    // post. The captured pointer keeps the request alive until then.
    core::RunLoop::main()->post([self] { self->deliverCancelled(); });
}

void HttpRequest::clearDelegatesAndCancel() {
    {
        // Cleared before cancelling, so the end delivery finds no delegate or handler to call.
        // requestDidEnd() and the end hook still run.
        LOCKED;
        delegate_.reset();
        releaseHandlersLocked();
    }
    cancel();
}

bool HttpRequest::isFinished() const {
    // The state changes before the end callbacks run, so this can be true while they are still to
    // come; after cancel() that lasts until the main run loop reaches the posted delivery.
    State s = state();
    return s == State::Finished || s == State::Failed || s == State::Cancelled;
}

// --- Deliveries (main thread) ----------------------------------------------------------------------

void HttpRequest::deliverStarted() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The request may have been cancelled before this delivery came to run; it is then dropped, so
    // the delegate is not told of a start after the cancel.
    if (state() != State::Running) {
        return;
    }
    if (auto d = delegate().lock()) {
        d->requestStarted(shared_from_this());
    }
}

// Calls the delegate first and then the handler in `slot`. The handler is copied under the lock
// and called outside it, so it may use this request's accessors, which take the same non-recursive
// mutex. type_identity_t leaves Args to be deduced from the callback alone: a plain HeaderMap
// argument would otherwise conflict with its const HeaderMap& parameter.
template <class Handler, class... Args>
void HttpRequest::notify(Handler HttpRequest::*slot,
                         void (HttpRequestDelegate::*callback)(const std::shared_ptr<HttpRequest>&, Args...),
                         bool whileRunning, std::type_identity_t<Args>... args) {
    auto self = shared_from_this();
    Handler handler;
    {
        LOCKED;
        handler = this->*slot;
    }
    if (auto d = delegate().lock()) {
        (d.get()->*callback)(self, args...);
    }
    // The delegate may just have cancelled the request, so the state is read again before the
    // handler runs. Ends pass false, because by then the state has already left Running and the
    // handler would be skipped.
    if (handler && (!whileRunning || state() == State::Running)) {
        handler(self, args...);
    }
}

void HttpRequest::deliverHeaders(const HeaderMap& headers) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state() != State::Running) {
        return;
    }
    notify(&HttpRequest::headersHandler_, &HttpRequestDelegate::requestDidReceiveResponseHeaders, true,
           headers);
}

void HttpRequest::notifyHeadersOnRequestThread(const HeaderMap& headers) {
    std::function<void(const std::shared_ptr<HttpRequest>&, const HeaderMap&)> handler;
    {
        // mutex_ is let go before the handler runs, but fileWriteMutex_ is held throughout. The
        // handler can therefore read the request, but must not call cancel() on it, which takes
        // that same lock.
        LOCKED;
        handler = headersOnThreadHandler_;
    }
    if (!handler) {
        return;
    }
    // Under the file lock: a cancel either waits for the handler or is seen here.
    std::lock_guard<std::mutex> writeLock(fileWriteMutex_);
    if (state() != State::Running) {
        return;
    }
    handler(shared_from_this(), headers);
}

void HttpRequest::deliverData(const std::string& chunk) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state() != State::Running) {
        return;
    }
    notify(&HttpRequest::dataHandler_, &HttpRequestDelegate::requestDidReceiveData, true, chunk);
}

void HttpRequest::deliverProgress(bool upload, uint64_t done, uint64_t total) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state() != State::Running) {
        return;
    }
    // Progress goes to handlers alone, without a delegate callback, and the handler is not passed
    // the request.
    ProgressHandler handler;
    {
        LOCKED;
        handler = upload ? uploadProgress_ : downloadProgress_;
    }
    if (handler) {
        handler(done, total);
    }
}

// Callers must have won the change to an ended state first, which is what limits the end to one
// delivery. The order is fixed: callbacks, then requestDidEnd(), then the end hook, which also
// releases the handlers and so must come after they were called.
void HttpRequest::deliverEnd(Callback HttpRequest::*slot,
                             void (HttpRequestDelegate::*callback)(const std::shared_ptr<HttpRequest>&)) {
    auto self = shared_from_this(); // alive until the end hook has run
    notify(slot, callback, false);
    requestDidEnd();
    runEndHook();
}

void HttpRequest::deliverFinished() {
    STORYAPP_DCHECK_MAIN_THREAD();
    State expected = State::Running;
    // Fails when a cancel or failure came first; that ending makes the delivery instead.
    if (!state_.compare_exchange_strong(expected, State::Finished)) {
        return;
    }
    deliverEnd(&HttpRequest::completionHandler_, &HttpRequestDelegate::requestFinished);
}

void HttpRequest::deliverFailed(core::Error error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    State expected = State::Running;
    if (!state_.compare_exchange_strong(expected, State::Failed)) {
        return;
    }
    {
        // Stored before deliverEnd, so that the delegate and the failed handler can read it.
        LOCKED;
        error_ = std::move(error);
    }
    deliverEnd(&HttpRequest::failedHandler_, &HttpRequestDelegate::requestFailed);
}

void HttpRequest::deliverCancelled() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A cancel is reported as a failure, told apart by kRequestCancelledError. No state exchange
    // is needed here, since cancel() made it before posting.
    deliverEnd(&HttpRequest::failedHandler_, &HttpRequestDelegate::requestFailed);
}

void HttpRequest::runEndHook() {
    std::function<void(const std::shared_ptr<HttpRequest>&)> hook;
    {
        LOCKED;
        // Taken out of the member so that it runs once, and outside the lock, where it may call
        // back into the request. A moved-from std::function has an unspecified value, hence the
        // explicit null.
        hook = std::move(endHook_);
        endHook_ = nullptr;
        // Handlers may hold the owner, which may hold this request: let go of them once it has ended.
        releaseHandlersLocked();
    }
    if (hook) {
        hook(shared_from_this());
    }
}

// --- Building (network thread) ---------------------------------------------------------------------

core::Status HttpRequest::prepareOnNetworkThread() {
    // The build happens once. The freeze moved the draft away, so a later call has nothing to
    // build from and keeps what was frozen.
    if (built_) {
        return core::Status::success();
    }
    built_ = true;
    // Must be set before the build, or setters called by the started handler on this thread would
    // be refused.
    builder_.store(std::this_thread::get_id());
    auto status = buildOnNetworkThread();
    // Frozen even when the build failed, so the getters go on answering from a complete
    // configuration.
    freezeConfiguration();
    return status;
}

core::Status HttpRequest::buildOnNetworkThread() {
    // Runs before body and headers are built, so what the handler sets here still goes into the
    // request. Passing false means it runs even if a cancel has already come in.
    notify(&HttpRequest::startedOnThreadHandler_, &HttpRequestDelegate::requestStartedOnRequestThread, false);
    if (auto status = buildPostBody(); !status) {
        return status;
    }
    buildRequestHeaders();
    bool hasBody = false;
    {
        LOCKED;
        // Looks at what buildPostBody left: a replaced body counts even against the post body, so
        // an empty replacement means no memory body at all.
        hasBody =
            (bodyToSendSet_ ? !bodyToSend_.empty() : !draft_.postBody.empty()) || !bodyFileToSend_.empty();
    }
    const std::string& method = draft_.method;
    // For example, a GET with the body "a=1" goes out as a POST, while a PUT keeps its method.
    if (hasBody && (method == "GET" || method == "HEAD" || method == "DELETE")) {
        draft_.method = "POST";
    }
    // Only GET replies kept in memory are revalidated against the cache.
    if (draft_.method != "GET" || draft_.isDownload() || draft_.streamsData) {
        // The method is tested after the change above, so a GET that became a POST loses its cache
        // too.
        draft_.downloadCache.reset();
    }
    return core::Status::success();
}

core::Status HttpRequest::buildPostBody() {
    const std::string& body = draft_.postBody;
    const std::string& file = draft_.postBodyFile;
    bool compress = draft_.compressBody;
    if (!file.empty()) {
        std::error_code ec;
        (void)std::filesystem::file_size(file, ec);
        // The size itself is not used: asking for it finds a missing or unreadable path before
        // anything is sent.
        if (ec) {
            return makeHttpError(kFileManagementError,
                                 "Failed to get attributes for file at path '" + file + "'");
        }
        if (compress) {
            // A fresh name of our own: a predictable name in the shared temporary folder could be taken
            // first (by a link to another file, or by another process's request).
            std::string tmp = (std::filesystem::temp_directory_path() / "netbody-XXXXXX").string();
            // mkstemp writes the chosen name into the string's own buffer and creates the file.
            // Only the name is needed afterwards, so the descriptor is closed and gzipFile works
            // by path.
            int fd = ::mkstemp(tmp.data());
            if (fd < 0) {
                return makeHttpError(kFileManagementError, "Failed to create a file for the compressed body");
            }
            ::close(fd);
            if (auto status = gzipFile(file, tmp); !status) {
                // Removed here because compressedBodyFile_ is not set yet, and the destructor
                // would not know of the file.
                std::filesystem::remove(tmp, ec);
                return status;
            }
            LOCKED;
            // Two members, since they answer different questions: compressedBodyFile_ is what the
            // destructor deletes, while bodyFileToSend_ may also be the caller's own file.
            compressedBodyFile_ = tmp;
            bodyFileToSend_ = tmp;
        } else {
            LOCKED;
            bodyFileToSend_ = file;
        }
        return core::Status::success();
    }
    // An empty body is not compressed, as gzip would turn it into a non-empty one and hasBody
    // would then change a GET into a POST.
    if (compress && !body.empty()) {
        setBodyToSend(core::gzip(body));
        return core::Status::success();
    }
    // The post body goes as it is: no copy of it is made for the wire.
    LOCKED;
    bodyToSend_.clear();
    // With the flag off, bodyToSend() and memoryBodyToSend() fall back on the configured post
    // body.
    bodyToSendSet_ = false;
    return core::Status::success();
}

void HttpRequest::buildRequestHeaders() {
    auto& headers = draft_.headers;
    // A User-Agent header set by the caller wins over the userAgent field, which in turn wins over
    // the client's default.
    if (headers.find("User-Agent") == headers.end()) {
        headers["User-Agent"] = draft_.userAgent.empty() ? HttpClient::defaultUserAgent() : draft_.userAgent;
    }
    if (draft_.allowCompressedResponse && headers.find("Accept-Encoding") == headers.end()) {
        headers["Accept-Encoding"] = "gzip";
    }
    // The same condition under which buildPostBody compresses; the two must change together, or
    // the header would not match the bytes sent. It overwrites a Content-Encoding set by the
    // caller.
    if (draft_.compressBody && (!draft_.postBody.empty() || !draft_.postBodyFile.empty())) {
        headers["Content-Encoding"] = "gzip";
    }
}

std::string HttpRequest::bodyToSend() const {
    {
        LOCKED;
        // The flag decides, not emptiness: setBodyToSend("") means an empty body, even when a post
        // body is configured.
        if (bodyToSendSet_) {
            return bodyToSend_;
        }
    }
    return readConfig([](const RequestConfig& c) { return c.postBody; });
}

// The view points into this request's own strings, so it must not outlive the request. Call it
// after the freeze, since it may read the frozen configuration.
std::string_view HttpRequest::memoryBodyToSend() const {
    // No lock: only the network thread wrote these, and nothing writes them once frozen (the client calls
    // this with mutex_ held).
    return bodyToSendSet_ ? std::string_view(bodyToSend_) : std::string_view(frozenConfig().postBody);
}

void HttpRequest::setBodyToSend(std::string bytes) {
    LOCKED;
    bodyToSend_ = std::move(bytes);
    bodyToSendSet_ = true;
}
LOCKED_GETTER(bodyFileToSend, bodyFileToSend_)

void HttpRequest::resetResponseForAttempt() {
    LOCKED;
    // Clears what the last attempt received, so that its bytes and headers do not mix with the
    // next one's. The error, the retry count and the built body stay.
    status_ = 0;
    statusMessage_.clear();
    responseHeaders_.clear();
    responseCookies_.clear();
    raw_.clear();
    // Reset and not set to "": an empty string would count as a decoded reply, and responseData()
    // would return it without looking at raw_.
    plain_.reset();
    usedCache_ = false;
    bytesRead_ = 0;
    partial_ = 0;
    contentLength_ = 0;
}

// --- Response --------------------------------------------------------------------------------------

LOCKED_GETTER(responseStatusCode, status_)
LOCKED_GETTER(responseStatusMessage, statusMessage_)
LOCKED_GETTER(responseHeaders, responseHeaders_)
LOCKED_GETTER(responseCookies, responseCookies_)
LOCKED_GETTER(error, error_)
LOCKED_GETTER(rawResponseData, raw_)
LOCKED_GETTER(totalBytesRead, bytesRead_)
LOCKED_GETTER(partialDownloadSize, partial_)
LOCKED_GETTER(contentLength, contentLength_)
LOCKED_GETTER(didUseCachedResponse, usedCache_)

std::optional<std::string> HttpRequest::responseHeader(const std::string& name) const {
    LOCKED;
    auto it = responseHeaders_.find(name);
    if (it == responseHeaders_.end()) {
        return std::nullopt;
    }
    return it->second;
}
bool HttpRequest::isResponseCompressed() const {
    auto encoding = responseHeader("Content-Encoding");
    // A substring test, so "x-gzip" counts as gzip too.
    return encoding && encoding->find("gzip") != std::string::npos;
}

core::Status HttpRequest::decodeResponse() {
    std::string raw = rawResponseData();
    auto plain = plainReplyBody(std::move(raw), isResponseCompressed());
    if (!plain) {
        // Marks the reply as decoded and empty, so responseData() answers "" without trying to
        // inflate the same bytes again.
        setDecodedResponse("");
        return makeHttpError(kCompressionError,
                             "The reply is announced as gzip but does not inflate: " + plain.error().message);
    }
    setDecodedResponse(std::move(*plain));
    return core::Status::success();
}

void HttpRequest::setDecodedResponse(std::string plain) {
    LOCKED;
    plain_ = std::move(plain);
}

std::string HttpRequest::responseData() {
    {
        LOCKED;
        if (plain_) {
            return *plain_;
        }
    }
    // Not decoded by the client (streamed, failed or cancelled before the end): decode what is here, and
    // still never hand on bytes that were announced as gzip and do not inflate.
    std::string raw = rawResponseData();
    // Not stored in plain_, so each call decodes what has arrived by then. An incomplete or
    // damaged gzip body gives an empty string, with no error to the caller.
    auto plain = plainReplyBody(std::move(raw), isResponseCompressed());
    return plain ? std::move(*plain) : std::string();
}

#undef LOCKED_GETTER
#undef LOCKED_SETTER
#undef LOCKED

} // namespace net
