/*
 * Builds the photo grid and its cells for both kinds of wall. A reload throws the old cells away
 * and makes new ones from the data source, so a cell normally gets its data once and later changes
 * on the user's own wall reach it by notification. Own cells read their picture from a local file,
 * while the other user's cells hand a URL to a network image view. A tap travels from the cell's
 * recogniser to the grid and from there to the grid's delegate, with weak pointers at both steps.
 */
#include "app/account/photowall/MWPhotoWallView.h"

#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/foundation/LBorderView.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Files.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

// Null stands for both an unreadable file and bytes that do not decode, so callers need one check
// before falling back.
ui::ImagePtr fileImage(const std::string& path) {
    auto bytes = core::files::readAll(path);
    if (!bytes) return nullptr;
    auto image =
        ui::Image::fromData(std::vector<uint8_t>(bytes->begin(), bytes->end()), ui::Screen::main().scale());
    return image ? *image : nullptr;
}

// The step of 73 is one less than the cell width, but the picture is only 64 wide, which leaves 9
// points between pictures. Index 5 gives 5 % 4 = 1, so x = 92.
double column(size_t i) {
    return 19 + 73 * double(i % 4);
}
// The integer division comes before the conversion to double: index 5 gives row 1 and y = 78, not
// 97.5.
double row(size_t i) {
    return 78 * double(i / 4);
}

} // namespace

// ---- Cells ----

std::shared_ptr<MWPhotoWallCell> MWPhotoWallCell::create(ui::Rect frame) {
    // setUp cannot move into the constructor: it needs shared_from_this, which works only once a
    // shared_ptr owns the cell, and it calls virtual methods that must reach the subclass.
    auto cell = std::make_shared<MWPhotoWallCell>(frame);
    cell->setUp();
    return cell;
}

std::shared_ptr<MWPhotoWallOtherCell> MWPhotoWallOtherCell::create(ui::Rect frame) {
    auto cell = std::make_shared<MWPhotoWallOtherCell>(frame);
    cell->setUp();
    return cell;
}

MWPhotoWallCell::MWPhotoWallCell(ui::Rect frame) : ui::ImageView(frame) {}

MWPhotoWallCell::~MWPhotoWallCell() {
    // Resets the token directly, since a virtual call to removeObserverNotifications from a
    // destructor would not reach an override.
    updated_.reset();
}

void MWPhotoWallCell::setUp() {
    setUserInteractionEnabled(true);
    // Must come first: the mark and the flag are added as subviews of photo_, and the mark takes
    // its size from it. The flag is added after the mark and so lies above it.
    initImageView();
    initIllegalMark();
    initDefaultFlag();
    addObserverNotifications();
    addTapRecognizer();
}

void MWPhotoWallCell::addTapRecognizer() {
    std::weak_ptr<MWPhotoWallCell> weak = std::static_pointer_cast<MWPhotoWallCell>(shared_from_this());
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The locked pointer also keeps the cell alive during the callback, even if the delegate
    // reloads the grid and drops its cells.
    tap->addHandler([weak](ui::GestureRecognizer&) {
        auto me = weak.lock();
        if (!me) return;
        if (auto d = me->delegate_.lock()) d->onClickCell(*me);
    });
    addGestureRecognizer(tap);
}

std::string MWPhotoWallCell::accessibleText(size_t index) {
    return "照片 " + std::to_string(index + 1);
}

void MWPhotoWallCell::initImageView() {
    // In the grid's 74-point cell this is a 64 by 64 picture, 10 points below the cell's top.
    auto photo =
        std::make_shared<LBorderView>(ui::Rect(0, 10, frame().size.width - 10, frame().size.height - 10));
    photo->setCornerRadius(6);
    photo->setTag(kPhotoTag);
    photo_ = photo;
    addSubview(photo_);
}

void MWPhotoWallCell::initIllegalMark() {
    const auto b = photo_->bounds();
    // Overhangs the picture by 2 points on each side: 64 by 64 gives a mark of 68 by 68.
    auto mark = std::make_shared<ui::ImageView>(
        ui::Rect(b.origin.x - 2, b.origin.y - 2, b.size.width + 4, b.size.height + 4));
    mark->setImage(ui::Image::named("pw_icon_inlegal"));
    mark->setTag(kIllegalTag);
    mark->setHidden(true);
    illegal_ = mark;
    photo_->addSubview(illegal_);
}

void MWPhotoWallCell::initDefaultFlag() {
    auto flag = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 33, 33));
    flag->setImage(ui::Image::named("pw_default_flag"));
    flag->setTag(kCoverFlagTag);
    flag->setHidden(true);
    defaultFlag_ = flag;
    photo_->addSubview(defaultFlag_);
}

