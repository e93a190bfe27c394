// Where a view's subviews and content go in its bounds: autoresizing when the bounds change size, layout
// passes, sizes that fit, and the content modes.
#include <algorithm>
#include <utility>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewSubviewWalks.h"

namespace ui {

Rect contentRect(ContentMode mode, Size c, const Rect& b) {
    // An empty picture takes the whole bounds, which also keeps the divisions below away from
    // zero.
    if (c.width <= 0 || c.height <= 0) {
        return b;
    }
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A 100 x 50 picture in bounds of 200 x 200 at the origin has sx = 2 and sy = 4. Fit takes
        // 2, giving 200 x 100 at y = 50; fill takes 4, giving 400 x 200 at x = -100, past both
        // sides.
        double sx = b.width() / c.width, sy = b.height() / c.height;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double w = c.width * s, h = c.height * s;
        return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    }
    default:
        break;
    }
    // The other modes keep the picture's size. Each starts centred and replaces only the axes it
    // names, so Center needs no case.
    double x = b.midX() - c.width / 2, y = b.midY() - c.height / 2;
    switch (mode) {
    case ContentMode::Top:
        y = b.y();
        break;
    case ContentMode::Bottom:
        y = b.maxY() - c.height;
        break;
    case ContentMode::Left:
        x = b.x();
        break;
    case ContentMode::Right:
        x = b.maxX() - c.width;
        break;
    case ContentMode::TopLeft:
        x = b.x();
        y = b.y();
        break;
    case ContentMode::TopRight:
        x = b.maxX() - c.width;
        y = b.y();
        break;
    case ContentMode::BottomLeft:
        x = b.x();
        y = b.maxY() - c.height;
        break;
    case ContentMode::BottomRight:
        x = b.maxX() - c.width;
        y = b.maxY() - c.height;
        break;
    default:
        break;
    }
    return {x, y, c.width, c.height};
}

// Runs after bounds_ has its new size, hence the old one as argument. Subviews are autoresized
// first; a later layout pass can still place them otherwise.
void View::boundsSizeDidChange(Size oldSize) {
    if (autoresizesSubviews_) {
        forEachSubviewHeld(*this, [&](View& sub) { autoresizeSubview(sub, oldSize, bounds_.size); });
    }
    setNeedsLayout();
}

namespace {
// Distributes `delta` over the flexible parts among (margin a, length, margin b), in proportion to their
// sizes (evenly when they are all zero). Answers the new (a, length).
std::pair<double, double> resizeAxis(double a, double len, double b, bool fa, bool fl, bool fb,
                                     double delta) {
    double total = (fa ? a : 0) + (fl ? len : 0) + (fb ? b : 0);
    int count = int(fa) + int(fl) + int(fb);
    if (count == 0) {
        return {a, len};
    }
    auto share = [&](bool flexible, double part) {
        if (!flexible) {
            return 0.0;
        }
        // With a = 10 and len = 30 flexible and delta = 20, total is 40: a grows by 5 and len by
        // 15. A total of zero or less, as when a negative margin outweighs the rest, is split
        // evenly.
        return total > 0 ? delta * part / total : delta / count;
    };
    return {a + share(fa, a), len + share(fl, len)};
}
} // namespace

void View::autoresizeSubview(View& sub, Size oldSize, Size newSize) {
    unsigned m = sub.autoresizingMask_;
    if (m == AutoresizingNone) {
        return;
    }
    // For a transformed subview this is the bounding box, and setFrame then moves only its centre,
    // leaving its size alone.
    Rect f = sub.frame();
    auto [x, w] = resizeAxis(f.x(), f.width(), oldSize.width - f.maxX(), m & AutoresizingFlexibleLeftMargin,
                             m & AutoresizingFlexibleWidth, m & AutoresizingFlexibleRightMargin,
                             newSize.width - oldSize.width);
    auto [y, h] = resizeAxis(f.y(), f.height(), oldSize.height - f.maxY(), m & AutoresizingFlexibleTopMargin,
                             m & AutoresizingFlexibleHeight, m & AutoresizingFlexibleBottomMargin,
                             newSize.height - oldSize.height);
    // Shrinking can ask for less than nothing: a flexible width of 80 between fixed margins, in a
    // superview going from 100 to 10, comes to -10 and is held at 0.
    sub.setFrame(Rect(x, y, std::max(0.0, w), std::max(0.0, h)));
}

void View::layoutIfNeeded() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (needsLayout_) {
        // Cleared before the call, so that a request made during layoutSubviews stays set for the
        // next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Walked even when this view needed nothing, because setNeedsLayout marks only the view it is
    // called on.
    forEachSubviewHeld(*this, [](View& sub) { sub.layoutIfNeeded(); });
}

void View::layoutSubviews() {
    if (extras_ && extras_->layoutHandler) {
        extras_->layoutHandler(*this);
    }
}

Size View::sizeThatFits(Size) const {
    return bounds_.size;
}

// Keeps the frame's top left corner rather than the centre. With the base sizeThatFits the size
// stays as it is.
void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame(Rect(f.x(), f.y(), s.width, s.height));
}

} // namespace ui
