#include "app/catalogue/MWOperationView.h"

#include <cairo.h>

#include <algorithm>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"

namespace {

constexpr double kStripFoot = 60; // the detail text ends 5 points above the 65-point strip's foot
constexpr double kDetailMaxHeight = 30;
constexpr const char* kStripName = "collection_title_bg.png";
const ui::Rect kStripFrame(0, 0, 320, 65);
const ui::Rect kSeparatorFrame(0, 153, 320, 1);
const ui::Color kSeparatorColor(0.9137, 0.9137, 0.9059, 1.0);
const ui::Rect kTitleFrame(11, 38, 235, 17);

// The title's font: bold 17 points (made once: a font copy allocates its family name).
const ui::Font& titleFont() {
    static const auto* font = new ui::Font(ui::Font::boldSystem(17));
    return *font;
}

} // namespace

std::shared_ptr<MWOperationView> MWOperationView::create() {
    return std::make_shared<MWOperationView>();
}

MWOperationView::MWOperationView() : ui::View(ui::Rect(0, 0, 320, 154)), titleFrame_(kTitleFrame) {
    setBackgroundColor(ui::Color::clear());

    playBtn_ = std::make_shared<MWPictureButton>(ui::Rect(255, 0, 50, 50), "collection_play_btn.png");
    playBtn_->setAccessibilityLabel("全部播放"); // the picture alone: found by what it does
    addSubview(playBtn_);

    batchView_ = MWBatchView::initWithStyle(MWBatchView::kStyleAudio);
    const ui::Rect b = batchView_->frame();
    batchView_->setFrame(ui::Rect(b.x(), 93, b.width(), b.height()));
    addSubview(batchView_);
}

void MWOperationView::draw(cairo_t* cr, const ui::Rect&) const {
    // The strip as an image view at its frame would draw it (scaled to fill), the separator as a view
    // of its colour.
    cairo_save(cr);
    cairo_translate(cr, kStripFrame.x(), kStripFrame.y());
    const ui::Rect strip(0, 0, kStripFrame.width(), kStripFrame.height());
    if (const ui::ImagePtr& picture = stripImage()) {
        picture->drawInRect(cr, strip);
    } else {
        ui::Renderer::drawPlaceholder(cr, strip, kStripName);
    }
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, kSeparatorFrame.x(), kSeparatorFrame.y());
    cairo_rectangle(cr, 0, 0, kSeparatorFrame.width(), kSeparatorFrame.height());
    cairo_set_source_rgba(cr, kSeparatorColor.red(), kSeparatorColor.green(), kSeparatorColor.blue(),
                          kSeparatorColor.alpha());
    cairo_fill(cr);
    cairo_restore(cr);
    if (!title_.empty()) {
        // As a one-line label at the title's frame draws it (placed from its centre, in its own bounds):
        // its black shadow one point lower, then the white text.
        const ui::Rect& f = titleFrame_;
        cairo_save(cr);
        cairo_translate(cr, f.x() + f.width() / 2, f.y() + f.height() / 2);
        cairo_translate(cr, -f.width() / 2, -f.height() / 2);
        const ui::Rect box(0, 0, f.width(), f.height());
        ui::drawText(cr, title_, titleFont(), ui::Color::black(), box.offsetBy(0, 1), ui::TextAlignment::Left,
                     1, ui::LineBreakMode::TailTruncation);
        ui::drawText(cr, title_, titleFont(), ui::Color::whiteColor(), box, ui::TextAlignment::Left, 1,
                     ui::LineBreakMode::TailTruncation);
        cairo_restore(cr);
    }
}

std::vector<ui::ViewText> MWOperationView::ownTexts() const {
    ui::ViewText t;
    t.text = title_;
    t.box = titleFrame_;
    t.font = titleFont();
    t.color = ui::Color::whiteColor();
    t.alignment = ui::TextAlignment::Left;
    return {t};
}

void MWOperationView::describe(std::ostream& out) const {
    out << " image=" << kStripName;
    if (!stripImage()) {
        out << " (missing)";
    }
}

const ui::ImagePtr& MWOperationView::stripImage() const {
    if (!stripLooked_) {
        strip_ = ui::Image::named(kStripName);
        stripLooked_ = true;
    }
    return strip_;
}

void MWOperationView::setTitle(const std::string& title) {
    STORYAPP_DCHECK_MAIN_THREAD();
    setDrawingState(title_, title);
}

void MWOperationView::setIsVideo(bool isVideo) {
    STORYAPP_DCHECK_MAIN_THREAD();
    isVideo_ = isVideo;
    batchView_->setStyle(isVideo ? MWBatchView::kStyleVideo : MWBatchView::kStyleAudio);
}

void MWOperationView::initDetailLabel() {
    if (detailLabel_) {
        return;
    }
    detailLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 3, titleFrame_.width(), 12));
    detailLabel_->setBackgroundColor(ui::Color::clear());
    detailLabel_->setFont(ui::Font::system(12));
    detailLabel_->setTextColor(ui::Color(0.9569, 0.9569, 0.9412, 1.0));
    detailLabel_->setShadowColor(ui::Color::black());
    detailLabel_->setShadowOffset(ui::Size{0, 1});
    detailLabel_->setNumberOfLines(2);
    addSubview(detailLabel_);
}

void MWOperationView::setDetail(const std::string& detail) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (detail.empty()) {
        return;
    }
    initDetailLabel();
    detailLabel_->setText(detail);
    const double maxWidth = detailLabel_->frame().width();
    const ui::Size measured = detailLabel_->sizeThatFits(ui::Size{maxWidth, kDetailMaxHeight});
    const double w = std::min(measured.width, maxWidth);
    const double h = std::min(measured.height, kDetailMaxHeight);
    detailLabel_->setFrame(ui::Rect(titleFrame_.x(), kStripFoot - h, w, h));
    setDrawingState(titleFrame_, titleFrame_.offsetBy(0, -(h - 3)));
}
