#pragma once
// Stand-in of the push notification service: registration for the notification types, the device token
// handed back to the app, and payloads delivered to it. Tests (and the program's configuration) play the
// push service's part with setDeviceToken, failNextRegistration and deliverRemoteNotification.
//
// Thread contract: any thread; the delegate is called on the main run loop (posted), as the platform
// delivers these callbacks. The delegate is not retained.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/sdk/CallLog.h"

namespace sdk {

enum RemoteNotificationType : unsigned {
    RemoteNotificationTypeNone = 0,
    RemoteNotificationTypeBadge = 1 << 0,
    RemoteNotificationTypeSound = 1 << 1,
    RemoteNotificationTypeAlert = 1 << 2,
};

class PushDelegate {
public:
    virtual ~PushDelegate() = default;
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) {
        (void)token;
    }
    virtual void didFailToRegisterForRemoteNotifications(const core::Error& error) { (void)error; }
    virtual void didReceiveRemoteNotification(const core::Json& payload) { (void)payload; }
};

class PushService {
public:
    static PushService& shared();

    void setDelegate(std::weak_ptr<PushDelegate> delegate);
    // Records the types and, on the main run loop, hands the device token to the delegate (or the
    // failure when one was prepared).
    void registerForRemoteNotificationTypes(unsigned types);
    unsigned registeredTypes() const;

    // The token as the platform describes token data: "<" + groups of four bytes in lower-case hex,
    // separated by one blank, + ">" (e.g. "<0a1b2c3d 4e5f6071>").
    static std::string describeToken(const std::vector<uint8_t>& token);

    // ---- Test side: the push service ----
    void setDeviceToken(std::vector<uint8_t> token);
    std::vector<uint8_t> deviceToken() const;
    void failNextRegistration(core::Error error);
    // Posts the payload to the delegate on the main run loop.
    void deliverRemoteNotification(core::Json payload);
    // "register" {types}.
    CallLog& log() { return log_; }
    void reset();

private:
    PushService();
    mutable std::mutex mutex_;
    std::weak_ptr<PushDelegate> delegate_;
    unsigned types_ = 0;
    std::vector<uint8_t> token_;
    std::optional<core::Error> failure_;
    CallLog log_;
};

} // namespace sdk
