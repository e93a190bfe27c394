/*
 * Exercises the small shared views one by one: badges, page dots, the date header, the progress
 * bar, the rope, the flying picture, the button, the text field, the portrait navigation
 * controller and the waiting text. Plain tests build a view and read its frames, texts and colours
 * directly. Tests that need a window, taps or a clock use a fixture on top of ui::UiTest, where
 * advance() moves time on and so fires the timers. Drawing is checked by rendering to an image and
 * counting or sampling pixels. The expected frames are worked out by hand from the sizes passed
 * in, so a layout change has to update them too.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/kit/common/MWBadgeImageView.h"
#include "app/kit/common/MWDateHeaderView.h"
#include "app/kit/common/MWNavButton.h"
#include "app/kit/common/MWPageView.h"
#include "app/kit/common/MWProgressIndicator.h"
#include "app/kit/common/MWRopeView.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/kit/common/MWTextField.h"
#include "app/kit/common/MWWaitingView.h"
#include "app/kit/common/ParabolaView.h"
#include "platform/core/Dates.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/OutputTestSupport.h"

namespace {

// Runs a table of texts through the count badge. Numbers above 99 show as 99, while smaller ones,
// negative ones and text that is no number stay as they were given.
TEST(BadgeTest, CountBadgeShowsTheCountCappedAt99) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // " 120" shows that a leading space does not hide the number, and "99999999999", too large for
    // a 32-bit integer, must still end at the cap instead of wrapping round.
    for (Case c : {Case{"0", "0"}, Case{"1", "1"}, Case{"7", "7"}, Case{"99", "99"}, Case{"100", "99"},
                   Case{"250", "99"}, Case{" 120", "99"}, Case{"99999999999", "99"}, Case{"-3", "-3"},
                   Case{"新", "新"}}) {
        auto badge = MWBadgeImageView::initWithText(c.text, ui::Font::system(11));
        EXPECT_EQ(badge->badgeText(), c.shown) << c.text;
        EXPECT_EQ(badge->frame(), ui::Rect(0, 0, 17, 17));
        EXPECT_EQ(badge->imageName(), "downLoadNum.png");
        auto label = std::dynamic_pointer_cast<ui::Label>(badge->subviews().at(0));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->textColor(), ui::Color::whiteColor());
        // The badge is 17 points wide and high, so its middle is at 8.5 whatever the width of the
        // text.
        EXPECT_DOUBLE_EQ(label->frame().midX(), 8.5) << c.text; // centred in the badge
        EXPECT_DOUBLE_EQ(label->frame().midY(), 8.5) << c.text;
    }
    // Leading digits count and parsing stops at the first other character; with no digits at all
    // the value is 0.
    EXPECT_EQ(MWBadgeIntValue("12abc"), 12);
    EXPECT_EQ(MWBadgeIntValue("abc"), 0);
}

// Covers the two other ways to build a badge: one holding just a picture, and one whose width
// follows its text.
TEST(BadgeTest, DotAndPillForms) {
    auto dot = MWBadgeImageView::initWithImage();
    // The badge itself keeps an empty frame; the 17 x 17 size belongs to the picture inside it.
    EXPECT_EQ(dot->frame(), ui::Rect());
    ASSERT_EQ(dot->subviews().size(), 1u);
    EXPECT_EQ(dot->subviews()[0]->frame(), ui::Rect(0, 0, 17, 17));

    ui::Font font = ui::Font::system(12);
    auto pill = MWBadgeImageView::initWtihUpdateCounts("12", font);
    double width = font.sizeOfText("12").width;
    // The 16 extra points are a margin of 8 on either side, which is why the label starts at x 8
    // below.
    EXPECT_EQ(pill->frame().width(), width + 16);
    auto label = std::dynamic_pointer_cast<ui::Label>(pill->subviews().at(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame().origin, (ui::Point{8, 1}));
    EXPECT_EQ(label->textColor(), ui::Color::rgb(42, 61, 10));
    // Empty text has no width, so the two margins alone remain.
    EXPECT_EQ(MWBadgeImageView::initWtihUpdateCounts("", font)->frame().width(), 16);
}

// Follows the dots through changes of count, down to one and then none, checking positions,
// colours and whether the dot views are rebuilt.
TEST(PageViewTest, DotsSpanTheWidth) {
    auto pages = std::make_shared<MWPageView>(ui::Rect(0, 0, 100, 20));
    pages->setNormalColor(ui::Color::whiteColor());
    pages->setSelectedColor(ui::Color::rgb(108, 188, 69));
    pages->setUnitSize({8, 8});
    pages->setCount(5);
    pages->setIndex(2);
    std::vector<double> xs;
    for (auto& dot : pages->views()) {
        xs.push_back(dot->frame().x());
        EXPECT_EQ(dot->frame().y(), 6);
        EXPECT_EQ(dot->layer().cornerRadius(), 4);
    }
    // Five dots of 8 points take 40 of the 100, leaving 60 for 4 gaps of 15, so each dot starts 23
    // points after the one before. In height, (20 - 8) / 2 gives the y of 6.
    EXPECT_EQ(xs, (std::vector<double>{0, 23, 46, 69, 92}));
    EXPECT_EQ(pages->views()[2]->backgroundColor(), ui::Color::rgb(108, 188, 69));
    EXPECT_EQ(pages->views()[2]->alpha(), 1.0);
    // Dots that are not selected are dimmed as well as coloured differently.
    EXPECT_EQ(pages->views()[0]->alpha(), 0.7);
    EXPECT_EQ(pages->subviews().size(), 5u);

    // Setting a value it already has keeps the dots; a change rebuilds them.
    auto first = pages->views()[0];
    pages->setCount(5);
    // Compares pointers, not values: the same view object must still be there.
    EXPECT_EQ(pages->views()[0], first);
    pages->setCount(3); // 100 - 24 = 76 over 2 gaps of 38: 0, 46, 92
    EXPECT_EQ(pages->subviews().size(), 3u);
    EXPECT_EQ(pages->views()[1]->frame().x(), 46);
    EXPECT_EQ(pages->views()[2]->frame().x(), 92);

    // One dot has no gap to share the space with, so a division by count - 1 has to be avoided;
    // the dot sits at x 0.
    pages->setCount(1);
    ASSERT_EQ(pages->views().size(), 1u);
    EXPECT_EQ(pages->views()[0]->frame().x(), 0);
    pages->setCount(0);
    EXPECT_TRUE(pages->views().empty());
    EXPECT_TRUE(pages->subviews().empty());
}

// Checks the date texts, the switch between date and today forms, and the same-day comparison with
// missing dates.
TEST(DateHeaderTest, ShowsDayAndYearMonthOrToday) {
    // Building a date from its parts and reading its day back both depend on the time zone; a
    // fixed one keeps 23:30 on the 5th on any machine.
    core::TimeZoneScope zone("Asia/Shanghai");
    auto header = MWDateHeaderView::create(ui::Rect(0, 0, 80, 50));
    core::TimePoint march5 = core::dateFromComponents({2013, 3, 5, 23, 30});
    header->setCreateDate(march5);
    EXPECT_EQ(header->dayLabel()->text(), "5");
    // The month has no leading zero.
    EXPECT_EQ(header->yearMonthLabel()->text(), "2013-3");
    EXPECT_EQ(header->dayLabel()->frame(), ui::Rect(26, 5, 27, 23));
    EXPECT_EQ(header->yearMonthLabel()->frame(), ui::Rect(21, 28, 40, 12));
    EXPECT_EQ(header->viewWithTag(MWDateHeaderView::kBubbleTag), header->bubbleView());

    // The two forms exclude each other: showing one hides the other, and switching back restores
    // the date.
    header->setShowToday(true);
    EXPECT_TRUE(header->dayLabel()->isHidden());
    EXPECT_TRUE(header->bubbleView()->isHidden());
    EXPECT_FALSE(header->todayView()->isHidden());
    header->setShowToday(false);
    EXPECT_FALSE(header->yearMonthLabel()->isHidden());
    EXPECT_TRUE(header->todayView()->isHidden());

    header->removeSomeView();
    // The bubble can no longer be found by its tag, so it has left the header.
    EXPECT_FALSE(header->viewWithTag(MWDateHeaderView::kBubbleTag));

    core::TimePoint march5Morning = core::dateFromComponents({2013, 3, 5, 0, 10});
    core::TimePoint march6 = core::dateFromComponents({2013, 3, 6, 0, 0});
    // The calendar day decides, not the distance in time: these two are 23 hours 20 minutes apart
    // on one day, while march6 is just 30 minutes after march5 and differs.
    EXPECT_TRUE(MWDateHeaderView::isTheSameDate(march5, march5Morning));
    EXPECT_FALSE(MWDateHeaderView::isTheSameDate(march5, march6));
    // No 29 February lies between, so 365 days lead to 5 March 2014; the year must be compared
    // too.
    EXPECT_FALSE(MWDateHeaderView::isTheSameDate(march5, march5 + 365 * 86400.0)); // same day, next year
    // A missing date on either side matches nothing.
    EXPECT_FALSE(MWDateHeaderView::isTheSameDate(std::nullopt, march5));
    EXPECT_FALSE(MWDateHeaderView::isTheSameDate(march5, std::nullopt));
}

// Counts calls of the subclass hook. In C++ a virtual call made while the base constructor runs
// does not reach this override, so a count of 1 means the hook was called after the base part was
// built.
struct CountingHeader : MWDateHeaderView {
    using MWDateHeaderView::MWDateHeaderView;
    int hooks = 0;
    void initSubclassUi() override { ++hooks; }
};

TEST(DateHeaderTest, SubclassHookRunsOnceAfterTheHeaderIsBuilt) {
    auto header = MWDateHeaderView::create<CountingHeader>(ui::Rect(0, 0, 80, 50));
    EXPECT_EQ(header->hooks, 1);
    EXPECT_TRUE(header->dayLabel());
}

// Checks the frames for a 200 x 30 indicator, then the label texts of the three setters, and last
// the rounding of the fill.
TEST(ProgressIndicatorTest, PercentTextsAndBar) {
    auto indicator = std::make_shared<MWProgressIndicator>(ui::Rect(0, 0, 200, 30));
    EXPECT_EQ(indicator->progressView()->frame(), ui::Rect(0, 20, 140, 5));
    EXPECT_EQ(indicator->label()->frame(), ui::Rect(142, 15, 60, 15));
    EXPECT_EQ(indicator->label()->font(), ui::Font::boldSystem(12));

    // 99.6 is cut to 99, which leaves a text for the next step to preserve.
    indicator->setProgress(0.996f);
    EXPECT_EQ(indicator->label()->text(), "99%");
    indicator->setProgress(1.0f); // the label keeps its text, the bar fills
    EXPECT_EQ(indicator->label()->text(), "99%");
    EXPECT_EQ(indicator->progressView()->progress(), 1.0f);
    indicator->setCovertToMp3progress(0.5f);
    EXPECT_EQ(indicator->label()->text(), "保存50%");
    indicator->setUploadProgress(1.0f);
    // Only setProgress() skips the label at 1.0, so the upload text does reach 100.
    EXPECT_EQ(indicator->label()->text(), "上传100%");
    indicator->setProgress(0.0f);
    EXPECT_EQ(indicator->label()->text(), "0%");
    indicator->modifyTextColor(ui::Color::whiteColor());
    EXPECT_EQ(indicator->label()->textColor(), ui::Color::whiteColor());

    auto bar = indicator->progressView();
    bar->setProgress(0.5f);
    // The width is cut to 140 before it is multiplied; half of that is 70.
    EXPECT_EQ(bar->fillWidth(140.7), 70);
    bar->setProgress(0.333f);
    // 0.333 x 140 is 46.62, rounded down.
    EXPECT_EQ(bar->fillWidth(140), 46);
}

// Resizes the view three times over and compares the picture's frame, whose y and width stay fixed
// while its height follows the view.
TEST(RopeViewTest, RopeFollowsTheHeight) {
    auto rope = std::make_shared<MWRopeView>(ui::Rect(0, -100, 320, 100));
    EXPECT_EQ(rope->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(rope->ropeView()->imageName(), "ropeView.png");
    EXPECT_EQ(rope->ropeView()->frame(), ui::Rect(0, 10, 320, 100));
    // Pulling the list down stretches the rope with the view.
    rope->setFrame(ui::Rect(0, -250, 320, 250));
    // No layout pass is requested before this check; the resize alone must have moved the picture.
    EXPECT_EQ(rope->ropeView()->frame(), ui::Rect(0, 10, 320, 250));
    rope->setFrame(ui::Rect(0, -40, 200, 40));
    // Adds a layout pass, which must give the same result as the resize did.
    rope->layoutIfNeeded();
    EXPECT_EQ(rope->ropeView()->frame(), ui::Rect(0, 10, 320, 40)); // always the screen's width
}

// Fixture for tests with a visible window. The base setup runs first because `window` belongs to
// the base class.
class SmallViewsUiTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
    }
};

class ParabolaViewTest : public ui::UiTest {
protected:
    // Puts a 40 x 40 picture in flight position without starting the timer, so a test can either
    // step it by hand or call startRuning(). The window holds the view as its superview; the
    // flight ends by removing it.
    std::shared_ptr<ParabolaView> fly(ui::Point start) {
        auto picture = ui::Image::draw({40, 40}, 2, [](cairo_t*) {});
        auto view = ParabolaView::initWithImg(picture, {40, 40}, start);
        window->addSubview(view);
        return view;
    }
};

// Steps the flight by hand, without the timer, and checks the curve, the shrinking and the exact
// tick on which the view leaves the window.
TEST_F(ParabolaViewTest, FliesFromTheRowToTheTabIn45Ticks) {
    auto view = fly({100, 300});
    EXPECT_EQ(view->frame(), ui::Rect(0, 0, 320, 480));
    // The picture is centred on the start point: (100 - 20, 300 - 20).
    EXPECT_EQ(view->mc()->frame(), ui::Rect(80, 280, 40, 40));
    EXPECT_EQ(view->topPoint(), (ui::Point{160, 150}));
    EXPECT_EQ(view->bottomPoint(), (ui::Point{300, 450}));
    EXPECT_EQ(view->curvePoint(0), (ui::Point{100, 300}));
    EXPECT_EQ(view->curvePoint(1), (ui::Point{300, 450}));
    // Half way the curve passes between the control point and the chord: (S + 2T + E) / 4.
    EXPECT_EQ(view->curvePoint(0.5), (ui::Point{180, 262.5}));

    view->updateParabola(); // the first step is 1 of 80
    EXPECT_FLOAT_EQ(view->currentClipTime(), 1.0f);
    EXPECT_EQ(view->mc()->center(), view->curvePoint(1.0 / 80));
    // The scale falls evenly from 1 to 0.5 over the flight, so at 1/80 of the way it has lost half
    // of 1/80.
    EXPECT_DOUBLE_EQ(view->mc()->transform().a, 1 - 1.0 / 160);

    // The steps must grow on the way: 45 steps of 1 would get no further than 45 of the 80.
    for (int tick = 2; tick <= 44; ++tick) {
        view->updateParabola();
        ASSERT_EQ(view->superview(), window) << "tick " << tick;
    }
    EXPECT_LT(view->currentClipTime(), 80.0f);
    view->updateParabola(); // the 45th tick lands and ends the flight
    EXPECT_GE(view->currentClipTime(), 80.0f);
    EXPECT_FALSE(view->superview());
    // The last step may overshoot 80, yet the picture must rest exactly on the end point.
    EXPECT_EQ(view->mc()->center(), (ui::Point{300, 450}));
    EXPECT_DOUBLE_EQ(view->mc()->transform().a, 0.5); // half size at the tab
}

// Lets the timer do the stepping: first a full flight, then one that is dropped half way.
TEST_F(ParabolaViewTest, TimerDrivesTheFlightOnTheClock) {
    auto view = fly({160, 200});
    view->startRuning();
    EXPECT_TRUE(view->isRunning());
    advance(0.40); // 40 ticks of 0.01 s
    EXPECT_EQ(view->superview(), window);
    // More than 60 after about 40 ticks again shows the growing steps.
    EXPECT_GT(view->currentClipTime(), 60.0f);
    // Ten more ticks take the flight past the 45 it needs.
    advance(0.10);
    EXPECT_FALSE(view->superview());
    EXPECT_FALSE(view->isRunning());
    float landed = view->currentClipTime();
    advance(0.10);
    EXPECT_EQ(view->currentClipTime(), landed); // no tick after the end

    // A flight whose view is dropped early just stops.
    std::weak_ptr<ParabolaView> dropped;
    {
        // The window and this local are the owners; once both let go the view must be gone, which
        // proves that the running timer does not keep it alive.
        auto early = fly({100, 100});
        early->startRuning();
        dropped = early;
        advance(0.05);
        early->removeFromSuperview();
    }
    EXPECT_TRUE(dropped.expired());
    // Runs past the moment the flight would have landed, so that a tick still pending without its
    // view would show up here.
    advance(0.5);
}

// Registers two actions for one event and one for another, then removes the first event's actions
// and taps again.
TEST_F(SmallViewsUiTest, NavButtonTakesTouchesAloneAndDropsActionsByEvent) {
    auto button = std::make_shared<MWNavButton>(ui::Rect(10, 30, 44, 44));
    window->addSubview(button);
    EXPECT_TRUE(button->isExclusiveTouch());
    EXPECT_EQ(button->buttonType(), ui::ButtonType::Custom);
    int upInside = 0;
    int down = 0;
    button->addHandler(ui::ControlEventTouchUpInside, [&](ui::Control&) { ++upInside; });
    auto target = std::make_shared<int>(0);
    button->addTarget(target, std::function<void(ui::Control&)>([&](ui::Control&) { ++upInside; }),
                      ui::ControlEventTouchUpInside);
    button->addHandler(ui::ControlEventTouchDown, [&](ui::Control&) { ++down; });
    ASSERT_TRUE(ui::TestDriver::tap(button));
    // One tap runs both the plain handler and the one tied to a target.
    EXPECT_EQ(upInside, 2);

    button->remoteAllTargetAndActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(button->actionCount(ui::ControlEventTouchUpInside), 0u);
    EXPECT_EQ(button->actionCount(ui::ControlEventTouchDown), 1u);
    ui::TestDriver::tap(button);
    EXPECT_EQ(upInside, 2);
    // The touch-down action survived the removal and has counted both taps.
    EXPECT_EQ(down, 2);
}

// Types 0 and 1 each have a font and a colour; other values, negative ones included, have no style
// at all.
TEST(TextFieldTest, PlaceholderStyleByType) {
    MWTextField field(ui::Rect(0, 0, 200, 40));
    EXPECT_EQ(field.type(), 0);
    struct Case {
        int32_t type;
        std::optional<ui::Font> font;
        ui::Color color;
    };
    for (const Case& c : {Case{0, ui::Font::boldSystem(18), ui::Color::rgb(210, 163, 40)},
                          Case{1, ui::Font::system(17), ui::Color::rgb(55, 128, 189)},
                          Case{2, std::nullopt, {}}, Case{-1, std::nullopt, {}}}) {
        field.setType(c.type);
        auto style = field.placeholderStyle();
        ASSERT_EQ(style.has_value(), c.font.has_value()) << c.type;
        if (style) {
            EXPECT_EQ(style->font, *c.font) << c.type;
            EXPECT_EQ(style->color, c.color) << c.type;
        }
    }
}

TEST_F(SmallViewsUiTest, TextFieldDrawsItsPlaceholderInItsStyleOnly) {
    // Counts pixels of exactly one colour. Smoothed glyph edges are blends and do not match, so
    // the checks for visible text ask for more than 20 pixels and not for an exact number.
    auto countColour = [](const ui::ImagePtr& image, uint32_t argb) {
        int n = 0;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x) {
                n += image->pixel(x, y) == argb ? 1 : 0;
            }
        }
        return n;
    };
    auto field = std::make_shared<MWTextField>(ui::Rect(0, 0, 240, 40));
    field->setPlaceholder("请输入名字");
    field->setType(0);
    // The constant is alpha, red, green, blue: D2, A3, 28 are the 210, 163, 40 of type 0.
    EXPECT_GT(countColour(ui::Renderer::render(*field), 0xFFD2A328u), 20);
    field->setType(1);
    auto blue = ui::Renderer::render(*field);
    EXPECT_GT(countColour(blue, 0xFF3780BDu), 20);
    // None of the old colour may remain after the type changes.
    EXPECT_EQ(countColour(blue, 0xFFD2A328u), 0);
    field->setType(2); // no placeholder at all: a white field
    auto plain = ui::Renderer::render(*field);
    // All pixels being white rules out a placeholder in any colour.
    EXPECT_EQ(countColour(plain, 0xFFFFFFFFu), plain->pixelWidth() * plain->pixelHeight());
    // Typed text is drawn as usual whatever the type.
    field->setText("小明");
    EXPECT_LT(countColour(ui::Renderer::render(*field), 0xFFFFFFFFu),
              plain->pixelWidth() * plain->pixelHeight());
}

// Checks both rotation answers, then uses the controller as a presented flow.
TEST_F(SmallViewsUiTest, ShareNavigationControllerIsPortraitOnly) {
    auto root = std::make_shared<ui::ViewController>();
    auto nav = MWShareNavigationController::create(root);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(nav->shouldAutorotateToInterfaceOrientation(ui::OrientationPortrait));
    // Upside down is refused as well, although it is a portrait position too.
    for (auto o :
         {ui::OrientationPortraitUpsideDown, ui::OrientationLandscapeLeft, ui::OrientationLandscapeRight}) {
        EXPECT_FALSE(nav->shouldAutorotateToInterfaceOrientation(o)) << o;
    }
    EXPECT_EQ(nav->supportedInterfaceOrientations(), unsigned(ui::OrientationMaskPortrait));

    // Presented as a modal flow it pushes and pops as any navigation controller.
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->makeKeyAndVisible();
    // Presented without animation, so the checks that follow need not advance the clock.
    window->rootViewController()->presentViewController(nav, false);
    auto next = std::make_shared<ui::ViewController>();
    nav->pushViewController(next, false);
    EXPECT_EQ(nav->topViewController(), next);
    EXPECT_TRUE(next->isOnScreen());
    nav->dismissViewController(false);
    // Dismissing the controller takes the page pushed on it off the screen too.
    EXPECT_FALSE(next->isOnScreen());
}

// Writes a screen picture that can be looked at, then reads the file back and samples two points
// on the rope.
TEST_F(SmallViewsUiTest, RendersTheRopeAndTheFields) {
    auto dir = testing_support::outputFolder("common-views");
    auto rope = std::make_shared<MWRopeView>(ui::Rect(0, 20, 320, 120));
    window->addSubview(rope);
    // The rope view ends at y 140; the fields start at 170 and, 40 high with a step of 50, stay 10
    // points apart.
    int y = 170;
    for (int32_t type : {0, 1, 2}) {
        auto field = std::make_shared<MWTextField>(ui::Rect(20, y, 280, 40));
        field->setBorderStyle(ui::TextBorderStyle::Line);
        field->setPlaceholder("宝宝的名字 (type " + std::to_string(type) + ")");
        field->setType(type);
        window->addSubview(field);
        y += 50;
    }
    std::string path = (dir / "small-views-fields.png").string();
    // Must succeed before going on, because the samples come from the file just written.
    ASSERT_TRUE(ui::Renderer::writeScreenPng(path).ok());
    std::cout << "wrote " << path << "\n";
    auto shot = ui::Image::fromFile(path);
    ASSERT_TRUE(shot.ok());
    // The rope's picture starts 10 points into the view; above it the window shows through.
    EXPECT_EQ(shot.value()->pixel(2 * 160, 2 * 25), 0xFFFFFFFFu);
    EXPECT_NE(shot.value()->pixel(2 * 160, 2 * 80), 0xFFFFFFFFu);
}

// The label frame is in the view's own coordinates, so it starts at (0, 0) although the view is at
// (20, 30).
TEST(WaitingViewTest, ClearViewWithTheCentredWaitingTextOverItsBounds) {
    auto view = MWWaitingView::create(ui::Rect(20, 30, 200, 40));
    ASSERT_EQ(view->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<ui::Label>(view->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "拉取中。。。");
    EXPECT_EQ(label->frame(), ui::Rect(0, 0, 200, 40));
    EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(view->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(label->backgroundColor(), ui::Color::clear());
}

} // namespace
