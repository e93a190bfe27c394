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

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

HttpRequest::HttpRequest(std::string url) {
    draft_.url = std::move(url);
    draft_.timeOutSeconds = HttpClient::defaultTimeOutSeconds();
    draft_.downloadCache = DownloadCache::defaultCache();
}

std::shared_ptr<HttpRequest> HttpRequest::create(std::string url) {
    return std::make_shared<HttpRequest>(std::move(url));
}

HttpRequest::~HttpRequest() {
    if (!compressedBodyFile_.empty()) {
        std::error_code ec;
        std::filesystem::remove(compressedBodyFile_, ec);
    }
}

// --- Configuration ---------------------------------------------------------------------------------

#define LOCKED std::lock_guard<std::mutex> lock(mutex_)

bool HttpRequest::isBuildingHere() const {
    return builder_.load() == std::this_thread::get_id();
}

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
    if (frozen_.load()) {
        return read(*frozen_config_);
    }
    if (!isBuildingHere()) {
        std::shared_ptr<const RequestConfig> started;
        {
            std::lock_guard<std::mutex> lock(configMutex_);
            started = started_;
        }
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
    writeConfig("setConfig", [&](RequestConfig& c) { c = std::move(config); });
}

void HttpRequest::freezeConfiguration() {
    auto frozen = std::make_shared<const RequestConfig>(draft_);
    {
        std::lock_guard<std::mutex> lock(configMutex_);
        frozen_config_ = std::move(frozen);
    }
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
CONFIG_FIELD(std::shared_ptr<DownloadCache>, downloadCache, setDownloadCache, downloadCache)
CONFIG_FIELD(bool, needsRemoveTemporaryFileAfterDownload, setNeedsRemoveTemporaryFileAfterDownload,
             removeTemporaryAfterDownload)

#undef CONFIG_FIELD

void HttpRequest::setPostBody(std::string body) {
    writeConfig("setPostBody", [&](RequestConfig& c) {
        c.postBody = std::move(body);
        c.postBodyFile.clear();
    });
}
void HttpRequest::appendPostData(const std::string& bytes) {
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
    writeConfig("addRequestHeader", [&](RequestConfig& c) { c.headers[name] = value; });
}
void HttpRequest::removeRequestHeader(const std::string& name) {
    writeConfig("removeRequestHeader", [&](RequestConfig& c) { c.headers.erase(name); });
}
HeaderMap HttpRequest::requestHeaders() const {
    return readConfig([](const RequestConfig& c) { return c.headers; });
}
void HttpRequest::addRequestCookie(const std::string& name, const std::string& value) {
    writeConfig("addRequestCookie", [&](RequestConfig& c) { c.cookies.emplace_back(name, value); });
}

void HttpRequest::setNumberOfTimesToRetryOnTimeout(int count) {
    writeConfig("setNumberOfTimesToRetryOnTimeout",
                [&](RequestConfig& c) { c.retriesOnTimeout = count < 0 ? 0 : count; });
}
int HttpRequest::numberOfTimesToRetryOnTimeout() const {
    return readConfig([](const RequestConfig& c) { return c.retriesOnTimeout; });
}
int HttpRequest::retryCount() const {
    LOCKED;
    return retryCount_;
}

std::string HttpRequest::temporaryFileDownloadPath() const {
    return readConfig([](const RequestConfig& c) { return c.temporaryDownloadPath(); });
}
void HttpRequest::setTemporaryFileDownloadPath(std::string path) {
    writeConfig("setTemporaryFileDownloadPath", [&](RequestConfig& c) { c.temporaryPath = std::move(path); });
}
void HttpRequest::setStreamsResponseData(bool on) {
    writeConfig("setStreamsResponseData", [&](RequestConfig& c) { c.streamsData = on; });
}

std::weak_ptr<HttpRequestDelegate> HttpRequest::delegate() const {
    LOCKED;
    return delegate_;
}
void HttpRequest::setDelegate(std::weak_ptr<HttpRequestDelegate> delegate) {
    LOCKED;
    delegate_ = std::move(delegate);
}
void HttpRequest::setStartedOnRequestThreadHandler(Callback handler) {
    LOCKED;
    startedOnThreadHandler_ = std::move(handler);
}
void HttpRequest::setCompletionHandler(Callback handler) {
    LOCKED;
    completionHandler_ = std::move(handler);
}
void HttpRequest::setFailedHandler(Callback handler) {
    LOCKED;
    failedHandler_ = std::move(handler);
}
void HttpRequest::setHeadersHandler(
    std::function<void(const std::shared_ptr<HttpRequest>&, const HeaderMap&)> h) {
    LOCKED;
    headersHandler_ = std::move(h);
}
void HttpRequest::setDataHandler(
    std::function<void(const std::shared_ptr<HttpRequest>&, const std::string&)> h) {
    LOCKED;
    dataHandler_ = std::move(h);
}
void HttpRequest::setDownloadProgressHandler(ProgressHandler handler) {
    LOCKED;
    downloadProgress_ = std::move(handler);
}
void HttpRequest::setUploadProgressHandler(ProgressHandler handler) {
    LOCKED;
    uploadProgress_ = std::move(handler);
}
void HttpRequest::setEndHook(std::function<void(const std::shared_ptr<HttpRequest>&)> hook) {
    LOCKED;
    endHook_ = std::move(hook);
}

// --- Running ---------------------------------------------------------------------------------------

void HttpRequest::startAsynchronous() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state() != State::Ready) {
        return;
    }
    {
        // Other threads read this copy until the network thread has built and frozen the request.
        auto started = std::make_shared<const RequestConfig>(draft_);
        std::lock_guard<std::mutex> lock(configMutex_);
        started_ = std::move(started);
    }
    State expected = State::Ready;
    if (!state_.compare_exchange_strong(expected, State::Running)) {
        return;
    }
    HttpClient::shared().start(shared_from_this());
}

