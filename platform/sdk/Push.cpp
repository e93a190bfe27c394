/*
 * Plays the system's push service: registration and delivery copy what they need under the mutex,
 * then post a task to the main run loop that calls the delegate if it still exists. The types the
 * process registered live in memory, while the user's answer lives in a settings file in the app's
 * library folder and so survives reset. The first registration that finds no readable answer
 * writes the requested types as that answer.
 */
#include "platform/sdk/Push.h"

#include <cstdio>

#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"

namespace sdk {

namespace {

constexpr const char* kPushTag = "push";

std::string settingsPath() {
    return core::AppFolders::library() + "/PushSettings.json";
}

// The user's setting for the app, or nothing when the system has not asked yet (or its file is damaged:
// then the user is asked again at the next registration, as after a reinstall).
std::optional<unsigned> readEnabledTypes() {
    auto text = core::files::readAll(settingsPath());
    if (!text) {
        return std::nullopt;
    }
    // Parsing with exceptions off turns damaged text into a discarded value, which is not an
    // object and so reads as no setting.
    auto json = core::Json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains("enabled_types")) {
        return std::nullopt;
    }
    auto types = core::Numbers::toInt64(json["enabled_types"]);
    // Refused before the cast below, which would turn -1 into all bits set and so into every type
    // enabled.
    if (!types || *types < 0) {
        return std::nullopt;
    }
    // Keeps only the three known bits: a stored 13 (8 + 5) reads as 5.
    return static_cast<unsigned>(*types) &
           (RemoteNotificationTypeBadge | RemoteNotificationTypeSound | RemoteNotificationTypeAlert);
}

void writeEnabledTypes(unsigned types) {
    core::Json json = {{"enabled_types", types}};
    if (auto s = core::files::writeAtomically(settingsPath(), json.dump()); !s) {
        LOG_WARN(kPushTag, "cannot keep the push setting: " << s.error().message);
    }
}

} // namespace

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
        // The task gets its own copy, so a later setDeviceToken does not alter an answer already
        // queued.
        token = token_;
        failure = std::exchange(failure_, std::nullopt);
        // The system asks the user once, at the app's first registration; later ones leave the answer.
        if (!readEnabledTypes()) {
            writeEnabledTypes(types);
        }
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

unsigned PushService::enabledRemoteNotificationTypes() const {
    std::lock_guard lock(mutex_);
    // Reads the file at each call instead of types_, so a change on disk shows at once; a missing
    // or damaged setting counts as none.
    return readEnabledTypes().value_or(RemoteNotificationTypeNone);
}

void PushService::setEnabledRemoteNotificationTypes(unsigned types) {
    std::lock_guard lock(mutex_);
    writeEnabledTypes(types);
}

std::string PushService::describeToken(const std::vector<uint8_t>& token) {
    std::string out = "<";
    for (size_t i = 0; i < token.size(); ++i) {
        if (i > 0 && i % 4 == 0) {
            out += ' ';
        }
        // Two hex digits and the terminating zero.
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
    // The payload is moved into the task, which is posted even when no delegate is set.
    core::RunLoop::main()->post([delegate, payload = std::move(payload)] {
        if (auto d = delegate.lock()) {
            d->didReceiveRemoteNotification(payload);
        }
    });
}

// Leaves the settings file alone, so the user's answer stays. Tasks already queued hold their own
// delegate reference and still run.
void PushService::reset() {
    {
        std::lock_guard lock(mutex_);
        delegate_.reset();
        types_ = 0;
        failure_.reset();
        // Restores the constructor's bytes, a0 to bf, so that a token set by one test does not
        // reach the next.
        token_.clear();
        for (uint8_t i = 0; i < 32; ++i) {
            token_.push_back(static_cast<uint8_t>(0xa0 + i));
        }
    }
    log_.clear();
}

} // namespace sdk
