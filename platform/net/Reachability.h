#pragma once
// Network reachability: the kind of connection the device has (0 none, 1 mobile, 2 Wi-Fi) and change
// reports. The kind comes from one injectable source for the whole process (setNetworkStatus, used by the
// program's configuration and by tests); by default the device counts as on Wi-Fi. For a mobile
// connection, connectionRequired() tells the slower kind apart (a connection must first be established).
//
// A Reachability object reports changes only while its notifier runs: each change posts, on the main
// run loop, the notification kReachabilityChangedNotification (object: the Reachability) and calls the
// object's change handler.
//
// Thread contract: setNetworkStatus() and the queries may be called from any thread; handlers and
// notifications run on the main run loop. Start and stop notifiers on the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace net {

enum NetworkStatus : int { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    // A watcher for a host name (the name is kept for the record; every host shares the one source).
    static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();

    // The process-wide source. A change notifies every running notifier.
    static void setNetworkStatus(NetworkStatus status, bool connectionRequired = false);
    static NetworkStatus networkStatus();

    NetworkStatus currentReachabilityStatus() const;
    bool isReachable() const { return currentReachabilityStatus() != NotReachable; }
    bool isReachableViaWiFi() const { return currentReachabilityStatus() == ReachableViaWiFi; }
    bool isReachableViaWWAN() const { return currentReachabilityStatus() == ReachableViaWWAN; }
    bool connectionRequired() const;
    const std::string& hostName() const { return hostName_; }

    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const;
    void setChangeHandler(std::function<void(const std::shared_ptr<Reachability>&)> handler);

    explicit Reachability(std::string hostName);
    ~Reachability();

private:
    void changed();

    std::string hostName_;
    mutable std::mutex mutex_;
    bool notifying_ = false;
    std::function<void(const std::shared_ptr<Reachability>&)> handler_;
};

} // namespace net
