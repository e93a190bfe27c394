#include "platform/ui/View.h"

#include <cairo.h>
#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DirtyAreas.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

namespace ui {

Rect contentRect(ContentMode mode, Size c, const Rect& b) {
    if (c.width <= 0 || c.height <= 0) {
        return b;
    }
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        double sx = b.width() / c.width, sy = b.height() / c.height;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double w = c.width * s, h = c.height * s;
        return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    }
    default:
        break;
    }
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

Point Touch::locationIn(const View& view) const {
    return view.convertPointFrom(locationInWindow, nullptr);
}

namespace {

// The subview lists being walked (their buffers, innermost walk last) and the lists set aside for them.
struct SubviewWalks {
    std::vector<const ViewPtr*> buffers;
    std::vector<std::vector<ViewPtr>> setAside;
};

SubviewWalks& subviewWalks() {
    thread_local SubviewWalks walks;
    return walks;
}

// Called before a subview list changes or goes: when a walk is going through it, its buffer is set aside
// (holding its views) until the outermost walk ends, and the list goes on as a copy.
void keepListForWalks(std::vector<ViewPtr>& subs) {
    SubviewWalks& walks = subviewWalks();
    if (walks.buffers.empty() || subs.empty() ||
        std::find(walks.buffers.begin(), walks.buffers.end(), subs.data()) == walks.buffers.end()) {
        return;
    }
    std::vector<ViewPtr> copy(subs);
    walks.setAside.push_back(std::move(subs));
    subs = std::move(copy);
}

} // namespace

View::View(Rect frame) : layer_(*this) {
    STORYAPP_DCHECK_MAIN_THREAD();
    bounds_ = Rect(0, 0, frame.width(), frame.height());
    center_ = frame.center();
}

View::~View() {
    keepListForWalks(subviews_);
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
    Rect local(-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height());
    return t.apply(local).offsetBy(center_.x, center_.y);
}

// The setters below ask the animator only when it may note something (mayAnimate).
bool View::mayAnimate() const {
    return hasRunningProperties() || Animator::anyBlockOpen();
}

template <typename F> void View::forEachSubviewHeld(View& view, const F& f) {
    // The walk goes through the list's own buffer: a change to the list while the walk is on sets that
    // buffer aside first (keepListForWalks), so nothing is copied unless the tree changes under the walk.
    if (view.subviews_.empty()) {
        return;
    }
    SubviewWalks& walks = subviewWalks();
    const ViewPtr* it = view.subviews_.data();
    const ViewPtr* const end = it + view.subviews_.size();
    walks.buffers.push_back(it);
    struct Walk {
        SubviewWalks& walks;
        ~Walk() {
            walks.buffers.pop_back();
            if (walks.buffers.empty() && !walks.setAside.empty()) {
                // Freed outside the list: a view's destructor may start a walk of its own.
                auto done = std::move(walks.setAside);
                walks.setAside.clear();
            }
        }
    } walk{walks};
    for (; it != end; ++it) {
        f(**it);
    }
}

void View::setFrame(const Rect& frame) {
    STORYAPP_DCHECK_MAIN_THREAD();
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
    layer_.setTransform(Transform3D::fromAffine(t));
}

void View::setAlpha(double alpha) {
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
    Rect f = sub.frame();
    auto [x, w] = resizeAxis(f.x(), f.width(), oldSize.width - f.maxX(), m & AutoresizingFlexibleLeftMargin,
                             m & AutoresizingFlexibleWidth, m & AutoresizingFlexibleRightMargin,
                             newSize.width - oldSize.width);
    auto [y, h] = resizeAxis(f.y(), f.height(), oldSize.height - f.maxY(), m & AutoresizingFlexibleTopMargin,
                             m & AutoresizingFlexibleHeight, m & AutoresizingFlexibleBottomMargin,
                             newSize.height - oldSize.height);
    sub.setFrame(Rect(x, y, std::max(0.0, w), std::max(0.0, h)));
}

