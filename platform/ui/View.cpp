/*
 * Keeps a view's geometry and appearance, and turns changes to them into marks that tell the
 * renderer what to draw again. The stored geometry is centre, bounds and the layer's transform;
 * the frame is worked out from these, and the conversions carry points along the superview links
 * with the same three values. Animatable setters skip equal values, give the animator the old and
 * new value when it may want them, then store and mark. Marks make kept layers stale up to the
 * root and note the area in DirtyAreas. Where a change moves or uncovers something, the old area
 * has to be noted before the new value is stored.
 */
#include "platform/ui/View.h"

#include <cairo.h>
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DirtyAreas.h"
#include "platform/ui/ViewSubviewWalks.h"

namespace ui {

// A frame of (10, 20, 100, 40) becomes bounds (0, 0, 100, 40) and centre (60, 40).
View::View(Rect frame) : layer_(*this) {
    STORYAPP_DCHECK_MAIN_THREAD();
    bounds_ = Rect(0, 0, frame.width(), frame.height());
    center_ = frame.center();
}

View::~View() {
    // If a walk is still reading this list, its buffer must outlive the view.
    keepListForWalks(subviews_);
    // Subviews held elsewhere live on, and their plain pointer back to this view would dangle.
    for (auto& sub : subviews_) {
        sub->superview_ = nullptr;
    }
    if (keptLayer_) {
        cairo_surface_destroy(keptLayer_);
    }
    if (dirtyNotes_ != 0) {
        DirtyAreas::forget(*this);
    }
}

namespace {
uint64_t gDisplayMarks = 0; // main thread only, as views are
} // namespace

uint64_t View::displayMarkCount() {
    return gDisplayMarks;
}

void View::markDrawingChanged() {
    ++gDisplayMarks;
    // Every layer kept on the way up shows this view.
    for (View* v = this; v; v = v->superview_) {
        v->keptLayerState_ = KeptLayerState::Stale;
    }
}

void View::setNeedsDisplay() {
    markDrawingChanged();
    DirtyAreas::noteChanged(*this);
}

void View::superviewNeedsDisplay() {
    if (superview_) {
        superview_->markDrawingChanged();
        // What changed is where this view (and what it holds) shows, not the superview's own drawing.
        DirtyAreas::noteChanged(*this);
    }
}

void View::setKeepsLayer(bool keeps) {
    keepsLayer_ = keeps;
    // The surface is owned here, and clearing the pointer keeps the destructor from destroying it
    // a second time.
    if (!keeps && keptLayer_) {
        cairo_surface_destroy(keptLayer_);
        keptLayer_ = nullptr;
    }
    setNeedsDisplay();
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_) {
        return;
    }
    hidden_ = hidden;
    // Marks from the superview up: this view's own drawing is the same, so a layer kept for it
    // stays good. Moving and fading do likewise.
    superviewNeedsDisplay();
}

void View::setClipsToBounds(bool clips) {
    if (clips == clipsToBounds_) {
        return;
    }
    DirtyAreas::noteBefore(*this); // what showed past the bounds
    clipsToBounds_ = clips;
    setNeedsDisplay();
}

void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    setNeedsDisplay();
}

ViewPtr View::superview() const {
    return superview_ ? superview_->weak_from_this().lock() : nullptr;
}

Rect View::frame() const {
    AffineTransform t = transform();
    if (t.isIdentity()) {
        return {center_.x - bounds_.width() / 2, center_.y - bounds_.height() / 2, bounds_.width(),
                bounds_.height()};
    }
    // The box is taken around the centre, transformed, and its bounding box moved into place.
    // Bounds of 100 x 40 at centre (60, 40), turned a quarter, give a frame of (40, -10, 40, 100).
    Rect local(-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height());
    return t.apply(local).offsetBy(center_.x, center_.y);
}

// The setters below ask the animator only when it may note something (mayAnimate).
bool View::mayAnimate() const {
    return hasRunningProperties() || Animator::anyBlockOpen();
}

void View::setFrame(const Rect& frame) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Under a transform the frame is only a bounding box from which no bounds size can be read
    // back, so just the centre follows. Otherwise the bounds keep their origin and take the new
    // size.
    if (transform().isIdentity()) {
        Rect b = bounds_;
        b.size = frame.size;
        setBounds(b);
    }
    setCenter(frame.center());
}

