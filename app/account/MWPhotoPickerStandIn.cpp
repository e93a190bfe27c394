#include "app/account/MWPhotoPickerStandIn.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/account/MWDesktopPhotoPickerView.h"
#include "app/foundation/MWImageCategories.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"

namespace {

constexpr const char* kPhotoPickerTag = "account.picker";

struct PhotoPickerStandInState {
    std::mutex lock;
    std::optional<std::string> file;
    std::optional<std::vector<std::string>> folders;
};

// Whether the desktop's chooser is up (main thread): a second ask while it is does nothing.
bool desktopChooserOpen = false;

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string list = path;
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string dir = list.substr(start, end - start);
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Hands the chosen file's picture over: its centred square as the edit, and the original.
void handOver(const std::string& file,
              const std::function<void(ui::ImagePtr edited, ui::ImagePtr original)>& picked) {
    auto image = ui::Image::fromFile(file);
    if (!image.ok()) {
        LOG_WARN(kPhotoPickerTag, "the album's picture is unreadable: " << image.error().message);
        if (picked) picked(nullptr, nullptr);
        return;
    }
    const ui::ImagePtr original = image.value();
    if (picked) picked(MWImageCategories::cropImageAtCenter(original), original);
}

// Runs the desktop's chooser off the main thread; its answer comes back to the main run loop.
void runDesktopChooser(const std::string& command,
                       std::function<void(ui::ImagePtr edited, ui::ImagePtr original)> picked) {
    desktopChooserOpen = true;
    auto main = core::RunLoop::main();
    std::thread([command, main, picked = std::move(picked)]() mutable {
        std::string chosen;
        int status = -1;
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
                chosen.append(buffer, n);
            status = ::pclose(out);
        }
        while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r'))
            chosen.pop_back();
        const bool taken = status == 0 && !chosen.empty();
        main->post([taken, chosen = std::move(chosen), picked = std::move(picked)] {
            desktopChooserOpen = false;
            if (taken) handOver(chosen, picked);
        });
    }).detach();
}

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

void MWPhotoPickerStandIn::setAlbumFolders(std::optional<std::vector<std::string>> folders) {
    auto& state = photoPickerStandInState();
    std::lock_guard guard(state.lock);
    state.folders = std::move(folders);
}

std::optional<std::string> MWPhotoPickerStandIn::desktopChooserCommand() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return std::nullopt;
    if (onPath("zenity")) {
        return std::string(
            "zenity --file-selection --title='选择照片' "
            "--file-filter='照片 (PNG, JPEG) | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG' 2>/dev/null");
    }
    if (onPath("kdialog")) {
        return std::string(
            "kdialog --title '选择照片' --getopenfilename ~ 'image/png image/jpeg' 2>/dev/null");
    }
    return std::nullopt;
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
    MWImagePickerSource source, const std::shared_ptr<ui::ViewController>& from,
    const std::function<void(ui::ImagePtr edited, ui::ImagePtr original)>& picked) {
    if (source == MWImagePickerSource::Camera) {
        auto alert = std::make_shared<ui::AlertView>("", kNoCameraMessage,
                                                     std::weak_ptr<ui::AlertViewDelegate>{}, kNoCameraButton);
        alert->show();
        return true;
    }
    if (const auto file = pictureFile()) {
        handOver(*file, picked);
        return true;
    }
    std::optional<std::vector<std::string>> folders;
    {
        auto& state = photoPickerStandInState();
        std::lock_guard guard(state.lock);
        folders = state.folders;
    }
    if (!folders) {
        if (desktopChooserOpen) return true;
        if (const auto command = desktopChooserCommand()) {
            runDesktopChooser(*command, picked);
            return true;
        }
    }
    (void)from;
    auto screen =
        MWDesktopPhotoPickerView::create(folders ? *folders : MWDesktopPhotoPickerView::defaultFolders(),
                                         [picked](std::optional<std::string> path) {
                                             if (path) handOver(*path, picked);
                                         });
    screen->show();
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
