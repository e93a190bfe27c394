// A layer that was never changed answers every default, and one changed part leaves the others at theirs;
// a layer without animations or timing of its own answers the queries on them as an empty one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class LayerDefaultsTest : public UiTest {};

// Every readable part of a layer, as (name, whether it holds its default).
std::vector<std::pair<std::string, bool>> partsAtDefault(const Layer& layer) {
    return {
        {"cornerRadius", layer.cornerRadius() == 0},
        {"borderWidth", layer.borderWidth() == 0},
        {"borderColor", layer.borderColor() == Color::black()},
        {"shadowColor", layer.shadowColor() == Color::black()},
        {"shadowOpacity", layer.shadowOpacity() == 0},
        {"shadowOffset", layer.shadowOffset() == Size{0, -3}},
        {"shadowRadius", layer.shadowRadius() == 3},
        {"mask", layer.mask() == nullptr},
        {"transform", layer.transform() == Transform3D::identity()},
        {"zPosition", layer.zPosition() == 0},
        {"preservesDepth", !layer.preservesDepth()},
        {"speed", layer.speed() == 1},
        {"timeOffset", layer.timeOffset() == 0},
        {"beginTime", layer.beginTime() == 0},
        {"animations", !layer.hasAnimations() && layer.animationKeys().empty()},
    };
}

TEST_F(LayerDefaultsTest, EachChangedPartReadsBackAndLeavesTheOthersAtTheirDefaults) {
    struct Case {
        const char* part;
        std::function<void(Layer&)> change;
        std::function<bool(const Layer&)> changed;
    };
    auto maskView = make<View>(Rect(0, 0, 4, 4));
    const Transform3D turned = Transform3D::rotation(0.5, 0, 0, 1);
    const std::vector<Case> cases = {
        {"cornerRadius", [](Layer& l) { l.setCornerRadius(6); },
         [](const Layer& l) { return l.cornerRadius() == 6; }},
        {"borderWidth", [](Layer& l) { l.setBorderWidth(2); },
         [](const Layer& l) { return l.borderWidth() == 2; }},
        {"borderColor", [](Layer& l) { l.setBorderColor(Color::whiteColor()); },
         [](const Layer& l) { return l.borderColor() == Color::whiteColor(); }},
        {"shadowColor", [](Layer& l) { l.setShadowColor(Color::whiteColor()); },
         [](const Layer& l) { return l.shadowColor() == Color::whiteColor(); }},
        {"shadowOpacity", [](Layer& l) { l.setShadowOpacity(0.5); },
         [](const Layer& l) { return l.shadowOpacity() == 0.5; }},
        {"shadowOffset",
         [](Layer& l) {
             l.setShadowOffset(Size{1, 2});
         },
         [](const Layer& l) {
             return l.shadowOffset() == Size{1, 2};
         }},
        {"shadowRadius", [](Layer& l) { l.setShadowRadius(7); },
         [](const Layer& l) { return l.shadowRadius() == 7; }},
        {"mask", [&](Layer& l) { l.setMask(maskView); },
         [&](const Layer& l) { return l.mask() == maskView; }},
        {"transform", [&](Layer& l) { l.setTransform(turned); },
         [&](const Layer& l) { return l.transform() == turned; }},
        {"zPosition", [](Layer& l) { l.setZPosition(4); }, [](const Layer& l) { return l.zPosition() == 4; }},
        {"preservesDepth", [](Layer& l) { l.setPreservesDepth(true); },
         [](const Layer& l) { return l.preservesDepth(); }},
        {"speed", [](Layer& l) { l.setSpeed(2); }, [](const Layer& l) { return l.speed() == 2; }},
        {"timeOffset", [](Layer& l) { l.setTimeOffset(3); },
         [](const Layer& l) { return l.timeOffset() == 3; }},
        {"beginTime", [](Layer& l) { l.setBeginTime(5); }, [](const Layer& l) { return l.beginTime() == 5; }},
        {"animations",
         [](Layer& l) {
             BasicAnimation a("opacity");
             a.setFromValue(0.0);
             a.setToValue(1.0);
             a.setDuration(10);
             l.addAnimation(a, "fade");
         },
         [](const Layer& l) {
             return l.hasAnimations() && l.animationKeys() == std::vector<std::string>{"fade"};
         }},
    };
    auto fresh = make<View>(Rect(0, 0, 10, 10));
    for (const auto& [part, atDefault] : partsAtDefault(fresh->layer())) {
        EXPECT_TRUE(atDefault) << "a fresh layer's " << part;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        auto view = make<View>(Rect(0, 0, 10, 10));
        window->addSubview(view);
        c.change(view->layer());
        EXPECT_TRUE(c.changed(view->layer()));
        for (const auto& [part, atDefault] : partsAtDefault(view->layer())) {
            EXPECT_EQ(atDefault, part != c.part) << part;
        }
        view->layer().removeAllAnimations();
        view->removeFromSuperview();
    }
}

TEST_F(LayerDefaultsTest, AnUnchangedLayerAnswersTimeAndAnimationQueriesAsAnEmptyOne) {
    auto view = make<View>(Rect(0, 0, 10, 10));
    auto other = make<View>(Rect(0, 0, 10, 10));
    window->addSubview(view);
    Layer& layer = view->layer();
    EXPECT_DOUBLE_EQ(layer.convertTime(12.5), 12.5);
    EXPECT_DOUBLE_EQ(layer.convertTime(12.5, &other->layer()), 12.5);
    other->layer().setSpeed(0.5);
    other->layer().setBeginTime(4);
    // Local 6 of the other layer is media 4 + 6 / 0.5 = 16, which an unchanged layer reads as 16.
    EXPECT_DOUBLE_EQ(layer.convertTime(6, &other->layer()), 16);
    EXPECT_DOUBLE_EQ(other->layer().convertTime(16, &layer), 6);
    EXPECT_EQ(layer.animationForKey("fade"), nullptr);
    EXPECT_FALSE(layer.presentationScalar("opacity"));
    EXPECT_FALSE(layer.presentationPoint("position"));
    EXPECT_EQ(layer.presentationTransform3D(), Transform3D::identity());
    EXPECT_EQ(view->transform(), AffineTransform());
    EXPECT_FALSE(view->hasRunningAnimations());
    layer.removeAnimationForKey("fade");
    layer.removeAllAnimations();
    // Setting a part to the value it already has changes nothing that reads back.
    layer.setTransform(Transform3D::identity());
    layer.setSpeed(1);
    for (const auto& [part, atDefault] : partsAtDefault(layer)) {
        EXPECT_TRUE(atDefault) << part;
    }
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 1.0);
    EXPECT_EQ(view->presentationCenter(), (Point{5, 5}));
}

} // namespace
} // namespace ui
