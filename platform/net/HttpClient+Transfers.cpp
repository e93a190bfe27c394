// One attempt of a request on the network thread: setting up the curl handle from the frozen
// configuration, the curl callbacks (headers, body, upload, progress) and the end of an attempt.
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransfer.h"
#include "platform/net/NetError.h"

namespace net {

namespace {

constexpr long kMaxRedirects = 5;
// The receive buffer of a download into a file (see setUpEasy).
constexpr long kFileReceiveBufferBytes = 256 * 1024;

core::Error errorForCurlCode(CURLcode code, const std::string& url) {
    std::string message = std::string(curl_easy_strerror(code)) + " (" + url + ")";
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return makeHttpError(kUnableToCreateRequestError, message);
    case CURLE_OPERATION_TIMEDOUT:
        return makeHttpError(kRequestTimedOutError, "The request timed out");
    case CURLE_TOO_MANY_REDIRECTS:
        return makeHttpError(kTooMuchRedirectionError, message);
    case CURLE_LOGIN_DENIED:
        return makeHttpError(kAuthenticationError, message);
    case CURLE_BAD_CONTENT_ENCODING:
        return makeHttpError(kCompressionError, message);
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
        return makeHttpError(kFileManagementError, message);
    default:
        return makeHttpError(kConnectionFailureError, message);
    }
}

// Takes a streamed piece's bytes off its transfer's count when it goes. Crossing down to half the bound
// calls `wake` (the network thread resumes a transfer waiting for this: HttpClient::resumeConsumedStreams).
class StreamedBytesTaken {
public:
    StreamedBytesTaken(std::shared_ptr<std::atomic<uint64_t>> inFlight, uint64_t bytes,
                       std::function<void()> wake)
        : inFlight_(std::move(inFlight)), bytes_(bytes), wake_(std::move(wake)) {}
    ~StreamedBytesTaken() {
        constexpr uint64_t kHalf = Transfer::kMaxStreamedInFlight / 2;
        const uint64_t before = inFlight_->fetch_sub(bytes_);
        if (before > kHalf && before - bytes_ <= kHalf) wake_();
    }
    StreamedBytesTaken(const StreamedBytesTaken&) = delete;
    StreamedBytesTaken& operator=(const StreamedBytesTaken&) = delete;

private:
    std::shared_ptr<std::atomic<uint64_t>> inFlight_;
    uint64_t bytes_;
    std::function<void()> wake_;
};

core::Error tooLarge(uint64_t cap) {
    return makeHttpError(kResponseTooLargeError,
                         "The reply is larger than the " + std::to_string(cap) + " bytes allowed in memory");
}

} // namespace

core::Error fileWriteError(const std::string& path, int err, const char* what) {
    const std::string message = std::string("Failed to ") + what + " file at path '" + path + "'";
    return core::files::isDiskFull(err) ? makeHttpError(kDiskFullError, message + ": no space left")
                                        : makeHttpError(kFileManagementError, message);
}

core::Error tooLargeDownload(uint64_t cap) {
    return makeHttpError(kResponseTooLargeError,
                         "The download is larger than the " + std::to_string(cap) + " bytes allowed");
}

