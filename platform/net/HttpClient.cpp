#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpTransfer.h"
#include "platform/net/NetError.h"

namespace net {

namespace {

std::atomic<double> gDefaultTimeOut{10.0};

// The longest the network thread sleeps when nothing is due: it wakes earlier for every command, every
// curl event and every jump of a manual clock, so this only bounds the cost of a missed wake-up.
constexpr int kIdleWaitMillis = 60 * 1000;

// holdLibraryLoading's state, shared by every client.
struct LoadingHold {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    int waiting = 0; // threads in the wait
};
LoadingHold& loadingHold() {
    static auto* hold = new LoadingHold; // never destroyed: a held thread may wait past static destruction
    return *hold;
}

} // namespace

void HttpClient::holdLibraryLoading() {
    std::lock_guard<std::mutex> lock(loadingHold().mutex);
    loadingHold().held = true;
}

int HttpClient::threadsHeldBeforeLoading() {
    std::lock_guard<std::mutex> lock(loadingHold().mutex);
    return loadingHold().waiting;
}

void HttpClient::releaseLibraryLoading() {
    {
        std::lock_guard<std::mutex> lock(loadingHold().mutex);
        loadingHold().held = false;
    }
    loadingHold().released.notify_all();
}

// --- HttpClient ------------------------------------------------------------------------------------

HttpClient& HttpClient::shared() {
    // Never destroyed: threads that outlive static destruction may still hand it a request (the program
    // stops its thread with shutdown() instead).
    static auto* client = new HttpClient;
    return *client;
}

HttpClient::HttpClient() {
    // The main loop must outlive this client (static destruction runs in reverse order of construction):
    // the network thread posts to it until it is joined.
    core::RunLoop::main();
    // Deadlines are measured on core::Clock: a jump of the clock may make one due at once.
    clockObserver_ = core::Clock::addMoveObserver([this] { wake(); });
    // libcurl is loaded and set up by the network thread itself (see CurlLibrary.cpp), beside the main
    // thread's work, once no program holds the loading (holdLibraryLoading). Commands posted meanwhile
    // wait in the queue, which the thread reads first once set up.
    thread_ = std::thread([this] {
        {
            std::unique_lock<std::mutex> lock(loadingHold().mutex);
            ++loadingHold().waiting;
            loadingHold().released.wait(lock, [this] { return !loadingHold().held || stopping_; });
            --loadingHold().waiting;
        }
        if (stopping_) return; // shut down while held: libcurl was never needed
        setUpCurl();
        threadMain();
    });
}

void HttpClient::setUpCurl() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    std::lock_guard<std::mutex> lock(commandsMutex_);
    multi_ = multi;
    share_ = share;
}

