#include "app/kit/common/MWPopUpMenuView.h"

#include <algorithm>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "platform/ui/ViewController.h"

namespace {

constexpr const char* kBackground = "pop_menu_bg.png";
constexpr const char* kBackgroundReverse = "pop_menu_bg_reverse.png";
constexpr const char* kDownload = "pop_menu_download.png";
constexpr const char* kDownloadAlready = "pop_menu_download_already.png";
constexpr double kBackgroundHeight = 66;

// The content width of a menu type and the one button it leaves out (0: none).
struct TypeLayout {
    double width;
    int hiddenTag;
};

TypeLayout layoutFor(int32_t type, bool video) {
    switch (type) {
    case 1:
        // A catalogue list never offers delete; for a video that leaves download and album.
        return {video ? 100.0 : 200.0, MWPopUpMenuView::kDeleteTag};
    case 2:
        return {video ? 100.0 : 200.0, MWPopUpMenuView::kDownloadTag};
    case 3:
    case 6:
        return {video ? 150.0 : 250.0, 0};
    case 4:
        return {200.0, MWPopUpMenuView::kFavoriteTag};
    case 5:
        return {video ? 50.0 : 150.0, 0};
    default:
        return {0.0, 0};
    }
}

bool isSkipped(int tag, int32_t type, bool video, int hiddenTag) {
    if (video && (tag == MWPopUpMenuView::kFavoriteTag || tag == MWPopUpMenuView::kAddToTag)) {
        return true;
    }
    if (type == 5) {
        return tag == MWPopUpMenuView::kAlbumInfoTag || tag == MWPopUpMenuView::kDeleteTag;
    }
    return tag == hiddenTag;
}

} // namespace

MWPopUpMenuView::MWPopUpMenuView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<MWPopUpMenuView> MWPopUpMenuView::initWithFrame(const ui::Rect& frame) {
    auto menu = std::make_shared<MWPopUpMenuView>(frame);
    menu->createSubviews();
    return menu;
}

void MWPopUpMenuView::createSubviews() {
    background_ = ui::make<ui::ImageView>();
    background_->setTag(kBackgroundTag);
    background_->setImageNamed(kBackground);
    addSubview(background_);
    // The buttons show pictures only; each carries the action it stands for as its accessible text.
    addButton(kDownloadTag, kDownload, kDownloadAlready, &MWPopUpMenuView::downloadPressed)
        ->setAccessibilityLabel("下载");
    addButton(kFavoriteTag, "pop_menu_favorite.png", "pop_menu_favorited_already.png",
              &MWPopUpMenuView::favoritePressed)
        ->setAccessibilityLabel("喜欢");
    addButton(kAddToTag, "pop_menu_add_to.png", nullptr, &MWPopUpMenuView::addToPressed)
        ->setAccessibilityLabel("添加到自定义列表");
    addButton(kAlbumInfoTag, "pop_menu_album_info.png", nullptr, &MWPopUpMenuView::albumInfoPressed)
        ->setAccessibilityLabel("查看专辑");
    addButton(kDeleteTag, "pop_menu_delete.png", nullptr, &MWPopUpMenuView::deletePressed)
        ->setAccessibilityLabel("删除");
}

std::shared_ptr<ui::Button> MWPopUpMenuView::addButton(Tag tag, const char* image, const char* selectedImage,
                                                       void (MWPopUpMenuView::*action)(ui::Button&)) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setTag(tag);
    button->setImageNamed(image);
    if (selectedImage) {
        button->setImageNamed(selectedImage, ui::ControlStateSelected);
    }
    button->addTarget(std::static_pointer_cast<MWPopUpMenuView>(shared_from_this()), action,
                      ui::ControlEventTouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
    return button;
}

std::shared_ptr<ui::Button> MWPopUpMenuView::button(Tag tag) const {
    for (const auto& b : buttons_) {
        if (b->tag() == tag) {
            return b;
        }
    }
    return nullptr;
}

std::vector<int> MWPopUpMenuView::shownButtonTags() const {
    std::vector<const ui::Button*> shown;
    for (const auto& b : buttons_) {
        if (!b->isHidden()) {
            shown.push_back(b.get());
        }
    }
    std::stable_sort(shown.begin(), shown.end(), [](const ui::Button* a, const ui::Button* b) {
        return a->frame().x() < b->frame().x();
    });
    std::vector<int> tags;
    for (const auto* b : shown) {
        tags.push_back(b->tag());
    }
    return tags;
}

