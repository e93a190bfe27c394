#include "platform/net/HttpRequest.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/Gzip.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"

namespace net {

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

HttpRequest::HttpRequest(std::string url)
    : url_(std::move(url)), timeOut_(HttpClient::defaultTimeOutSeconds()) {}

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

std::string HttpRequest::url() const {
    LOCKED;
    return url_;
}
void HttpRequest::setUrl(std::string url) {
    LOCKED;
    url_ = std::move(url);
}
std::string HttpRequest::requestMethod() const {
    LOCKED;
    return method_;
}
void HttpRequest::setRequestMethod(std::string method) {
    LOCKED;
    method_ = std::move(method);
}

void HttpRequest::setPostBody(std::string body) {
    LOCKED;
    postBody_ = std::move(body);
    postBodyFile_.clear();
}
void HttpRequest::appendPostData(const std::string& bytes) {
    LOCKED;
    postBody_ += bytes;
    postBodyFile_.clear();
}
std::string HttpRequest::postBody() const {
    LOCKED;
    return postBody_;
}
void HttpRequest::setPostBodyFilePath(std::string path) {
    LOCKED;
    postBodyFile_ = std::move(path);
    postBody_.clear();
}
std::string HttpRequest::postBodyFilePath() const {
    LOCKED;
    return postBodyFile_;
}

void HttpRequest::addRequestHeader(const std::string& name, const std::string& value) {
    LOCKED;
    requestHeaders_[name] = value;
}
void HttpRequest::removeRequestHeader(const std::string& name) {
    LOCKED;
    requestHeaders_.erase(name);
}
HeaderMap HttpRequest::requestHeaders() const {
    LOCKED;
    return requestHeaders_;
}
void HttpRequest::addRequestCookie(const std::string& name, const std::string& value) {
    LOCKED;
    requestCookies_.emplace_back(name, value);
}
bool HttpRequest::useCookiePersistence() const {
    LOCKED;
    return useCookiePersistence_;
}
void HttpRequest::setUseCookiePersistence(bool on) {
    LOCKED;
    useCookiePersistence_ = on;
}
std::string HttpRequest::userAgent() const {
    LOCKED;
    return userAgent_;
}
void HttpRequest::setUserAgent(std::string agent) {
    LOCKED;
    userAgent_ = std::move(agent);
}

double HttpRequest::timeOutSeconds() const {
    LOCKED;
    return timeOut_;
}
void HttpRequest::setTimeOutSeconds(double seconds) {
    LOCKED;
    timeOut_ = seconds;
}
int HttpRequest::numberOfTimesToRetryOnTimeout() const {
    LOCKED;
    return retriesOnTimeout_;
}
void HttpRequest::setNumberOfTimesToRetryOnTimeout(int count) {
    LOCKED;
    retriesOnTimeout_ = count < 0 ? 0 : count;
}
int HttpRequest::retryCount() const {
    LOCKED;
    return retryCount_;
}

bool HttpRequest::shouldCompressRequestBody() const {
    LOCKED;
    return compressBody_;
}
void HttpRequest::setShouldCompressRequestBody(bool on) {
    LOCKED;
    compressBody_ = on;
}
bool HttpRequest::allowCompressedResponse() const {
    LOCKED;
    return allowCompressedResponse_;
}
void HttpRequest::setAllowCompressedResponse(bool on) {
    LOCKED;
    allowCompressedResponse_ = on;
}
bool HttpRequest::shouldRedirect() const {
    LOCKED;
    return redirect_;
}
void HttpRequest::setShouldRedirect(bool on) {
    LOCKED;
    redirect_ = on;
}
bool HttpRequest::validatesSecureCertificate() const {
    LOCKED;
    return validatesCertificate_;
}
void HttpRequest::setValidatesSecureCertificate(bool on) {
    LOCKED;
    validatesCertificate_ = on;
}

std::string HttpRequest::downloadDestinationPath() const {
    LOCKED;
    return destinationPath_;
}
void HttpRequest::setDownloadDestinationPath(std::string path) {
    LOCKED;
    destinationPath_ = std::move(path);
}
std::string HttpRequest::temporaryFileDownloadPath() const {
    LOCKED;
    if (temporaryPath_.empty() && !destinationPath_.empty()) {
        return destinationPath_ + ".download";
    }
    return temporaryPath_;
}
void HttpRequest::setTemporaryFileDownloadPath(std::string path) {
    LOCKED;
    temporaryPath_ = std::move(path);
}
bool HttpRequest::allowResumeForFileDownloads() const {
    LOCKED;
    return allowResume_;
}
void HttpRequest::setAllowResumeForFileDownloads(bool on) {
    LOCKED;
    allowResume_ = on;
}
bool HttpRequest::needsRemoveTemporaryFileAfterDownload() const {
    LOCKED;
    return removeTemporaryAfterDownload_;
}
void HttpRequest::setNeedsRemoveTemporaryFileAfterDownload(bool on) {
    LOCKED;
    removeTemporaryAfterDownload_ = on;
}
void HttpRequest::setStreamsResponseData(bool on) {
    LOCKED;
    streamsData_ = on;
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
    State expected = State::Ready;
    if (!state_.compare_exchange_strong(expected, State::Running)) {
        return;
    }
    HttpClient::shared().start(shared_from_this());
}

void HttpRequest::cancel() {
    State s = state_.load();
    while (s == State::Ready || s == State::Running) {
        if (state_.compare_exchange_weak(s, State::Cancelled)) {
            {
                LOCKED;
                error_ = makeHttpError(kRequestCancelledError, "The request was cancelled");
            }
            auto self = shared_from_this();
            if (s == State::Running) {
                HttpClient::shared().cancel(self);
            }
            core::RunLoop::main()->post([self] { self->deliverCancelled(); });
            return;
        }
    }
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
    if (state() != State::Running) {
        return;
    }
    if (auto d = delegate().lock()) {
        d->requestStarted(shared_from_this());
    }
}

void HttpRequest::deliverHeaders(const HeaderMap& headers) {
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
    return core::Status::success();
}

core::Status HttpRequest::buildPostBody() {
    std::string body, file;
    bool compress;
    {
        LOCKED;
        body = postBody_;
        file = postBodyFile_;
        compress = compressBody_;
    }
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
    LOCKED;
    if (requestHeaders_.find("User-Agent") == requestHeaders_.end()) {
        requestHeaders_["User-Agent"] = userAgent_.empty() ? HttpClient::defaultUserAgent() : userAgent_;
    }
    if (allowCompressedResponse_ && requestHeaders_.find("Accept-Encoding") == requestHeaders_.end()) {
        requestHeaders_["Accept-Encoding"] = "gzip";
    }
    if (compressBody_ && (!postBody_.empty() || !postBodyFile_.empty())) {
        requestHeaders_["Content-Encoding"] = "gzip";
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

bool HttpRequest::isResponseCompressed() const {
    auto encoding = responseHeader("Content-Encoding");
    return encoding && encoding->find("gzip") != std::string::npos;
}

std::string HttpRequest::responseData() {
    {
        LOCKED;
        if (plain_) {
            return *plain_;
        }
    }
    std::string raw = rawResponseData();
    std::string plain = raw;
    if (isResponseCompressed() && !raw.empty()) {
        auto inflated = core::gunzip(raw);
        if (inflated) {
            plain = std::move(*inflated);
        } else {
            LOG_WARN("net", "reply announced gzip but did not inflate: " << inflated.error().message);
        }
    }
    LOCKED;
    if (state_.load() == State::Finished || state_.load() == State::Failed) {
        plain_ = plain;
    }
    return plain;
}

#undef LOCKED

} // namespace net
