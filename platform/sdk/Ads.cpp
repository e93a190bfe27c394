/*
 * Plays an ad network in memory: creations, loads and presents go into one log shared by banners
 * and interstitials, and a load is answered later on the main run loop from a process-wide fill
 * switch. An interstitial goes from ready to shown to closed, and needs a new load before the next
 * showing. Ads must be owned by a shared_ptr, as create() arranges, because loading calls
 * shared_from_this().
 */
#include "platform/sdk/Ads.h"

#include <atomic>

#include "platform/core/RunLoop.h"

namespace sdk {

namespace {

std::atomic<bool> gFill{true};

CallLog& adLog() {
    static CallLog log;
    return log;
}

// Answers a load on the main run loop; `onFill` marks the ad loaded first.
template <typename T>
void answerLoad(const std::shared_ptr<T>& ad, std::weak_ptr<AdDelegate> delegate, void (*onFill)(T&)) {
    // Read when the load is asked for, not when it is answered: setFill(false) right after
    // loadAd() leaves that load filled.
    const bool fill = gFill.load();
    std::weak_ptr<T> weak = ad;
    core::RunLoop::main()->post([weak, delegate, fill, onFill] {
        // The queued answer does not keep the ad alive; an ad released before its turn gets no
        // delegate call.
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (fill) {
            // State changes first, so a delegate calling present() from adDidReceive() finds the
            // ad ready.
            onFill(*self);
        }
        if (auto d = delegate.lock()) {
            if (fill) {
                d->adDidReceive();
            } else {
                d->adDidFail(core::Error{"sdk.ads", 5004, "no fill"});
            }
        }
    });
}

} // namespace

AdBanner::AdBanner(std::string appKey, std::string placementId)
    : appKey_(std::move(appKey)), placementId_(std::move(placementId)) {}

std::shared_ptr<AdBanner> AdBanner::create(const std::string& appKey, const std::string& placementId) {
    adLog().record("banner.create", {{"appKey", appKey}, {"placementId", placementId}});
    return std::shared_ptr<AdBanner>(new AdBanner(appKey, placementId));
}

void AdBanner::loadAdAndShow() {
    adLog().record("banner.load", {{"placementId", placementId_}});
    answerLoad<AdBanner>(shared_from_this(), delegate_, [](AdBanner& b) { b.loaded_ = true; });
}

void AdBanner::setFill(bool fill) {
    gFill = fill;
}

CallLog& AdBanner::log() {
    return adLog();
}

void AdBanner::reset() {
    gFill = true;
    adLog().clear();
}

AdInterstitial::AdInterstitial(std::string appKey, std::string placementId)
    : appKey_(std::move(appKey)), placementId_(std::move(placementId)) {}

std::shared_ptr<AdInterstitial> AdInterstitial::create(const std::string& appKey,
                                                       const std::string& placementId) {
    adLog().record("interstitial.create", {{"appKey", appKey}, {"placementId", placementId}});
    return std::shared_ptr<AdInterstitial>(new AdInterstitial(appKey, placementId));
}

void AdInterstitial::loadAd() {
    adLog().record("interstitial.load", {{"placementId", placementId_}});
    answerLoad<AdInterstitial>(shared_from_this(), delegate_, [](AdInterstitial& a) { a.ready_ = true; });
}

bool AdInterstitial::present() {
    // A load answered during a showing sets ready_ again, but present() returns false until
    // close() and leaves ready_ set for later.
    const bool shown = ready_ && !shown_;
    adLog().record("interstitial.present", {{"placementId", placementId_}, {"shown", shown}});
    if (shown) {
        ready_ = false;
        shown_ = true;
    }
    return shown;
}

void AdInterstitial::close() {
    if (!shown_) {
        return;
    }
    shown_ = false;
    if (auto d = delegate_.lock()) {
        d->adDidDismiss();
    }
}

} // namespace sdk