namespace detail {

std::string trim(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

std::optional<uint64_t> parseLength(const HeaderMap& headers, const char* name) {
    auto it = headers.find(name);
    if (it == headers.end()) {
        return std::nullopt;
    }
    try {
        size_t used = 0;
        std::string v = trim(it->second);
        uint64_t n = std::stoull(v, &used);
        if (used == v.size() && !v.empty() && std::isdigit(static_cast<unsigned char>(v[0]))) {
            return n;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace detail

void Transfer::closeFiles() {
    if (bodyFile) {
        std::fclose(bodyFile);
        bodyFile = nullptr;
    }
    if (out) {
        // An attempt that failed keeps what arrived (a resume continues after it); a cancelled one writes
        // nothing more (its owner may have deleted the file already).
        if (!unwritten.empty()) (void)writeFileBytes();
        std::fclose(out);
        out = nullptr;
    }
    unwritten.clear();
}

bool Transfer::writeFileBytes() {
    if (unwritten.empty() || !out) return true;
    std::lock_guard<std::mutex> writeLock(request->fileWriteMutex_);
    if (request->isCancelled()) {
        unwritten.clear();
        abortError = makeHttpError(kRequestCancelledError, "The request was cancelled");
        return false;
    }
    const bool written = core::files::writeFile(out, unwritten.data(), unwritten.size());
    if (!written) {
        const int err = errno;
        unwritten.clear();
        abortError = fileWriteError(tempPath, err);
        return false;
    }
    std::lock_guard<std::mutex> lock(request->mutex_);
    request->bytesRead_ += unwritten.size();
    unwritten.clear();
    return true;
}

void Transfer::post(std::function<void(const std::shared_ptr<HttpRequest>&)> fn) {
    auto r = request;
    core::RunLoop::main()->post([r, fn = std::move(fn)] { fn(r); });
}

void Transfer::postProgress(bool upload, uint64_t done, uint64_t total) {
    auto slot = pendingProgress;
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        (upload ? slot->upload : slot->download) = std::make_pair(done, total);
        if (slot->posted) return; // the delivery already posted hands these over
        slot->posted = true;
    }
    post([slot](const std::shared_ptr<HttpRequest>& r) {
        std::optional<std::pair<uint64_t, uint64_t>> download, upload;
        {
            std::lock_guard<std::mutex> lock(slot->mutex);
            download = std::exchange(slot->download, std::nullopt);
            upload = std::exchange(slot->upload, std::nullopt);
            slot->posted = false;
        }
        if (upload) r->deliverProgress(true, upload->first, upload->second);
        if (download) r->deliverProgress(false, download->first, download->second);
    });
}

bool Transfer::headersEnded() {
    if (status / 100 == 1) {
        return true; // an interim reply; the real one follows
    }
    if (config->redirect &&
        (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
        headers.count("Location")) {
        return true; // curl follows it
    }
    headersDone = true;
    {
        // Stored before the checks below, so that a refused answer still tells its status.
        std::lock_guard<std::mutex> lock(request->mutex_);
        request->status_ = status;
        request->statusMessage_ = statusMessage;
        request->responseHeaders_ = headers;
    }
    if (status == 304 && cached) {
        answerFromCache();
        return true;
    }
    auto length = detail::parseLength(headers, "Content-Length");
    uint64_t expected = length.value_or(0);
    uint64_t partial = 0;

    if (toFile) {
        if (!openDownload(partial, expected)) {
            return false;
        }
    } else if (!config->streamsData && config->method != "HEAD" && status != 204 && status != 304 && length &&
               *length > config->maxResponseBytes) {
        // Announced too large for memory: refused before a byte of it is kept. (A reply without a body
        // may announce the length of the resource.)
        abortError = tooLarge(config->maxResponseBytes);
        return false;
    }

    std::map<std::string, std::string> cookies;
    for (const auto& c : setCookies) {
        auto semi = c.find(';');
        std::string pair = c.substr(0, semi);
        auto eq = pair.find('=');
        if (eq != std::string::npos) {
            cookies[detail::trim(pair.substr(0, eq))] = detail::trim(pair.substr(eq + 1));
        }
    }
    {
        std::lock_guard<std::mutex> lock(request->mutex_);
        request->responseCookies_ = std::move(cookies);
        request->partial_ = partial;
        request->contentLength_ = expected;
        request->raw_.clear();
        request->bytesRead_ = 0;
    }
    bytesKept = 0;
    request->notifyHeadersOnRequestThread(headers);
    HeaderMap copy = headers;
    post([copy](const std::shared_ptr<HttpRequest>& r) { r->deliverHeaders(copy); });
    return true;
}

void Transfer::answerFromCache() {
    discardBody = true;
    {
        std::lock_guard<std::mutex> lock(request->mutex_);
        request->status_ = cached->status;
        request->responseHeaders_ = cached->headers;
        request->raw_ = cached->body;
        request->bytesRead_ = 0;
        request->contentLength_ = cached->body.size();
        request->usedCache_ = true;
    }
    HeaderMap copy = cached->headers;
    post([copy](const std::shared_ptr<HttpRequest>& r) { r->deliverHeaders(copy); });
}

void Transfer::storeInCache() {
    if (!config->downloadCache || discardBody || status != 200) {
        return;
    }
    DownloadCache::Entry entry;
    entry.status = status;
    entry.headers = headers;
    entry.body = request->rawResponseData();
    config->downloadCache->storeResponse(config->url, std::move(entry));
}

bool Transfer::keepInMemory(const char* bytes, size_t n) {
    const uint64_t cap = config->maxResponseBytes;
    if (n > cap - std::min(bytesKept, cap)) {
        abortError = tooLarge(cap);
        // What arrived is no reply: a request its owner keeps must not go on holding the cap's worth.
        std::lock_guard<std::mutex> lock(request->mutex_);
        std::string().swap(request->raw_);
        return false;
    }
    bytesKept += n;
    std::lock_guard<std::mutex> lock(request->mutex_);
    std::string& raw = request->raw_;
    if (raw.size() + n > raw.capacity()) {
        // Grown by doubling, as a string would, but never past the cap (a reply that runs on to the cap holds
        // the cap, not the next power of two above it); once past half the cap, straight to the cap, so that
        // the old and the new buffer together never pass one and a half caps.
        uint64_t grown = std::max<uint64_t>(uint64_t{raw.capacity()} * 2, raw.size() + n);
        if (grown > cap / 2) grown = cap;
        raw.reserve(static_cast<size_t>(grown));
    }
    raw.append(bytes, n);
    request->bytesRead_ += n;
    return true;
}

size_t Transfer::onHeader(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string line(buffer, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    t->touch();
    if (line.rfind("HTTP/", 0) == 0) {
        t->headers.clear();
        t->setCookies.clear();
        t->headersDone = false;
        auto sp = line.find(' ');
        t->status = 0;
        t->statusMessage.clear();
        if (sp != std::string::npos) {
            t->status = std::atoi(line.c_str() + sp + 1);
            auto sp2 = line.find(' ', sp + 1);
            if (sp2 != std::string::npos) {
                t->statusMessage = line.substr(sp2 + 1);
            }
        }
        return n;
    }
    if (line.empty()) {
        return t->headersEnded() ? n : 0;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) {
        return n;
    }
    std::string name = detail::trim(line.substr(0, colon));
    std::string value = detail::trim(line.substr(colon + 1));
    if (strcasecmp(name.c_str(), "Set-Cookie") == 0) {
        t->setCookies.push_back(value);
    }
    auto it = t->headers.find(name);
    if (it == t->headers.end()) {
        t->headers.emplace(name, value);
    } else {
        it->second += ", " + value;
    }
    return n;
}

size_t Transfer::onWrite(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->abortError) {
        return 0;
    }
    if (t->config->streamsData && t->headersDone && *t->streamedInFlight >= Transfer::kMaxStreamedInFlight) {
        // Before the limit takes tokens for these bytes: curl hands the same bytes over again on resume.
        t->paused = true;
        t->waitingForConsumer = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (t->limit && !t->limit->admit(n)) {
        t->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Not touched here, for every 16 KiB piece: curl calls onProgress at the end of every turn that
    // received anything, and it touches the transfer then.
    if (!t->headersDone && !t->headersEnded()) {
        return 0;
    }
    if (t->discardBody) {
        return n;
    }
    if (t->toFile) {
        std::lock_guard<std::mutex> writeLock(t->request->fileWriteMutex_);
        if (t->request->isCancelled()) {
            t->abortError = makeHttpError(kRequestCancelledError, "The request was cancelled");
            return 0;
        }
        if (t->config->maxDownloadBytes &&
            n > t->config->maxDownloadBytes - std::min(t->fileBytes, t->config->maxDownloadBytes)) {
            t->abortError = tooLargeDownload(t->config->maxDownloadBytes);
            return 0;
        }
        t->fileBytes += n;
        // Room for a whole batch at once: grown piece by piece, the string would copy what it holds
        // again at every doubling and end at twice the batch.
        if (t->unwritten.capacity() < kFileWriteBytes)
            t->unwritten.reserve(kFileWriteBytes + CURL_MAX_WRITE_SIZE);
        t->unwritten.append(buffer, n);
        if (t->unwritten.size() < kFileWriteBytes) return n;
    }
    if (t->toFile) return t->writeFileBytes() ? n : 0;
    if (t->config->streamsData) {
        std::string chunk(buffer, n);
        *t->streamedInFlight += n;
        // The bytes leave the count once the main loop is done with the post (delivered, or dropped unrun).
        // The client lives as long as the process.
        auto taken = std::make_shared<StreamedBytesTaken>(t->streamedInFlight, n,
                                                          [client = t->client] { client->wake(); });
        t->post([chunk = std::move(chunk), taken](const std::shared_ptr<HttpRequest>& r) {
            r->deliverData(chunk);
        });
        std::lock_guard<std::mutex> lock(t->request->mutex_);
        t->request->bytesRead_ += n;
        return n;
    }
    return t->keepInMemory(buffer, n) ? n : 0;
}

size_t Transfer::onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t want = size * count;
    if (t->limit && !t->limit->hasTokens()) {
        t->paused = true;
        return CURL_READFUNC_PAUSE;
    }
    size_t got = 0;
    if (t->bodyFile) {
        got = std::fread(buffer, 1, want, t->bodyFile);
        if (got == 0 && std::ferror(t->bodyFile)) {
            t->abortError =
                makeHttpError(kFileManagementError, "Failed to read file at path '" + t->bodyFilePath + "'");
            return CURL_READFUNC_ABORT;
        }
    } else {
        got = std::min(want, t->body.size() - t->bodyOffset);
        std::copy_n(t->body.data() + t->bodyOffset, got, buffer);
        t->bodyOffset += got;
    }
    if (t->limit) (void)t->limit->admit(got);
    t->touch();
    return got;
}

int Transfer::onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                         curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(user);
    if (dlNow != t->lastDl || ulNow != t->lastUl) {
        t->touch();
    }
    if (t->wantsDownloadProgress && t->headersDone && (dlNow != t->lastDl || dlTotal != t->lastDlTotal)) {
        // What arrived goes to the file before a figure says it arrived.
        if (!t->unwritten.empty() && !t->writeFileBytes()) return 1;
        uint64_t base = t->toFile ? t->resumeFrom : 0;
        uint64_t done = base + static_cast<uint64_t>(dlNow);
        uint64_t total = dlTotal > 0 ? base + static_cast<uint64_t>(dlTotal) : 0;
        t->postProgress(false, done, total);
    }
    if (t->wantsUploadProgress && (ulNow != t->lastUl || ulTotal != t->lastUlTotal)) {
        auto done = static_cast<uint64_t>(ulNow), total = static_cast<uint64_t>(ulTotal > 0 ? ulTotal : 0);
        t->postProgress(true, done, total);
    }
    t->lastDl = dlNow;
    t->lastDlTotal = dlTotal;
    t->lastUl = ulNow;
    t->lastUlTotal = ulTotal;
    return 0;
}

// --- HttpClient: attempts ----------------------------------------------------------------------------

void HttpClient::startTransfer(const std::shared_ptr<HttpRequest>& request) {
    if (request->state() != HttpRequest::State::Running) {
        return; // cancelled before it got here
    }
    if (auto status = request->prepareOnNetworkThread(); !status) {
        auto error = status.error();
        core::RunLoop::main()->post([request, error] { request->deliverFailed(error); });
        return;
    }
    if (request->state() != HttpRequest::State::Running) {
        // Cancelled by its owner on the request thread (requestStartedOnRequestThread): not a byte goes
        // out, and a start parked behind it may go now.
        parkedMayStart_ = true;
        return;
    }
    request->firstStart_ = core::Clock::current();
    if (!addAttempt(request)) {
        return;
    }
    core::RunLoop::main()->post([request] { request->deliverStarted(); });
}

bool HttpClient::addAttempt(const std::shared_ptr<HttpRequest>& request) {
    auto t = std::make_unique<Transfer>();
    t->client = this;
    t->request = request;
    t->config = &request->frozenConfig();
    t->limit = t->config->bandwidthLimit.get();
    if (!setUpEasy(t.get())) {
        auto error =
            t->abortError.value_or(makeHttpError(kUnableToCreateRequestError, "Unable to create request"));
        if (t->easy) {
            returnEasy(t->easy);
            t->easy = nullptr;
        }
        curl_slist_free_all(t->headerList);
        t->headerList = nullptr;
        core::RunLoop::main()->post([request, error] { request->deliverFailed(error); });
        return false;
    }
    curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy);
    transfers_.push_back(std::move(t));
    return true;
}

bool HttpClient::setUpEasy(Transfer* t) {
    const RequestConfig& c = *t->config;
    HeaderMap headers = c.headers;
    {
        std::lock_guard<std::mutex> lock(t->request->mutex_);
        t->wantsDownloadProgress = static_cast<bool>(t->request->downloadProgress_);
        t->wantsUploadProgress = static_cast<bool>(t->request->uploadProgress_);
        t->body = t->request->memoryBodyToSend();
        t->bodyFilePath = t->request->bodyFileToSend_;
    }
    t->toFile = c.isDownload();
    t->tempPath = c.temporaryDownloadPath();
    if (c.downloadCache) {
        t->cached = c.downloadCache->cachedResponse(c.url);
        if (t->cached) {
            DownloadCache::addConditionalHeaders(*t->cached, headers);
        }
    }

    bool hasBody = !t->bodyFilePath.empty() || !t->body.empty();
    if (!t->bodyFilePath.empty()) {
        t->bodyFile = std::fopen(t->bodyFilePath.c_str(), "rb");
        std::error_code ec;
        auto size = std::filesystem::file_size(t->bodyFilePath, ec);
        if (!t->bodyFile || ec) {
            t->abortError = makeHttpError(
                kFileManagementError, "Failed to get attributes for file at path '" + t->bodyFilePath + "'");
            return false;
        }
        t->bodyLength = size;
    } else {
        t->bodyLength = t->body.size();
    }

    if (t->toFile) {
        t->resumeFrom = 0;
        std::error_code ec;
        if (c.allowResume && std::filesystem::is_regular_file(t->tempPath, ec)) {
            auto size = std::filesystem::file_size(t->tempPath, ec);
            if (!ec) {
                t->resumeFrom = size;
            }
        }
        if (t->resumeFrom > 0 && c.validateResume) {
            t->prepareValidatedResume(headers); // may start the file over
        }
        if (t->resumeFrom > 0) {
            headers["Range"] = "bytes=" + std::to_string(t->resumeFrom) + "-";
        }
    }

    CURL* easy = takeEasy();
    if (!easy) {
        return false;
    }
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
    if (curl_easy_setopt(easy, CURLOPT_URL, c.url.c_str()) != CURLE_OK) {
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, c.redirect ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, c.validatesCertificate ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, c.validatesCertificate ? 2L : 0L);
    // Replies are stored as they came; HttpRequest inflates them (subclasses decide the order of
    // transforms), so curl must not decode them itself.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (t->toFile) {
        // A file download empties the socket in one receive, not in curl's default 16 KiB steps: a large
        // file otherwise costs a receive and a wake-up of this thread for every step. Curl still hands the
        // bytes over in pieces of at most 16 KiB (the bandwidth limit sees the same chunks).
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kFileReceiveBufferBytes);
    }
    if (c.useCookiePersistence) {
        curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    std::string cookie;
    for (const auto& [name, value] : c.cookies) {
        cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
    }
    if (!cookie.empty()) {
        curl_easy_setopt(easy, CURLOPT_COOKIE, cookie.c_str());
    }

    const std::string& method = c.method; // already "POST" when a body-less method got a body
    if (hasBody) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->bodyLength));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transfer::onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, t);
        if (method != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    } else if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transfer::onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, t);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // The body's length is sent by curl. "Name:" drops a header curl would add: the 100-continue round
    // trip only slows bodies down, and curl's form content type would misdescribe a binary body (a caller
    // that means a form sets it).
    headers.erase("Content-Length");
    headers.erase("Expect");
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    if (headers.find("Content-Type") == headers.end()) {
        t->headerList = curl_slist_append(t->headerList, "Content-Type:");
    }
    for (const auto& [name, value] : headers) {
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);
    t->touch();
    return true;
}

