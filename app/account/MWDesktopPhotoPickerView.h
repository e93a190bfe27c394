#pragma once
// MWDesktopPhotoPickerView: the photo album of the desktop, as a screen of the app's own laid over the
// key window (as the phone's picker covers the app; an overlay, so the screen under it neither disappears
// nor loses its navigation-bar buttons). It lists the PNG and JPEG pictures of a few folders (the user's
// pictures folder and the home folder), one section a folder, newest first; a tap on a row chooses that
// picture, 取消 chooses none. Either way the view takes itself off screen and then tells its handler once:
// the chosen file's path, or nothing when cancelled.
//
//   auto picker = MWDesktopPhotoPickerView::create(MWDesktopPhotoPickerView::defaultFolders(),
//                                                  [](std::optional<std::string> path) { ... });
//   picker->show();   // the key window holds it while shown
//
// The folders are read once, when the screen is made; only their own files are listed (not their
// sub-folders, nor hidden files), at most kMaxFilesPerFolder each.
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class MWDesktopPhotoPickerView : public ui::View,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "选择照片";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kEmptyText = "“图片”文件夹和主文件夹里没有照片（PNG、JPEG）";
    static constexpr size_t kMaxFilesPerFolder = 500;
    static constexpr double kBarHeight = 64;
    static constexpr double kRowHeight = 56;

    using Handler = std::function<void(std::optional<std::string> path)>;

    struct Folder {
        std::string path;
        std::vector<std::string> files; // names, newest first
    };

    static std::shared_ptr<MWDesktopPhotoPickerView> create(std::vector<std::string> folders,
                                                            Handler handler);
    // The user's pictures folder ($XDG_PICTURES_DIR, else ~/Pictures) and the home folder ($HOME).
    static std::vector<std::string> defaultFolders();
    // The pictures of one folder, newest first (ties by name); missing or unreadable folders hold none.
    static std::vector<std::string> picturesIn(const std::string& folder);

    MWDesktopPhotoPickerView(std::vector<std::string> folders, Handler handler);

    // Lays the view over the key window, filling it (does nothing without one).
    void show();
    // The shown picker, if any.
    static std::shared_ptr<MWDesktopPhotoPickerView> shown();

    // The folders with pictures, as listed.
    const std::vector<Folder>& folders() const { return folders_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // Chooses a listed picture (a row's tap), or none (取消).
    void choose(const ui::IndexPath& indexPath);
    void cancel();

    // ---- Table ----
    int numberOfSectionsInTableView(ui::TableView&) override { return int(folders_.size()); }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    std::string titleForHeaderInSection(ui::TableView&, int section) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;

private:
    void build();
    void finish(std::optional<std::string> path);

    std::vector<Folder> folders_;
    Handler handler_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Label> emptyLabel_;
    std::shared_ptr<ui::Button> cancelButton_;
};
