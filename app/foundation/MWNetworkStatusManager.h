#pragma once
// MWNetworkStatusManager: watches the network connection once the splash has gone. On every change it
// reports the kind of connection to statistics ("MWStat_4_4_net_state"); on a change to the mobile network
// it shows the banner "当前是2G/3G网络" on the window for 2 seconds and, when downloads are allowed only on
// Wi-Fi, pauses every download.
//
// The download engine and the statistics sit on higher floors: the pause goes through downloadsPauser()
// and the report through MWStatSink, both set by the root at launch (installFoundationHooks in
// app/shell/wiring). Unset, nothing is paused.
//
// Thread contract: shared() may be called from any thread (a core::SharedSlot, which stops the watcher when
// it drops the instance); everything else runs on the main thread, where the reachability notifications
// arrive.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/NotificationCenter.h"
#include "platform/net/Reachability.h"

class MWNetworkStatusManager : public std::enable_shared_from_this<MWNetworkStatusManager> {
public:
    static std::shared_ptr<MWNetworkStatusManager> shared();
    // Pauses every download of the download engine (main thread).
    static std::function<void()>& downloadsPauser();
    // Starts / stops monitoring on the singleton.
    static void observerStatusChanged();
    static void cancelObserverStatusChanged();

    // Observes the reachability change notification (any sender), registering once however often it is
    // called; makes and starts the watcher when there is none.
    void addNetworkObserver();
    // Stops observing, stops the watcher's notifier and forgets it (the instance side of
    // cancelObserverStatusChanged).
    void removeNetworkObserver();
    // The watcher; null while stopped.
    std::shared_ptr<net::Reachability> reach() const { return reach_; }

    // A banner with the text on top of the window that removes itself after 2 seconds.
    void showNetworkViewWithMessage(const std::string& message);
    void reachabilityChanged(const core::Notification& notification);

    // The watcher is made for the configured public host "net.reachability_host".
    static constexpr const char* kNetStateEvent = "MWStat_4_4_net_state";

    MWNetworkStatusManager() = default;

private:
    core::ObserverToken observer_;
    std::shared_ptr<net::Reachability> reach_;
};
