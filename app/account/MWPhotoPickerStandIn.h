#pragma once
// MWPhotoPickerStandIn: the device's photo picker and photo album on this platform, set as the photo wall's
// and the profile form's hand-offs at start-up. The device has no camera. The album "library" is one picture
// file chosen beforehand: setPictureFile(), or the STORYAPP_PICKER_FILE environment variable; picking hands
// the app that picture (the picker's edit being its centred square) or, when the file is not a picture the
// platform reads, no picture at all (the caller's error path). Saving to the album writes a PNG into the
// home folder's "PhotoAlbum" folder.
//
// Thread contract: install() and pick() on the main thread; saveToAlbum() on any one thread at a time.
#include <memory>
#include <optional>
#include <string>

#include "app/account/photowall/MWPhotoWallViewController.h"

class MWPhotoPickerStandIn {
public:
    MWPhotoPickerStandIn() = delete;

    // Sets MWPhotoWallViewController::imagePicker() and saveToAlbum().
    static void install();
    // The file the album offers (nothing: the environment variable, or no album).
    static void setPictureFile(std::optional<std::string> path);
    static std::optional<std::string> pictureFile();

    static bool pick(MWImagePickerSource source, const std::shared_ptr<ui::ViewController>& from,
                     const std::function<void(ui::ImagePtr edited, ui::ImagePtr original)>& picked);
    // The album's folder under the app's home, and the file the next save writes.
    static std::string albumFolder();
    static void saveToAlbum(const ui::ImagePtr& image);
};