MWPopUpMenuView::Library& MWPopUpMenuView::library() {
    // Set once at launch and kept for the whole run.
    static auto* library = new Library();
    return *library;
}

void MWPopUpMenuView::popMenuShow() {
    // The list's table view is the bubble's superview; the view above it belongs to the hosting screen.
    std::shared_ptr<ui::ViewController> host;
    if (auto table = superview()) {
        if (auto screenView = table->superview()) {
            host = screenView->viewController();
        }
    }
    const auto& typeOfHost = library().menuTypeOfHost;
    drawPopMenu(typeOfHost ? typeOfHost(host) : 1);
}

void MWPopUpMenuView::drawPopMenu(int32_t type) {
    type_ = type;
    const bool video = story_ && story_->isVideo().value_or(false);
    const TypeLayout layout = layoutFor(type, video);
    const double w = layout.width;

    ui::Rect f = frame();
    setFrame(ui::Rect(298 - w, f.y(), w + 20, f.height()));
    const double h = frame().height();

    // The bubble's picture: its arrow points at the row, above or below it.
    const char* picture = isShowUP_ ? kBackgroundReverse : kBackground;
    if (auto image = ui::Image::named(picture)) {
        background_->setImage(image->stretchable(10, 11));
    } else {
        background_->setImageNamed(picture);
    }
    background_->setFrame(ui::Rect(0, isShowUP_ ? 0 : -8, w + 20, kBackgroundHeight));

    int k = 0;
    for (const auto& b : buttons_) {
        if (isSkipped(b->tag(), type, video, layout.hiddenTag)) {
            b->setHidden(true);
            continue;
        }
        b->setHidden(false);
        b->setFrame(ui::Rect(10 + kButtonSize * k, h / 2 - 25, kButtonSize, kButtonSize));
        ++k;
    }

    const int64_t id = story_ ? story_->storyID() : 0;
    const bool stored =
        story_ && (MWLocalStoryHandler::hasStoryInLocal(id) || MWLocalStoryHandler::hasStoryInDownload(id));
    auto download = button(kDownloadTag);
    download->setImageNamed(stored ? kDownloadAlready : kDownload);
    download->setEnabled(!stored);

    button(kFavoriteTag)->setSelected(story_ && MWLocalStoryHandler::hasStoryInMylove(id));
    button(kAlbumInfoTag)->setEnabled(story_ && story_->albumid().value_or(0) != 0);
}

void MWPopUpMenuView::downloadPressed(ui::Button&) {
    auto d = delegate();
    if (!d || !story_) {
        return;
    }
    d->popMenuDownload(story_, storyImage_);
    // Only a story the engine now keeps or downloads shows as local: the screen may have refused it (too
    // little free space) and the menu's download button would otherwise read "downloaded".
    if (const auto& kept = library().isInMyStoryList; kept && kept(story_)) {
        story_->setBIsInLocal(true);
    }
}

void MWPopUpMenuView::favoritePressed(ui::Button& sender) {
    auto d = delegate();
    const auto& lib = library();
    if (!d || !story_ || !lib.addStoryFavorite || !lib.removeFavorite) {
        return;
    }
    if (MWLocalStoryHandler::hasStoryInMylove(story_->storyID())) {
        sender.setSelected(false);
        lib.removeFavorite(story_);
        story_->setBIsInFavorite(false);
    } else if (lib.addStoryFavorite(story_)) {
        sender.setSelected(true);
        story_->setBIsInFavorite(true);
    } else {
        // Refused (the favourites are full): nothing was added, so the story keeps its mark.
        sender.setSelected(false);
    }
    d->popMenuFavorite(story_);
}

void MWPopUpMenuView::addToPressed(ui::Button&) {
    if (auto d = delegate(); d && story_) {
        d->popMenuAddTo(story_);
    }
}

void MWPopUpMenuView::albumInfoPressed(ui::Button&) {
    if (auto d = delegate(); d && story_) {
        d->popMenuAlbumInfo(story_);
    }
}

void MWPopUpMenuView::deletePressed(ui::Button&) {
    auto d = delegate();
    if (!d || !story_) {
        return;
    }
    d->popMenuDelete(story_);
    story_->setBIsInLocal(false);
}
