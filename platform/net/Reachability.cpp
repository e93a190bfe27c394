/*
 * Keeps one connection state for the process and passes each change of it to the registered
 * objects on the main run loop. A setter stores the new state and collects the live watchers under
 * the source's lock, then posts one task per watcher; each task ends in changed(), which calls the
 * handler and then posts the notification. The source's lock guards the state and the watcher
 * list, each object's own lock guards its flag and handler, and no method holds both at once.
 */
#include "platform/net/Reachability.h"

#include <algorithm>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace net {
namespace {

struct Source {
    std::mutex mutex;
    NetworkStatus status = ReachableViaWiFi;
    bool connectionRequired = false;
    // Weak, so being registered does not keep an object alive; expired entries are dropped at the
    // next change or stopNotifier().
    std::vector<std::weak_ptr<Reachability>> watchers;
};

Source& source() {
    static auto* s = new Source; // never destroyed: any thread may report a change while statics go at exit
    return *s;
}

} // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
    return std::make_shared<Reachability>(hostName);
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::make_shared<Reachability>("");
}

Reachability::Reachability(std::string hostName) : hostName_(std::move(hostName)) {}

Reachability::~Reachability() = default;

void Reachability::setNetworkStatus(NetworkStatus status, bool connectionRequired) {
    // Declared outside the locked block, so these strong references are released only after the
    // source's lock is.
    std::vector<std::shared_ptr<Reachability>> toNotify;
    {
        auto& s = source();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Both values must match: the same status with a different connectionRequired still counts
        // as a change.
        if (s.status == status && s.connectionRequired == connectionRequired) {
            return;
        }
        s.status = status;
        s.connectionRequired = connectionRequired;
        for (auto it = s.watchers.begin(); it != s.watchers.end();) {
            if (auto w = it->lock()) {
                toNotify.push_back(std::move(w));
                ++it;
            } else {
                it = s.watchers.erase(it);
            }
        }
    }
    for (auto& w : toNotify) {
        // The queued task holds no strong reference: an object released before the loop gets to it
        // is not reported to.
        std::weak_ptr<Reachability> weak = w;
        core::RunLoop::main()->post([weak] {
            if (auto self = weak.lock()) {
                self->changed();
            }
        });
    }
}

NetworkStatus Reachability::networkStatus() {
    auto& s = source();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.status;
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    return networkStatus();
}

bool Reachability::connectionRequired() const {
    auto& s = source();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.connectionRequired;
}

bool Reachability::startNotifier() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second start returns here, so the list holds one entry and each change gives one
        // report.
        if (notifying_) {
            return true;
        }
        notifying_ = true;
    }
    auto& s = source();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.watchers.push_back(weak_from_this());
    return true;
}

void Reachability::stopNotifier() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Clearing the flag silences tasks already posted; the removal below stops later changes
        // from posting new ones.
        notifying_ = false;
    }
    auto& s = source();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto self = this;
    s.watchers.erase(std::remove_if(s.watchers.begin(), s.watchers.end(),
                                    [self](const std::weak_ptr<Reachability>& w) {
                                        auto p = w.lock();
                                        return !p || p.get() == self;
                                    }),
                     s.watchers.end());
}

bool Reachability::isNotifying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notifying_;
}

void Reachability::setChangeHandler(std::function<void(const std::shared_ptr<Reachability>&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

// Carries no status: if it goes 2, 1, 0 before the loop runs, two calls follow and both read 0.
void Reachability::changed() {
    std::function<void(const std::shared_ptr<Reachability>&)> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!notifying_) {
            return; // stopped after the change was posted
        }
        // Copied so that it runs unlocked and may itself call stopNotifier() or setChangeHandler()
        // without deadlock.
        handler = handler_;
    }
    auto self = shared_from_this();
    if (handler) {
        handler(self);
    }
    core::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, self);
}

} // namespace net
