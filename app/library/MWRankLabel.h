#pragma once
// MWRankLabel: one row of the rank-category chooser (MWPopoverContentViewController): a centred bold name,
// white with a soft dark glow around its letters (the shadow blurred by shadowBlur points, drawn at
// `oversampling` times the device's pixels), over an underline picture along its foot. Selected, the name
// turns orange and the underline picture changes.
//
// The name is drawn at 22 points, smaller when it does not fit the width, but never under 17 points (a
// longer name is cut with "…").
//
// Main thread only.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWRankLabel : public ui::Label {
public:
    static constexpr const char* kUnderlineImage = "ranklist_menu_underline.png";
    static constexpr const char* kSelectedUnderlineImage = "ranklist_menu_underline_selected.png";
    static constexpr double kFontSize = 22;
    static constexpr double kMinimumFontSize = 17;
    static ui::Color selectedTextColor() { return ui::Color(0.98, 0.72, 0.3, 1); }

    explicit MWRankLabel(ui::Rect frame);

    bool selected() const { return selected_; }
    void setSelected(bool selected);
    const std::shared_ptr<ui::ImageView>& underlineImageView() const { return underlineImageView_; }

    double shadowBlur() const { return shadowBlur_; }
    void setShadowBlur(double blur) { setDrawingState(shadowBlur_, blur); }
    int oversampling() const { return oversampling_; }
    void setOversampling(int n) { setDrawingState(oversampling_, std::max(1, n)); }
    double minimumFontSize() const { return minimumFontSize_; }

    // The font the text is drawn in: the label's font, shrunk to fit the width down to minimumFontSize.
    ui::Font fittedFont() const;

    void draw(cairo_t* cr, const ui::Rect& rect) const override;

private:
    void drawBlurredShadow(cairo_t* cr, const ui::Font& font) const;

    std::shared_ptr<ui::ImageView> underlineImageView_;
    bool selected_ = false;
    double shadowBlur_ = 4;
    int oversampling_ = 2;
    double minimumFontSize_ = kMinimumFontSize;
};
