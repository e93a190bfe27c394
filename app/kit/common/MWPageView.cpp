#include "app/kit/common/MWPageView.h"

#include <cmath>

MWPageView::MWPageView(const ui::Rect& frame) : ui::View(frame) {}

void MWPageView::reload() {
    for (auto& dot : views_) {
        dot->removeFromSuperview();
    }
    views_.clear();
    uint32_t n = count_;
    if (n == 0) {
        return;
    }
    ui::Rect b = bounds();
    double gap = n >= 2 ? (b.width() - n * unitSize_.width) / (n - 1) : 0;
    double x = 0;
    double y = (b.height() - unitSize_.height) / 2;
    for (uint32_t i = 0; i < n; ++i) {
        auto dot = ui::make<ui::View>(ui::Rect(x, y, unitSize_.width, unitSize_.height));
        dot->layer().setCornerRadius(unitSize_.width / 2);
        if (i == index_) {
            dot->setBackgroundColor(selectedColor_);
            dot->setAlpha(1.0);
        } else {
            dot->setBackgroundColor(normalColor_);
            dot->setAlpha(0.7);
        }
        addSubview(dot);
        views_.push_back(dot);
        x = std::floor(x + unitSize_.width + gap);
    }
}

void MWPageView::setCount(uint32_t count) {
    if (count != count_) {
        count_ = count;
        reload();
    }
}

void MWPageView::setIndex(uint32_t index) {
    if (index != index_) {
        index_ = index;
        reload();
    }
}

void MWPageView::setUnitSize(ui::Size size) {
    if (!(size == unitSize_)) {
        unitSize_ = size;
        reload();
    }
}

void MWPageView::setNormalColor(const ui::Color& color) {
    if (!(color == normalColor_)) {
        normalColor_ = color;
        reload();
    }
}

void MWPageView::setSelectedColor(const ui::Color& color) {
    if (!(color == selectedColor_)) {
        selectedColor_ = color;
        reload();
    }
}
