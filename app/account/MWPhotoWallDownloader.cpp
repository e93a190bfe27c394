/*
 * Resolves the photo folder's path and queues its removal, so that the caller does not wait for
 * the disk.
 */
#include "app/account/MWPhotoWallDownloader.h"

#include <filesystem>
#include <system_error>

#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Log.h"

std::string MWPhotoWallDownloader::photoFolder() {
    return MWUtilityClass::fileWithPath("photos");
}

void MWPhotoWallDownloader::clearPhotos() {
    const std::string folder = photoFolder();
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [folder] {
            // With an error_code a failure is logged instead of thrown; a folder that does not
            // exist counts as no failure.
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
            if (ec) LOG_WARN("photo-wall", "cannot remove the photo folder: " << ec.message());
        },
        {}));
}