void View::setBounds(const Rect& bounds) {
    if (bounds == bounds_) {
        return;
    }
    if (mayAnimate()) {
        Animator::shared().record(*this, ViewProperty::Bounds, bounds_, bounds);
    }
    DirtyAreas::noteBefore(*this);
    Size old = bounds_.size;
    bounds_ = bounds;
    setNeedsDisplay();
    superviewNeedsDisplay();
    // A change of origin alone, as in scrolling, leaves the subviews' frames and the layout flag
    // untouched.
    if (old != bounds.size) {
        boundsSizeDidChange(old);
    }
}

void View::setCenter(Point center) {
    if (center == center_) {
        return;
    }
    if (mayAnimate()) {
        Animator::shared().record(*this, ViewProperty::Center, center_, center);
    }
    DirtyAreas::noteBefore(*this);
    center_ = center;
    superviewNeedsDisplay();
}

void View::setTransform(const AffineTransform& t) {
    // Replaces the layer's whole 3-D transform, any depth in it included. Animation and marking
    // happen there.
    layer_.setTransform(Transform3D::fromAffine(t));
}

void View::setAlpha(double alpha) {
    // Clamped before the comparison, so 1.5 on a fully opaque view counts as no change.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_) {
        return;
    }
    if (mayAnimate()) {
        Animator::shared().record(*this, ViewProperty::Alpha, alpha_, alpha);
    }
    alpha_ = alpha;
    superviewNeedsDisplay();
}

void View::setBackgroundColor(const Color& color) {
    if (color == backgroundColor_) {
        return;
    }
    if (mayAnimate()) {
        Animator::shared().record(*this, ViewProperty::BackgroundColor, backgroundColor_, color);
    }
    backgroundColor_ = color;
    setNeedsDisplay();
}

// Coordinates.

Point View::convertPointFromSuperview(Point p) const {
    // The centre is where the middle of the bounds sits, and the transform turns about it. With no
    // transform, bounds (0, 30, 100, 40) and centre (60, 40), the point (10, 20) gives d = (-50,
    // -20) and lands on (0, 30), the bounds' top left corner.
    Point d = transform().inverted().apply(p - center_);
    return {d.x + bounds_.x() + bounds_.width() / 2, d.y + bounds_.y() + bounds_.height() / 2};
}

Point View::convertPointToSuperview(Point p) const {
    Point d{p.x - bounds_.x() - bounds_.width() / 2, p.y - bounds_.y() - bounds_.height() / 2};
    return transform().apply(d) + center_;
}

Point View::convertPoint(Point p, const View* to) const {
    // Up to the root, then down to `to`.
    const View* v = this;
    // Ends early when `to` is this view or an ancestor. Otherwise p reaches the root's coordinates
    // and is handed to `to`, whose own call passes null and so does not come back here.
    while (true) {
        if (v == to) {
            return p;
        }
        View* parent = v->superview_;
        if (!parent) {
            break;
        }
        p = v->convertPointToSuperview(p);
        v = parent;
    }
    if (!to) {
        return p;
    }
    return to->convertPointFrom(p, nullptr);
}

Point View::convertPointFrom(Point p, const View* from) const {
    if (from) {
        p = from->convertPoint(p, nullptr);
    }
    // Links lead only upward, so the path is collected first and then walked in reverse. In a
    // chain of three, i takes 1 and then 0; the root at 2 is skipped, as p is already in its
    // coordinates.
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->superview_) {
        chain.push_back(v);
    }
    // chain.back() is the root; walk down from just below it.
    for (size_t i = chain.size() - 1; i-- > 0;) {
        p = chain[i]->convertPointFromSuperview(p);
    }
    return p;
}

Rect View::convertRect(const Rect& r, const View* to) const {
    // A turned rectangle is no longer upright, so all corners are converted and the box around
    // them is answered.
    return boundingRectOfCarriedCorners(r, [&](Point p) { return convertPoint(p, to); });
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    return boundingRectOfCarriedCorners(r, [&](Point p) { return convertPointFrom(p, from); });
}

void View::draw(cairo_t*, const Rect&) const {}

std::string View::className() const {
    // View has virtual methods, so typeid sees the subclass actually made.
    return classNameOf(typeid(*this));
}

std::string classNameOf(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates with malloc, so the buffer is freed once name has its copy; on
    // failure it is null, which free accepts, and the mangled name serves instead.
    std::free(demangled);
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

void View::describe(std::ostream&) const {}

} // namespace ui
