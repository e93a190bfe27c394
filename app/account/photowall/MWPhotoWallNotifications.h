#pragma once
// The photo wall's notification names, and how a post names the action that made it.
//
// Every action post carries the action in the notification's userObject as a
// std::shared_ptr<const void> ("SendObject"); observers compare it with the action they hold
// (isFromAction) and ignore other posts. The JSON user info carries the codes ("ret", "GetList", ...).
#include <any>
#include <memory>

#include "platform/core/NotificationCenter.h"

inline constexpr const char* MWPhotoWallGetListNotification = "MWPhotoWallGetListNotification";
inline constexpr const char* MWPhotoWallDeletePhotoActionNotification =
    "MWPhotoWallDeletePhotoActionNotification";
inline constexpr const char* MWPhotoWallSetDefaultActionNotification =
    "MWPhotoWallSetDefaultActionNotification";
inline constexpr const char* MWPhotoWallUploadPhotoActionNotification =
    "MWPhotoWallUploadPhotoActionNotification";
inline constexpr const char* MWPhotoWallDataUpdated = "MWPhotoWallDataUpdated";

// The action a post came from, or null.
inline std::shared_ptr<const void> sendObjectOf(const core::Notification& note) {
    if (auto p = std::any_cast<std::shared_ptr<const void>>(&note.userObject)) return *p;
    return nullptr;
}
inline bool isFromAction(const core::Notification& note, const void* action) {
    return action && sendObjectOf(note).get() == action;
}
// Posts on the calling thread (callers are on the main thread).
inline void postPhotoWallNotification(const char* name, const std::shared_ptr<const void>& sender,
                                      core::Json userInfo) {
    core::NotificationCenter::defaultCenter().post(name, {}, std::move(userInfo), std::any(sender));
}
