#pragma once
// Notifications of the account (default centre, main thread, no object and no user information).
inline constexpr const char* kMWAccountLoginNotification = "MWAccountLoginNotification";
inline constexpr const char* kMWAccountLoginCancelNotification = "MWAccountLoginCancelNotification";
// Posted by the logout, in this order.
inline constexpr const char* kMWAccountWillLogoutNotificationName = "MWAccountWillLogoutNotification";
inline constexpr const char* kMWAccountLogoutNotification = "MWAccountLogoutNotification";
inline constexpr const char* kMWHideBadgeIconNotification = "MWHideBadgeIconNotification";
