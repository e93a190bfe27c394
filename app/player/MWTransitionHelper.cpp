#include "app/player/MWTransitionHelper.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/ui/Animation.h"

ui::Transform3D MWTransitionHelper::perspective() {
    ui::Transform3D t;
    t.m[2][3] = -1.0 / kEyeDistance;
    return t;
}

ui::Transform3D MWTransitionHelper::turnedAboutAxisBehind(const ui::Transform3D& base, double radians,
                                                          double depth) {
    // Each step goes in front of what was built so far, so a point first moves `depth` towards the
    // viewer, turns about the vertical axis through the origin and moves back: a turn about the axis
    // `depth` behind the plane, then `base`.
    using T = ui::Transform3D;
    T t = T::translation(0, 0, -depth).concat(base);
    t = T::rotation(radians, 0, 1, 0).concat(t);
    return T::translation(0, 0, depth).concat(t);
}

void MWTransitionHelper::cubicChangeView(const ui::ViewPtr& from, const ui::ViewPtr& to, int type,
                                         std::function<void(bool)> completion) {
    if (!from || !to || from == to) {
        return;
    }
    ui::ViewPtr parent = from->superview();
    if (!parent) {
        return;
    }
    if (type == kSwap) {
        parent->insertSubviewBelow(to, from);
        from->removeFromSuperview();
        return;
    }

    from->setUserInteractionEnabled(false);
    to->setUserInteractionEnabled(false);
    to->setFrame(from->frame());

    const double h = from->bounds().width() / 2;
    auto cube = ui::make<ui::View>(ui::Rect(0, 0, from->bounds().width(), from->bounds().height()));
    cube->setBackgroundColor(ui::Color::clear());
    cube->setUserInteractionEnabled(false);
    cube->layer().setPreservesDepth(true);
    from->removeFromSuperview();
    cube->addSubview(from);
    cube->addSubview(to);
    parent->addSubview(cube);

    double angle = 0;
    if (type == kTurnLeft) {
        angle = -std::numbers::pi / 2;
    } else if (type == kTurnRight) {
        angle = std::numbers::pi / 2;
    }
    const bool turns = angle != 0;
    // Model values change at once: no implicit animation is involved in this layer.
    to->layer().setTransform(turns ? turnedAboutAxisBehind(ui::Transform3D::identity(), angle, h)
                                   : perspective());

    const ui::Transform3D end = turns ? turnedAboutAxisBehind(perspective(), -angle, h) : perspective();
    // The turn runs through the angle: the layer blends neighbouring matrices entry by entry, which keeps
    // the cube rigid only between close steps, so the quarter turn is given as kTurnSteps steps of it.
    ui::KeyframeAnimation turn("transform");
    turn.setDuration(kDuration);
    std::vector<ui::AnimationValue> steps;
    for (int i = 0; i <= kTurnSteps; ++i) {
        steps.emplace_back(turnedAboutAxisBehind(perspective(), -angle * i / kTurnSteps, h));
    }
    turn.setValues(std::move(steps));
    std::weak_ptr<ui::View> weakCube = cube;
    std::weak_ptr<ui::View> weakParent = parent;
    // The completion holds the two faces; the cube and the parent are held by the tree.
    turn.setCompletion([weakCube, weakParent, from, to, completion = std::move(completion)](bool) {
        to->removeFromSuperview();
        from->removeFromSuperview();
        if (auto c = weakCube.lock()) {
            c->removeFromSuperview();
        }
        to->layer().setTransform(ui::Transform3D::identity());
        if (auto p = weakParent.lock()) {
            p->addSubview(to);
        }
        to->setUserInteractionEnabled(true);
        if (completion) {
            completion(true);
        }
    });
    cube->layer().setTransform(end);
    cube->layer().addAnimation(turn, kAnimationKey);
}
