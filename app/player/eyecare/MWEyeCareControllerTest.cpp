// The eye-care screen: which row shows the stored limit, choosing a preset or typing a custom number (and
// the 1-99 refusal), digits-only typing, the keyboard moving the screen, and the daily count that a new
// choice restarts, all on the manual clock.
#include "app/player/eyecare/MWEyeCareController.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using ui::TestDriver;

constexpr double kDay = 86400;

class EyeCareTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        home.emplace(dir.str());
        window->makeKeyAndVisible();
        nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window->setRootViewController(nav);
    }
    void TearDown() override {
        screen.reset();
        nav.reset();
        ui::UiTest::TearDown();
        home.reset();
    }
    static std::shared_ptr<core::UserDefaults> defaults() { return core::UserDefaults::standard(); }
    // Stores a limit with a count and day as the counting would leave them.
    static void store(int64_t limit, int64_t count, core::TimePoint day) {
        (void)defaults()->setInteger("eyeCareUserSetCount", limit);
        (void)defaults()->setInteger("eyeCarePlayCount", count);
        (void)defaults()->set("eyeCareRecordDate", core::PropertyList::makeDate(day));
    }
    static std::optional<core::TimePoint> recordedDay() {
        return core::PropertyList::dateValue(defaults()->object("eyeCareRecordDate"));
    }
    // Pushes a new screen, as the settings screen does, and lets it appear.
    void open() {
        screen = std::make_shared<MWEyeCareController>();
        nav->pushViewController(screen, true);
        advance(ui::NavigationController::kTransitionDuration + 0.1);
    }
    std::shared_ptr<MWEyeCareCell> row(int r) const {
        return std::dynamic_pointer_cast<MWEyeCareCell>(screen->tableView()->cellForRowAtIndexPath({0, r}));
    }
    std::shared_ptr<ui::TextField> field() const { return row(4)->cellTextField(); }
    // The preset rows whose button shows the selection, as a string of row numbers ("" for none).
    std::string selectedRows() const {
        std::string out;
        for (int r = 0; r < 4; ++r) {
            if (row(r)->cellBtn()->currentImageName() == MWEyeCareCell::kSelectedImage) {
                out += std::to_string(r);
            } else {
                EXPECT_EQ(row(r)->cellBtn()->currentImageName(), MWEyeCareCell::kUnselectedImage);
            }
        }
        return out;
    }
    // Types `text` into the custom field and presses Return.
    void enter(const std::string& text) {
        field()->setText("");
        ASSERT_TRUE(TestDriver::tap(field())); // focuses the field, as the person's finger does
        if (!text.empty()) {
            ASSERT_TRUE(TestDriver::typeText(field(), text));
        }
        ASSERT_TRUE(TestDriver::pressReturn(field()));
    }

    testing_support::TempDir dir;
    std::optional<core::AppHomeScope> home;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<MWEyeCareController> screen;
};

TEST_F(EyeCareTest, ShowsTheStoredLimitInItsRow) {
    struct Case {
        int64_t stored;
        std::string selected;
        std::string fieldText;
    };
    const Case cases[] = {{-1, "0", ""}, {3, "1", ""}, {5, "2", ""},
                          {10, "3", ""}, {7, "", "7"}, {99, "", "99"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store(c.stored, 0, clock.now());
        open();
        EXPECT_EQ(screen->num(), c.stored);
        EXPECT_EQ(selectedRows(), c.selected);
        EXPECT_EQ(field()->text(), c.fieldText);
        nav->popViewController(false);
    }
    // The rows: titles, heights and the screen's title.
    store(-1, 0, clock.now());
    open();
    EXPECT_NE(TestDriver::findView(MWEyeCareController::kTitle), nullptr);
    EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
    const char* titles[] = {"无限量播放", "播放3个", "播放5个", "播放10个", "自定义播放(1-99个)"};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(row(r)->textLabel()->text(), titles[r]);
        EXPECT_EQ(row(r)->frame().size.height, MWEyeCareController::kRowHeight);
        EXPECT_EQ(row(r)->cellType(), r < 4 ? 0 : 1);
    }
    EXPECT_EQ(row(4)->reuseIdentifier(), "CellToTextField");
    EXPECT_EQ(row(0)->reuseIdentifier(), "CellToButton");
}

TEST_F(EyeCareTest, APresetRestartsTodaysCountEvenWhenChosenAgain) {
    store(5, 5, clock.now());
    open();
    clock.advance(kDay + 3600);
    // Each preset is tapped by its words, as the command mode's `tap` does: the picture button answers to
    // "选择" and its row's title.
    struct Tap {
        const char* words;
        int r;
        int64_t value;
    };
    const Tap taps[] = {{"选择播放3个", 1, 3},
                        {"选择播放3个", 1, 3},
                        {"选择播放10个", 3, 10},
                        {"选择无限量播放", 0, -1},
                        {"选择播放5个", 2, 5}};
    for (const auto& [words, r, value] : taps) {
        SCOPED_TRACE(words);
        (void)defaults()->setInteger("eyeCarePlayCount", 4);
        clock.advance(60);
        EXPECT_EQ(TestDriver::findButton(words), row(r)->cellBtn());
        ASSERT_TRUE(TestDriver::tapText(words));
        EXPECT_EQ(defaults()->integer("eyeCareUserSetCount"), value);
        EXPECT_EQ(defaults()->integer("eyeCarePlayCount"), 0);
        EXPECT_EQ(recordedDay(), clock.now());
        EXPECT_EQ(screen->num(), value);
        EXPECT_EQ(selectedRows(), std::to_string(r));
        EXPECT_EQ(field()->text(), "");
    }
}

