#pragma once
// Stand-in of the advertising SDK: banner and interstitial ads made with the app key and a placement id.
// Whether the network has an ad to give is set by tests (setFill); a load answers on the main run loop.
//
// Thread contract: main thread. The delegate is not retained.
#include <memory>
#include <string>

#include "platform/core/Error.h"
#include "platform/sdk/CallLog.h"

namespace sdk {

class AdDelegate {
public:
    virtual ~AdDelegate() = default;
    virtual void adDidReceive() {}
    virtual void adDidFail(const core::Error& error) { (void)error; }
    virtual void adDidDismiss() {}
};

class AdBanner : public std::enable_shared_from_this<AdBanner> {
public:
    static std::shared_ptr<AdBanner> create(const std::string& appKey, const std::string& placementId);
    void setDelegate(std::weak_ptr<AdDelegate> d) { delegate_ = std::move(d); }
    void loadAdAndShow();
    bool isLoaded() const { return loaded_; }
    const std::string& placementId() const { return placementId_; }

    // ---- Test side ----
    static void setFill(bool fill);
    // "banner.create" {appKey, placementId}, "banner.load" {placementId},
    // "interstitial.create", "interstitial.load", "interstitial.present" {placementId, shown}.
    static CallLog& log();
    static void reset();

private:
    AdBanner(std::string appKey, std::string placementId);
    std::string appKey_;
    std::string placementId_;
    std::weak_ptr<AdDelegate> delegate_;
    bool loaded_ = false;
};

class AdInterstitial : public std::enable_shared_from_this<AdInterstitial> {
public:
    static std::shared_ptr<AdInterstitial> create(const std::string& appKey, const std::string& placementId);
    void setDelegate(std::weak_ptr<AdDelegate> d) { delegate_ = std::move(d); }
    void loadAd();
    bool isReady() const { return ready_; }
    // Shows the loaded ad full screen; false when none is ready. The ad is used up.
    bool present();
    // Test side: the user closes the shown ad.
    void close();

private:
    AdInterstitial(std::string appKey, std::string placementId);
    std::string appKey_;
    std::string placementId_;
    std::weak_ptr<AdDelegate> delegate_;
    bool ready_ = false;
    bool shown_ = false;
};

} // namespace sdk
