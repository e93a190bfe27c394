#pragma once
// A bandwidth cap that belongs to the requests given it, and to no other transfer of the HTTP client:
//
//     auto limit = net::BandwidthLimit::create();      // no cap yet
//     request->setBandwidthLimit(limit);               // configured like every setter, before the start
//     limit->setBytesPerSecond(14800);                 // later, from any thread: the running transfers
//     limit->setBytesPerSecond(0);                     // carrying it slow down, or go on at full speed
//
// The transfers that carry one limit share its token bucket (BandwidthThrottle): together they receive
// and send about `bytesPerSecond` body bytes a second of core::Clock time. A transfer without a limit is
// never held back by anyone's cap. The rule that prevents the usual bug: give the limit only to the
// requests it is meant to slow; a cap on the client as a whole would starve every other request as well.
//
// A new rate takes effect at once, also for transfers paused while they wait for tokens (a lifted cap wakes
// them); it starts with a full bucket.
//
// Thread contract: every public method may be called from any thread. The bucket itself is used by the
// client's network thread only.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/Clock.h"
#include "platform/net/BandwidthThrottle.h"

namespace net {

class BandwidthLimit {
public:
    static std::shared_ptr<BandwidthLimit> create(uint64_t bytesPerSecond = 0);
    explicit BandwidthLimit(uint64_t bytesPerSecond = 0);
    BandwidthLimit(const BandwidthLimit&) = delete;
    BandwidthLimit& operator=(const BandwidthLimit&) = delete;

    // 0 lifts the cap. Setting the rate it has already changes nothing (the bucket is not refilled).
    void setBytesPerSecond(uint64_t bytesPerSecond);
    uint64_t bytesPerSecond() const { return requested_.load(); }
    bool isCapping() const { return bytesPerSecond() > 0; }

    // What the network thread last published for this limit (for tests and diagnostics): the figures of
    // the bucket since its rate was last applied, and the transfers carrying it.
    struct Stats {
        uint64_t limit = 0;         // the rate the bucket runs at (0: not capping)
        uint64_t bytesAdmitted = 0; // body bytes let through since the rate was applied
        uint64_t tokensEarned = 0;  // tokens refilled since then (the first full bucket excluded)
        int64_t tokens = 0;
        size_t pausedTransfers = 0; // transfers carrying it that wait for tokens
        size_t transfers = 0;       // transfers carrying it
    };
    Stats stats() const;
    // Waits until the published figures satisfy `until` (checked at once, then at each publication of the
    // network thread), at most `limit`; answers whether they do. Any thread but the network thread; the
    // main loop need not run meanwhile.
    bool waitForStats(const std::function<bool(const Stats&)>& until, std::chrono::milliseconds limit) const;

private:
    friend class HttpClient;
    friend struct Transfer;

    // Network thread: applies a new rate, then adds the tokens earned since the last refill.
    void service(core::TimePoint now);
    // Network thread, from a transfer's callbacks: a new rate applies from the next byte on, before the
    // network thread's next turn.
    bool admit(uint64_t bytes);
    bool hasTokens();
    // Network thread: publishes the bucket's figures with these counts.
    void publish(size_t transfers, size_t paused);

    std::atomic<uint64_t> requested_;
    std::atomic<bool> changed_{true};
    BandwidthThrottle bucket_; // network thread only

    mutable std::mutex statsMutex_;
    mutable std::condition_variable statsPublished_;
    Stats stats_;
};

} // namespace net
