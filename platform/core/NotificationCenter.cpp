/*
 * Delivers a notification by copying the matching observer entries out under a mutex and calling
 * them once it is released. An entry is shared by the list and its token but refers back to the
 * list weakly, so a token may outlive its centre. Resetting a token clears the entry's active
 * flag, which a running delivery checks before each call, and then takes the entry off the list.
 */
#include "platform/core/NotificationCenter.h"

#include <algorithm>

namespace core {

struct NotificationCenter::Shared {
    std::mutex mutex;
    std::vector<std::shared_ptr<ObserverToken::Entry>> entries;
};

struct ObserverToken::Entry {
    std::string name;
    const void* object = nullptr;
    NotificationCenter::Handler handler;
    std::atomic<bool> active{true};
    // A strong reference would form a cycle, since the list owns its entries, and neither would be
    // freed while an observer stayed registered.
    std::weak_ptr<NotificationCenter::Shared> center;
};

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : entry_(std::move(other.entry_)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        // Without this the entry held so far would stay listed and active with no token left to
        // remove it.
        reset();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

bool ObserverToken::active() const {
    return entry_ && entry_->active.load();
}

void ObserverToken::reset() {
    // This local outlives the lock below, so the handler's captures are not destroyed under the
    // mutex; a captured token would try to lock it again.
    auto entry = std::move(entry_);
    entry_.reset();
    if (!entry) {
        return;
    }
    entry->active = false;
    if (auto shared = entry->center.lock()) {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            auto& v = shared->entries;
            v.erase(std::remove(v.begin(), v.end(), entry), v.end());
        }
    }
}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers held in static objects may unregister during exit.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

NotificationCenter::NotificationCenter() : shared_(std::make_shared<Shared>()) {}

NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(const std::string& name, Handler handler, const void* object) {
    auto entry = std::make_shared<ObserverToken::Entry>();
    entry->name = name;
    entry->object = object;
    entry->handler = std::move(handler);
    entry->center = shared_;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->entries.push_back(entry);
    }
    return ObserverToken(entry);
}

void NotificationCenter::post(const Notification& notification) {
    // Strong references keep each handler alive even if its observer is removed during delivery.
    std::vector<std::shared_ptr<ObserverToken::Entry>> matching;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        for (const auto& entry : shared_->entries) {
            if ((entry->name.empty() || entry->name == notification.name) &&
                (entry->object == nullptr || entry->object == notification.object.identity())) {
                matching.push_back(entry);
            }
        }
    }
    for (const auto& entry : matching) {
        if (entry->active.load() && entry->handler) {
            entry->handler(notification);
        }
    }
}

void NotificationCenter::post(const std::string& name, NotificationObject object, Json userInfo,
                              std::any userObject) {
    Notification n;
    n.name = name;
    n.object = std::move(object);
    n.userInfo = std::move(userInfo);
    n.userObject = std::move(userObject);
    post(n);
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->entries.size();
}

} // namespace core
