/*
 * Carries a rate from other threads to a bucket that is not locked. The setter stores the rate in
 * requested_ and raises changed_; service(), which admit() and hasTokens() call when they see the
 * flag, resets the bucket to it. Figures come back through stats_, which publish() fills under
 * statsMutex_, so readers never touch the bucket.
 */
#include "platform/net/BandwidthLimit.h"

#include "platform/net/HttpClient.h"

namespace net {

std::shared_ptr<BandwidthLimit> BandwidthLimit::create(uint64_t bytesPerSecond) {
    return std::make_shared<BandwidthLimit>(bytesPerSecond);
}

BandwidthLimit::BandwidthLimit(uint64_t bytesPerSecond) : requested_(bytesPerSecond) {
    stats_.limit = bytesPerSecond;
}

void BandwidthLimit::setBytesPerSecond(uint64_t bytesPerSecond) {
    if (requested_.exchange(bytesPerSecond) == bytesPerSecond) {
        return;
    }
    // Raised after the rate is stored, so whoever takes the flag finds the new rate.
    changed_ = true;
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        stats_.limit = bytesPerSecond;
    }
    // Paused transfers carrying this limit wait for the network thread to look at their bucket again.
    HttpClient::shared().bandwidthLimitChanged();
}

BandwidthLimit::Stats BandwidthLimit::stats() const {
    std::lock_guard<std::mutex> lock(statsMutex_);
    return stats_;
}

void BandwidthLimit::service(core::TimePoint now) {
    // changed_ begins true, so the first call also gives the bucket its initial rate.
    if (changed_.exchange(false)) {
        bucket_.setLimit(requested_.load(), now);
    }
    bucket_.refill(now);
}

bool BandwidthLimit::admit(uint64_t bytes) {
    if (changed_.load()) service(core::Clock::current());
    return bucket_.admit(bytes);
}

bool BandwidthLimit::hasTokens() {
    if (changed_.load()) service(core::Clock::current());
    return bucket_.hasTokens();
}

void BandwidthLimit::publish(size_t transfers, size_t paused) {
    std::lock_guard<std::mutex> lock(statsMutex_);
    stats_.limit = bucket_.limit();
    stats_.bytesAdmitted = bucket_.bytesAdmitted();
    stats_.tokensEarned = bucket_.tokensEarned();
    stats_.tokens = bucket_.tokens();
    stats_.pausedTransfers = paused;
    stats_.transfers = transfers;
    statsPublished_.notify_all();
}

bool BandwidthLimit::waitForStats(const std::function<bool(const Stats&)>& until,
                                  std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(statsMutex_);
    // The predicate runs with statsMutex_ held, so it must not call stats(), which locks it too.
    return statsPublished_.wait_for(lock, limit, [&] { return until(stats_); });
}

} // namespace net