// Hierarchy.

void View::attach(const ViewPtr& view, size_t index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!view || view.get() == this || isDescendantOf(*view)) {
        return; // a view cannot contain itself or an ancestor
    }
    const View* oldWindow = view->windowRoot();
    if (view->superview_ != this) {
        view->willMoveToSuperview(this);
    }
    bool moved = view->superview_ != this;
    // Keep it alive while it moves between superviews.
    ViewPtr keep = view;
    if (View* old = view->superview_) {
        DirtyAreas::noteBefore(*view);
        old->markDrawingChanged();
        auto& subs = old->subviews_;
        keepListForWalks(subs);
        auto it = std::find(subs.begin(), subs.end(), view);
        if (it != subs.end()) {
            if (old != this) {
                old->willRemoveSubview(*view);
            }
            size_t oldIndex = static_cast<size_t>(it - subs.begin());
            subs.erase(it);
            if (old == this && oldIndex < index) {
                --index;
            }
        }
    }
    index = std::min(index, subviews_.size());
    keepListForWalks(subviews_);
    if (subviews_.capacity() == 0) {
        // Most views that hold subviews hold a few: one allocation for the first four, not three.
        subviews_.reserve(4);
    }
    subviews_.insert(subviews_.begin() + static_cast<ptrdiff_t>(index), keep);
    keep->superview_ = this;
    keep->setNeedsLayout();
    setNeedsLayout();
    markDrawingChanged();
    DirtyAreas::noteChanged(*keep);
    if (moved) {
        keep->didMoveToSuperview();
        didAddSubview(*keep);
    }
    if (keep->windowRoot() != oldWindow) {
        notifyWindowChange(*keep);
    }
}

void View::notifyWindowChange(View& view) {
    view.didMoveToWindow();
    forEachSubviewHeld(view, [](View& sub) { notifyWindowChange(sub); });
}

void View::addSubview(const ViewPtr& view) {
    attach(view, subviews_.size());
}

void View::insertSubview(const ViewPtr& view, size_t index) {
    attach(view, index);
}

void View::insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    attach(view, it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    attach(view, it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
    STORYAPP_DCHECK_MAIN_THREAD();
    View* parent = superview_;
    if (!parent) {
        return;
    }
    // Held by the superview until now; keep it alive to the end of this call when owned by shared_ptr.
    ViewPtr self = weak_from_this().lock();
    bool hadWindow = windowRoot() != nullptr;
    if (isFirstResponder() ||
        (hadWindow && window()->firstResponder() && window()->firstResponder()->isDescendantOf(*this))) {
        if (auto w = window()) {
            w->setFirstResponder(nullptr);
        }
    }
    willMoveToSuperview(nullptr);
    parent->willRemoveSubview(*this);
    DirtyAreas::noteBefore(*this);
    auto& subs = parent->subviews_;
    keepListForWalks(subs);
    subs.erase(std::remove_if(subs.begin(), subs.end(), [this](const ViewPtr& v) { return v.get() == this; }),
               subs.end());
    superview_ = nullptr;
    parent->setNeedsLayout();
    parent->markDrawingChanged();
    didMoveToSuperview();
    if (hadWindow) {
        notifyWindowChange(*this);
    }
}

void View::bringSubviewToFront(const ViewPtr& view) {
    keepListForWalks(subviews_);
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it != subviews_.end()) {
        ViewPtr v = *it;
        subviews_.erase(it);
        subviews_.push_back(v);
        markDrawingChanged();
        DirtyAreas::noteChanged(*v);
    }
}

void View::sendSubviewToBack(const ViewPtr& view) {
    keepListForWalks(subviews_);
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it != subviews_.end()) {
        ViewPtr v = *it;
        subviews_.erase(it);
        subviews_.insert(subviews_.begin(), v);
        markDrawingChanged();
        DirtyAreas::noteChanged(*v);
    }
}

