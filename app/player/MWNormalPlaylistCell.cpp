/*
 * Builds the row's views once, then restyles the same views whenever the look changes. The
 * constructor gives them starting frames and ends with the normal look. setIsCellSelected reads
 * the stored colours, icon address and story id, so a value set after it stays invisible until it
 * runs again. It finishes with adjustLabels, which sizes the album and author labels from their
 * current texts.
 */
#include "app/player/MWNormalPlaylistCell.h"

#include <algorithm>

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

std::shared_ptr<ui::Label> playlistLabel(const ui::Rect& frame, double size, bool bold = false) {
    auto label = ui::make<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(bold ? ui::Font::boldSystem(size) : ui::Font::system(size));
    return label;
}

// Width of a label holding `text`: 10 points a character (as the platform counts them), capped.
double playlistLabelWidth(const std::string& text, double cap) {
    // Empty text gives width 0, and 12 units under a cap of 60 give 60, not 120. A character
    // outside the basic plane, such as most emoji, is two UTF-16 units and so takes 20 points.
    return std::min(cap, 10.0 * static_cast<double>(core::utf16Length(text)));
}

} // namespace

MWNormalPlaylistCell::MWNormalPlaylistCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    setBackgroundColor(ui::Color::clear());
    // The background view below is as large as the screen, so this clipping keeps its tint inside
    // the row.
    layer().setMasksToBounds(true);

    cellBackgroundView_ = ui::make<ui::View>(ui::Screen::main().bounds());
    cellBackgroundView_->setBackgroundColor(ui::Color::clear());
    cellBackgroundView_->setAlpha(0.1);

    storyDetailView_ = ui::make<ui::View>(ui::Rect(20, 20, 220, 30));
    storyDetailView_->setBackgroundColor(ui::Color::clear());
    storyNameLabel_ = playlistLabel(ui::Rect(0, 0, 200, 16), 16, true);
    storyAlbumLabel_ = playlistLabel(ui::Rect(0, 19, 100, 10), 10);
    storyAuthorLabel_ = playlistLabel(ui::Rect(105, 19, 60, 10), 10);
    storyDetailView_->addSubview(storyNameLabel_);
    storyDetailView_->addSubview(storyAlbumLabel_);
    storyDetailView_->addSubview(storyAuthorLabel_);

    storyDurationLabel_ = playlistLabel(ui::Rect(280, 39, 40, 10), 10);

    // 7.5 + 60 + 7.5 fills the 75-point selected row, which centres the icon vertically.
    storyIconView_ = ui::make<MWNetImageView>(ui::Rect(20, 7.5, 60, 60));
    // The bundle chooses the double-resolution file itself.
    storyIconView_->setDefaultImage(ui::Image::named("cell_onestory_default"));
    storyIconView_->setBackgroundColor(ui::Color::clear());
    storyIconView_->setHidden(true);

    separatorLineView_ = ui::make<ui::View>(ui::Rect(0, 49.5, 320, 0.5));
    separatorLineView_->setBackgroundColor(ui::Color::lightGray());
    separatorLineView_->setAlpha(0.1);

    const auto& content = contentView();
    // Added first so that it lies behind the texts and the icon.
    content->addSubview(cellBackgroundView_);
    content->addSubview(storyDetailView_);
    content->addSubview(storyIconView_);
    content->addSubview(separatorLineView_);
    content->addSubview(storyDurationLabel_);

    // Must come after all the views exist, since it uses them without null checks. It also
    // replaces the starting heights: the detail view goes from y 20 to 10, the duration from 39 to
    // 30.
    setIsCellSelected(false);
}

void MWNormalPlaylistCell::setIsCellSelected(bool selected) {
    isCellSelected_ = selected;
    storyIconView_->setHidden(!selected);

    // Only the origins move; the sizes stay.
    auto moveTo = [](const ui::ViewPtr& v, double x, double y) {
        ui::Rect f = v->frame();
        v->setFrame(ui::Rect(x, y, f.width(), f.height()));
    };
    // Selected, the icon ends at 20 + 60 = 80, so x 100 leaves a 20-point gap.
    moveTo(storyDetailView_, selected ? 100 : 20, selected ? 23 : 10);
    moveTo(storyDurationLabel_, storyDurationLabel_->frame().x(), selected ? 42 : 30);
    // The line is 0.5 high, so it ends exactly at the row's bottom edge: 75 or 50.
    moveTo(separatorLineView_, separatorLineView_->frame().x(), selected ? 74.5 : 49.5);

    const ui::Color& text = selected ? selectedTextColor_ : normalTextColor_;
    for (const auto& label : {storyNameLabel_, storyAlbumLabel_, storyAuthorLabel_, storyDurationLabel_}) {
        label->setTextColor(text);
    }
    cellBackgroundView_->setBackgroundColor(selected ? selectedBackgroundColor_ : normalBackgroundColor_);

    std::string address = selected ? storyIconURL_ : std::string();
    if (address.empty()) {
        address = kDefaultIconAddress;
    }
    storyIconView_->setUrlPath(address);
    // A downloaded story keeps its icon beside its audio: that file wins over any address.
    const std::string localIcon = MWUtilityClass::fileWithPath(std::to_string(storyID_) + "_storyIcon");
    // Checked for both looks. A file that cannot be read as an image leaves the address set above
    // in force.
    if (core::files::isRegularFile(localIcon)) {
        if (auto image = ui::Image::fromFile(localIcon)) {
            // Stopped first, so that a load for the address cannot replace the file's image later.
            storyIconView_->stopLoading();
            storyIconView_->setImage(image.value());
        }
    }
    adjustLabels();
}

void MWNormalPlaylistCell::adjustLabels() {
    const std::string album = storyAlbumLabel_->text();
    ui::Rect a = storyAlbumLabel_->frame();
    a = ui::Rect(a.x(), a.y(), playlistLabelWidth(album, 100), a.height());
    storyAlbumLabel_->setFrame(a);

    ui::Rect au = storyAuthorLabel_->frame();
    // Uses the new album width: 4 characters give 0 + 40 + 15 = 55. With both caps reached the
    // author ends at 115 + 60 = 175, inside the 220-point detail view.
    double x = a.x() + a.width() + (album.empty() ? 0 : 15);
    storyAuthorLabel_->setFrame(
        ui::Rect(x, au.y(), playlistLabelWidth(storyAuthorLabel_->text(), 60), au.height()));
}
