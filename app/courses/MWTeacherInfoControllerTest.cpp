// The teacher profile page (its sections' places, its close button back to the opener) and the spaced
// label its long texts use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/courses/LineSpaceLabel.h"
#include "app/courses/MWTeacherInfoController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

using ui::TestDriver;

// Puts a plain opener at the root of a navigation controller in a visible window, so that each
// test can push the page or present it from there and see where closing leads.
class TeacherPageTest : public ui::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        opener = std::make_shared<MWBaseViewController>();
        navigation = ui::NavigationController::create(opener);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Runs the work already due, so the opener is settled before a test pushes or presents
        // over it.
        TestDriver::runDue();
    }
    void TearDown() override {
        // The fixture lets go of its navigation controller before the base class tears down; the
        // opener pointer stays until the fixture itself is destroyed.
        navigation.reset();
        UiTest::TearDown();
    }
    // The frame of the first label with the text inside `root`.
    static ui::Rect frameOf(const std::string& text, const ui::ViewPtr& root) {
        auto v = TestDriver::findView(text, root);
        EXPECT_TRUE(v) << text;
        // A missing label is recorded as a failure above and yields a zero rectangle, so the test
        // goes on to its other checks instead of dereferencing null.
        return v ? v->frame() : ui::Rect{};
    }
    // Looks at the direct subviews only, in their order, so back() is the last matching picture
    // added to the section and pictures nested deeper are not counted.
    static std::vector<ui::Rect> imageFrames(const ui::ViewPtr& root, const std::string& name) {
        std::vector<ui::Rect> frames;
        for (const auto& v : root->subviews())
            if (auto image = std::dynamic_pointer_cast<ui::ImageView>(v); image && image->imageName() == name)
                frames.push_back(image->frame());
        return frames;
    }

    std::shared_ptr<MWBaseViewController> opener;
    std::shared_ptr<ui::NavigationController> navigation;
};

// Checks the stacking by numbers: the header ends at 120, the middle part runs from 130 to 710,
// and the last part starts right there and ends at 1930, inside the content height of 2000.
TEST_F(TeacherPageTest, SectionsFollowEachOtherDownTheScrollView) {
    auto page = std::make_shared<MWTeacherInfoController>();
    navigation->pushViewController(page, false);
    TestDriver::runDue();
    EXPECT_TRUE(TestDriver::findView("专家介绍"));
    EXPECT_EQ(page->scrollView()->contentSize(), (ui::Size{320, 2000}));
    EXPECT_EQ(page->headerView()->frame(), ui::Rect(0, 0, 320, 120));
    EXPECT_EQ(page->middleView()->frame(), ui::Rect(0, 130, 320, 580));
    EXPECT_EQ(page->lastView()->frame(), ui::Rect(0, 710, 320, 1220));

    auto middle = page->middleView();
    EXPECT_EQ(frameOf("受聘机构", middle), ui::Rect(40, 7, 300, 40));
    const auto bullets = imageFrames(middle, "education_dian.png");
    // Has to stop the test on a mismatch, since back() on an empty vector is undefined. Bullets
    // are 53 points apart from 62, so the tenth is at 62 + 477 = 539.
    ASSERT_EQ(bullets.size(), 10u);
    EXPECT_EQ(bullets.back(), ui::Rect(10, 62 + 53 * 9, 6, 6));

    // Each head sits at the bottom of the section above it.
    auto last = page->lastView();
    EXPECT_EQ(frameOf("从业经历", last), ui::Rect(40, 7, 300, 40));
    EXPECT_EQ(frameOf("获得荣誉", last), ui::Rect(40, 287, 300, 40));
    EXPECT_EQ(frameOf("出版作品", last), ui::Rect(40, 562, 300, 40));
    // Adds up the heights between the third head and the fourth: 562 + 480 = 1042. The photo
    // checked below then spans 1097 to 1197, still inside the section's 1220.
    const double photosHead = 562 + 45 + 230 + 10 + 60 + 10 + 125;
    EXPECT_EQ(frameOf("老师风采", last), ui::Rect(40, photosHead, 300, 40));
    EXPECT_EQ(imageFrames(last, "education_lark3.png"),
              std::vector<ui::Rect>{ui::Rect(215, photosHead + 55, 100, 100)});
    // Comparing whole vectors also proves that the section has exactly one such icon. It sits 5
    // points below the top of its head at 287 and ends at x 35, before the label at 40.
    EXPECT_EQ(imageFrames(last, "education_rongyu.png"), std::vector<ui::Rect>{ui::Rect(5, 292, 30, 30)});
}

