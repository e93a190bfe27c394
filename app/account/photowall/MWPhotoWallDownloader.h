#pragma once
// MWPhotoWallDownloader: the local files of the signed-in user's photo wall, under
// Documents/daduZudod/photos: "<id>_image.png" (full picture) and "<id>_icon.png" (icon), one pair per
// stored photo. The downloader fetches the files that are missing; the upload writes its own bytes.
//
// Files are named only from the numeric photo id, so nothing the server sends becomes a path.
// A loaded picture is decoded before it is stored (a body that is not a picture, or one over the
// platform's pixel budget, is dropped like a failed load) and written as PNG, atomically, only when the
// file is still missing (the first copy stays) and only while signed in.
//
// Thread contract: main thread (the shared instance is a core::SharedSlot); file and store work runs on the
// serial work queue. Posts MWPhotoWallDataUpdated on the main thread after each file handled.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/net/HttpRequest.h"
#include "platform/ui/Image.h"

class MWPhotoWallDownloader : public std::enable_shared_from_this<MWPhotoWallDownloader> {
public:
    enum PhotoType { kIcon = 0, kFullImage = 1 };

    // The app-wide downloader, made on first use (released only between tests and at exit).
    static std::shared_ptr<MWPhotoWallDownloader> shared();

    static std::string photoFolder();
    static std::string imageFilePath(uint32_t photoID);
    static std::string iconFilePath(uint32_t photoID);
    // On the serial work queue: deletes every stored photo row, saves, and removes the photo folder.
    static void clearPhotos();

    // Starts a load of every missing file of the stored photos (rows without an address are skipped).
    void startDownloading();
    // A loaded picture: written (see above) on the serial work queue, then MWPhotoWallDataUpdated with
    // "path", "id" and "type". A type other than 0 or 1 writes nothing and posts nothing.
    void didLoadImage(uint32_t photoID, int photoType, const ui::ImagePtr& image);

    // Loads still running (tests).
    size_t pendingLoads() const { return loads_.size(); }

private:
    void load(uint32_t photoID, int photoType, const std::string& url);

    uint64_t nextLoad_ = 0;
    std::map<uint64_t, std::shared_ptr<net::HttpRequest>> loads_;
};
