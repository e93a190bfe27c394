#include "app/home/MWNewHomeCell.h"

#include "app/protocol/transport/MWHomeData.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {
const ui::Color kHomeRowGrey = ui::Color::rgb(254, 254, 254);
const ui::Color kHomeDefaultSample = ui::Color::rgb(85, 176, 248);
constexpr double kHomeMarkX = 121;
constexpr double kHomeMarkY = 14;
} // namespace

MWHomeView::MWHomeView(ui::Rect frame) : ui::Button(frame, ui::ButtonType::Custom) {}

void MWHomeView::build() {
    const auto size = frame().size;
    picture = std::make_shared<MWNetImageView>(ui::Rect{0, 0, size.width, size.height});
    picture->setDefaultImage(ui::Image::named("homepage_default"));
    picture->setUserInteractionEnabled(false);
    addSubview(picture);
    introLabel = std::make_shared<ui::Label>(ui::Rect{8, 54, size.width - 16, 16}); // above the row's clip
    introLabel->setFont(ui::Font::system(11));
    introLabel->setTextColor(ui::Color::gray());
    introLabel->setBackgroundColor(ui::Color::clear());
    addSubview(introLabel);
    titleLabel = std::make_shared<ui::Label>(ui::Rect{8, 8, size.width - 16, 20});
    titleLabel->setFont(ui::Font::boldSystem(15));
    titleLabel->setTextColor(ui::Color::gray());
    titleLabel->setBackgroundColor(ui::Color::clear());
    addSubview(titleLabel);
    newMark = std::make_shared<ui::ImageView>(ui::Rect{kHomeMarkX, kHomeMarkY, 20, 12});
    newMark->setImage(ui::Image::named("home_new.png"));
    newMark->setHidden(true);
    addSubview(newMark);
}

MWNewHomeCell::MWNewHomeCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, "Cell") {}

std::shared_ptr<MWNewHomeCell> MWNewHomeCell::create() {
    auto cell = std::make_shared<MWNewHomeCell>();
    cell->setBackgroundColor(kHomeRowGrey);
    cell->contentView()->setBackgroundColor(kHomeRowGrey);
    cell->setClipsToBounds(true);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    for (auto* slot : {&cell->left_, &cell->right_}) {
        const double x = slot == &cell->left_ ? kLeftX : kRightX;
        *slot = std::make_shared<MWHomeView>(ui::Rect{x, kTileY, kTileWidth, kTileHeight});
        (*slot)->build();
        (*slot)->picture->setDelegate(std::weak_ptr<MWNetImageViewDelegate>(cell));
        (*slot)->addTarget(cell, &MWNewHomeCell::tileTapped, ui::ControlEventTouchUpInside);
        (*slot)->setHidden(true);
        cell->contentView()->addSubview(*slot);
    }
    return cell;
}

void MWNewHomeCell::drawCell(const std::shared_ptr<MWHomeData>& left,
                             const std::shared_ptr<MWHomeData>& right) {
    left_->setHidden(true);
    right_->setHidden(true);
    if (left) drawTile(*left_, left);
    if (right) drawTile(*right_, right);
}

void MWNewHomeCell::drawTile(MWHomeView& tile, const std::shared_ptr<MWHomeData>& entry) {
    tile.data = entry;
    tile.setHidden(false);
    tile.introLabel->setText(entry->describe);
    tile.titleLabel->setText(entry->category);
    // Once the picture has loaded the title label hides: the tile still answers to the entry's name.
    tile.setAccessibilityLabel(entry->category);
    if (tile.picture->urlPath() == entry->iconURL && tile.picture->isLoaded() && tile.color) {
        entry->titleColor = tile.color;
    } else {
        // A new picture: the title shows (grey) until it has loaded.
        tile.color.reset();
        tile.titleLabel->setHidden(false);
        tile.introLabel->setTextColor(ui::Color::gray());
    }
    tile.picture->setUrlPath(entry->iconURL);
    tile.newMark->setHidden(!(entry->isNew && entry->type != "2"));
}

void MWNewHomeCell::netImageViewFinishShowImage(MWNetImageView& view, const ui::ImagePtr& image) {
    for (auto* tile : {left_.get(), right_.get()}) {
        if (tile->picture.get() != &view || image == view.defaultImage()) continue;
        const ui::Color sample = mostColor(image);
        tile->introLabel->setTextColor(sample);
        tile->titleLabel->setHidden(true);
        tile->color = sample;
        if (tile->data) tile->data->titleColor = sample;
    }
}

void MWNewHomeCell::tileTapped(ui::Control& sender) {
    auto* tile = dynamic_cast<MWHomeView*>(&sender);
    if (!tile || !tile->data) return;
    if (auto d = delegate.lock()) d->didSelectOneItem(tile->data);
}

ui::Color MWNewHomeCell::mostColor(const ui::ImagePtr& image) {
    if (!image) return kHomeDefaultSample;
    const auto size = image->size();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (!(size.width > 246 && size.height > 190) || width <= 0) return kHomeDefaultSample;
    // Byte 186960 of a 4-byte-per-pixel bitmap in points is pixel 46740, row by row.
    constexpr int kPixel = 186960 / 4;
    const int x = kPixel % width;
    const int y = kPixel / width;
    if (y >= height) return kHomeDefaultSample;
    const double scale = image->scale() > 0 ? image->scale() : 1;
    const uint32_t argb = image->pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    const double a = ((argb >> 24) & 0xff) / 255.0;
    // The bitmap holds premultiplied components.
    const double r = ((argb >> 16) & 0xff) * a / 255.0;
    const double g = ((argb >> 8) & 0xff) * a / 255.0;
    const double b = (argb & 0xff) * a / 255.0;
    return {r, g, b, a};
}
