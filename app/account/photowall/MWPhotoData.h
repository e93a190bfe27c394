#pragma once
// MWPhotoData: one photo of a photo wall as every screen and query sees it. Made from a stored CDPhoto
// row (the signed-in user's wall) or from a list reply (another user's wall).
//
// The local file paths are read on each call: a photo whose file has not arrived yet answers nothing, and
// the views show the placeholder picture.
//
// Thread contract: a plain value; any thread.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"

class CDPhoto;

struct MWPhotoData {
    uint32_t photoID = 0;
    std::optional<std::string> imageURL;
    std::optional<std::string> iconURL;
    bool isInlegal = false;
    bool isDefault = false;

    MWPhotoData() = default;
    // The five stored fields of the row (numbers read as unsigned and bool; missing ones as 0 / false).
    explicit MWPhotoData(CDPhoto& row);

    // "photos/<id>_image.png" / "photos/<id>_icon.png" in the app data folder, when that file exists.
    std::optional<std::string> imagePath() const;
    std::optional<std::string> iconPath() const;
    static std::string defaultIconName() { return "pw_default_image"; }
    static std::string defaultImageName() { return "pw_default_image"; }

    // The icon address of a list or upload entry: "zoomurl" with "210" appended; nothing when "zoomurl" is
    // missing, not text or empty.
    static std::optional<std::string> iconURLOfEntry(const core::Json& entry);
};
