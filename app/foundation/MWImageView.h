#pragma once
// The picture view that network picture views are built on: remembers a normal picture while highlighted
// and makes half-transparent masks of its picture. Main thread only.
//
// setImage() hides ui::ImageView::setImage (which is not virtual): call it through an MWImageView pointer.
#include "platform/ui/ImageView.h"

class MWImageView : public ui::ImageView {
public:
    explicit MWImageView(ui::Rect frame = {});

    bool b_isHighlight() const { return b_isHighlight_; }
    void setB_isHighlight(bool v) { b_isHighlight_ = v; }
    const ui::ImagePtr& normalImage() const { return normalImage_; }
    void setNormalImage(ui::ImagePtr image) { normalImage_ = std::move(image); }

    // Passes to the base view only.
    void setHighlighted(bool h) { ui::ImageView::setHighlighted(h); }
    // Shows the picture; when not highlighted, forgets the normal picture.
    virtual void setImage(ui::ImagePtr image);

    // A picture of the view's frame size filled with white at alpha 0.5 (scale 1).
    ui::ImagePtr imageWithColor() const;
    // The view's picture seen through imageWithColor() as a mask: the picture at half strength; nullptr
    // without a picture.
    ui::ImagePtr imageWithMask() const;

private:
    bool b_isHighlight_ = false;
    ui::ImagePtr normalImage_;
};
