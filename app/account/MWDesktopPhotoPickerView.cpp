/*
 * Scans the given folders in the constructor, shows the result as a sectioned table and hands one
 * answer back to the caller. create() constructs the view and then builds its subviews, and show()
 * puts it on the key window. A row tap goes through choose() and the cancel button through
 * cancel(); both end in finish(), which gives up the handler, so there is at most one answer. The
 * table methods read folders_, which does not change after construction, so sections and rows stay
 * valid while the picker is up.
 */
#include "app/account/MWDesktopPhotoPickerView.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

// Judges by name alone, using the text after the last dot in any letter case: "NEW.JPG" passes,
// while "png" (no dot) and ".hidden.png" (leading dot) do not.
bool isPictureName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of a UTF-8 name can be where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "png" || extension == "jpg" || extension == "jpeg";
}

} // namespace

// Two steps, because build() calls shared_from_this(), which works only once a shared_ptr owns the
// object. A picker made by the constructor alone has its folders but no table or buttons.
std::shared_ptr<MWDesktopPhotoPickerView> MWDesktopPhotoPickerView::create(std::vector<std::string> folders,
                                                                           Handler handler) {
    auto picker = std::make_shared<MWDesktopPhotoPickerView>(std::move(folders), std::move(handler));
    picker->build();
    return picker;
}

std::vector<std::string> MWDesktopPhotoPickerView::defaultFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    // A variable that is set but empty counts as unset. With neither variable usable the list
    // comes back empty, and the picker then shows its empty text.
    if (pictures && *pictures) {
        folders.emplace_back(pictures);
    } else if (home && *home) {
        folders.push_back((fs::path(home) / "Pictures").string());
    }
    if (home && *home) folders.emplace_back(home);
    return folders;
}

std::vector<std::string> MWDesktopPhotoPickerView::picturesIn(const std::string& folder) {
    struct Found {
        std::string name;
        fs::file_time_type modified;
    };
    std::vector<Found> found;
    std::error_code ec;
    // Errors go to ec instead of being thrown. A folder that cannot be opened ends the loop at
    // once with nothing found; an error while advancing ends it with the files gathered so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fileError;
        // Rules out directories with a picture's name, such as "folder.png".
        if (!isPictureName(name) || !it->is_regular_file(fileError)) continue;
        const auto modified = it->last_write_time(fileError);
        // A file whose time cannot be read is still listed, with a default time in place of the
        // real one.
        found.push_back({name, fileError ? fs::file_time_type{} : modified});
    }
    // Directory iteration has no set order, so the name decides between equal times: same-a.png
    // comes before same-b.png on every run.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    // Cut only after sorting, so the files dropped are the last in the order and not whichever the
    // iteration met last.
    if (found.size() > kMaxFilesPerFolder) found.resize(kMaxFilesPerFolder);
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& f : found)
        names.push_back(std::move(f.name));
    return names;
}

MWDesktopPhotoPickerView::MWDesktopPhotoPickerView(std::vector<std::string> folders, Handler handler)
    : handler_(std::move(handler)) {
    std::vector<std::string> seen;
    for (const auto& folder : folders) {
        std::error_code ec;
        // Compares resolved paths, so "dir" and "dir/" count as one folder; if resolving fails,
        // the text as given is the key. The first spelling wins and is the one kept for the header
        // and the chosen path.
        const auto canonical = fs::weakly_canonical(folder, ec);
        const std::string key = ec ? folder : canonical.string();
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        auto files = picturesIn(folder);
        // Folders without pictures get no section, so folders_ is empty exactly when there is
        // nothing to choose, which build() relies on for its empty text.
        if (!files.empty()) folders_.push_back({folder, std::move(files)});
    }
}

void MWDesktopPhotoPickerView::show() {
    auto window = ui::Application::shared().keyWindow();
    if (!window) return;
    // build() sized the view to the screen; the window's bounds replace that here.
    setFrame(window->bounds());
    window->addSubview(shared_from_this());
}

// Looks only at the key window's direct subviews, which is where show() puts the picker.
std::shared_ptr<MWDesktopPhotoPickerView> MWDesktopPhotoPickerView::shown() {
    auto window = ui::Application::shared().keyWindow();
    if (!window) return nullptr;
    for (const auto& view : window->subviews()) {
        if (auto picker = std::dynamic_pointer_cast<MWDesktopPhotoPickerView>(view)) return picker;
    }
    return nullptr;
}