void MWPhotoWallCell::addObserverNotifications() {
    std::weak_ptr<MWPhotoWallCell> weak = std::static_pointer_cast<MWPhotoWallCell>(shared_from_this());
    updated_ = core::NotificationCenter::defaultCenter().addObserver(
        MWPhotoWallDataUpdated, [weak](const core::Notification& note) {
            auto me = weak.lock();
            // Before setData the id in data_ means nothing, so no notification may be matched
            // against it.
            if (!me || !me->hasData_) return;
            const auto& info = note.userInfo;
            if (info.value("type", -1) != 0) return;
            if (info.value("id", int64_t(-1)) != int64_t(me->data_.photoID)) return;
            auto path = info.find("path");
            if (path == info.end() || !path->is_string()) return;
            // A file that cannot be loaded leaves the present picture in place.
            if (auto image = fileImage(path->get<std::string>()))
                std::static_pointer_cast<ui::ImageView>(me->photo_)->setImage(image);
        });
}

void MWPhotoWallCell::removeObserverNotifications() {
    updated_.reset();
}

void MWPhotoWallCell::setData(const MWPhotoData& data) {
    // hasData_ makes the first call reload even when the data equals a default MWPhotoData. Later
    // calls reload only if one of these four fields differs; a newly arrived icon file is not
    // among them and comes through the notification.
    const bool changed = !hasData_ || data.photoID != data_.photoID || data.iconURL != data_.iconURL ||
                         data.isDefault != data_.isDefault || data.isInlegal != data_.isInlegal;
    data_ = data;
    hasData_ = true;
    if (changed) reloadData();
}

void MWPhotoWallCell::setShowDefaultFlag(bool show) {
    // Remembered as well as applied, because reloadData sets the flag's visibility again from this
    // value and not from data_.isDefault.
    showDefaultFlag_ = show;
    defaultFlag_->setHidden(!show);
}

void MWPhotoWallCell::reloadData() {
    defaultFlag_->setHidden(!showDefaultFlag_);
    if (illegal_) illegal_->setHidden(!data_.isInlegal);
    ui::ImagePtr image;
    if (auto path = data_.iconPath()) image = fileImage(*path);
    // Covers a photo without a local path as well as a file that fails to load.
    if (!image) image = ui::Image::named(MWPhotoData::defaultIconName());
    std::static_pointer_cast<ui::ImageView>(photo_)->setImage(image);
}

ui::ImagePtr MWPhotoWallCell::shownImage() const {
    return std::static_pointer_cast<ui::ImageView>(photo_)->image();
}

void MWPhotoWallOtherCell::initImageView() {
    auto photo =
        std::make_shared<MWNetImageView>(ui::Rect(0, 15, frame().size.width - 10, frame().size.height - 10));
    photo->setDefaultImage(ui::Image::named(MWPhotoData::defaultIconName()));
    photo->setTag(kPhotoTag);
    photo_ = photo;
    addSubview(photo_);
}

void MWPhotoWallOtherCell::initDefaultFlag() {
    auto flag = std::make_shared<ui::ImageView>(ui::Rect(2, 2, 33, 33));
    flag->setImage(ui::Image::named("pw_default_flag"));
    flag->setTag(kCoverFlagTag);
    flag->setHidden(true);
    defaultFlag_ = flag;
    photo_->addSubview(defaultFlag_);
}

std::shared_ptr<MWNetImageView> MWPhotoWallOtherCell::netImage() const {
    // The cast is unchecked and relies on this class's initImageView having stored an
    // MWNetImageView in photo_.
    return std::static_pointer_cast<MWNetImageView>(photo_);
}

void MWPhotoWallOtherCell::reloadData() {
    defaultFlag_->setHidden(!showDefaultFlag_);
    netImage()->setUrlPath(data_.iconURL.value_or(""));
}

// ---- Grids ----

std::shared_ptr<MWPhotoWallView> MWPhotoWallView::create(ui::Rect frame) {
    return std::make_shared<MWPhotoWallView>(frame);
}

std::shared_ptr<MWPhotoWallOtherView> MWPhotoWallOtherView::create(ui::Rect frame) {
    return std::make_shared<MWPhotoWallOtherView>(frame);
}

// Works only while a shared_ptr owns the grid, so reloadData must not run from a constructor.
std::shared_ptr<MWPhotoWallView> MWPhotoWallView::self() {
    return std::static_pointer_cast<MWPhotoWallView>(shared_from_this());
}

