#include "app/catalogue/MWBatchView.h"

#include <cairo.h>

#include <algorithm>
#include <utility>

#include "app/foundation/MWImageEffects.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"

namespace {

// The buttons' ground: a light grey band with rounded corners in the middle of the row; the buttons lie on
// it with a one-point border.
const ui::Rect kGroundFrame(40, 0, 240, 34);
constexpr double kGroundRadius = 2.0;
const ui::Color kGroundColor(0.902, 0.902, 0.902, 1.0);
const ui::Rect kDownloadFrame(41, 1, 118, 32);
const ui::Rect kLoveFrame(160, 1, 119, 32);
const ui::Rect kWideDownloadFrame(41, 1, 238, 32);
// The icon sits 2 points left of where centring puts it (a left inset of -4, halved).
const ui::EdgeInsets kIconInsets{0, -4, 0, 0};

// The two grounds are the same for every button of every batch row: made once, on the first drawing.
const ui::ImagePtr& groundPicture(bool pressed) {
    static const auto* normal =
        new ui::ImagePtr(MWImageEffects::imageWithColor(ui::Color::whiteColor(), ui::Size{1, 1}));
    static const auto* highlighted =
        new ui::ImagePtr(MWImageEffects::imageWithColor(ui::Color::white(0.8), ui::Size{1, 1}));
    return pressed ? *highlighted : *normal;
}

// A picture at `frame` with `alpha`, placed, grouped and drawn as a picture view with that frame and
// alpha draws it (a button's own picture); the labelled placeholder when the bundle has none.
void drawPictureAt(cairo_t* cr, const ui::ImagePtr& image, std::string_view name, const ui::Rect& f,
                   double alpha) {
    cairo_save(cr);
    cairo_translate(cr, f.x() + f.width() / 2, f.y() + f.height() / 2);
    cairo_translate(cr, -f.width() / 2, -f.height() / 2);
    const bool group = alpha < 1.0;
    if (group) {
        cairo_push_group(cr);
    }
    const ui::Rect box(0, 0, f.width(), f.height());
    cairo_save(cr);
    if (image) {
        image->drawInRect(cr, image->isResizable()
                                  ? box
                                  : ui::contentRect(ui::ContentMode::ScaleToFill, image->size(), box));
    } else {
        ui::Renderer::drawPlaceholder(cr, box, std::string(name));
    }
    cairo_restore(cr);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

} // namespace

// ---- MWBatchButton ----

MWBatchButton::MWBatchButton(std::string title, std::string_view icon)
    : title_(std::move(title)), iconName_(icon) {}

const ui::Font& MWBatchButton::titleFont() {
    static const auto* font = new ui::Font(ui::Font::system(16));
    return *font;
}

void MWBatchButton::setTitle(const std::string& title) {
    STORYAPP_DCHECK_MAIN_THREAD();
    setDrawingState(title_, title);
}

const ui::ImagePtr& MWBatchButton::icon() const {
    if (!iconLooked_) {
        icon_ = ui::Image::named(std::string(iconName_));
        iconLooked_ = true;
    }
    return icon_;
}

MWBatchButton::Parts MWBatchButton::parts() const {
    // A custom button's layout with no content or title insets, centred both ways: the icon, then the
    // title, each cut to what the bounds leave it.
    const ui::Rect content = bounds();
    const ui::ImagePtr& image = icon();
    ui::Size iconSize = image ? image->size() : ui::Size{};
    ui::Size titleSize = title_.empty() ? ui::Size{} : titleFont().sizeOfText(title_);
    iconSize.width = std::min(iconSize.width, std::max(0.0, content.width()));
    iconSize.height = std::min(iconSize.height, std::max(0.0, content.height()));
    titleSize.width = std::min(titleSize.width, std::max(0.0, content.width() - iconSize.width));
    titleSize.height = std::min(titleSize.height, std::max(0.0, content.height()));
    const double x = content.midX() - (iconSize.width + titleSize.width) / 2;
    Parts p;
    p.icon = ui::Rect(x, content.midY() - iconSize.height / 2, iconSize.width, iconSize.height);
    p.title = ui::Rect(x + iconSize.width, content.midY() - titleSize.height / 2, titleSize.width,
                       titleSize.height);
    if (!image) {
        // A missing icon keeps a visible slot for its placeholder.
        p.icon = kIconInsets.inset(content);
    } else {
        p.icon = p.icon.offsetBy((kIconInsets.left - kIconInsets.right) / 2,
                                 (kIconInsets.top - kIconInsets.bottom) / 2);
    }
    return p;
}

void MWBatchButton::setGroundClip(const ui::Rect& ground, double cornerRadius) {
    STORYAPP_DCHECK_MAIN_THREAD();
    ground_ = ground;
    groundRadius_ = cornerRadius;
    setNeedsDisplay();
}

void MWBatchButton::draw(cairo_t* cr, const ui::Rect&) const {
    cairo_save(cr);
    if (ground_) {
        // Placed in the superview's space, as the ground's own clip was.
        const ui::Rect f = frame();
        ui::Renderer::addRoundedRectPath(cr, ground_->offsetBy(-f.x(), -f.y()), groundRadius_);
        cairo_clip(cr);
    }
    drawParts(cr);
    cairo_restore(cr);
}

void MWBatchButton::drawParts(cairo_t* cr) const {
    const double alpha = isEnabled() ? 1.0 : 0.5;
    // The pressed ground only for the highlighted state alone (a selected button falls back to the
    // normal one, as a button's looks do).
    if (const ui::ImagePtr& ground = groundPicture(state() == ui::ControlStateHighlighted)) {
        ground->drawInRect(cr, bounds(), alpha);
    }
    const Parts p = parts();
    drawPictureAt(cr, icon(), iconName_, p.icon, alpha);
    // The title over it, as a title label at its frame draws it (placed from its centre, in its bounds).
    if (!title_.empty()) {
        const ui::Rect& f = p.title;
        cairo_save(cr);
        cairo_translate(cr, f.x() + f.width() / 2, f.y() + f.height() / 2);
        cairo_translate(cr, -f.width() / 2, -f.height() / 2);
        ui::drawText(cr, title_, titleFont(), ui::Color::black(), ui::Rect(0, 0, f.width(), f.height()),
                     ui::TextAlignment::Center, 1, ui::LineBreakMode::TailTruncation);
        cairo_restore(cr);
    }
}

std::vector<ui::ViewText> MWBatchButton::ownTexts() const {
    ui::ViewText t;
    t.text = title_;
    t.box = parts().title;
    t.font = titleFont();
    t.color = ui::Color::black();
    t.alignment = ui::TextAlignment::Center;
    return {t};
}

void MWBatchButton::describe(std::ostream& out) const {
    if (!title_.empty()) {
        out << " title=\"" << title_ << "\"";
    }
    out << " image=" << iconName_;
    if (isSelected()) {
        out << " selected";
    }
    if (!isEnabled()) {
        out << " disabled";
    }
}

// ---- MWPictureButton ----

MWPictureButton::MWPictureButton(const ui::Rect& frame, std::string_view imageName)
    : ui::Control(frame), imageName_(imageName) {}

const ui::ImagePtr& MWPictureButton::image() const {
    if (!imageLooked_) {
        image_ = ui::Image::named(std::string(imageName_));
        imageLooked_ = true;
    }
    return image_;
}

ui::Rect MWPictureButton::imageFrame() const {
    const ui::Rect b = bounds();
    const ui::ImagePtr& picture = image();
    if (!picture) {
        return b; // the placeholder's slot
    }
    const double w = std::min(picture->size().width, std::max(0.0, b.width()));
    const double h = std::min(picture->size().height, std::max(0.0, b.height()));
    return ui::Rect(b.midX() - w / 2, b.midY() - h / 2, w, h);
}

void MWPictureButton::draw(cairo_t* cr, const ui::Rect&) const {
    drawPictureAt(cr, image(), imageName_, imageFrame(), isEnabled() ? 1.0 : 0.5);
}

void MWPictureButton::describe(std::ostream& out) const {
    out << " image=" << imageName_;
    if (isSelected()) {
        out << " selected";
    }
    if (!isEnabled()) {
        out << " disabled";
    }
}

// ---- MWBatchView ----

std::shared_ptr<MWBatchView> MWBatchView::initWithStyle(int32_t style) {
    auto batch = std::make_shared<MWBatchView>();
    batch->setStyle(style);
    return batch;
}

MWBatchView::MWBatchView() : ui::View(ui::Rect(0, 0, 320, 34)) {
    downloadButton_ = buttonWithTitle("全部下载", "all_download_icon");
    downloadButton_->setFrame(kDownloadFrame);
    downloadButton_->setGroundClip(kGroundFrame, kGroundRadius);
    loveButton_ = buttonWithTitle("收藏列表", "collect_list_icon");
    loveButton_->setFrame(kLoveFrame);
    loveButton_->setGroundClip(kGroundFrame, kGroundRadius);
    addSubview(downloadButton_);
    addSubview(loveButton_);
}

void MWBatchView::draw(cairo_t* cr, const ui::Rect&) const {
    // As a view of the ground's colour with rounded corners that clips to them fills itself: clipped to
    // the rounded shape, then filled with it. The buttons cut their own drawing to the same shape.
    cairo_save(cr);
    cairo_translate(cr, kGroundFrame.x(), kGroundFrame.y());
    const ui::Rect ground(0, 0, kGroundFrame.width(), kGroundFrame.height());
    ui::Renderer::addRoundedRectPath(cr, ground, kGroundRadius);
    cairo_clip(cr);
    ui::Renderer::addRoundedRectPath(cr, ground, kGroundRadius);
    cairo_set_source_rgba(cr, kGroundColor.red(), kGroundColor.green(), kGroundColor.blue(),
                          kGroundColor.alpha());
    cairo_fill(cr);
    cairo_restore(cr);
}

std::shared_ptr<MWBatchButton> MWBatchView::buttonWithTitle(const std::string& title, std::string_view icon) {
    auto button = std::make_shared<MWBatchButton>(title, icon);
    button->setExclusiveTouch(true);
    return button;
}

void MWBatchView::setStyle(int32_t style) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (style == kStyleVideo) {
        downloadButton_->setFrame(kWideDownloadFrame);
        loveButton_->setHidden(true);
    } else if (style == kStyleAudio) {
        downloadButton_->setFrame(kDownloadFrame);
        loveButton_->setFrame(kLoveFrame);
        loveButton_->setHidden(false);
    }
}
