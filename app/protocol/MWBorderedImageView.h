#pragma once
// The border of the bordered network picture views (MWActivityNetImageView, MWRoundNetImageView): the same
// dashed or solid rounded border as LBorderView, added to any picture view class. The border shape is
// rebuilt on every border setter and every change of the view's size; the view layer's corner radius
// follows the border's. Main thread only.
#include <cairo.h>

#include <optional>

#include "app/foundation/LBorderView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

template <typename Base> class MWBorderedImageView : public Base {
public:
    explicit MWBorderedImageView(ui::Rect frame = {}) : Base(frame) { drawDashedBorder(); }

    // 0 dashed, any other value solid.
    int borderType() const { return borderType_; }
    void setBorderType(int type) {
        borderType_ = type;
        drawDashedBorder();
    }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) {
        cornerRadius_ = r;
        drawDashedBorder();
    }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w) {
        borderWidth_ = w;
        drawDashedBorder();
    }
    unsigned dashPattern() const { return dashPattern_; }
    void setDashPattern(unsigned d) {
        dashPattern_ = d;
        drawDashedBorder();
    }
    unsigned spacePattern() const { return spacePattern_; }
    void setSpacePattern(unsigned s) {
        spacePattern_ = s;
        drawDashedBorder();
    }
    // Black when none.
    const std::optional<ui::Color>& borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<ui::Color> c) {
        borderColor_ = std::move(c);
        drawDashedBorder();
    }

    // The border as last built.
    const MWBorderShape& shapeLayer() const { return shape_; }
    void drawDashedBorder() {
        shape_ = MWMakeBorderShape(this->bounds(), borderType_, cornerRadius_, borderWidth_, dashPattern_,
                                   spacePattern_, borderColor_);
        this->layer().setCornerRadius(cornerRadius_);
        this->setNeedsDisplay();
    }

    void draw(cairo_t* cr, const ui::Rect& rect) const override {
        Base::draw(cr, rect);
        shape_.stroke(cr);
    }

protected:
    void boundsSizeDidChange(ui::Size oldSize) override {
        Base::boundsSizeDidChange(oldSize);
        drawDashedBorder();
    }

private:
    int borderType_ = 0;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    unsigned dashPattern_ = 0;
    unsigned spacePattern_ = 0;
    std::optional<ui::Color> borderColor_;
    MWBorderShape shape_;
};