void HttpClient::removeTransfer(Transfer* t) {
    parkedMayStart_ = !parked_.empty();
    if (t->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        returnEasy(t->easy);
        t->easy = nullptr;
    }
    curl_slist_free_all(t->headerList);
    t->headerList = nullptr;
    t->closeFiles();
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](const auto& p) { return p.get() == t; });
    if (it != transfers_.end()) {
        transfers_.erase(it);
    }
}

void HttpClient::failTransfer(Transfer* t, const core::Error& errorRef) {
    core::Error error = errorRef; // may live in the transfer that is about to go
    auto request = t->request;
    removeTransfer(t);
    core::RunLoop::main()->post([request, error] { request->deliverFailed(error); });
}

void HttpClient::finishTransfer(Transfer* t, int curlCode) {
    if (t->abortError) {
        failTransfer(t, *t->abortError);
        return;
    }
    auto code = static_cast<CURLcode>(curlCode);
    if (code != CURLE_OK) {
        failTransfer(t, errorForCurlCode(code, t->config->url));
        return;
    }
    auto request = t->request;
    if (t->toFile) {
        if (!t->headersDone && !t->headersEnded()) {
            failTransfer(t, t->abortError.value_or(makeHttpError(kConnectionFailureError, "No reply")));
            return;
        }
        if (auto status = t->completeDownload(); !status) {
            failTransfer(t, status.error());
            return;
        }
    } else {
        if (!t->headersDone && !t->headersEnded()) {
            failTransfer(t, t->abortError.value_or(makeHttpError(kConnectionFailureError, "No reply")));
            return;
        }
        if (!t->config->streamsData) {
            // Off the main thread, and before finished: a reply that does not decode fails the request.
            if (auto status = request->decodeResponse(); !status) {
                failTransfer(t, status.error());
                return;
            }
            t->storeInCache();
        }
    }
    request->replyComplete_.store(true);
    removeTransfer(t);
    core::RunLoop::main()->post([request] { request->deliverFinished(); });
}

void HttpClient::retryTransfer(Transfer* t) {
    auto request = t->request;
    {
        std::lock_guard<std::mutex> lock(request->mutex_);
        ++request->retryCount_;
    }
    LOG_INFO("net", "request timed out, retrying (" << request->retryCount() << ")");
    removeTransfer(t);
    request->resetResponseForAttempt();
    (void)addAttempt(request);
}

} // namespace net