size_t MWPhotoWallView::countOfPhotos() const {
    auto source = dataSource_.lock();
    // Nothing is cached: each step of a reload asks again, so the source's count must not change
    // in between.
    return source ? std::min(source->countOfPhotos(), kMaxPhotos) : 0;
}

MWPhotoData MWPhotoWallView::photoDataAtIndex(size_t index) const {
    auto source = dataSource_.lock();
    return source ? source->photoDataAtIndex(index) : MWPhotoData{};
}

void MWPhotoWallView::reloadData() {
    resetFrame();
    resetBackgroundImageView();
    resetCellViews();
    resetAddButton();
    resetEmptyView();
}

void MWPhotoWallView::resetFrame() {
    ui::Rect f = frame();
    // The add tile takes a slot too: three photos and the tile fill one row, while a fourth photo
    // pushes the tile into the second.
    f.size.height = countOfPhotos() < 4 ? kOneRowHeight : kTwoRowsHeight;
    setFrame(f);
}

void MWPhotoWallOtherView::resetFrame() {
    ui::Rect f = frame();
    // Without an add tile, four photos still fit in one row and the fifth starts the second.
    f.size.height = countOfPhotos() < 5 ? kOneRowHeight : kTwoRowsHeight;
    setFrame(f);
}

void MWPhotoWallView::clearCells() {
    for (const auto& cell : cells_)
        cell->removeFromSuperview();
    cells_.clear();
}

void MWPhotoWallView::resetCellViews() {
    clearCells();
    const size_t n = countOfPhotos();
    for (size_t i = 0; i < n; ++i) {
        // Index 5 lands at x = 19 + 73 = 92 and y = 15 + 78 = 93.
        auto cell = MWPhotoWallCell::create(ui::Rect(column(i), 15 + row(i), 74, 74));
        const auto data = photoDataAtIndex(i);
        cell->setShowDefaultFlag(data.isDefault);
        cell->setData(data);
        cell->setDelegate(std::weak_ptr<MWPhotoWallCellDelegate>(self()));
        cell->setAccessibilityLabel(MWPhotoWallCell::accessibleText(i));
        cells_.push_back(cell);
        addSubview(cell);
    }
}

void MWPhotoWallOtherView::resetCellViews() {
    clearCells();
    const size_t n = countOfPhotos();
    for (size_t i = 0; i < n; ++i) {
        auto cell = MWPhotoWallOtherCell::create(ui::Rect(column(i), 10 + row(i), 74, 74));
        const auto data = photoDataAtIndex(i);
        cell->setShowDefaultFlag(data.isDefault);
        cell->setData(data);
        cell->setDelegate(std::weak_ptr<MWPhotoWallCellDelegate>(self()));
        cell->setAccessibilityLabel(MWPhotoWallCell::accessibleText(i));
        cells_.push_back(cell);
        addSubview(cell);
    }
}

void MWPhotoWallView::resetAddButton() {
    // The old tile goes before the count is checked, so a wall that has just filled up loses it.
    if (addNewButton_) addNewButton_->removeFromSuperview();
    addNewButton_.reset();
    const size_t n = countOfPhotos();
    if (n > 7) return;
    // The count doubles as the index of the next free slot, and the tile has the size and height
    // of a picture, not of a cell. With five photos it sits at x = 92, y = 103.
    addNewButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(column(n), 25 + row(n), 64, 64));
    addNewButton_->setImageNamed("baby_show_wall");
    addNewButton_->setAccessibilityLabel(kAddPhotoLabel);
    std::weak_ptr<MWPhotoWallView> weak = self();
    addNewButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto me = weak.lock()) me->onClickAddPhoto();
    });
    addSubview(addNewButton_);
}

void MWPhotoWallView::resetEmptyView() {
    // Removed first, so the picture disappears once the wall has a photo.
    if (emptyView_) emptyView_->removeFromSuperview();
    emptyView_.reset();
    if (countOfPhotos() != 0) return;
    emptyView_ = std::make_shared<ui::ImageView>(ui::Rect(90, 45, 150, 32));
    emptyView_->setImage(ui::Image::named("pw_empty"));
    addSubview(emptyView_);
}

void MWPhotoWallView::onClickAddPhoto() {
    // Counted again because the source may have grown since the tile was built.
    if (countOfPhotos() > 7) return;
    if (auto d = delegate_.lock()) d->onClickAddPhoto();
}

void MWPhotoWallView::onClickCell(MWPhotoWallCell& cell) {
    // Passes the cell's own copy, so the delegate gets the photo that was tapped even if the
    // source has changed since the last reload.
    if (auto d = delegate_.lock()) d->onClickOnePhoto(cell.data());
}
