/*
 * Shows a single picture or a sequence of pictures timed by the clock. Measuring and drawing both
 * go through currentImage(), which prefers a running animation's frame, then the highlighted
 * picture, then the plain one. No frame counter is stored: each call works the frame out from the
 * time startAnimating() recorded.
 */
#include "platform/ui/ImageView.h"

#include <cmath>

#include "platform/core/Clock.h"

namespace ui {

ImageView::ImageView(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

ImageView::ImageView(ImagePtr image)
    : ImageView(Rect(0, 0, image ? image->size().width : 0, image ? image->size().height : 0)) {
    image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
    image_ = std::move(image);
    // A name left from setImageNamed() would hide the new picture's own name in imageName().
    requestedName_.clear();
    setNeedsDisplay();
}

void ImageView::setImageNamed(const std::string& name) {
    image_ = Image::named(name);
    requestedName_ = name;
    setNeedsDisplay();
}

std::string ImageView::imageName() const {
    if (!requestedName_.empty()) {
        return requestedName_;
    }
    return image_ ? image_->name() : std::string();
}

double ImageView::cycleDuration() const {
    double d = animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
    // With no duration and no pictures d is 0; the fallback keeps the result above zero.
    return d > 0 ? d : 1.0 / 30;
}

void ImageView::startAnimating() {
    if (animationImages_.empty()) {
        return;
    }
    animating_ = true;
    animationStart_ = core::Clock::current();
    setNeedsDisplay();
}

void ImageView::stopAnimating() {
    animating_ = false;
    setNeedsDisplay();
}

bool ImageView::isAnimating() const {
    if (!animating_) {
        return false;
    }
    if (animationRepeatCount_ <= 0) {
        return true;
    }
    // Running out of repeats leaves animating_ set; only this comparison ends the animation. Three
    // 0.4 s cycles end at 1.2 s.
    return core::Clock::current() - animationStart_ < cycleDuration() * animationRepeatCount_;
}

ImagePtr ImageView::currentImage() const {
    if (isAnimating()) {
        double elapsed = core::Clock::current() - animationStart_;
        double per = cycleDuration() / static_cast<double>(animationImages_.size());
        // The remainder wraps later cycles: four pictures over 2 s, 2.6 s in, give floor(5.2) = 5,
        // so index 1.
        auto index = static_cast<size_t>(std::floor(elapsed / per)) % animationImages_.size();
        return animationImages_[index];
    }
    if (highlighted_ && highlightedImage_) {
        return highlightedImage_;
    }
    return image_;
}

Size ImageView::sizeThatFits(Size) const {
    auto img = currentImage();
    return img ? img->size() : Size{};
}

void ImageView::draw(cairo_t* cr, const Rect&) const {
    auto img = currentImage();
    if (!img) {
        return;
    }
    Rect target = img->isResizable() ? bounds() : contentRect(contentMode(), img->size(), bounds());
    img->drawInRect(cr, target);
}

void ImageView::describe(std::ostream& out) const {
    std::string name = imageName();
    if (!name.empty()) {
        out << " image=" << name;
        // A name without a picture means the lookup by name found none, as setImage() clears the
        // name.
        if (!image_) {
            out << " (missing)";
        }
    } else if (image_) {
        out << " image=<drawn>";
    }
    if (!animationImages_.empty()) {
        out << " frames=" << animationImages_.size();
    }
}

} // namespace ui