void MWDesktopPhotoPickerView::build() {
    const ui::Rect screen = ui::Screen::main().bounds();
    setFrame(screen);
    auto root = this;
    root->setBackgroundColor(ui::Color::whiteColor());

    // The bar: the title in the middle, 取消 on the left, under the status bar.
    auto bar = std::make_shared<ui::View>(ui::Rect{0, 0, screen.width(), kBarHeight});
    bar->setBackgroundColor(ui::Color::rgb(247, 247, 247));
    auto title = std::make_shared<ui::Label>(ui::Rect{70, 20, screen.width() - 140, 44});
    title->setText(kTitle);
    title->setFont(ui::Font::boldSystem(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(title);
    cancelButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{8, 20, 60, 44});
    cancelButton_->setTitle(kCancelTitle);
    cancelButton_->setTitleColor(ui::Color::rgb(0, 110, 220));
    // The picker owns the button and the button owns this handler, so a strong capture would form
    // a cycle and the picker would never be freed.
    std::weak_ptr<MWDesktopPhotoPickerView> weak =
        std::static_pointer_cast<MWDesktopPhotoPickerView>(shared_from_this());
    cancelButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->cancel();
    });
    bar->addSubview(cancelButton_);
    auto line = std::make_shared<ui::View>(ui::Rect{0, kBarHeight - 0.5, screen.width(), 0.5});
    line->setBackgroundColor(ui::Color::rgb(200, 200, 200));
    bar->addSubview(line);

    tableView_ = std::make_shared<ui::TableView>(
        ui::Rect{0, kBarHeight, screen.width(), screen.height() - kBarHeight});
    auto self = std::static_pointer_cast<MWDesktopPhotoPickerView>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    root->addSubview(tableView_);
    root->addSubview(bar);

    if (folders_.empty()) {
        emptyLabel_ = std::make_shared<ui::Label>(ui::Rect{30, kBarHeight + 60, screen.width() - 60, 60});
        emptyLabel_->setText(kEmptyText);
        emptyLabel_->setNumberOfLines(0);
        emptyLabel_->setFont(ui::Font::system(15));
        emptyLabel_->setTextColor(ui::Color::rgb(110, 110, 110));
        emptyLabel_->setTextAlignment(ui::TextAlignment::Center);
        root->addSubview(emptyLabel_);
    }
    tableView_->reloadData();
}

int MWDesktopPhotoPickerView::numberOfRowsInSection(ui::TableView&, int section) {
    return section >= 0 && size_t(section) < folders_.size() ? int(folders_[size_t(section)].files.size())
                                                             : 0;
}

std::string MWDesktopPhotoPickerView::titleForHeaderInSection(ui::TableView&, int section) {
    return section >= 0 && size_t(section) < folders_.size() ? folders_[size_t(section)].path : std::string();
}

std::shared_ptr<ui::TableViewCell> MWDesktopPhotoPickerView::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCell("MWDesktopPhotoCell");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "MWDesktopPhotoCell");
        cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
    }
    // A negative index turns into a huge size_t and fails the range checks below, so it gives an
    // empty cell instead of a bad read.
    const auto section = size_t(ip.section);
    const auto row = size_t(ip.row);
    const bool known = section < folders_.size() && row < folders_[section].files.size();
    // Set on every call, even to an empty string, because a reused cell still carries the text of
    // its former row.
    cell->textLabel()->setText(known ? folders_[section].files[row] : std::string());
    return cell;
}

void MWDesktopPhotoPickerView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    choose(ip);
}

void MWDesktopPhotoPickerView::choose(const ui::IndexPath& ip) {
    const auto section = size_t(ip.section);
    const auto row = size_t(ip.row);
    // An index outside the list is ignored: the picker stays up and the handler is kept for a
    // later choice.
    if (section >= folders_.size() || row >= folders_[section].files.size()) return;
    finish((fs::path(folders_[section].path) / folders_[section].files[row]).string());
}

void MWDesktopPhotoPickerView::cancel() {
    finish(std::nullopt);
}

void MWDesktopPhotoPickerView::finish(std::optional<std::string> path) {
    // Taking the handler out first makes a second tap, or a call back into the picker from the
    // handler, find none and report nothing. The explicit null is needed because a moved-from
    // std::function may still hold a target.
    auto handler = std::move(handler_);
    handler_ = nullptr;
    // The window may hold the last reference to the picker, so this one keeps it alive until the
    // handler has returned.
    auto keep = shared_from_this();
    removeFromSuperview();
    // Called after removal, so shown() no longer finds this picker when the handler runs.
    if (handler) handler(std::move(path));
}
