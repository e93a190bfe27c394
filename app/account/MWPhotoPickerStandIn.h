#pragma once
// MWPhotoPickerStandIn: the device's photo picker and photo album on this platform, set as the photo wall's
// and the profile form's hand-offs at start-up.
// - The camera: the desktop has none; asking for it shows an alert that says so (kNoCameraMessage) and
//   picks nothing.
// - The album: a picture file chosen beforehand (setPictureFile(), or the STORYAPP_PICKER_FILE environment
//   variable) is handed over at once. Otherwise, on a desktop with a display and zenity or kdialog on the
//   PATH, the desktop's own file chooser asks for a PNG or JPEG picture (the app keeps running meanwhile;
//   the choice comes back on the main thread); else the app's own picker screen
//   (MWDesktopPhotoPickerController) lists the pictures of the user's pictures folder and home folder.
//   The chosen picture is handed over as the picker's edit (its centred square) and the original; a file
//   that is not a picture the platform reads hands over no picture at all (the caller's error path); a
//   cancel hands over nothing.
// Saving to the album writes a PNG into the home folder's "PhotoAlbum" folder.
//
// Thread contract: install() and pick() on the main thread; saveToAlbum() on any one thread at a time.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/photowall/MWPhotoWallViewController.h"

class MWPhotoPickerStandIn {
public:
    MWPhotoPickerStandIn() = delete;

    // Sets MWPhotoWallViewController::imagePicker() and saveToAlbum().
    static void install();
    // The file the album offers (nothing: the environment variable, or no album).
    static void setPictureFile(std::optional<std::string> path);
    static std::optional<std::string> pictureFile();
    // The folders the picker screen lists (nothing: the user's pictures folder and home folder). Given
    // folders also keep the desktop's chooser out: the picker screen is used.
    static void setAlbumFolders(std::optional<std::vector<std::string>> folders);
    // The desktop's file chooser, as a shell command that prints the chosen path (nothing: none found).
    static std::optional<std::string> desktopChooserCommand();

    static constexpr const char* kNoCameraMessage = "这台电脑没有照相机，请从相册选择照片";
    static constexpr const char* kNoCameraButton = "我知道了";

    static bool pick(MWImagePickerSource source, const std::shared_ptr<ui::ViewController>& from,
                     const std::function<void(ui::ImagePtr edited, ui::ImagePtr original)>& picked);
    // The album's folder under the app's home, and the file the next save writes.
    static std::string albumFolder();
    static void saveToAlbum(const ui::ImagePtr& image);
};
