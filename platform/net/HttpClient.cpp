#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <strings.h>

#include <cctype>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/Gzip.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/NetError.h"

namespace net {

namespace {

std::atomic<double> gDefaultTimeOut{10.0};
constexpr long kMaxRedirects = 5;

std::string trim(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

bool isBodyless(const std::string& method) {
    return method == "GET" || method == "HEAD" || method == "DELETE";
}

struct ContentRange {
    uint64_t first = 0;
    uint64_t last = 0;
    std::optional<uint64_t> total; // absent for "*"
    bool unsatisfied = false;      // "bytes */N"
};

// "bytes A-B/T", "bytes A-B/*" or "bytes */T".
std::optional<ContentRange> parseContentRange(const std::string& value) {
    std::string v = trim(value);
    if (v.rfind("bytes ", 0) != 0) {
        return std::nullopt;
    }
    v = trim(v.substr(6));
    auto slash = v.find('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    std::string range = v.substr(0, slash), total = v.substr(slash + 1);
    ContentRange r;
    try {
        size_t used = 0;
        if (total != "*") {
            r.total = std::stoull(total, &used);
            if (used != total.size()) {
                return std::nullopt;
            }
        }
        if (range == "*") {
            r.unsatisfied = true;
            return r.total ? std::optional(r) : std::nullopt;
        }
        auto dash = range.find('-');
        if (dash == std::string::npos || range.empty() ||
            !std::isdigit(static_cast<unsigned char>(range[0]))) {
            return std::nullopt;
        }
        r.first = std::stoull(range.substr(0, dash), &used);
        if (used != dash) {
            return std::nullopt;
        }
        std::string last = range.substr(dash + 1);
        r.last = std::stoull(last, &used);
        if (used != last.size() || r.last < r.first) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return r;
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
        if (used == v.size()) {
            return n;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

// One running request on the network thread. Touched only by the network thread.
struct Transfer {
    HttpClient* client = nullptr;
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;

    std::string body;
    size_t bodyOffset = 0;
    FILE* bodyFile = nullptr;
    std::string bodyFilePath;
    uint64_t bodyLength = 0;

    bool toFile = false;
    std::string tempPath;
    FILE* out = nullptr;
    uint64_t resumeFrom = 0;
    bool discardBody = false;
    bool alreadyComplete = false;

    int status = 0;
    std::string statusMessage;
    HeaderMap headers;
    std::vector<std::string> setCookies;
    bool headersDone = false;
    bool follow = true;
    bool streams = false;
    bool wantsDownloadProgress = false;
    bool wantsUploadProgress = false;
    std::optional<core::Error> abortError;

    bool paused = false;
    core::TimePoint lastActivity = 0;
    double timeOut = 0;
    curl_off_t lastDl = -1, lastDlTotal = -1, lastUl = -1, lastUlTotal = -1;

    ~Transfer() { closeFiles(); }

    void closeFiles() {
        if (bodyFile) {
            std::fclose(bodyFile);
            bodyFile = nullptr;
        }
        if (out) {
            std::fclose(out);
            out = nullptr;
        }
    }

    void touch() { lastActivity = core::Clock::current(); }

    void post(std::function<void(const std::shared_ptr<HttpRequest>&)> fn) {
        auto r = request;
        core::RunLoop::main()->post([r, fn = std::move(fn)] { fn(r); });
    }

    bool headersEnded();
    static size_t onHeader(char* buffer, size_t size, size_t count, void* user);
    static size_t onWrite(char* buffer, size_t size, size_t count, void* user);
    static size_t onRead(char* buffer, size_t size, size_t count, void* user);
    static int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow);
};

// Called when the headers of a reply are complete. Answers false to abort the transfer (abortError set).
bool Transfer::headersEnded() {
    if (status / 100 == 1) {
        return true; // an interim reply; the real one follows
    }
    if (follow && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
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
    auto length = parseLength(headers, "Content-Length");
    uint64_t expected = length.value_or(0);
    uint64_t partial = 0;

    if (toFile) {
        bool is2xx = status >= 200 && status < 300;
        auto rangeHeader = headers.find("Content-Range");
        std::optional<ContentRange> range;
        if (rangeHeader != headers.end()) {
            range = parseContentRange(rangeHeader->second);
        }
        if (status == 416 && resumeFrom > 0 && range && range->unsatisfied && range->total == resumeFrom) {
            // The partial file already holds the whole resource (a run ended before moving it).
            alreadyComplete = true;
            discardBody = true;
            partial = resumeFrom;
            expected = resumeFrom;
        } else if (!is2xx) {
            abortError = makeHttpError(kHttpStatusError, "HTTP status " + std::to_string(status));
            return false;
        } else if (status == 206) {
            if (!range || range->unsatisfied || range->first != resumeFrom) {
                abortError = makeHttpError(kBadContentRangeError,
                                           "Content-Range does not continue the partial file at " +
                                               std::to_string(resumeFrom));
                return false;
            }
            partial = resumeFrom;
            expected = range->total ? *range->total : resumeFrom + expected;
            out = std::fopen(tempPath.c_str(), resumeFrom > 0 ? "ab" : "wb");
        } else {
            // A full reply: the partial file, if any, starts over.
            resumeFrom = 0;
            out = std::fopen(tempPath.c_str(), "wb");
        }
        if (!discardBody && !out) {
            abortError =
                makeHttpError(kFileManagementError, "Failed to write file at path '" + tempPath + "'");
            return false;
        }
    }

    std::map<std::string, std::string> cookies;
    for (const auto& c : setCookies) {
        auto semi = c.find(';');
        std::string pair = c.substr(0, semi);
        auto eq = pair.find('=');
        if (eq != std::string::npos) {
            cookies[trim(pair.substr(0, eq))] = trim(pair.substr(eq + 1));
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
    HeaderMap copy = headers;
    post([copy](const std::shared_ptr<HttpRequest>& r) { r->deliverHeaders(copy); });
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
    std::string name = trim(line.substr(0, colon));
    std::string value = trim(line.substr(colon + 1));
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
    if (!t->client->throttle_.admit(n)) {
        t->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    t->touch();
    if (!t->headersDone && !t->headersEnded()) {
        return 0;
    }
    if (t->discardBody) {
        return n;
    }
    if (t->toFile) {
        if (std::fwrite(buffer, 1, n, t->out) != n) {
            t->abortError =
                makeHttpError(kFileManagementError, "Failed to write file at path '" + t->tempPath + "'");
            return 0;
        }
        std::lock_guard<std::mutex> lock(t->request->mutex_);
        t->request->bytesRead_ += n;
        return n;
    }
    if (t->streams) {
        std::string chunk(buffer, n);
        t->post([chunk = std::move(chunk)](const std::shared_ptr<HttpRequest>& r) { r->deliverData(chunk); });
        std::lock_guard<std::mutex> lock(t->request->mutex_);
        t->request->bytesRead_ += n;
        return n;
    }
    std::lock_guard<std::mutex> lock(t->request->mutex_);
    t->request->raw_.append(buffer, n);
    t->request->bytesRead_ += n;
    return n;
}

size_t Transfer::onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t want = size * count;
    if (!t->client->throttle_.hasTokens()) {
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
    (void)t->client->throttle_.admit(got);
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
        uint64_t base = t->toFile ? t->resumeFrom : 0;
        uint64_t done = base + static_cast<uint64_t>(dlNow);
        uint64_t total = dlTotal > 0 ? base + static_cast<uint64_t>(dlTotal) : 0;
        t->post(
            [done, total](const std::shared_ptr<HttpRequest>& r) { r->deliverProgress(false, done, total); });
    }
    if (t->wantsUploadProgress && (ulNow != t->lastUl || ulTotal != t->lastUlTotal)) {
        auto done = static_cast<uint64_t>(ulNow), total = static_cast<uint64_t>(ulTotal > 0 ? ulTotal : 0);
        t->post(
            [done, total](const std::shared_ptr<HttpRequest>& r) { r->deliverProgress(true, done, total); });
    }
    t->lastDl = dlNow;
    t->lastDlTotal = dlTotal;
    t->lastUl = ulNow;
    t->lastUlTotal = ulTotal;
    return 0;
}

// --- HttpClient ------------------------------------------------------------------------------------

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() {
    // The main loop must outlive this client (static destruction runs in reverse order of construction):
    // the network thread posts to it until it is joined.
    core::RunLoop::main();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    curl_share_setopt(static_cast<CURLSH*>(share_), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    thread_ = std::thread([this] { threadMain(); });
}

HttpClient::~HttpClient() {
    stopping_ = true;
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    if (thread_.joinable()) {
        thread_.join();
    }
    while (!transfers_.empty()) {
        removeTransfer(transfers_.front().get());
    }
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    curl_share_cleanup(static_cast<CURLSH*>(share_));
    curl_global_cleanup();
}

double HttpClient::defaultTimeOutSeconds() {
    return gDefaultTimeOut.load();
}
void HttpClient::setDefaultTimeOutSeconds(double seconds) {
    gDefaultTimeOut.store(seconds);
}

std::string HttpClient::defaultUserAgent() {
    auto& config = core::Config::shared();
    return config.string("app.name", "storyapp") + "/" + config.string("app.version", "1.0");
}

void HttpClient::setMaxBandwidthPerSecond(uint64_t bytesPerSecond) {
    limitRequested_ = bytesPerSecond;
    limitChanged_ = true;
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        stats_.limit = bytesPerSecond;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

uint64_t HttpClient::maxBandwidthPerSecond() const {
    return limitRequested_.load();
}

HttpClient::ThrottleStats HttpClient::throttleStats() const {
    std::lock_guard<std::mutex> lock(statsMutex_);
    return stats_;
}

size_t HttpClient::activeCount() const {
    std::lock_guard<std::mutex> lock(statsMutex_);
    std::lock_guard<std::mutex> lock2(commandsMutex_);
    return stats_.activeTransfers + pendingStarts_;
}

void HttpClient::clearCookies() {
    auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto flag = std::make_shared<bool>(false);
    post(Command{Command::Run, nullptr, [this, done, flag] {
                     CURL* easy = curl_easy_init();
                     curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
                     curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
                     curl_easy_cleanup(easy);
                     std::lock_guard<std::mutex> lock(done->first);
                     *flag = true;
                     done->second.notify_all();
                 }});
    std::unique_lock<std::mutex> lock(done->first);
    if (!done->second.wait_for(lock, std::chrono::seconds(5), [&] { return *flag; })) {
        LOG_WARN("net", "the network thread has not cleared the cookies yet");
    }
}

void HttpClient::start(std::shared_ptr<HttpRequest> request) {
    post(Command{Command::Start, std::move(request), nullptr});
}

void HttpClient::cancel(const std::shared_ptr<HttpRequest>& request) {
    post(Command{Command::Cancel, request, nullptr});
}

void HttpClient::post(Command command) {
    {
        std::lock_guard<std::mutex> lock(commandsMutex_);
        if (command.kind == Command::Start) {
            ++pendingStarts_;
        }
        commands_.push_back(std::move(command));
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::drainCommands() {
    std::deque<Command> commands;
    {
        std::lock_guard<std::mutex> lock(commandsMutex_);
        commands.swap(commands_);
    }
    for (auto& c : commands) {
        switch (c.kind) {
        case Command::Start:
            startTransfer(c.request);
            {
                std::lock_guard<std::mutex> lock(commandsMutex_);
                --pendingStarts_;
            }
            break;
        case Command::Cancel: {
            auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                   [&](const auto& t) { return t->request == c.request; });
            if (it != transfers_.end()) {
                removeTransfer(it->get()); // the request delivers its own cancellation
            }
            break;
        }
        case Command::Run:
            c.work();
            break;
        }
    }
}

void HttpClient::threadMain() {
    auto* multi = static_cast<CURLM*>(multi_);
    while (!stopping_) {
        drainCommands();
        serviceThrottle();
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) {
                continue;
            }
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            if (t) {
                finishTransfer(t, msg->data.result);
            }
        }
        checkTimeouts();
        publishStats();
        long curlTimeout = -1;
        curl_multi_timeout(multi, &curlTimeout);
        // While transfers run, look at the clock often: time-outs and the bandwidth bucket are measured on
        // core::Clock, which a test may move at any moment.
        int wait = transfers_.empty() ? 1000 : 20;
        if (curlTimeout >= 0 && curlTimeout < wait) {
            wait = static_cast<int>(curlTimeout);
        }
        curl_multi_poll(multi, nullptr, 0, wait, nullptr);
    }
}

void HttpClient::startTransfer(const std::shared_ptr<HttpRequest>& request) {
    if (request->state() != HttpRequest::State::Running) {
        return; // cancelled before it got here
    }
    if (auto status = request->prepareOnNetworkThread(); !status) {
        auto error = status.error();
        core::RunLoop::main()->post([request, error] { request->deliverFailed(error); });
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->client = this;
    t->request = request;
    if (!setUpEasy(t.get())) {
        auto error =
            t->abortError.value_or(makeHttpError(kUnableToCreateRequestError, "Unable to create request"));
        core::RunLoop::main()->post([request, error] { request->deliverFailed(error); });
        if (t->easy) {
            curl_easy_cleanup(t->easy);
        }
        curl_slist_free_all(t->headerList);
        return;
    }
    curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy);
    core::RunLoop::main()->post([request] { request->deliverStarted(); });
    transfers_.push_back(std::move(t));
}

bool HttpClient::setUpEasy(Transfer* t) {
    auto& r = *t->request;
    std::string url, method, temp, destination;
    HeaderMap headers;
    std::vector<std::pair<std::string, std::string>> cookies;
    bool persistence, redirect, verify, resume;
    std::string agent;
    {
        std::lock_guard<std::mutex> lock(r.mutex_);
        url = r.url_;
        method = r.method_;
        headers = r.requestHeaders_;
        cookies = r.requestCookies_;
        persistence = r.useCookiePersistence_;
        redirect = r.redirect_;
        verify = r.validatesCertificate_;
        resume = r.allowResume_;
        destination = r.destinationPath_;
        temp =
            r.temporaryPath_.empty() && !destination.empty() ? destination + ".download" : r.temporaryPath_;
        t->timeOut = r.timeOut_;
        t->streams = r.streamsData_;
        t->wantsDownloadProgress = static_cast<bool>(r.downloadProgress_);
        t->wantsUploadProgress = static_cast<bool>(r.uploadProgress_);
        t->body = r.bodyToSend_;
        t->bodyFilePath = r.bodyFileToSend_;
    }
    t->follow = redirect;
    t->toFile = !destination.empty();
    t->tempPath = temp;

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
    if (hasBody && isBodyless(method)) {
        method = "POST";
        std::lock_guard<std::mutex> lock(r.mutex_);
        r.method_ = method;
    }

    if (t->toFile) {
        t->resumeFrom = 0;
        std::error_code ec;
        if (resume && std::filesystem::is_regular_file(temp, ec)) {
            auto size = std::filesystem::file_size(temp, ec);
            if (!ec) {
                t->resumeFrom = size;
            }
        }
        if (t->resumeFrom > 0) {
            headers["Range"] = "bytes=" + std::to_string(t->resumeFrom) + "-";
        }
    }

    CURL* easy = curl_easy_init();
    if (!easy) {
        return false;
    }
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
    if (curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) != CURLE_OK) {
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, redirect ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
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
    if (persistence) {
        curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    if (!cookies.empty()) {
        std::string cookie;
        for (const auto& [name, value] : cookies) {
            cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
        }
        curl_easy_setopt(easy, CURLOPT_COOKIE, cookie.c_str());
    }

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
    if (t->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        curl_easy_cleanup(t->easy);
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

static core::Error errorForCurlCode(CURLcode code, const std::string& url) {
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

void HttpClient::finishTransfer(Transfer* t, int curlCode) {
    if (t->abortError) {
        failTransfer(t, *t->abortError);
        return;
    }
    auto code = static_cast<CURLcode>(curlCode);
    if (code != CURLE_OK) {
        failTransfer(t, errorForCurlCode(code, t->request->url()));
        return;
    }
    auto request = t->request;
    if (t->toFile) {
        if (!t->headersDone && !t->headersEnded()) {
            failTransfer(t, t->abortError.value_or(makeHttpError(kConnectionFailureError, "No reply")));
            return;
        }
        bool flushed = !t->out || std::fflush(t->out) == 0;
        t->closeFiles();
        if (!flushed) {
            failTransfer(
                t, makeHttpError(kFileManagementError, "Failed to write file at path '" + t->tempPath + "'"));
            return;
        }
        if (request->needsRemoveTemporaryFileAfterDownload()) {
            std::string destination = request->downloadDestinationPath();
            std::error_code ec;
            if (request->isResponseCompressed()) {
                if (auto status = inflateFile(t->tempPath, destination); !status) {
                    failTransfer(t, status.error());
                    return;
                }
                std::filesystem::remove(t->tempPath, ec);
            } else if (t->tempPath != destination) {
                std::filesystem::rename(t->tempPath, destination, ec);
                if (ec) {
                    failTransfer(t, makeHttpError(kFileManagementError,
                                                  "Failed to move file to path '" + destination + "'"));
                    return;
                }
            }
        }
    } else if (!t->headersDone) {
        t->headersEnded();
    }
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
    auto fresh = std::make_unique<Transfer>();
    fresh->client = this;
    fresh->request = request;
    if (!setUpEasy(fresh.get())) {
        auto error = fresh->abortError.value_or(
            makeHttpError(kUnableToCreateRequestError, "Unable to create request"));
        if (fresh->easy) {
            curl_easy_cleanup(fresh->easy);
        }
        curl_slist_free_all(fresh->headerList);
        core::RunLoop::main()->post([request, error] { request->deliverFailed(error); });
        return;
    }
    curl_multi_add_handle(static_cast<CURLM*>(multi_), fresh->easy);
    transfers_.push_back(std::move(fresh));
}

void HttpClient::checkTimeouts() {
    core::TimePoint now = core::Clock::current();
    std::vector<Transfer*> expired;
    for (auto& t : transfers_) {
        if (t->paused) {
            t->lastActivity = now; // waiting for bandwidth is not a stall
        } else if (t->timeOut > 0 && now - t->lastActivity > t->timeOut) {
            expired.push_back(t.get());
        }
    }
    for (Transfer* t : expired) {
        if (t->request->retryCount() < t->request->numberOfTimesToRetryOnTimeout()) {
            retryTransfer(t);
        } else {
            failTransfer(t, makeHttpError(kRequestTimedOutError, "The request timed out"));
        }
    }
}

void HttpClient::serviceThrottle() {
    core::TimePoint now = core::Clock::current();
    if (limitChanged_.exchange(false)) {
        throttle_.setLimit(limitRequested_.load(), now);
    }
    throttle_.refill(now);
    if (!throttle_.hasTokens()) {
        return;
    }
    // Wake paused transfers in turn, starting after the one woken first last time, so that none starves.
    if (transfers_.size() > 1) {
        std::rotate(transfers_.begin(), transfers_.begin() + 1, transfers_.end());
    }
    std::vector<Transfer*> paused;
    for (auto& t : transfers_) {
        if (t->paused) {
            paused.push_back(t.get());
        }
    }
    for (Transfer* t : paused) {
        if (!throttle_.hasTokens()) {
            break;
        }
        t->paused = false;
        t->touch();
        curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }
}

void HttpClient::publishStats() {
    size_t paused = 0;
    for (auto& t : transfers_) {
        paused += t->paused ? 1 : 0;
    }
    std::lock_guard<std::mutex> lock(statsMutex_);
    stats_.limit = throttle_.limit();
    stats_.bytesAdmitted = throttle_.bytesAdmitted();
    stats_.tokensEarned = throttle_.tokensEarned();
    stats_.tokens = throttle_.tokens();
    stats_.pausedTransfers = paused;
    stats_.activeTransfers = transfers_.size();
}

} // namespace net