void View::exchangeSubviews(size_t a, size_t b) {
    if (a < subviews_.size() && b < subviews_.size()) {
        keepListForWalks(subviews_);
        std::swap(subviews_[a], subviews_[b]);
        markDrawingChanged();
        DirtyAreas::noteChanged(*subviews_[a]);
        DirtyAreas::noteChanged(*subviews_[b]);
    }
}

bool View::isDescendantOf(const View& view) const {
    for (const View* v = this; v; v = v->superview_) {
        if (v == &view) {
            return true;
        }
    }
    return false;
}

ViewPtr View::viewWithTag(int tag) {
    if (tag_ == tag) {
        return shared_from_this();
    }
    for (auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

const View* View::windowRoot() const {
    const View* v = this;
    while (v->superview_) {
        v = v->superview_;
    }
    // As window(): a window that is going (or not held by a shared pointer) is none.
    return v->isWindow_ && !v->weak_from_this().expired() ? v : nullptr;
}

std::shared_ptr<Window> View::window() const {
    const View* v = windowRoot();
    if (!v) {
        return nullptr;
    }
    return std::static_pointer_cast<Window>(std::const_pointer_cast<View>(v->weak_from_this().lock()));
}

// Layout.

void View::layoutIfNeeded() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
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

void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame(Rect(f.x(), f.y(), s.width, s.height));
}

// Hit testing.

Point View::convertPointFromSuperview(Point p) const {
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
    return boundingRectOfCarriedCorners(r, [&](Point p) { return convertPoint(p, to); });
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    return boundingRectOfCarriedCorners(r, [&](Point p) { return convertPointFrom(p, from); });
}

bool View::pointInside(Point p) const {
    return bounds_.contains(p);
}

ViewPtr View::hitTest(Point p) {
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) {
        return nullptr;
    }
    if (!pointInside(p)) {
        return nullptr;
    }
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        ViewPtr sub = *it;
        if (auto hit = sub->hitTest(sub->convertPointFromSuperview(p))) {
            return hit;
        }
    }
    return shared_from_this();
}

bool View::handleTap(const Touch&) {
    return false;
}

void View::touchesBegan(const Touch& touch) {
    if (auto s = superview()) {
        s->touchesBegan(touch);
    }
}

void View::touchesMoved(const Touch& touch) {
    if (auto s = superview()) {
        s->touchesMoved(touch);
    }
}

void View::touchesEnded(const Touch& touch) {
    if (auto s = superview()) {
        s->touchesEnded(touch);
    }
}

void View::touchesCancelled(const Touch& touch) {
    if (auto s = superview()) {
        s->touchesCancelled(touch);
    }
}

bool View::becomeFirstResponder() {
    auto w = window();
    if (!canBecomeFirstResponder() || !w) {
        return false;
    }
    if (w->firstResponder().get() == this) {
        return true;
    }
    if (auto current = w->firstResponder()) {
        if (!current->resignFirstResponder()) {
            return false;
        }
    }
    w->setFirstResponder(shared_from_this());
    return true;
}

bool View::resignFirstResponder() {
    auto w = window();
    if (w && w->firstResponder().get() == this) {
        w->setFirstResponder(nullptr);
    }
    return true;
}

bool View::isFirstResponder() const {
    auto w = window();
    return w && w->firstResponder().get() == this;
}

bool View::endEditing(bool force) {
    auto w = window();
    if (!w) {
        return true;
    }
    auto current = w->firstResponder();
    if (!current || !current->isDescendantOf(*this)) {
        return true;
    }
    bool resigned = current->resignFirstResponder();
    if (!resigned && force) {
        w->setFirstResponder(nullptr);
        return true;
    }
    return resigned;
}