void HttpClient::wake() {
    std::lock_guard<std::mutex> lock(commandsMutex_);
    // Before the network thread has set libcurl up there is nothing to wake: it has not waited yet.
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::shutdown() {
    std::lock_guard<std::mutex> lock(shutdownMutex_);
    if (!stopping_.exchange(true)) {
        wake();
        // A thread still held before loading libcurl.
        { std::lock_guard<std::mutex> hold(loadingHold().mutex); }
        loadingHold().released.notify_all();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

HttpClient::~HttpClient() {
    core::Clock::removeMoveObserver(clockObserver_);
    shutdown();
    while (!transfers_.empty()) {
        removeTransfer(transfers_.front().get());
    }
    for (void* easy : spareEasy_)
        curl_easy_cleanup(static_cast<CURL*>(easy));
    spareEasy_.clear();
    if (multi_) { // set up by the network thread, which has ended
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
        curl_share_cleanup(static_cast<CURLSH*>(share_));
        curl_global_cleanup();
    }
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

void HttpClient::bandwidthLimitChanged() {
    wake();
}

size_t HttpClient::activeCount() const {
    std::lock_guard<std::mutex> lock(statsMutex_);
    std::lock_guard<std::mutex> lock2(commandsMutex_);
    return stats_.activeTransfers + pendingStarts_;
}

bool HttpClient::waitUntilIdle(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(statsMutex_);
    return statsChanged_.wait_for(lock, limit, [this] {
        std::lock_guard<std::mutex> lock2(commandsMutex_);
        return stats_.activeTransfers + pendingStarts_ == 0;
    });
}

void HttpClient::clearCookies() {
    auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto flag = std::make_shared<bool>(false);
    post(Command{Command::Run, nullptr,
                 [this, done, flag] {
                     CURL* easy = curl_easy_init();
                     curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
                     curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
                     curl_easy_cleanup(easy);
                     std::lock_guard<std::mutex> lock(done->first);
                     *flag = true;
                     done->second.notify_all();
                 },
                 nullptr, nullptr});
    std::unique_lock<std::mutex> lock(done->first);
    if (!done->second.wait_for(lock, std::chrono::seconds(5), [&] { return *flag; })) {
        LOG_WARN("net", "the network thread has not cleared the cookies yet");
    }
}

void HttpClient::start(std::shared_ptr<HttpRequest> request) {
    post(Command{Command::Start, std::move(request), nullptr, nullptr, nullptr});
}

void HttpClient::startAfter(std::shared_ptr<HttpRequest> request, std::shared_ptr<HttpRequest> previous,
                            std::function<bool(const std::shared_ptr<HttpRequest>&)> when) {
    post(Command{Command::Start, std::move(request), nullptr, std::move(previous), std::move(when)});
}

void HttpClient::cancel(const std::shared_ptr<HttpRequest>& request) {
    post(Command{Command::Cancel, request, nullptr, nullptr, nullptr});
}

void HttpClient::post(Command command) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(commandsMutex_);
        if (stopping_) {
            return; // after shutdown(): nothing runs any more, the request never answers
        }
        if (command.kind == Command::Start) {
            ++pendingStarts_;
        }
        // Commands that find others waiting ride on the wake-up those got: the network thread takes every
        // waiting command at once (drainCommands), so one wake-up a batch is enough.
        wake = commands_.empty();
        commands_.push_back(std::move(command));
        // Woken under the lock: the network thread may be setting libcurl up (see wake()).
        if (wake && multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    }
}

void HttpClient::drainCommands() {
    {
        // Nearly every turn finds none: no deque (which allocates as it is made) for those.
        std::lock_guard<std::mutex> lock(commandsMutex_);
        if (commands_.empty()) return;
    }
    std::deque<Command> commands;
    {
        std::lock_guard<std::mutex> lock(commandsMutex_);
        commands.swap(commands_);
    }
    for (auto& c : commands) {
        switch (c.kind) {
        case Command::Start: {
            if (parkBehind(c)) {
                break; // still a pending start
            }
            if (c.when && !mayFollow(c.after, c.when)) {
                dropStart(c.request);
                break;
            }
            startTransfer(c.request);
            startCounted();
            break;
        }
        case Command::Cancel: {
            // A parked start that is cancelled goes at once; its request delivers its own cancellation.
            auto parked = std::find_if(parked_.begin(), parked_.end(),
                                       [&](const auto& entry) { return entry.request == c.request; });
            if (parked != parked_.end()) {
                const auto cancelled = parked->request;
                const auto predecessor = parked->after;
                parked_.erase(parked);
                // Those parked behind it now wait for what it waited for: still one transfer at a time,
                // in order (started at once, the next would run beside the transfer still going). One
                // whose condition asks about its reply keeps waiting for it, and so goes unsent.
                for (auto& entry : parked_) {
                    if (entry.after == cancelled && !entry.when) entry.after = predecessor;
                }
                startCounted();
                parkedMayStart_ = true; // one parked behind it may go now
                break;
            }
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

void HttpClient::startCounted() {
    // The request leaves the pending starts and joins the counted transfers in one step (both locks, in
    // activeCount()'s order). Counted only at the end of the turn, it would be in neither meanwhile, and a
    // caller waiting for an idle client would take a running request for none.
    std::lock_guard<std::mutex> stats(statsMutex_);
    std::lock_guard<std::mutex> lock(commandsMutex_);
    --pendingStarts_;
    stats_.activeTransfers = transfers_.size();
    statsChanged_.notify_all();
}

namespace {

// Whether the request has a transfer on the network thread now.
bool runsOn(const std::deque<std::unique_ptr<Transfer>>& transfers,
            const std::shared_ptr<HttpRequest>& request) {
    return std::any_of(transfers.begin(), transfers.end(),
                       [&](const auto& t) { return t->request == request; });
}

} // namespace

bool HttpClient::parkBehind(const Command& command) {
    const auto& after = command.after;
    if (!after) return false;
    const bool waiting =
        runsOn(transfers_, after) ||
        std::any_of(parked_.begin(), parked_.end(), [&](const auto& e) { return e.request == after; });
    if (!waiting) return false;
    parked_.push_back(Parked{command.request, after, command.when});
    return true;
}

bool HttpClient::mayFollow(const std::shared_ptr<HttpRequest>& after,
                           const std::function<bool(const std::shared_ptr<HttpRequest>&)>& when) {
    if (!when) return true;
    return after && after->replyComplete_.load() && when(after);
}

void HttpClient::dropStart(const std::shared_ptr<HttpRequest>& request) {
    startCounted();
    // Delivers the cancellation on the main loop; the cancel command it posts here finds nothing to stop.
    request->cancel();
    parkedMayStart_ = true; // one parked behind it may go (or be dropped) now
}

bool HttpClient::startParked() {
    if (!parkedMayStart_) return false;
    parkedMayStart_ = false;
    bool started = false;
    for (size_t i = 0; i < parked_.size();) {
        const auto& after = parked_[i].after;
        const bool waiting =
            runsOn(transfers_, after) ||
            std::any_of(parked_.begin(), parked_.end(), [&](const auto& e) { return e.request == after; });
        if (waiting) {
            ++i;
            continue;
        }
        Parked entry = std::move(parked_[i]);
        parked_.erase(parked_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!mayFollow(entry.after, entry.when)) {
            dropStart(entry.request);
            started = true;
            continue;
        }
        auto request = std::move(entry.request);
        startTransfer(request);
        startCounted();
        started = true;
    }
    return started;
}

void* HttpClient::takeEasy() {
    if (spareEasy_.empty()) return curl_easy_init();
    void* easy = spareEasy_.back();
    spareEasy_.pop_back();
    return easy;
}

void HttpClient::returnEasy(void* easy) {
    constexpr size_t kSpareEasyHandles = 8;
    if (spareEasy_.size() >= kSpareEasyHandles) {
        curl_easy_cleanup(static_cast<CURL*>(easy));
        return;
    }
    // A reset keeps the handle's cookies and its share: leave the shared store first (that drops the
    // handle's link to its cookies), then forget any cookies of its own. libcurl 7.88's reset also loses
    // the list of cookie files without freeing it: cleared here.
    curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_SHARE, nullptr);
    curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_COOKIELIST, "ALL");
    curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_COOKIEFILE, nullptr);
    curl_easy_reset(static_cast<CURL*>(easy));
    spareEasy_.push_back(easy);
}

void HttpClient::threadMain() {
    auto* multi = static_cast<CURLM*>(multi_);
    while (!stopping_) {
        drainCommands();
        serviceThrottle();
        resumeConsumedStreams();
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
        if (startParked()) {
            continue; // the next transfer begins at once, before any wait
        }
        // Received bytes are written in large batches; those of a download whose socket had nothing more
        // (or that waits for tokens) go to its file now, before the stats say it waits, and the others at
        // the next look, which comes soon.
        const bool holding = writeQuietTransfers();
        publishStats();
        int wait = nextWaitMillis();
        if (holding) wait = std::min(wait, Transfer::kQuietWriteMillis);
        curl_multi_poll(multi, nullptr, 0, wait, nullptr);
    }
}

bool HttpClient::writeQuietTransfers() {
    bool holding = false;
    std::vector<Transfer*> failed;
    for (auto& t : transfers_) {
        if (t->unwritten.empty()) continue;
        if (!t->paused && t->fileBytes != t->fileBytesSeen) {
            t->fileBytesSeen = t->fileBytes; // still receiving: the batch grows
            holding = true;
            continue;
        }
        // A cancelled request's transfer goes with its cancel command, which follows.
        if (!t->writeFileBytes() && !t->request->isCancelled()) failed.push_back(t.get());
    }
    for (Transfer* t : failed)
        failTransfer(t, *t->abortError);
    return holding || !failed.empty(); // a start parked behind a failed one looks again soon
}

int HttpClient::nextWaitMillis() {
    long wait = kIdleWaitMillis;
    long curlTimeout = -1;
    curl_multi_timeout(static_cast<CURLM*>(multi_), &curlTimeout);
    if (curlTimeout >= 0) {
        wait = std::min(wait, curlTimeout);
    }
    // Time-outs and the bandwidth bucket are measured on core::Clock. A manual clock announces its jumps
    // (clockMoved wakes this thread), so only the system clock needs a timer computed from the deadlines.
    auto clock = core::Clock::shared();
    if (clock->isManual()) {
        return static_cast<int>(wait);
    }
    core::TimePoint now = clock->now();
    std::optional<core::TimePoint> due;
    auto consider = [&](core::TimePoint t) { due = due ? std::min(*due, t) : t; };
    for (const auto& t : transfers_) {
        if (!t->paused && t->config->timeOutSeconds > 0) {
            consider(t->lastActivity + t->config->timeOutSeconds);
        }
        if (t->config->totalTimeOutSeconds > 0) {
            consider(t->request->firstStart_ + t->config->totalTimeOutSeconds);
        }
        if (t->paused && t->limit) {
            if (auto seconds = t->limit->bucket_.secondsUntilTokens()) {
                consider(now + *seconds);
            }
        }
    }
    if (due) {
        // Rounded up so that the deadline has passed when the thread looks again.
        double millis = std::ceil(std::max(0.0, *due - now) * 1000.0);
        wait = std::min<long>(wait, static_cast<long>(std::min(millis, double(kIdleWaitMillis))));
    }
    return static_cast<int>(wait);
}

void HttpClient::checkTimeouts() {
    core::TimePoint now = core::Clock::current();
    std::vector<std::pair<Transfer*, bool>> expired; // (transfer, whole request over)
    for (auto& t : transfers_) {
        const RequestConfig& c = *t->config;
        if (c.totalTimeOutSeconds > 0 && now - t->request->firstStart_ >= c.totalTimeOutSeconds) {
            expired.emplace_back(t.get(), true);
        } else if (t->paused) {
            t->lastActivity = now; // waiting for bandwidth is not a stall
        } else if (c.timeOutSeconds > 0 && now - t->lastActivity > c.timeOutSeconds) {
            expired.emplace_back(t.get(), false);
        }
    }
    for (auto [t, total] : expired) {
        if (total) {
            failTransfer(
                t, makeHttpError(kRequestTimedOutError, "The request took longer than its total time-out"));
        } else if (t->request->retryCount() < t->config->retriesOnTimeout) {
            retryTransfer(t);
        } else {
            failTransfer(t, makeHttpError(kRequestTimedOutError, "The request timed out"));
        }
    }
}

void HttpClient::serviceThrottle() {
    core::TimePoint now = core::Clock::current();
    // Each limit that a transfer carries, once: a new rate applies, then the tokens earned come in.
    std::vector<BandwidthLimit*> serviced;
    for (auto& t : transfers_) {
        if (t->limit && std::find(serviced.begin(), serviced.end(), t->limit) == serviced.end()) {
            serviced.push_back(t->limit);
            t->limit->service(now);
        }
    }
    if (serviced.empty()) {
        return;
    }
    // Wake paused transfers in turn, starting after the one woken first last time, so that none starves;
    // each goes on while its own bucket holds a token (a transfer takes its tokens as curl hands it bytes,
    // possibly inside curl_easy_pause, so the next one of the same limit may find the bucket empty).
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
        if (t->waitingForConsumer || (t->limit && !t->limit->bucket_.hasTokens())) {
            continue;
        }
        t->paused = false;
        t->touch();
        curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }
}

void HttpClient::resumeConsumedStreams() {
    for (auto& t : transfers_) {
        if (!t->waitingForConsumer || *t->streamedInFlight > Transfer::kMaxStreamedInFlight / 2) {
            continue;
        }
        // Flags first: curl may hand the held bytes over inside curl_easy_pause, and they may pause it again.
        t->waitingForConsumer = false;
        t->paused = false;
        t->touch();
        curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }
}

void HttpClient::publishStats() {
    // Each limit's transfers and paused transfers; a limit no transfer carries any more is published idle.
    struct Counts {
        size_t transfers = 0;
        size_t paused = 0;
    };
    std::vector<std::pair<std::shared_ptr<BandwidthLimit>, Counts>> limits;
    for (auto& t : transfers_) {
        const auto& limit = t->config->bandwidthLimit;
        if (!limit) continue;
        auto it = std::find_if(limits.begin(), limits.end(), [&](const auto& e) { return e.first == limit; });
        if (it == limits.end()) it = limits.insert(limits.end(), {limit, Counts{}});
        ++it->second.transfers;
        it->second.paused += t->paused ? 1 : 0;
    }
    for (const auto& old : publishedLimits_) {
        if (std::none_of(limits.begin(), limits.end(), [&](const auto& e) { return e.first == old; })) {
            old->publish(0, 0);
        }
    }
    publishedLimits_.clear();
    for (auto& [limit, counts] : limits) {
        limit->publish(counts.transfers, counts.paused);
        publishedLimits_.push_back(limit);
    }
    std::lock_guard<std::mutex> lock(statsMutex_);
    stats_.activeTransfers = transfers_.size();
    statsChanged_.notify_all();
}

} // namespace net
