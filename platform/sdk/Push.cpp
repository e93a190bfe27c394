#include "platform/sdk/Push.h"

#include <cstdio>

#include "platform/core/RunLoop.h"

namespace sdk {

PushService::PushService() {
    // A fixed 32-byte token until the program or a test sets the service's own.
    for (uint8_t i = 0; i < 32; ++i) {
        token_.push_back(static_cast<uint8_t>(0xa0 + i));
    }
}

PushService& PushService::shared() {
    static auto* service = new PushService(); // never destroyed: used from any thread
    return *service;
}

void PushService::setDelegate(std::weak_ptr<PushDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void PushService::registerForRemoteNotificationTypes(unsigned types) {
    std::weak_ptr<PushDelegate> delegate;
    std::vector<uint8_t> token;
    std::optional<core::Error> failure;
    {
        std::lock_guard lock(mutex_);
        types_ = types;
        delegate = delegate_;
        token = token_;
        failure = std::exchange(failure_, std::nullopt);
    }
    log_.record("register", {{"types", types}});
    core::RunLoop::main()->post([delegate, token, failure] {
        auto d = delegate.lock();
        if (!d) {
            return;
        }
        if (failure) {
            d->didFailToRegisterForRemoteNotifications(*failure);
        } else {
            d->didRegisterForRemoteNotificationsWithDeviceToken(token);
        }
    });
}

unsigned PushService::registeredTypes() const {
    std::lock_guard lock(mutex_);
    return types_;
}

std::string PushService::describeToken(const std::vector<uint8_t>& token) {
    std::string out = "<";
    for (size_t i = 0; i < token.size(); ++i) {
        if (i > 0 && i % 4 == 0) {
            out += ' ';
        }
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", token[i]);
        out += hex;
    }
    return out + ">";
}

void PushService::setDeviceToken(std::vector<uint8_t> token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

std::vector<uint8_t> PushService::deviceToken() const {
    std::lock_guard lock(mutex_);
    return token_;
}

void PushService::failNextRegistration(core::Error error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

void PushService::deliverRemoteNotification(core::Json payload) {
    std::weak_ptr<PushDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_;
    }
    core::RunLoop::main()->post([delegate, payload = std::move(payload)] {
        if (auto d = delegate.lock()) {
            d->didReceiveRemoteNotification(payload);
        }
    });
}

void PushService::reset() {
    {
        std::lock_guard lock(mutex_);
        delegate_.reset();
        types_ = 0;
        failure_.reset();
        token_.clear();
        for (uint8_t i = 0; i < 32; ++i) {
            token_.push_back(static_cast<uint8_t>(0xa0 + i));
        }
    }
    log_.clear();
}

} // namespace sdk
