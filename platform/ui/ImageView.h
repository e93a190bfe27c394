#pragma once
// A picture view: one picture (drawn by the content mode) or a sequence of animation pictures that cycle
// on the clock while animating. A picture given by name is remembered by name even when the bundle has no
// such picture, so that dumps and the renderer's placeholder can show it. Main thread only.
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {});
    explicit ImageView(ImagePtr image); // frame of the picture's size at (0, 0)

    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image);
    // Image::named(name), keeping the name.
    void setImageNamed(const std::string& name);
    // The picture's name: the name it was asked by, else the picture's own name.
    std::string imageName() const;
    const ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image) { setDrawingState(highlightedImage_, std::move(image)); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { setDrawingState(highlighted_, h); }

    const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<ImagePtr> images) {
        setDrawingState(animationImages_, std::move(images));
    }
    // One cycle through every picture; 0 means 1/30 s per picture.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double d) { setDrawingState(animationDuration_, d); }
    // 0 repeats for ever.
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int n) { setDrawingState(animationRepeatCount_, n); }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    // The picture shown now (the animation frame while animating).
    ImagePtr currentImage() const;

    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) const override;
    // The class whose draw() starts with ImageView::draw (the picture by the content mode, nothing drawn
    // before it), when it is exactly this view's class: an opaque picture then hides whatever lay under it,
    // and the renderer leaves filling what it covers out. ImageView itself is known; a subclass answers
    // typeid(itself). Asked once per class.
    virtual const std::type_info* pictureFirstClass() const { return nullptr; }
    void describe(std::ostream& out) const override;

private:
    double cycleDuration() const;
    ImagePtr image_;
    std::string requestedName_;
    ImagePtr highlightedImage_;
    bool highlighted_ = false;
    std::vector<ImagePtr> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool animating_ = false;
    double animationStart_ = 0;
};

} // namespace ui
