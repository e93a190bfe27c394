#pragma once
// The token bucket of one BandwidthLimit, shared by the transfers that carry that limit (and by no other
// transfer). Tokens are bytes; they come back at `limit` bytes per second of core::Clock time, up to
// one second's worth. A transfer may take a chunk while the bucket holds any token, which can leave the
// bucket in debt (a chunk is at most a transfer's buffer); while the bucket is empty or in debt every
// transfer waits.
//
// Thread contract: not locked; the HTTP client uses it on its network thread only (BandwidthLimit holds the
// rate that other threads change).
#include <cstdint>
#include <optional>

#include "platform/core/Clock.h"

namespace net {

class BandwidthThrottle {
public:
    // 0 turns the limit off. A new limit starts with a full bucket.
    void setLimit(uint64_t bytesPerSecond, core::TimePoint now);
    uint64_t limit() const { return limit_; }
    bool enabled() const { return limit_ > 0; }

    // Adds the tokens earned since the last refill. A clock that went back earns nothing.
    void refill(core::TimePoint now);
    // Takes `bytes` when the bucket holds a token (always true when off). False: the caller must wait.
    bool admit(uint64_t bytes);
    bool hasTokens() const { return !enabled() || tokens_ > 0; }
    int64_t tokens() const { return tokens_; }
    // Clock seconds until the bucket holds a token again; nothing when it holds one now or the limit is
    // off.
    std::optional<double> secondsUntilTokens() const;

    // Totals since the limit was set: bytes admitted and tokens earned by refills (for tests and stats).
    uint64_t bytesAdmitted() const { return admitted_; }
    uint64_t tokensEarned() const { return earned_; }

private:
    uint64_t limit_ = 0;
    int64_t tokens_ = 0;
    double fraction_ = 0; // tokens earned but not yet whole
    core::TimePoint last_ = 0;
    uint64_t admitted_ = 0;
    uint64_t earned_ = 0;
};

} // namespace net
