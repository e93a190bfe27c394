// The layer's parts: those the view holds (clipping, opacity), the 3-D transform, and what the layer draws.
#include "platform/ui/Animation.h"
#include "platform/ui/DirtyAreas.h"
#include "platform/ui/View.h"

namespace ui {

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
