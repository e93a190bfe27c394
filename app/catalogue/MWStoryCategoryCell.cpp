/*
 * Draws a row of up to three category tiles and turns a tap on one into a delegate call. The
 * constructor builds the tiles once, hidden; drawCell() fills them and may run again on the same
 * cell, since it first hides them and replaces the tap recognizers of those it shows. tap() finds
 * the category through the tapped view and writes the colour into that shared object before the
 * delegate receives it.
 */
#include "app/catalogue/MWStoryCategoryCell.h"

#include "app/foundation/MWUtilityClass.h"
#include "platform/ui/Image.h"

namespace {
constexpr double kTileSide = 92;
// Left edges for tiles 92 wide with gaps of 10: 12 + 92 + 10 = 114, and 114 + 92 + 10 = 216.
constexpr std::array<double, 3> kTileX = {12, 114, 216};
} // namespace

// ---- MWCategoryView ----

MWCategoryView::MWCategoryView(ui::Rect frame) : ui::View(frame) {
    logoView_ = std::make_shared<MWNetImageView>(ui::Rect(0, 0, kTileSide, kTileSide));
    logoView_->setDefaultImage(ui::Image::named("category_default.png"));
    addSubview(logoView_);
    // Sticks out of the tile by 6 at the top and 5 at the right (69 + 28 = 97 against 92); added
    // after the logo so that it lies above it.
    newFlag_ = std::make_shared<ui::ImageView>(ui::Rect(69, -6, 28, 15));
    newFlag_->setImageNamed("myPage_new.png");
    newFlag_->setHidden(true);
    addSubview(newFlag_);
}

void MWCategoryView::setData(const std::shared_ptr<MWCategoryData>& category) {
    // Done before the early return: isNew can change on the same category object, as it does after
    // a tap, and the mark must follow even when the logo need not be loaded again.
    newFlag_->setHidden(!(category && category->isNew));
    if (category == data_) {
        return;
    }
    data_ = category;
    if (data_ && !data_->iconURL.empty()) {
        logoView_->setSuffix(MWUtilityClass::getPicSuffix(17, data_->picVersion));
        logoView_->setUrlPath(data_->iconURL);
    }
}

// ---- MWStoryCategoryCell ----

MWStoryCategoryCell::MWStoryCategoryCell(int colorNum, std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    (void)colorNum;
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    for (size_t i = 0; i < 3; ++i) {
        views_[i] = std::make_shared<MWCategoryView>(ui::Rect(kTileX[i], 9, kTileSide, kTileSide));
        views_[i]->setHidden(true);
        labels_[i] = std::make_shared<ui::Label>(ui::Rect(4, 65, 84, 16));
        initLabel(labels_[i], views_[i]);
        contentView()->addSubview(views_[i]);
    }
}

void MWStoryCategoryCell::initLabel(const std::shared_ptr<ui::Label>& label,
                                    const std::shared_ptr<MWCategoryView>& view) {
    label->setTextColor(ui::Color::rgb(254, 254, 254));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::system(13));
    label->setBackgroundColor(ui::Color::clear());
    view->addSubview(label);
}

void MWStoryCategoryCell::drawCell(const std::vector<std::shared_ptr<MWCategoryData>>& categories,
                                   const std::vector<ui::Color>& colors) {
    for (auto& view : views_) {
        view->setHidden(true);
    }
    // Held weakly because the cell owns the tile, the tile its recognizer and the recognizer the
    // handler: a shared pointer would close that ring and keep the cell alive.
    std::weak_ptr<MWStoryCategoryCell> weak =
        std::static_pointer_cast<MWStoryCategoryCell>(shared_from_this());
    for (size_t i = 0; i < views_.size() && i < categories.size(); ++i) {
        const auto& category = categories[i];
        // A null entry leaves a gap; later categories keep their own column.
        if (!category) {
            continue;
        }
        auto& view = views_[i];
        labels_[i]->setText(category->title);
        view->setData(category);
        if (i < colors.size()) {
            view->setBackgroundColor(colors[i]);
        }
        view->setHidden(false);
        // Without this a redrawn tile would collect handlers and report one tap several times. The
        // loop walks a copy because removal changes the view's own list.
        for (auto recognizer : std::vector(view->gestureRecognizers())) {
            view->removeGestureRecognizer(recognizer);
        }
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addHandler([weak](ui::GestureRecognizer& g) {
            if (auto self = weak.lock()) {
                self->tap(g);
            }
        });
        view->addGestureRecognizer(tap);
    }
}

ui::Color MWStoryCategoryCell::mostColor(const ui::ImagePtr& image) {
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) {
        return ui::Color::rgb(85, 176, 248);
    }
    // The bitmap holds premultiplied components; its first pixel is read back as they stand.
    const uint32_t argb = image->pixel(0, 0);
    const double a = ((argb >> 24) & 0xff) / 255.0;
    const double r = ((argb >> 16) & 0xff) / 255.0;
    const double g = ((argb >> 8) & 0xff) / 255.0;
    const double b = (argb & 0xff) / 255.0;
    // Colours are scaled by alpha: 0x80FF0000 gives a = 128/255, about 0.5, and red 1.0 * 0.5 =
    // 0.5.
    return ui::Color{r * a, g * a, b * a, a};
}

void MWStoryCategoryCell::tap(ui::GestureRecognizer& gesture) {
    auto view = std::dynamic_pointer_cast<MWCategoryView>(gesture.view());
    auto delegate = delegate_.lock();
    if (!view || !delegate || !view->data()) {
        return;
    }
    const auto& logo = view->logoView();
    ui::Color color =
        logo->isFinish() && logo->isLoaded() ? mostColor(logo->image()) : view->backgroundColor();
    view->data()->bgColor = color;
    delegate->didSelectOneItem(view->data());
}
