#include "app/account/MWPhotoPickerStandIn.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/foundation/MWImageCategories.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace {

constexpr const char* kPhotoPickerTag = "account.picker";

struct PhotoPickerStandInState {
    std::mutex lock;
    std::optional<std::string> file;
};

PhotoPickerStandInState& photoPickerStandInState() {
    static auto* state = new PhotoPickerStandInState();
    return *state;
}

} // namespace

void MWPhotoPickerStandIn::install() {
    MWPhotoWallViewController::imagePicker() = &MWPhotoPickerStandIn::pick;
    MWPhotoWallViewController::saveToAlbum() = &MWPhotoPickerStandIn::saveToAlbum;
}

void MWPhotoPickerStandIn::setPictureFile(std::optional<std::string> path) {
    auto& state = photoPickerStandInState();
    std::lock_guard guard(state.lock);
    state.file = std::move(path);
}

std::optional<std::string> MWPhotoPickerStandIn::pictureFile() {
    auto& state = photoPickerStandInState();
    {
        std::lock_guard guard(state.lock);
        if (state.file) return state.file;
    }
    const char* env = std::getenv("STORYAPP_PICKER_FILE");
    if (env && *env) return std::string(env);
    return std::nullopt;
}

bool MWPhotoPickerStandIn::pick(
    MWImagePickerSource source, const std::shared_ptr<ui::ViewController>&,
    const std::function<void(ui::ImagePtr edited, ui::ImagePtr original)>& picked) {
    if (source == MWImagePickerSource::Camera) return false;
    const auto file = pictureFile();
    if (!file) return false;
    auto image = ui::Image::fromFile(*file);
    if (!image.ok()) {
        LOG_WARN(kPhotoPickerTag, "the album's picture is unreadable: " << image.error().message);
        if (picked) picked(nullptr, nullptr);
        return true;
    }
    const ui::ImagePtr original = image.value();
    if (picked) picked(MWImageCategories::cropImageAtCenter(original), original);
    return true;
}

std::string MWPhotoPickerStandIn::albumFolder() {
    return (std::filesystem::path(core::AppFolders::home()) / "PhotoAlbum").string();
}

void MWPhotoPickerStandIn::saveToAlbum(const ui::ImagePtr& image) {
    if (!image) return;
    static std::atomic<uint64_t> counter{0};
    const std::string folder = albumFolder();
    core::files::createFolders(folder);
    for (;;) {
        const auto path = std::filesystem::path(folder) / ("IMG_" + std::to_string(++counter) + ".png");
        if (std::filesystem::exists(path)) continue;
        if (auto status = image->writePng(path.string()); !status)
            LOG_WARN(kPhotoPickerTag, "album picture not written: " << status.error().message);
        return;
    }
}
