#pragma once
// MWPhotoWallHelper: what other features ask of the signed-in user's photo wall, from the local mirror.
//
// The cover is the row with the highest `index` for isDefaultPhotoLegal() and defaultPhotoPath(), but the
// row flagged `isDefault` for defaultIconURL(): the two notions differ until the next list fetch after a
// cover change.
//
// Thread contract: any thread (each call reads the calling thread's context of the photo-wall store).
#include <optional>
#include <string>
#include <vector>

#include "app/account/photowall/MWPhotoData.h"

class MWPhotoWallHelper {
public:
    // Every row, ascending `index`; no login test.
    static std::vector<MWPhotoData> getAllPhotoData();
    // Signed in: the icon address of the first row (store order) flagged as the cover; else nothing.
    static std::optional<std::string> defaultIconURL();
    // Signed in and rows stored: whether the highest-index row is allowed; else false.
    static bool isDefaultPhotoLegal();
    // Signed in and rows stored: the local icon file of the highest-index row when it exists; else nothing.
    static std::optional<std::string> defaultPhotoPath();
};
