#include "app/catalogue/MWOperationView.h"

#include <cairo.h>

#include <algorithm>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"

namespace {

constexpr double kStripFoot = 60; // the detail text ends 5 points above the 65-point strip's foot
constexpr double kDetailMaxHeight = 30;
constexpr const char* kStripName = "collection_title_bg.png";
const ui::Rect kStripFrame(0, 0, 320, 65);
const ui::Rect kSeparatorFrame(0, 153, 320, 1);
const ui::Color kSeparatorColor(0.9137, 0.9137, 0.9059, 1.0);

} // namespace

std::shared_ptr<MWOperationView> MWOperationView::create() {
    return std::make_shared<MWOperationView>();
}

MWOperationView::MWOperationView() : ui::View(ui::Rect(0, 0, 320, 154)) {
    setBackgroundColor(ui::Color::clear());

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(11, 38, 235, 17));
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setTextAlignment(ui::TextAlignment::Left);
    titleLabel_->setTextColor(ui::Color::whiteColor());
    titleLabel_->setShadowColor(ui::Color::black());
    titleLabel_->setShadowOffset(ui::Size{0, 1});
    titleLabel_->setFont(ui::Font::boldSystem(17));
    addSubview(titleLabel_);

    playBtn_ = std::make_shared<MWPictureButton>(ui::Rect(255, 0, 50, 50), "collection_play_btn.png");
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
    titleLabel_->setText(title);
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
    detailLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 3, titleLabel_->frame().width(), 12));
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
    detailLabel_->setFrame(ui::Rect(titleLabel_->frame().x(), kStripFoot - h, w, h));
    titleLabel_->setFrame(titleLabel_->frame().offsetBy(0, -(h - 3)));
}
