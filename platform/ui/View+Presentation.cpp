// Values on screen now: a property's model value, or where a running block animation (the animator) or a
// keyed animation of the layer has got to on the clock.
#include <optional>
#include <variant>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace ui {

// Three sources, the later winning: the model centre, a running block animation, then a keyed
// "position" animation of the layer.
Point View::presentationCenter() const {
    auto v =
        !hasRunningProperties() ? std::nullopt : Animator::shared().presentation(*this, ViewProperty::Center);
    Point p = v ? std::get<Point>(*v) : center_;
    if (!layer_.hasAnimations()) {
        return p;
    }
    if (auto k = layer_.presentationPoint("position")) {
        p = *k;
    }
    return p;
}

// Keyed animations are not consulted for the bounds; only the animator can move them away from the
// model.
Rect View::presentationBounds() const {
    if (!hasRunningProperties()) {
        return bounds_;
    }
    auto v = Animator::shared().presentation(*this, ViewProperty::Bounds);
    return v ? std::get<Rect>(*v) : bounds_;
}

double View::presentationAlpha() const {
    auto v =
        !hasRunningProperties() ? std::nullopt : Animator::shared().presentation(*this, ViewProperty::Alpha);
    double a = v ? std::get<double>(*v) : alpha_;
    if (!layer_.hasAnimations()) {
        return a;
    }
    if (auto k = layer_.presentationScalar("opacity")) {
        a = *k;
    }
    return a;
}

AffineTransform View::presentationTransform() const {
    auto v = !hasRunningProperties() ? std::nullopt
                                     : Animator::shared().presentation(*this, ViewProperty::Transform);
    // The animator holds transforms in 3-D, so only the affine part is taken, as transform() does
    // for the model.
    AffineTransform t = v ? std::get<Transform3D>(*v).affine() : transform();
    if (!layer_.hasAnimations()) {
        return t;
    }
    // Unlike position and opacity, keyed rotation and scale are combined with the transform found
    // so far instead of replacing it. When both rotation paths are animated,
    // "transform.rotation.z" is used and the other ignored.
    if (auto r = layer_.presentationScalar("transform.rotation.z")) {
        t = AffineTransform::rotation(*r).concat(t);
    } else if (auto r2 = layer_.presentationScalar("transform.rotation")) {
        t = AffineTransform::rotation(*r2).concat(t);
    }
    if (auto s = layer_.presentationScalar("transform.scale")) {
        t = AffineTransform::scale(*s, *s).concat(t);
    }
    return t;
}

Color View::presentationBackgroundColor() const {
    if (!hasRunningProperties()) {
        return backgroundColor_;
    }
    auto v = Animator::shared().presentation(*this, ViewProperty::BackgroundColor);
    return v ? std::get<Color>(*v) : backgroundColor_;
}

bool View::hasRunningAnimations() const {
    // The upper bound follows the numbering of ViewProperty: a property numbered above 4 would not
    // be noticed here. A view without running properties skips the loop and never asks the
    // animator.
    for (int p = 0; hasRunningProperties() && p <= 4; ++p) {
        if (Animator::shared().presentation(*this, static_cast<ViewProperty>(p))) {
            return true;
        }
    }
    // A keyed animation counts for as long as its key is listed.
    return !layer_.animationKeys().empty();
}

} // namespace ui
