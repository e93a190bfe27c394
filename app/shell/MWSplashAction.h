#pragma once
// MWSplashAction: the older way of refreshing the downloaded splash pictures, through the action layer.
// The start-up engine keeps a slot for one; nothing in the launch fills it.
//
//   auto action = MWSplashAction::create();   // takes the check-in holder's splash entries
//   action->setDelegate(engine);              // told after each picture, or of an error
//   action->downloadSplash();
//
// downloadSplash() compares the entries with the stored schedule "splash/splash.plist" as the splash
// picture store does (new, changed window or address, or picture missing; the pictures of withdrawn
// entries are deleted), merges the entries into the stored schedule (start_time, end_time and splash_url
// under each id, other stored entries kept) and downloads the pictures to fetch through MWSplashService.
// Each downloaded picture is written to "splash/<id>_splash.png" (atomically; only bytes that decode as a
// picture) and then didFinishGetSplashAction(nullptr) is sent. A failed download, or bytes that are no
// picture, is reported with the base (onAction with the error, domain "com.garrow.picDown", code 402) and
// with didGetSplashError; nothing is written then.
//
// Thread contract: main thread only. Ownership: the owner holds the action while it works; cancel()
// detaches, cancels and releases the service. Neither delegate is retained.
#include <memory>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/shell/MWSplashService.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Image.h"

class MWSplashAction;

// The older splash action's delegate (both operations are required of it).
class MWSplashActionnDelegate {
public:
    virtual ~MWSplashActionnDelegate() = default;
    // After each picture written; `action` is nullptr, as the older road always sent it.
    virtual void didFinishGetSplashAction(const std::shared_ptr<MWSplashAction>& action) = 0;
    virtual void didGetSplashError(const core::Error& error) = 0;
};

class MWSplashAction : public MWBaseAction {
public:
    // Makes the service and observes its notification; takes the check-in holder's splash entries.
    static std::shared_ptr<MWSplashAction> create();
    MWSplashAction() = default;

    // Compares, saves the merged schedule and starts the downloads; nothing to fetch starts nothing.
    void downloadSplash();
    // Merges splashs() into the stored schedule and writes it (atomically).
    void savePlistToFile();
    void didFinishSplashDownload(const core::Notification& notification);
    void cancel() override;

    // Chooses like the splash picture store but keeps no display time.
    static ui::ImagePtr getSplashImage();

    const core::Json& splashs() const { return splashs_; }
    void setSplashs(core::Json entries) { splashs_ = std::move(entries); }
    std::weak_ptr<MWSplashActionnDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWSplashActionnDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<MWSplashService> splashService() const {
        return std::dynamic_pointer_cast<MWSplashService>(service());
    }

private:
    // Tells both delegates.
    void reportFailure(const core::Error& error);

    core::Json splashs_ = core::Json::array();
    std::weak_ptr<MWSplashActionnDelegate> delegate_;
    core::ObserverToken downloadObserver_;
};
