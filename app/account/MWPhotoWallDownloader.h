#pragma once
// MWPhotoWallDownloader: the signed-in user's photo-wall files under Documents/daduZudod/photos. Only the
// clearing that the logout needs lives here so far.
//
// Thread contract: main thread; the work runs on the shared serial work queue.
#include <string>

class MWPhotoWallDownloader {
public:
    static std::string photoFolder();
    // Deletes the photo folder with its files, on the serial work queue.
    static void clearPhotos();
};
