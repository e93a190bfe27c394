/*
 * Turns each reachability notification into a statistics label, adding a banner and a possible
 * download pause on the mobile network. The static start and stop calls act on the shared
 * instance, which holds the observer token and the running watcher. addNetworkObserver sets up
 * both and removeNetworkObserver drops both; the slot's retire hook runs that same teardown on an
 * instance it gives up.
 */
#include "app/foundation/MWNetworkStatusManager.h"

#include "app/foundation/MWHelper.h"
#include "app/foundation/MWStatSink.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/foundation/NetworkAlertView.h"
#include "platform/core/Config.h"
#include "platform/core/SharedSlot.h"

namespace {

core::SharedSlot<MWNetworkStatusManager>& networkStatusSlot() {
    // Allocated once and never freed, so the slot stays usable while static objects are destroyed
    // at exit.
    static auto* slot = new core::SharedSlot<MWNetworkStatusManager>(
        {.retire = [](const std::shared_ptr<MWNetworkStatusManager>& old) { old->removeNetworkObserver(); }});
    return *slot;
}

} // namespace

std::function<void()>& MWNetworkStatusManager::downloadsPauser() {
    // Returned by reference so that the hook can be assigned from outside; while unset it tests
    // false in reachabilityChanged and is not called.
    static auto* pauser = new std::function<void()>();
    return *pauser;
}

std::shared_ptr<MWNetworkStatusManager> MWNetworkStatusManager::shared() {
    return networkStatusSlot().get();
}

void MWNetworkStatusManager::observerStatusChanged() {
    shared()->addNetworkObserver();
}

void MWNetworkStatusManager::cancelObserverStatusChanged() {
    shared()->removeNetworkObserver();
}

void MWNetworkStatusManager::addNetworkObserver() {
    observer_.reset();
    // The callback holds a weak pointer because the manager owns the registration: a strong one
    // would let the registration keep the manager alive.
    std::weak_ptr<MWNetworkStatusManager> weak = shared_from_this();
    observer_ = core::NotificationCenter::defaultCenter().addObserver(net::kReachabilityChangedNotification,
                                                                      [weak](const core::Notification& n) {
                                                                          if (auto self = weak.lock()) {
                                                                              self->reachabilityChanged(n);
                                                                          }
                                                                      });
    // An existing watcher is kept, so a repeated call renews only the observer and does not start
    // a second notifier.
    if (!reach_) {
        reach_ = net::Reachability::reachabilityWithHostName(
            core::Config::shared().string("net.reachability_host", "www.baidu.com"));
        reach_->startNotifier();
    }
}

void MWNetworkStatusManager::removeNetworkObserver() {
    observer_.reset();
    if (reach_) {
        reach_->stopNotifier();
    }
    reach_.reset();
}

void MWNetworkStatusManager::showNetworkViewWithMessage(const std::string& message) {
    auto banner = NetworkAlertView::create(message);
    banner->autoDismissWithDelay(2);
    MWHelper::addSubviewToWindowFront(banner);
}

void MWNetworkStatusManager::reachabilityChanged(const core::Notification& notification) {
    auto sender = notification.objectAs<net::Reachability>();
    // Without a Reachability object in the notification, the general network status is read
    // instead.
    const int status = sender ? sender->currentReachabilityStatus() : net::Reachability::networkStatus();
    std::string label;
    switch (status) {
    case net::ReachableViaWiFi:
        label = "Wifi";
        break;
    case net::ReachableViaWWAN: {
        showNetworkViewWithMessage("当前是2G/3G网络");
        // The banner appears on every change to the mobile network, while the pause also needs
        // this check to fail and a hook to be set.
        if (!MWUtilityClass::isNetworkMatchWifiDownloadOnly()) {
            if (const auto& pause = downloadsPauser()) pause();
        }
        // The generation hint: a connection that must first be established is the slower kind.
        const bool connectionRequired =
            sender ? sender->connectionRequired()
                   : net::Reachability::reachabilityForInternetConnection()->connectionRequired();
        label = connectionRequired ? "2G" : "3G";
        break;
    }
    case net::NotReachable:
        label = "NotReachable";
        break;
    default:
        label = "Unknown";
        break;
    }
    // Reached from every case, so a status outside the three listed is reported too, as "Unknown".
    MWStatSink::reportEvent(kNetStateEvent, label);
}
