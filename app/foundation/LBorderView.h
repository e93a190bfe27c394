#pragma once
// LBorderView: a picture view with a dashed or solid border with curved corners, and the border shape it
// draws (MWBorderShape), which other bordered views reuse. The shape is rebuilt whenever a border
// property or the frame changes; the view layer's corner radius follows the shape's. Main thread only.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/ImageView.h"

// The stroked rounded-rectangle path of a border (the platform's shape layer): the path starts at
// (0, h - r), runs up the left side and clockwise round the corners. Plain value.
struct MWBorderShape {
    ui::Rect frame;
    double cornerRadius = 0;
    double lineWidth = 1;
    ui::Color strokeColor = ui::Color::black();
    ui::Color fillColor = ui::Color::clear();
    // [dash, gap] for a dashed border; empty for a solid one.
    std::vector<double> dashPattern;
    bool roundCaps = true;
    bool isCircle = false; // the layer's "isCircle" value

    // Adds the path to the context (in the frame's coordinates).
    void addPath(cairo_t* cr) const;
    void stroke(cairo_t* cr) const;
};

class LBorderView : public ui::ImageView {
public:
    explicit LBorderView(ui::Rect frame = {});

    int borderType() const { return borderType_; }
    void setBorderType(int type);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    unsigned dashPattern() const { return dashPattern_; }
    void setDashPattern(unsigned d);
    unsigned spacePattern() const { return spacePattern_; }
    void setSpacePattern(unsigned s);
    const std::optional<ui::Color>& borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<ui::Color> c);

    // The current border shape (rebuilt by drawDashedBorder).
    const MWBorderShape& shapeLayer() const { return shape_; }
    void drawDashedBorder();

    void draw(cairo_t* cr, const ui::Rect& rect) const override;

protected:
    // A new frame size redraws the border.
    void boundsSizeDidChange(ui::Size oldSize) override;

private:
    int borderType_ = 0;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    unsigned dashPattern_ = 0;
    unsigned spacePattern_ = 0;
    std::optional<ui::Color> borderColor_;
    MWBorderShape shape_;
};

// The shape for a view's bounds and the border properties (shared by every bordered view).
MWBorderShape MWMakeBorderShape(const ui::Rect& bounds, int borderType, double cornerRadius,
                                double borderWidth, unsigned dash, unsigned space,
                                const std::optional<ui::Color>& color);