void HttpRequest::cancel() {
    State s = State::Ready;
    {
        // The network thread checks the state under this lock before each touch of the download's files.
        std::lock_guard<std::mutex> writeLock(fileWriteMutex_);
        s = state_.load();
        while ((s == State::Ready || s == State::Running) &&
               !state_.compare_exchange_weak(s, State::Cancelled)) {
        }
        if (s != State::Ready && s != State::Running) {
            return;
        }
    }
    {
        LOCKED;
        error_ = makeHttpError(kRequestCancelledError, "The request was cancelled");
    }
    auto self = shared_from_this();
    if (s == State::Running) {
        HttpClient::shared().cancel(self);
    }
    core::RunLoop::main()->post([self] { self->deliverCancelled(); });
}

void HttpRequest::clearDelegatesAndCancel() {
    {
        LOCKED;
        delegate_.reset();
        startedOnThreadHandler_ = nullptr;
        completionHandler_ = nullptr;
        failedHandler_ = nullptr;
        headersHandler_ = nullptr;
        dataHandler_ = nullptr;
        downloadProgress_ = nullptr;
        uploadProgress_ = nullptr;
    }
    cancel();
}

bool HttpRequest::isFinished() const {
    State s = state();
    return s == State::Finished || s == State::Failed || s == State::Cancelled;
}

// --- Deliveries (main thread) ----------------------------------------------------------------------

void HttpRequest::deliverStarted() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state() != State::Running) {
        return;
    }
    if (auto d = delegate().lock()) {
        d->requestStarted(shared_from_this());
    }
}

void HttpRequest::deliverHeaders(const HeaderMap& headers) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state() != State::Running) {
        return;
    }
    auto self = shared_from_this();
    decltype(headersHandler_) handler;
    {
        LOCKED;
        handler = headersHandler_;
    }
    if (auto d = delegate().lock()) {
        d->requestDidReceiveResponseHeaders(self, headers);
    }
    if (handler && state() == State::Running) {
        handler(self, headers);
    }
}

void HttpRequest::deliverData(const std::string& chunk) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state() != State::Running) {
        return;
    }
    auto self = shared_from_this();
    decltype(dataHandler_) handler;
    {
        LOCKED;
        handler = dataHandler_;
    }
    if (auto d = delegate().lock()) {
        d->requestDidReceiveData(self, chunk);
    }
    if (handler && state() == State::Running) {
        handler(self, chunk);
    }
}

