#pragma once
// Stand-in of the push notification service: registration for the notification types, the device token
// handed back to the app, and payloads delivered to it. Tests (and the program's configuration) play the
// push service's part with setDeviceToken, failNextRegistration and deliverRemoteNotification.
//
// The types the user lets the app show are the system's setting, not the app's: the first registration
// in a home asks the user, who allows the requested types; from then on they stay as the user sets them
// (setEnabledRemoteNotificationTypes, the system settings' switches), whatever later registrations ask and
// whether or not the running process has registered yet. The setting is kept in the home's Library (the
// system's own file, like the keychain's), so it outlives the process; a fresh home has none.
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
    // The types this process last registered for (0 before its first registration).
    unsigned registeredTypes() const;
    // The types the user allows this app: the system's setting, kept across launches (0 before the app's
    // first registration in this home, or when the user turned them all off).
    unsigned enabledRemoteNotificationTypes() const;

    // The token as the platform describes token data: "<" + groups of four bytes in lower-case hex,
    // separated by one blank, + ">" (e.g. "<0a1b2c3d 4e5f6071>").
    static std::string describeToken(const std::vector<uint8_t>& token);

    // ---- Test side: the push service ----
    void setDeviceToken(std::vector<uint8_t> token);
    std::vector<uint8_t> deviceToken() const;
    void failNextRegistration(core::Error error);
    // The user's switches in the system settings for this app (kept in the home, as the first
    // registration's answer is).
    void setEnabledRemoteNotificationTypes(unsigned types);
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
