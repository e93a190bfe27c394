// The screen audit's view rules: views laid out mostly outside the view that holds them.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/testing/ScreenAuditTestSupport.h"

namespace ui {
namespace {

// A 100 × 40 box at (10, 100) holding `child`.
ViewPtr screenAuditBox(const ViewPtr& child, bool clips) {
    auto box = make<View>(Rect(10, 100, 100, 40));
    // Clipping changes the wording of a finding, not whether there is one: a label below the box
    // is reported as cut away when the box clips, and as out of reach of touches when it does not.
    box->setClipsToBounds(clips);
    box->addSubview(child);
    return box;
}

// Each case builds its own view tree, and the audit must give either no LostChild finding or
// exactly one whose reason contains the given text.
TEST_F(ScreenAuditTest, AViewMostlyOutsideItsSuperviewIsLost) {
    struct Case {
        const char* name;
        std::function<ViewPtr()> make;
        const char* reasonPart; // nullptr: no finding
    };
    // The shares come from the frames against the 100-point box: a button at x 70, 120 wide, has
    // 90 of its points outside, which is 75% and a finding, while a label at x 40, 90 wide, has 30
    // outside, a third, and is let pass.
    const Case cases[] = {
        {"a label below a clipping box",
         [] { return screenAuditBox(screenAuditLabel("小兔子", Rect(0, 60, 80, 20)), true); },
         "100% of it lies outside its superview View, which cuts it away"},
        {"a label below a box that does not clip",
         [] { return screenAuditBox(screenAuditLabel("小兔子", Rect(0, 60, 80, 20)), false); },
         "out of reach of touches"},
        {"a button three quarters to the right",
         [] { return screenAuditBox(make<Button>(Rect(70, 0, 120, 40)), false); }, "75% of it"},
        {"a label a third outside",
         [] { return screenAuditBox(screenAuditLabel("小兔子", Rect(40, 0, 90, 20)), true); }, nullptr},
        {"a label inside",
         [] { return screenAuditBox(screenAuditLabel("小兔子", Rect(0, 0, 80, 20)), true); }, nullptr},
        {"a clear empty view outside", [] { return screenAuditBox(make<View>(Rect(0, 60, 80, 20)), false); },
         nullptr},
        {"a clear view outside holding a picture",
         [] {
             auto holder = make<View>(Rect(0, 60, 80, 20));
             auto image = make<ImageView>(Rect(0, 0, 20, 20));
             // The picture is what makes the clear holder count: the same frame without content,
             // in the case before, gives no finding.
             image->setImage(screenAuditPicture(Size{20, 20}, Color::rgb(200, 40, 40)));
             holder->addSubview(image);
             return screenAuditBox(holder, false);
         },
         "100% of it"},
        {"a label laid out wider than its box, its text inside",
         [] { return screenAuditBox(screenAuditLabel("小兔", Rect(60, 0, 200, 20)), false); }, nullptr},
        {"a label laid out wider than its box, its text outside it",
         [] { return screenAuditBox(screenAuditLabel("小兔子乖乖把门开开", Rect(60, 0, 200, 20)), false); },
         "outside its superview"},
        {"a hairline just above its box",
         [] {
             // The line lies wholly outside, at y -1 and 1 point high, so a rule that looked at
             // the share alone would report it.
             auto line = make<View>(Rect(0, -1, 100, 1));
             line->setBackgroundColor(Color::rgb(200, 200, 200));
             return screenAuditBox(line, true);
         },
         nullptr},
        {"a panel parked below the screen, its top edge showing",
         [] {
             auto holder = make<View>(Rect(0, 0, 320, 480));
             // Only 10 of the panel's 480 points are inside the holder, about 98% is outside, and
             // still no finding is expected.
             auto panel = make<View>(Rect(0, 470, 320, 480));
             panel->setBackgroundColor(Color::rgb(240, 240, 240));
             holder->addSubview(panel);
             return ViewPtr(holder);
         },
         nullptr},
        {"a hidden label outside",
         [] {
             auto label = screenAuditLabel("小兔子", Rect(0, 60, 80, 20));
             // Apart from this flag the tree equals the second case, which does give a finding.
             label->setHidden(true);
             return screenAuditBox(label, false);
         },
         nullptr},
        {"a label far down a scroll view's content",
         [] {
             auto scroll = make<ScrollView>(Rect(10, 100, 100, 40));
             // The label's y of 300 is far past the 40-point frame but within the 400-point
             // content, so scrolling can bring it into view.
             scroll->setContentSize(Size{100, 400});
             scroll->addSubview(screenAuditLabel("小兔子", Rect(0, 300, 80, 20)));
             return ViewPtr(scroll);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The finding count is exact, so views left over from the case before would spoil it.
        freshWindow();
        window->addSubview(c.make());
        auto found = audit(AuditRule::LostChild);
        // This has to be an ASSERT, because found[0] is read below when a finding is expected.
        ASSERT_EQ(found.size(), c.reasonPart ? 1u : 0u) << describe(found);
        if (c.reasonPart) {
            EXPECT_EQ(found[0].viewPath.rfind("Window/View/", 0), 0u) << found[0].viewPath;
            EXPECT_NE(found[0].reason.find(c.reasonPart), std::string::npos) << found[0].reason;
        }
    }
}

TEST_F(ScreenAuditTest, OnlyTheOutermostLostViewIsNamed) {
    // A panel parked below its holder, with its title and button inside it: the panel is the finding.
    auto panel = make<View>(Rect(0, 50, 100, 40));
    panel->setBackgroundColor(Color::rgb(240, 240, 240));
    // The title and the button both fit inside the panel's own 100 × 40, so neither is outside its
    // direct superview; only the panel is.
    panel->addSubview(screenAuditLabel("标题", Rect(5, 5, 60, 20)));
    panel->addSubview(make<Button>(Rect(60, 0, 40, 40)));
    window->addSubview(screenAuditBox(panel, false));
    auto found = audit(AuditRule::LostChild);
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].viewPath, "Window/View/View");
    // The frame is reported with the box's origin added: (10, 100) plus the panel's (0, 50) gives
    // (10, 150).
    EXPECT_EQ(toString(found[0].frame), toString(Rect(10, 150, 100, 40)));
}

} // namespace
} // namespace ui