const std::vector<std::shared_ptr<GestureRecognizer>>& View::gestureRecognizers() const {
    static const std::vector<std::shared_ptr<GestureRecognizer>> none;
    return extras_ ? extras_->recognizers : none;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    const auto& known = gestureRecognizers();
    if (!recognizer || std::find(known.begin(), known.end(), recognizer) != known.end()) {
        return;
    }
    if (auto old = recognizer->view()) {
        old->removeGestureRecognizer(recognizer);
    }
    extras().recognizers.push_back(recognizer);
    recognizer->setView(weak_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!extras_) {
        return;
    }
    auto& recognizers = extras_->recognizers;
    auto it = std::find(recognizers.begin(), recognizers.end(), recognizer);
    if (it != recognizers.end()) {
        (*it)->setView({});
        recognizers.erase(it);
    }
}

void View::draw(cairo_t*, const Rect&) const {}

std::string View::className() const {
    return classNameOf(typeid(*this));
}

std::string classNameOf(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

void View::describe(std::ostream&) const {}

// Presentation.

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
    AffineTransform t = v ? std::get<Transform3D>(*v).affine() : transform();
    if (!layer_.hasAnimations()) {
        return t;
    }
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
    for (int p = 0; hasRunningProperties() && p <= 4; ++p) {
        if (Animator::shared().presentation(*this, static_cast<ViewProperty>(p))) {
            return true;
        }
    }
    return !layer_.animationKeys().empty();
}

// Layer.

const Layer::Parts Layer::kDefaultParts;

Layer::~Layer() {
    // Timers of running animations hold no pointer to the layer beyond a weak view reference.
}

bool Layer::masksToBounds() const {
    return view_.clipsToBounds();
}

void Layer::setMasksToBounds(bool v) {
    view_.setClipsToBounds(v);
}

double Layer::opacity() const {
    return view_.alpha();
}

void Layer::setOpacity(double o) {
    view_.setAlpha(o);
}

void Layer::setTransform(const Transform3D& t) {
    if (t == parts().transform) {
        return;
    }
    Parts& p = editParts();
    Animator::shared().record(view_, ViewProperty::Transform, p.transform, t);
    p.transform = t;
    view_.superviewNeedsDisplay();
    // Turned, scaled or moved in depth: the whole screen is drawn again.
    DirtyAreas::noteEverything();
}

// What a layer draws: each change marks its view (the shadow falls outside the bounds, and a z position
// reorders the siblings, so those mark the superview as well).

void Layer::setCornerRadius(double r) {
    editParts().cornerRadius = r;
    view_.setNeedsDisplay();
}

void Layer::setBorderWidth(double w) {
    editParts().borderWidth = w;
    view_.setNeedsDisplay();
}

void Layer::setBorderColor(const Color& c) {
    editParts().borderColor = c;
    view_.setNeedsDisplay();
}

void Layer::setShadowColor(const Color& c) {
    DirtyAreas::noteBefore(view_); // the shadow as it fell
    editParts().shadowColor = c;
    view_.setNeedsDisplay();
    view_.superviewNeedsDisplay();
}

void Layer::setShadowOpacity(double o) {
    DirtyAreas::noteBefore(view_); // the shadow as it fell
    editParts().shadowOpacity = o;
    view_.setNeedsDisplay();
    view_.superviewNeedsDisplay();
}

void Layer::setShadowOffset(Size s) {
    DirtyAreas::noteBefore(view_); // the shadow as it fell
    editParts().shadowOffset = s;
    view_.setNeedsDisplay();
    view_.superviewNeedsDisplay();
}

void Layer::setShadowRadius(double r) {
    DirtyAreas::noteBefore(view_); // the shadow as it fell
    editParts().shadowRadius = r;
    view_.setNeedsDisplay();
    view_.superviewNeedsDisplay();
}

void Layer::setMask(ViewPtr mask) {
    editParts().mask = std::move(mask);
    view_.setNeedsDisplay();
}

void Layer::setZPosition(double z) {
    editParts().zPosition = z;
    view_.setNeedsDisplay();
    view_.superviewNeedsDisplay();
}

void Layer::setPreservesDepth(bool v) {
    editParts().preservesDepth = v;
    view_.setNeedsDisplay();
    DirtyAreas::noteEverything();
}

} // namespace ui