TEST_F(EyeCareTest, CustomNumberMustBeOneToNinetyNine) {
    struct Case {
        std::string typed;
        bool stored;
        bool refused;
    };
    const Case cases[] = {{"1", true, false},   {"99", true, false},
                          {"07", true, false},  {"", false, false},
                          {"0", false, true},   {"100", false, true},
                          {"999", false, true}, {"99999999999999999999", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto day = clock.now() - kDay;
        store(10, 2, day);
        open();
        enter(c.typed);
        auto alert = ui::Application::shared().topAlert();
        if (c.refused) {
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->title(), "设定失败");
            EXPECT_EQ(alert->message(), "自定义个数设定范围为1-99");
            EXPECT_TRUE(TestDriver::clickAlertButton("知道了"));
        } else {
            EXPECT_EQ(alert, nullptr);
        }
        if (c.stored) {
            const int64_t v = std::stoll(c.typed);
            EXPECT_EQ(defaults()->integer("eyeCareUserSetCount"), v);
            EXPECT_EQ(defaults()->integer("eyeCarePlayCount"), 0);
            EXPECT_EQ(recordedDay(), clock.now());
            EXPECT_EQ(selectedRows(), "");
            EXPECT_EQ(field()->text(), std::to_string(v));
        } else {
            // Nothing changed; the rows are redrawn from the stored preset.
            EXPECT_EQ(defaults()->integer("eyeCareUserSetCount"), 10);
            EXPECT_EQ(defaults()->integer("eyeCarePlayCount"), 2);
            EXPECT_EQ(recordedDay(), day);
            EXPECT_EQ(selectedRows(), "3");
            EXPECT_EQ(field()->text(), "");
        }
        nav->popViewController(false);
    }
}

TEST_F(EyeCareTest, OnlyDigitsReachTheNumberField) {
    store(-1, 0, clock.now());
    open();
    auto f = field();
    EXPECT_EQ(f->placeholder(), "点击填写");
    EXPECT_TRUE(TestDriver::typeText(f, "4"));
    for (const char* refused : {"a", "1a", "-", " 2", "二"}) {
        SCOPED_TRACE(refused);
        (void)TestDriver::typeText(f, refused);
        EXPECT_EQ(f->text(), "4");
    }
    EXPECT_TRUE(TestDriver::typeText(f, "2"));
    EXPECT_EQ(f->text(), "42");
    // Deleting (an empty replacement) is allowed.
    EXPECT_TRUE(f->deleteBackward());
    EXPECT_EQ(f->text(), "4");
}

TEST_F(EyeCareTest, ANewLimitStartsAFreshDailyCount) {
    // Yesterday's count was at the old limit; today the parent picks 3: three videos, then a refusal.
    store(5, 5, clock.now());
    EXPECT_TRUE(MWUtilityClass::eyeCarePlayCount());
    open();
    ASSERT_TRUE(TestDriver::tap(row(1)->cellBtn()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(MWUtilityClass::eyeCarePlayCount()) << i;
    }
    EXPECT_TRUE(MWUtilityClass::eyeCarePlayCount());
    // A custom 1 restarts the count again: one more video today.
    enter("1");
    EXPECT_FALSE(MWUtilityClass::eyeCarePlayCount());
    EXPECT_TRUE(MWUtilityClass::eyeCarePlayCount());
    // The next day starts over; unlimited never refuses.
    clock.advance(kDay);
    EXPECT_FALSE(MWUtilityClass::eyeCarePlayCount());
    ASSERT_TRUE(TestDriver::tap(row(0)->cellBtn()));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(MWUtilityClass::eyeCarePlayCount()) << i;
    }
}

TEST_F(EyeCareTest, KeyboardMovesTheScreenUpAndBack) {
    open();
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(MWEyeCareController::kKeyboardWillShowNotification, {},
                core::Json{{"height", 216}, {"duration", 0.25}});
    advance(0.3);
    const double shown = MWUtilityClass::isIPhone5() ? -10 : 90 - 216;
    EXPECT_EQ(screen->view()->frame().origin.y, shown);
    center.post(MWEyeCareController::kKeyboardWillHideNotification, {}, core::Json{{"duration", 0.25}});
    advance(0.3);
    EXPECT_EQ(screen->view()->frame().origin.y, 64);
    // A notice without user information moves the screen without failing.
    center.post(MWEyeCareController::kKeyboardWillShowNotification);
    advance(0.3);
    // Once the screen is gone the notices reach nothing.
    nav->popViewController(false);
    std::weak_ptr<MWEyeCareController> weak = screen;
    screen.reset();
    EXPECT_TRUE(weak.expired());
    center.post(MWEyeCareController::kKeyboardWillHideNotification);
    advance(0.3);
}

} // namespace
