#pragma once
// MWTransitionHelper: turns from one view to another like two faces of a cube. The playing page uses it
// to switch between the normal playing screen and the companion screen.
//
//     MWTransitionHelper::cubicChangeView(oldView, newView, MWTransitionHelper::kTurnLeft,
//                                         [](bool) { /* newView is in place, oldView detached */ });
//
// Types: 0 swaps at once (newView goes in just below oldView, oldView leaves; no completion call);
// 1 and 2 turn the cube a quarter turn in opposite directions over kDuration on the clock. Any other type
// runs the same steps with no turn. Except for type 0 the completion is called exactly once, with true,
// when the turn has ended: newView is then a direct child of oldView's former parent, with the identity
// transform and taking touches; oldView is in no view tree and still refuses touches (its owner drops it).
//
// While turning, both views sit in a transform view (a child of the parent that keeps its children's
// depth): the new view stands as the neighbouring face of a cube whose centre lies half the old view's
// width behind the screen, and the transform view's keyed "rotate" animation turns the cube a quarter
// turn the other way, seen with perspective from 1000 points away.
//
// Ownership: the turn holds both views, the transform view and the completion until it has ended.
// Thread contract: main thread only.
#include <functional>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

class MWTransitionHelper {
public:
    static constexpr int kSwap = 0;
    static constexpr int kTurnLeft = 1;  // towards the companion screen
    static constexpr int kTurnRight = 2; // back to the normal screen
    static constexpr double kDuration = 0.25;
    static constexpr double kEyeDistance = 1000;
    // The key of the turning animation on the transform view's layer.
    static constexpr const char* kAnimationKey = "rotate";
    // Steps of the turn's keyframes (from the flat perspective view to the turned one).
    static constexpr int kTurnSteps = 12;

    // `from` must have a parent; nothing happens otherwise (and the completion is not called).
    static void cubicChangeView(const ui::ViewPtr& from, const ui::ViewPtr& to, int type,
                                std::function<void(bool)> completion);

    // The identity seen with perspective (m34 = -1/1000).
    static ui::Transform3D perspective();
    // `base` turned by `radians` about the vertical axis `depth` points behind the views' plane.
    static ui::Transform3D turnedAboutAxisBehind(const ui::Transform3D& base, double radians, double depth);
};