TEST_F(TeacherPageTest, CloseButtonReturnsToTheOpenerPushedOrPresented) {
    auto pushed = std::make_shared<MWTeacherInfoController>();
    navigation->pushViewController(pushed, false);
    TestDriver::runDue();
    ASSERT_TRUE(pushed->leftItemButton());
    EXPECT_EQ(pushed->leftItemButton()->currentImageName(), "nav_back_downward.png");
    ASSERT_TRUE(TestDriver::tap(pushed->leftItemButton()));
    // The stack is read only after a second of test time, so that a closing transition can end
    // first.
    advance(1.0);
    EXPECT_EQ(navigation->topViewController(), opener);

    auto presented = std::make_shared<MWTeacherInfoController>();
    // Here the page is the root of its own navigation controller, with nothing beneath it to pop,
    // so only a dismissal can bring the opener back.
    auto modal = ui::NavigationController::create(presented);
    opener->presentViewController(modal, false);
    TestDriver::runDue();
    ASSERT_TRUE(TestDriver::tap(presented->leftItemButton()));
    advance(1.0);
    EXPECT_FALSE(opener->presentedViewController());
}

TEST(LineSpaceLabelTest, KerningIsTheIntegerPartAndNoneForZero) {
    struct Case {
        float charSpace;
        std::optional<int8_t> kern;
    };
    // The fraction is cut towards zero, so -1.5 gives -1. Exactly zero means no kerning at all,
    // while 0.4 gives a kerning that is set and equals 0. Only the low eight bits are kept: 300 -
    // 256 = 44. NaN counts as 0.
    const Case cases[] = {{2.0f, 2},
                          {2.7f, 2},
                          {0.0f, std::nullopt},
                          {0.4f, 0},
                          {-1.5f, -1},
                          {300.0f, 44},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        // A new label for each case keeps one kerning from leaking into the next; the label after
        // the loop shows the defaults, 5 and 2.
        LineSpaceLabel label;
        label.setCharSpace(c.charSpace);
        EXPECT_EQ(label.kern(), c.kern) << c.charSpace;
    }
    LineSpaceLabel fresh;
    EXPECT_FLOAT_EQ(fresh.lineSpace(), 5.0f);
    EXPECT_EQ(fresh.kern(), std::optional<int8_t>(2));
}

TEST(LineSpaceLabelTest, AlignmentOnlyKeepsCentredAndRight) {
    LineSpaceLabel label;
    const std::pair<ui::TextAlignment, ui::TextAlignment> cases[] = {
        {ui::TextAlignment::Center, ui::TextAlignment::Center},
        {ui::TextAlignment::Right, ui::TextAlignment::Right},
        {ui::TextAlignment::Justified, ui::TextAlignment::Left},
        {ui::TextAlignment::Natural, ui::TextAlignment::Left},
        {ui::TextAlignment::Left, ui::TextAlignment::Left},
    };
    // One label takes all the cases in turn, so Justified after Right shows that an unsupported
    // alignment falls back to Left instead of keeping the previous one.
    for (const auto& [given, drawn] : cases) {
        label.setTextAlignment(given);
        EXPECT_EQ(label.paragraphAlignment(), drawn);
    }
}

TEST(LineSpaceLabelTest, ParagraphsAreFivePointsApartCentredLinesCentredAndOverflowNotDrawn) {
    LineSpaceLabel label(ui::Rect(0, 0, 300, 400));
    label.setFont(ui::Font::system(17));
    label.setText("第一段\n第二段");
    auto lines = label.drawnLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].paragraph, 0u);
    EXPECT_EQ(lines[1].text, "第二段");
    // Measures from the bottom of the first line to the top of the second, so the line height does
    // not enter into the gap.
    EXPECT_NEAR(lines[1].y - (lines[0].y + lines[0].height), LineSpaceLabel::kParagraphSpacing, 0.01);
    EXPECT_NEAR(lines[0].x, 0, 0.01);

    label.setTextAlignment(ui::TextAlignment::Center);
    lines = label.drawnLines();
    ASSERT_FALSE(lines.empty());
    // Three full-width characters at 17 points take less than 60 points, so a centred line starts
    // near 120; the limit of 50 leaves room for font differences.
    EXPECT_GT(lines[0].x, 50); // a short line in the middle of 300 points

    // Only what fits the bounds is drawn.
    label.setFrame(ui::Rect(0, 0, 300, lines[0].height + 2));
    // One line's height plus 2 points cannot hold the second line, which starts 5 points below the
    // first.
    EXPECT_EQ(label.drawnLines().size(), 1u);
    // Five points are less than the height of one line at 17 points, so not even the first is
    // drawn.
    label.setFrame(ui::Rect(0, 0, 300, 5));
    EXPECT_TRUE(label.drawnLines().empty());
}

} // namespace