void HttpRequest::deliverProgress(bool upload, uint64_t done, uint64_t total) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state() != State::Running) {
        return;
    }
    ProgressHandler handler;
    {
        LOCKED;
        handler = upload ? uploadProgress_ : downloadProgress_;
    }
    if (handler) {
        handler(done, total);
    }
}

void HttpRequest::deliverFinished() {
    STORYAPP_DCHECK_MAIN_THREAD();
    State expected = State::Running;
    if (!state_.compare_exchange_strong(expected, State::Finished)) {
        return;
    }
    auto self = shared_from_this();
    Callback handler;
    {
        LOCKED;
        handler = completionHandler_;
    }
    if (auto d = delegate().lock()) {
        d->requestFinished(self);
    }
    if (handler) {
        handler(self);
    }
    runEndHook();
}

void HttpRequest::deliverFailed(core::Error error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    State expected = State::Running;
    if (!state_.compare_exchange_strong(expected, State::Failed)) {
        return;
    }
    {
        LOCKED;
        error_ = std::move(error);
    }
    auto self = shared_from_this();
    Callback handler;
    {
        LOCKED;
        handler = failedHandler_;
    }
    if (auto d = delegate().lock()) {
        d->requestFailed(self);
    }
    if (handler) {
        handler(self);
    }
    runEndHook();
}

void HttpRequest::deliverCancelled() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto self = shared_from_this();
    Callback handler;
    {
        LOCKED;
        handler = failedHandler_;
    }
    if (auto d = delegate().lock()) {
        d->requestFailed(self);
    }
    if (handler) {
        handler(self);
    }
    runEndHook();
}

void HttpRequest::runEndHook() {
    std::function<void(const std::shared_ptr<HttpRequest>&)> hook;
    {
        LOCKED;
        hook = std::move(endHook_);
        endHook_ = nullptr;
        // Handlers may hold the owner, which may hold this request: let go of them once it has ended.
        completionHandler_ = nullptr;
        failedHandler_ = nullptr;
        headersHandler_ = nullptr;
        dataHandler_ = nullptr;
        downloadProgress_ = nullptr;
        uploadProgress_ = nullptr;
        startedOnThreadHandler_ = nullptr;
    }
    if (hook) {
        hook(shared_from_this());
    }
}

// --- Building (network thread) ---------------------------------------------------------------------

core::Status HttpRequest::prepareOnNetworkThread() {
    if (built_) {
        return core::Status::success();
    }
    built_ = true;
    builder_.store(std::this_thread::get_id());
    auto status = buildOnNetworkThread();
    freezeConfiguration();
    return status;
}

core::Status HttpRequest::buildOnNetworkThread() {
    auto self = shared_from_this();
    Callback handler;
    {
        LOCKED;
        handler = startedOnThreadHandler_;
    }
    if (auto d = delegate().lock()) {
        d->requestStartedOnRequestThread(self);
    }
    if (handler) {
        handler(self);
    }
    if (auto status = buildPostBody(); !status) {
        return status;
    }
    buildRequestHeaders();
    bool hasBody = !bodyToSend().empty() || !bodyFileToSend().empty();
    const std::string& method = draft_.method;
    if (hasBody && (method == "GET" || method == "HEAD" || method == "DELETE")) {
        draft_.method = "POST";
    }
    // Only GET replies kept in memory are revalidated against the cache.
    if (draft_.method != "GET" || draft_.isDownload() || draft_.streamsData) {
        draft_.downloadCache.reset();
    }
    return core::Status::success();
}

core::Status HttpRequest::buildPostBody() {
    std::string body = draft_.postBody, file = draft_.postBodyFile;
    bool compress = draft_.compressBody;
    if (!file.empty()) {
        std::error_code ec;
        (void)std::filesystem::file_size(file, ec);
        if (ec) {
            return makeHttpError(kFileManagementError,
                                 "Failed to get attributes for file at path '" + file + "'");
        }
        if (compress) {
            // A fresh name of our own: a predictable name in the shared temporary folder could be taken
            // first (by a link to another file, or by another process's request).
            std::string tmp = (std::filesystem::temp_directory_path() / "netbody-XXXXXX").string();
            int fd = ::mkstemp(tmp.data());
            if (fd < 0) {
                return makeHttpError(kFileManagementError, "Failed to create a file for the compressed body");
            }
            ::close(fd);
            if (auto status = gzipFile(file, tmp); !status) {
                std::filesystem::remove(tmp, ec);
                return status;
            }
            LOCKED;
            compressedBodyFile_ = tmp;
            bodyFileToSend_ = tmp;
        } else {
            LOCKED;
            bodyFileToSend_ = file;
        }
        return core::Status::success();
    }
    if (compress && !body.empty()) {
        body = core::gzip(body);
    }
    setBodyToSend(std::move(body));
    return core::Status::success();
}

