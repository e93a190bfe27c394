/*
 * Brings the picture files on disk in line with the stored photo rows. startDownloading() compares
 * the two and calls load() for what is absent; load() fetches and decodes, then didLoadImage()
 * encodes the picture and queues the write. Clearing and writing go through the same serial queue,
 * so they run one at a time in the order they were added. loads_ owns the running requests, and
 * whichever handler fires removes its entry.
 */
#include "app/account/photowall/MWPhotoWallDownloader.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/foundation/CDPhoto.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"

std::shared_ptr<MWPhotoWallDownloader> MWPhotoWallDownloader::shared() {
    // Load callbacks hold the downloader weakly: those that arrive after it was dropped do nothing.
    static auto* slot = new core::SharedSlot<MWPhotoWallDownloader>();
    return slot->get();
}

std::string MWPhotoWallDownloader::photoFolder() {
    return MWUtilityClass::fileWithPath("photos");
}

std::string MWPhotoWallDownloader::imageFilePath(uint32_t photoID) {
    return photoFolder() + "/" + std::to_string(photoID) + "_image.png";
}

std::string MWPhotoWallDownloader::iconFilePath(uint32_t photoID) {
    return photoFolder() + "/" + std::to_string(photoID) + "_icon.png";
}

void MWPhotoWallDownloader::clearPhotos() {
    const std::string folder = photoFolder();
    // The folder path is worked out before queuing and captured by value, so the block needs
    // nothing from the caller.
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [folder] {
            CDPhoto::deleteAllMatchingPredicate(store::Predicate::truePredicate());
            auto saved = CDPhoto::saveCurrentContext();
            if (!saved)
                LOG_WARN("photo-wall", "cannot save the cleared photo rows: " << saved.error().message);
            std::error_code ec;
            // With an error_code, a folder that does not exist counts as nothing removed rather
            // than as an error, so clearing an empty wall logs no warning.
            std::filesystem::remove_all(folder, ec);
            if (ec) LOG_WARN("photo-wall", "cannot remove the photo folder: " << ec.message());
        },
        {}));
}

void MWPhotoWallDownloader::startDownloading() {
    auto rows = CDPhoto::findAllSortByKey("index", true);
    if (!rows) return;
    // The folder is made by the first write, so that an empty wall leaves no folder behind.
    for (const auto& row : rows.value()) {
        const auto id = static_cast<uint32_t>(row->photoID().value_or(0));
        // The two files are checked separately: a photo with its icon on disk but no full picture
        // starts one load, not two.
        if (!core::files::exists(imageFilePath(id))) load(id, kFullImage, row->imageURL().value_or(""));
        if (!core::files::exists(iconFilePath(id))) load(id, kIcon, row->iconURL().value_or(""));
    }
}

void MWPhotoWallDownloader::load(uint32_t photoID, int photoType, const std::string& url) {
    if (url.empty()) return;
    auto request = net::HttpRequest::create(url);
    // A running number is the key because the photo id would not be unique: the picture and the
    // icon of one photo can load at once.
    const uint64_t key = ++nextLoad_;
    std::weak_ptr<MWPhotoWallDownloader> weak = weak_from_this();
    request->setCompletionHandler(
        [weak, key, photoID, photoType](const std::shared_ptr<net::HttpRequest>& r) {
            auto self = weak.lock();
            if (!self) return;
            // Erased before the checks below, so that none of their early returns leaves a
            // finished request in the map.
            self->loads_.erase(key);
            // Integer division keeps 200 to 299: 204 / 100 is 2 and passes, 304 / 100 is 3 and is
            // dropped.
            if (r->responseStatusCode() / 100 != 2) return;
            const std::string body = r->responseData();
            auto image = ui::Image::fromData(std::vector<uint8_t>(body.begin(), body.end()));
            if (!image) {
                LOG_WARN("photo-wall", "photo " << photoID << " did not load as a picture");
                return;
            }
            self->didLoadImage(photoID, photoType, image.value());
        });
    request->setFailedHandler([weak, key](const std::shared_ptr<net::HttpRequest>&) {
        if (auto self = weak.lock()) self->loads_.erase(key);
    });
    // Stored before the start, so that a handler finds its entry to erase however soon it fires.
    loads_[key] = request;
    request->startAsynchronous();
}

void MWPhotoWallDownloader::didLoadImage(uint32_t photoID, int photoType, const ui::ImagePtr& image) {
    // Login is tested when the picture arrives, not when its load began, so a load that outlives
    // the sign-out writes nothing.
    if (!MWAccountCommonMethod::isLogin() || !image) return;
    std::string path;
    if (photoType == kFullImage)
        path = imageFilePath(photoID);
    else if (photoType == kIcon)
        path = iconFilePath(photoID);
    else
        return;
    auto png = std::make_shared<std::vector<uint8_t>>(image->pngData());
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [path, png] {
            // Tested again on the queue, because an upload or an earlier load may have written the
            // file since startDownloading() looked.
            if (core::files::exists(path)) return;
            core::files::createFolders(photoFolder());
            auto written = core::files::writeAtomically(
                path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
            if (!written) LOG_WARN("photo-wall", "cannot write a photo file: " << written.error().message);
        },
        [path, photoID, photoType] {
            // This also runs when the file was already there or the write failed, so the post
            // alone does not prove that the file exists.
            postPhotoWallNotification(MWPhotoWallDataUpdated, nullptr,
                                      core::Json{{"path", path}, {"id", photoID}, {"type", photoType}});
        }));
}
