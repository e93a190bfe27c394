/*
 * Paints a two-layer bar and keeps a text label beside it in step. The constructor builds the bar
 * first and the label second, so the setters below use both pointers without a null check. Each
 * progress setter stores the value in the bar, which reads it back through progress() when it
 * draws, and the label gets the same value as a truncated percentage with the prefix of that
 * setter.
 */
#include "app/kit/common/MWProgressIndicator.h"

#include <cmath>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"

namespace {
// Draws a stretchable bundle picture, or its placeholder when the bundle lacks it.
void drawStretched(cairo_t* cr, const char* name, const ui::Rect& rect) {
    // An empty rectangle draws neither the picture nor the placeholder.
    if (rect.isEmpty()) {
        return;
    }
    if (auto image = ui::Image::named(name)) {
        image->stretchable(6, 2)->drawInRect(cr, rect);
    } else {
        ui::Renderer::drawPlaceholder(cr, rect, name);
    }
}

int percentOf(float progress) {
    // The cast drops the fraction: 0.996 gives 99, not 100.
    return static_cast<int>(progress * 100);
}
} // namespace

double MWProgressView::fillWidth(double rectWidth) const {
    // With progress 0.5 and width 140.7 the width becomes 140 and the fill 70; 0.333 of 140 is
    // 46.62, so 46.
    return std::floor(progress() * std::trunc(rectWidth));
}

void MWProgressView::draw(cairo_t* cr, const ui::Rect& rect) const {
    (void)rect;
    // The whole bounds count here, not the rectangle passed in, because the fill is a share of the
    // full width.
    ui::Rect b = bounds();
    drawStretched(cr, "progress_bar_bg.png", ui::Rect(0, 0, b.width(), b.height()));
    // Painted after the track, so the fill lies on top of it.
    drawStretched(cr, "progress_bar_fill.png", ui::Rect(0, 0, fillWidth(b.width()), b.height()));
}

MWProgressIndicator::MWProgressIndicator(const ui::Rect& frame) : ui::View(frame) {
    initView();
}

void MWProgressIndicator::initView() {
    initProgressView();
    initLabel();
}

void MWProgressIndicator::initProgressView() {
    ui::Rect b = bounds();
    // A 200 x 30 frame gives a bar at y 20, 140 points wide; the 60 points left over are for the
    // label.
    progressView_ = ui::make<MWProgressView>(ui::Rect(0, 2 * b.height() / 3, b.width() - 60, 5));
    progressView_->setProgress(0);
    addSubview(progressView_);
}

void MWProgressIndicator::initLabel() {
    ui::Rect b = bounds();
    // Starts 2 points after the bar ends. Being 15 high and 5 points further up, it shares the
    // centre line of the 5-point bar.
    label_ = ui::make<ui::Label>(ui::Rect(b.width() - 58, 2 * b.height() / 3 - 5, 60, 15));
    label_->setTextAlignment(ui::TextAlignment::Left);
    label_->setTextColor(ui::Color::rgb(122, 120, 120));
    label_->setFont(ui::Font::boldSystem(12));
    label_->setBackgroundColor(ui::Color::clear());
    addSubview(label_);
}

void MWProgressIndicator::modifyTextColor(const ui::Color& color) {
    label_->setTextColor(color);
}

void MWProgressIndicator::setProgress(float progress) {
    progressView_->setProgress(progress);
    if (progress != 1.0f) {
        label_->setText(std::to_string(percentOf(progress)) + "%");
    }
}

void MWProgressIndicator::setCovertToMp3progress(float progress) {
    progressView_->setProgress(progress);
    // There is no exception for 1.0 here, so the label does reach 100%.
    label_->setText("保存" + std::to_string(percentOf(progress)) + "%");
}

void MWProgressIndicator::setUploadProgress(float progress) {
    progressView_->setProgress(progress);
    label_->setText("上传" + std::to_string(percentOf(progress)) + "%");
}