void HttpRequest::buildRequestHeaders() {
    auto& headers = draft_.headers;
    if (headers.find("User-Agent") == headers.end()) {
        headers["User-Agent"] = draft_.userAgent.empty() ? HttpClient::defaultUserAgent() : draft_.userAgent;
    }
    if (draft_.allowCompressedResponse && headers.find("Accept-Encoding") == headers.end()) {
        headers["Accept-Encoding"] = "gzip";
    }
    if (draft_.compressBody && (!draft_.postBody.empty() || !draft_.postBodyFile.empty())) {
        headers["Content-Encoding"] = "gzip";
    }
}

std::string HttpRequest::bodyToSend() const {
    LOCKED;
    return bodyToSend_;
}
void HttpRequest::setBodyToSend(std::string bytes) {
    LOCKED;
    bodyToSend_ = std::move(bytes);
    bodyToSendSet_ = true;
}
std::string HttpRequest::bodyFileToSend() const {
    LOCKED;
    return bodyFileToSend_;
}

void HttpRequest::resetResponseForAttempt() {
    LOCKED;
    status_ = 0;
    statusMessage_.clear();
    responseHeaders_.clear();
    responseCookies_.clear();
    raw_.clear();
    plain_.reset();
    usedCache_ = false;
    bytesRead_ = 0;
    partial_ = 0;
    contentLength_ = 0;
}

// --- Response --------------------------------------------------------------------------------------

int HttpRequest::responseStatusCode() const {
    LOCKED;
    return status_;
}
std::string HttpRequest::responseStatusMessage() const {
    LOCKED;
    return statusMessage_;
}
HeaderMap HttpRequest::responseHeaders() const {
    LOCKED;
    return responseHeaders_;
}
std::optional<std::string> HttpRequest::responseHeader(const std::string& name) const {
    LOCKED;
    auto it = responseHeaders_.find(name);
    if (it == responseHeaders_.end()) {
        return std::nullopt;
    }
    return it->second;
}
std::map<std::string, std::string> HttpRequest::responseCookies() const {
    LOCKED;
    return responseCookies_;
}
std::optional<core::Error> HttpRequest::error() const {
    LOCKED;
    return error_;
}
std::string HttpRequest::rawResponseData() const {
    LOCKED;
    return raw_;
}
uint64_t HttpRequest::totalBytesRead() const {
    LOCKED;
    return bytesRead_;
}
uint64_t HttpRequest::partialDownloadSize() const {
    LOCKED;
    return partial_;
}
uint64_t HttpRequest::contentLength() const {
    LOCKED;
    return contentLength_;
}

bool HttpRequest::didUseCachedResponse() const {
    LOCKED;
    return usedCache_;
}

bool HttpRequest::isResponseCompressed() const {
    auto encoding = responseHeader("Content-Encoding");
    return encoding && encoding->find("gzip") != std::string::npos;
}

core::Status HttpRequest::decodeResponse() {
    std::string raw = rawResponseData();
    if (!isResponseCompressed() || raw.empty()) {
        setDecodedResponse(std::move(raw));
        return core::Status::success();
    }
    auto inflated = core::gunzip(raw);
    if (!inflated) {
        setDecodedResponse("");
        return makeHttpError(kCompressionError, "The reply is announced as gzip but does not inflate: " +
                                                    inflated.error().message);
    }
    setDecodedResponse(std::move(*inflated));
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
    if (!isResponseCompressed() || raw.empty()) {
        return raw;
    }
    auto inflated = core::gunzip(raw);
    return inflated ? std::move(*inflated) : std::string();
}

#undef LOCKED

} // namespace net
