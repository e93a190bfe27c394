#include "app/account/photowall/MWPhotoData.h"

#include "app/account/photowall/MWPhotoWallDownloader.h"
#include "app/foundation/CDPhoto.h"
#include "platform/core/Files.h"

MWPhotoData::MWPhotoData(CDPhoto& row)
    : photoID(static_cast<uint32_t>(row.photoID().value_or(0))), imageURL(row.imageURL()),
      iconURL(row.iconURL()), isInlegal(row.isInlegal().value_or(false)),
      isDefault(row.isDefault().value_or(false)) {}

namespace {
std::optional<std::string> existingPhotoFile(const std::string& path) {
    if (!core::files::exists(path)) return std::nullopt;
    return path;
}
} // namespace

std::optional<std::string> MWPhotoData::imagePath() const {
    return existingPhotoFile(MWPhotoWallDownloader::imageFilePath(photoID));
}

std::optional<std::string> MWPhotoData::iconPath() const {
    return existingPhotoFile(MWPhotoWallDownloader::iconFilePath(photoID));
}

std::optional<std::string> MWPhotoData::iconURLOfEntry(const core::Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto it = entry.find("zoomurl");
    if (it == entry.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>() + "210";
}
