/*
 * Keeps a byte balance that admit() lowers and refill() raises by the time since last_; setLimit()
 * restarts the balance and the totals. With a limit of zero, admit() lets everything pass
 * uncounted.
 */
#include "platform/net/BandwidthThrottle.h"

#include <algorithm>
#include <cmath>

namespace net {

void BandwidthThrottle::setLimit(uint64_t bytesPerSecond, core::TimePoint now) {
    limit_ = bytesPerSecond;
    tokens_ = static_cast<int64_t>(bytesPerSecond);
    fraction_ = 0;
    last_ = now;
    admitted_ = 0;
    earned_ = 0;
}

void BandwidthThrottle::refill(core::TimePoint now) {
    if (!enabled()) {
        return;
    }
    double elapsed = now - last_;
    last_ = now;
    if (!(elapsed > 0)) {
        return;
    }
    auto cap = static_cast<int64_t>(limit_);
    if (tokens_ >= cap) {
        fraction_ = 0;
        return;
    }
    double earned = elapsed * static_cast<double>(limit_) + fraction_;
    double whole = std::floor(earned);
    // Carries the part of a token over: at a limit of 3, half a second earns 1.5, which adds 1 and
    // keeps 0.5.
    fraction_ = earned - whole;
    // Capped while still a double, because a long gap could earn more than int64_t holds.
    auto add = static_cast<int64_t>(std::min(whole, static_cast<double>(cap - tokens_)));
    if (add >= cap - tokens_) {
        fraction_ = 0;
    }
    tokens_ += add;
    earned_ += static_cast<uint64_t>(add);
}

bool BandwidthThrottle::admit(uint64_t bytes) {
    if (!enabled()) {
        return true;
    }
    if (tokens_ <= 0) {
        return false;
    }
    tokens_ -= static_cast<int64_t>(bytes);
    admitted_ += bytes;
    return true;
}

} // namespace net

namespace net {

std::optional<double> BandwidthThrottle::secondsUntilTokens() const {
    if (hasTokens()) {
        return std::nullopt;
    }
    // One whole token is needed; the fraction already earned counts towards it.
    double needed = static_cast<double>(1 - tokens_) - fraction_;
    // At 1000 a second and 200 in debt, 201 tokens are needed: 0.201 seconds.
    return std::max(0.0, needed / static_cast<double>(limit_));
}

} // namespace net
