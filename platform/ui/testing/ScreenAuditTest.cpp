// The screen audit as a whole: missing pictures, every window audited in its own coordinates, and the
// renderer's notes that the audit reads.
#include "platform/ui/testing/ScreenAuditTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"

namespace ui {
namespace {

// ---- Missing pictures ----

TEST_F(ScreenAuditTest, MissingPicturesAreTheRenderersPlaceholdersAndPendingNetworkPictures) {
    // A picture is missing in two ways: the renderer drew a placeholder for a name it could not
    // load, or an image view has no picture and the pendingPicture hook says one is on its way.
    // The rows try both, and the cases in which neither may be reported.
    struct Case {
        const char* name;
        std::function<ViewPtr()> make;
        bool pending; // what the pendingPicture hook answers
        size_t findings;
        const char* path;
        Rect frame;
    };
    const Case cases[] = {
        {"bundle picture missing",
         [] {
             auto v = make<ImageView>(Rect(10, 10, 60, 60));
             v->setImageNamed("no_such_picture_for_audit.png");
             return v;
         },
         false, 1, "Window/ImageView", Rect(10, 10, 60, 60)},
        {"picture present",
         [] {
             auto v = make<ImageView>(Rect(10, 10, 60, 60));
             // The hook answers true here, yet no finding is expected: a picture that is already
             // set outweighs a pending one.
             v->setImage(screenAuditPicture(Size{60, 60}, Color::blueColor()));
             return v;
         },
         true,
         0,
         "",
         {}},
        {"button background missing",
         [] {
             auto b = Button::create(ButtonType::Custom, Rect(10, 10, 80, 44));
             b->setBackgroundImageNamed("no_such_button_bg.png");
             return b;
         },
         false, 1, "Window/Button", Rect(10, 10, 80, 44)},
        {"button picture missing: its own picture view is the button",
         [] {
             auto b = Button::create(ButtonType::Custom, Rect(10, 10, 80, 44));
             // The finding is expected on the button, with its full 80 by 44 frame, and not on the
             // inner view that shows the picture.
             b->setImageNamed("no_such_button_icon.png");
             return b;
         },
         false, 1, "Window/Button", Rect(10, 10, 80, 44)},
        {"network picture not loaded", [] { return make<ImageView>(Rect(10, 10, 60, 60)); }, true, 1,
         "Window/ImageView", Rect(10, 10, 60, 60)},
        {"network picture not asked for",
         [] { return make<ImageView>(Rect(10, 10, 60, 60)); },
         false,
         0,
         "",
         {}},
        {"missing picture clipped away",
         [] {
             // The holder clips to 60 points of height and the picture starts at y 100 inside it,
             // so no part of it shows and a missing picture there is nothing the user could
             // notice.
             auto holder = make<View>(Rect(10, 10, 60, 60));
             holder->setClipsToBounds(true);
             auto v = make<ImageView>(Rect(0, 100, 60, 60));
             v->setImageNamed("no_such_picture_for_audit.png");
             holder->addSubview(v);
             return holder;
         },
         false,
         0,
         "",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWindow();
        window->addSubview(c.make());
        AuditOptions options;
        // The hook ignores which view it is asked about and gives the row's answer for all of
        // them. It refers to `c`, which lives until the audit of this row is done.
        options.pendingPicture = [&c](View&) { return c.pending; };
        auto found = audit(AuditRule::MissingPicture, options);
        ASSERT_EQ(found.size(), c.findings) << describe(found);
        // Rows without findings leave path and frame blank, so those are compared only when there
        // is a finding to read.
        if (c.findings > 0) {
            EXPECT_EQ(found[0].viewPath, c.path);
            EXPECT_EQ(found[0].frame, c.frame);
        }
    }
}

// ---- The whole screen ----

TEST_F(ScreenAuditTest, RunAuditsEveryWindowInItsOwnCoordinates) {
    // Readable black text that gives no finding of its own, so both findings expected below must
    // come from the window in front.
    window->addSubview(screenAuditLabel("首页", Rect(10, 100, 200, 30)));
    window->makeKeyAndVisible();
    // A smaller window lower on the screen, in front: its findings are in its own coordinates.
    auto sheet = std::make_shared<Window>(Rect(0, 280, 320, 200));
    sheet->setBackgroundColor(Color::whiteColor());
    auto picture = make<ImageView>(Rect(10, 20, 60, 60));
    // The sheet holds one fault for each of two rules: a picture that cannot be loaded, and below
    // it a nearly white text on a white background.
    picture->setImageNamed("no_such_picture_for_audit.png");
    sheet->addSubview(picture);
    sheet->addSubview(screenAuditLabel("看不见", Rect(100, 20, 200, 30), Color::white(0.97)));
    sheet->makeKeyAndVisible();

    AuditResult result = ScreenAudit().run();
    ASSERT_TRUE(result.frame);
    // The picture covers the whole screen of 320 by 480 points at two pixels per point. The sheet
    // alone, 200 points high, would give 400 rows.
    EXPECT_EQ(result.frame->pixelWidth(), 640);
    EXPECT_EQ(result.frame->pixelHeight(), 960);
    ASSERT_EQ(result.findings.size(), 2u) << describe(result.findings);
    EXPECT_EQ(result.findings[0].rule, AuditRule::MissingPicture);
    EXPECT_EQ(result.findings[0].viewPath, "Window/ImageView");
    // In the sheet's coordinates the picture is at y 20. In those of the screen it would be at
    // 300, since the sheet starts at 280.
    EXPECT_EQ(result.findings[0].frame, Rect(10, 20, 60, 60));
    EXPECT_EQ(result.findings[1].rule, AuditRule::LowContrast);
    // The reported frame may be smaller than the label's, so the test asks that it lie inside the
    // label and leaves the exact extent open.
    EXPECT_TRUE(Rect(100, 20, 200, 30).contains(result.findings[1].frame))
        << toString(result.findings[1].frame);
    EXPECT_TRUE(result.hasErrors());
}

// ---- The renderer's notes ----

TEST_F(ScreenAuditTest, TheRecorderChangesNoPixelAndLeavingTextOutChangesOnlyTheTexts) {
    window->addSubview(screenAuditLabel("小兔子乖乖", Rect(10, 100, 200, 30)));
    auto picture = make<ImageView>(Rect(10, 200, 60, 60));
    picture->setImageNamed("no_such_picture_for_audit.png");
    window->addSubview(picture);
    // Rendered before any recorder exists, as the baseline for both comparisons below.
    auto plain = Renderer::render(*window);

    // The recorder is not passed to the renderer: it takes effect by existing while render() runs,
    // so it must be created before the call.
    RenderRecorder recorder;
    auto recorded = Renderer::render(*window);
    ASSERT_EQ(recorder.texts().size(), 1u) << "the placeholder's label is no text of the screen";
    const DrawnText& text = recorder.texts()[0];
    EXPECT_EQ(text.text, "小兔子乖乖");
    EXPECT_EQ(text.view, window->subviews()[0].get());
    // The label's frame (10, 100, 200, 30) in points, doubled.
    EXPECT_EQ(text.box, Rect(20, 200, 400, 60)); // device pixels
    EXPECT_TRUE(text.box.contains(text.ink));
    EXPECT_EQ(text.lineInk.size(), 1u);
    ASSERT_EQ(recorder.placeholders().size(), 1u);
    // Doubled in the same way, from (10, 200, 60, 60) in points.
    EXPECT_EQ(recorder.placeholders()[0].rect, Rect(20, 400, 120, 120));
    EXPECT_EQ(recorder.placeholders()[0].view, picture.get());

    ImagePtr withoutText;
    {
        // The braces bound this recorder's life, and with it the leaving out of texts, to the one
        // rendering that needs it.
        RenderRecorder suppress(RenderRecorder::Mode::SuppressText);
        withoutText = Renderer::render(*window);
        EXPECT_TRUE(suppress.texts().empty());
    }
    int textPixels = 0;
    for (int y = 0; y < plain->pixelHeight(); ++y) {
        for (int x = 0; x < plain->pixelWidth(); ++x) {
            // Asserted, so the first differing pixel ends the test instead of reporting thousands.
            ASSERT_EQ(recorded->pixel(x, y), plain->pixel(x, y)) << x << "," << y;
            if (withoutText->pixel(x, y) != plain->pixel(x, y)) {
                // The half added to x and y tests the pixel's centre, and the negative inset
                // widens the ink by two pixels on each side for soft glyph edges. The placeholder
                // lies at rows 400 to 520, far below the text, so leaving out its label as well
                // would fail here.
                ASSERT_TRUE(text.ink.insetBy(-2, -2).contains(Point{x + 0.5, y + 0.5})) << x << "," << y;
                ++textPixels;
            }
        }
    }
    // Without this the loop would also pass if SuppressText left the text in place, as no pixel
    // would differ.
    EXPECT_GT(textPixels, 200);
}

} // namespace
} // namespace ui
