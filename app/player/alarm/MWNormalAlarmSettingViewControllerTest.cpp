// The sleep-timer panel: its layout (rendered to a picture in the build tree), choosing and cancelling a
// duration or a count through taps, the highlight on reopening, and closing by a tap above it.
#include "app/player/alarm/MWNormalAlarmSettingViewController.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/foundation/MWUserDefaults.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/player/alarm/MWAlarmNotifications.h"
#include "platform/core/AppFolders.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "platform/ui/testing/ViewDump.h"
#include "testing/support/OutputTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using ui::TestDriver;

struct ClosingHost : MWNormalAlarmSettingViewControllerDelegate {
    int closed = 0;
    void onCloseNormalAlarmSettingViewController(MWNormalAlarmSettingViewController& panel) override {
        ++closed;
        panel.view()->removeFromSuperview();
    }
};

class AlarmPanelTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        home.emplace(dir.str());
        MWAlarm::destorySharedInstance();
        window->makeKeyAndVisible();
        host = std::make_shared<ClosingHost>();
        for (const char* name : {kMWAlarmDidStartedNotification, kMWAlarmDidStopedNotification}) {
            tokens.push_back(MWAlarmNotifications::addObserver(
                [this](const core::Notification& n) { heard.push_back(n.name); }, nullptr, name));
        }
    }
    void TearDown() override {
        tokens.clear();
        panel.reset();
        MWAlarm::destorySharedInstance();
        ui::UiTest::TearDown();
        ui::Screen::main().setHeight(480);
        home.reset();
    }
    // Opens a fresh panel in front of the window, as a playing screen does, and lets it slide up.
    void open() {
        if (panel) {
            panel->view()->removeFromSuperview();
        }
        panel = std::make_shared<MWNormalAlarmSettingViewController>();
        panel->setDelegate(host);
        window->addSubview(panel->view());
        panel->show();
        advance(MWNormalAlarmSettingViewController::kSlideDuration);
    }
    static std::shared_ptr<MWAlarm> alarm() { return MWAlarm::sharedInstance(); }
    // Which button of which row is selected ("t2", "c0"), or "" for none; fails on more than one.
    std::string selection() const {
        std::string out;
        for (size_t i = 0; i < panel->timingButtons().size(); ++i) {
            if (panel->timingButtons()[i]->isSelected()) out += "t" + std::to_string(i);
        }
        for (size_t i = 0; i < panel->countingButtons().size(); ++i) {
            if (panel->countingButtons()[i]->isSelected()) out += "c" + std::to_string(i);
        }
        return out;
    }

    testing_support::TempDir dir;
    std::optional<core::AppHomeScope> home;
    std::shared_ptr<ClosingHost> host;
    std::shared_ptr<MWNormalAlarmSettingViewController> panel;
    std::vector<core::ObserverToken> tokens;
    std::vector<std::string> heard;
};

TEST_F(AlarmPanelTest, SlidesUpWithTwoRowsOfChoices) {
    panel = std::make_shared<MWNormalAlarmSettingViewController>();
    window->addSubview(panel->view());
    EXPECT_EQ(panel->contentView()->frame(), ui::Rect(0, 500, 320, 240)); // waits below the screen
    panel->show();
    advance(MWNormalAlarmSettingViewController::kSlideDuration);
    EXPECT_EQ(panel->contentView()->frame(), ui::Rect(0, 240, 320, 240));
    EXPECT_EQ(panel->gestureView()->frame(), ui::Rect(0, 0, 320, 240));

    auto dump = ui::dumpView(*panel->contentView());
    for (const char* text : {"定时", "定量", "10分钟", "20分钟", "30分钟", "40分钟", "50分钟", "60分钟",
                             "2个", "3个", "4个", "5个", "6个"}) {
        EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;
    }
    ASSERT_EQ(panel->timingButtons().size(), 6u);
    ASSERT_EQ(panel->countingButtons().size(), 5u);
    // Three to a line: the fifth choice is the second line's middle column, its circle at the left.
    EXPECT_EQ(panel->countingButtons()[4]->frame(), ui::Rect(104, 75, 100, 35));
    panel->countingButtons()[4]->layoutIfNeeded();
    EXPECT_EQ(panel->countingButtons()[4]->imageView()->frame(), ui::Rect(6, 7.5, 20, 20));
    EXPECT_EQ(panel->timingLabels()[5]->frame(), ui::Rect(234, 85, 70, 15));
    EXPECT_EQ(panel->countingButtons()[0]->superview()->frame(), ui::Rect(0, 120, 320, 120));
    EXPECT_EQ(panel->timingButtons()[2]->currentImageName(), "p_alarm_setting_normal");

    TestDriver::tap(panel->timingButtons()[2]);
    EXPECT_EQ(panel->timingButtons()[2]->currentImageName(), "p_alarm_setting_selected");
    auto out = testing_support::outputFolder("player-screens");
    ASSERT_TRUE(ui::Renderer::writeScreenPng((out / "alarm_panel.png").string()).ok());
}

TEST_F(AlarmPanelTest, ATapOnAChoiceStartsTheTimerAndStoresTheChoice) {
    // Each choice is tapped by the words beside its button, as the command mode's `tap` does: the picture
    // button answers to them.
    struct Case {
        const char* words;
        bool timing;
        int index;
        int32_t mode;
        uint32_t remains;
        const char* selected;
    };
    const Case cases[] = {
        {"10分钟", true, 0, MWAlarm::kModeTiming, 600, "t0"},
        {"20分钟", true, 1, MWAlarm::kModeTiming, 1200, "t1"},
        {"60分钟", true, 5, MWAlarm::kModeTiming, 3600, "t5"},
        {"2个", false, 0, MWAlarm::kModeCounting, 2, "c0"},
        {"6个", false, 4, MWAlarm::kModeCounting, 6, "c4"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        heard.clear();
        const auto& row = c.timing ? panel->timingButtons() : panel->countingButtons();
        EXPECT_EQ(TestDriver::findButton(c.words, panel->view()), row[static_cast<size_t>(c.index)]);
        ASSERT_TRUE(TestDriver::tapText(c.words));
        EXPECT_EQ(alarm()->state(), MWAlarm::kStateRunning);
        EXPECT_EQ(alarm()->mode(), c.mode);
        EXPECT_EQ(alarm()->remains(), c.remains);
        EXPECT_EQ(alarm()->isTicking(), c.timing);
        EXPECT_EQ(MWUserDefaults::alarmMode(), static_cast<uint64_t>(c.mode));
        EXPECT_EQ(MWUserDefaults::alarmIndex(), c.index);
        EXPECT_EQ(selection(), c.selected); // the other choice is no longer highlighted
        EXPECT_EQ(heard, std::vector<std::string>{kMWAlarmDidStartedNotification}); // replaced, not stopped
    }
    EXPECT_EQ(host->closed, 0); // the panel stays open after a choice
}

TEST_F(AlarmPanelTest, AFingerOnTheWordsOrTheCirclePicksTheChoice) {
    // Through the window's hit-testing, as a finger or a mouse: the middle of the words, their ends, and
    // the circle beside them.
    open();
    struct Case {
        bool timing;
        size_t index;
        double dx; // from the words' left edge, in points
        const char* selected;
    };
    const Case cases[] = {
        {false, 0, 20, "c0"}, // "2个"
        {true, 0, 35, "t0"},  // "10分钟"
        {true, 5, 2, "t5"},   // "60分钟"'s first character
        {false, 3, 68, "c3"}, // past "5个", still its column
        {true, 2, -14, "t2"}, // the circle of "30分钟"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        const auto& labels = c.timing ? panel->timingLabels() : panel->countingLabels();
        const auto& label = labels[c.index];
        const ui::Point at = label->convertPoint(ui::Point{c.dx, label->bounds().height() / 2}, nullptr);
        ASSERT_TRUE(TestDriver::tapAt(at));
        EXPECT_EQ(selection(), c.selected);
        EXPECT_EQ(alarm()->state(), MWAlarm::kStateRunning);
    }
    // Between two lines of choices nothing is picked by accident: the words' own line only.
    const auto& first = panel->timingLabels()[0];
    ASSERT_TRUE(TestDriver::tapAt(first->convertPoint(ui::Point{20, 30}, nullptr))); // "40分钟" below
    EXPECT_EQ(selection(), "t3");
}

TEST_F(AlarmPanelTest, TappingTheChosenButtonAgainCancels) {
    open();
    TestDriver::tap(panel->countingButtons()[1]);
    heard.clear();
    TestDriver::tap(panel->countingButtons()[1]);
    EXPECT_EQ(heard, std::vector<std::string>{kMWAlarmDidStopedNotification});
    EXPECT_EQ(alarm()->state(), MWAlarm::kStateIdle);
    EXPECT_EQ(selection(), "");
}

TEST_F(AlarmPanelTest, ReopeningHighlightsOnlyARunningChoice) {
    EXPECT_EQ(MWUserDefaults::alarmIndex(), 9999); // nothing chosen yet
    open();
    EXPECT_EQ(selection(), "");
    TestDriver::tap(panel->timingButtons()[3]);

    open();
    EXPECT_EQ(selection(), "t3");
    advance(40 * 60); // the timer runs out
    EXPECT_EQ(alarm()->state(), MWAlarm::kStateFinished);
    open();
    EXPECT_EQ(selection(), "");

    TestDriver::tap(panel->countingButtons()[2]);
    open();
    EXPECT_EQ(selection(), "c2");
    alarm()->stop();
    open();
    EXPECT_EQ(selection(), "");

    // A stored choice outside the rows (an older or damaged setting) highlights nothing.
    alarm()->startTiming(60);
    for (auto [mode, index] : {std::pair<uint64_t, int64_t>{0, 6}, {1, 5}, {2, 0}, {0, -1}}) {
        MWUserDefaults::setAlarmMode(mode);
        MWUserDefaults::setAlarmIndex(index);
        open();
        EXPECT_EQ(selection(), "") << mode << " " << index;
    }
}

TEST_F(AlarmPanelTest, ATapAboveTheBodyClosesItOnce) {
    open();
    TestDriver::tap(panel->timingButtons()[0]);
    ASSERT_TRUE(TestDriver::tapAt(ui::Point{160, 100}));
    EXPECT_EQ(host->closed, 0); // only after the slide
    TestDriver::tapAt(ui::Point{160, 100});
    advance(0.5);
    EXPECT_EQ(host->closed, 1);
    EXPECT_EQ(panel->contentView()->frame(), ui::Rect(0, 500, 320, 240));
    EXPECT_EQ(panel->view()->superview(), nullptr);
    EXPECT_EQ(alarm()->state(), MWAlarm::kStateRunning); // closing keeps the choice running

    // A second tap on a panel still on screen does nothing more.
    window->addSubview(panel->view());
    TestDriver::tap(panel->gestureView());
    advance(1);
    EXPECT_EQ(host->closed, 1);

    // The area answers to its word, as the command mode's `tap` finds it: the panel's way back.
    open();
    EXPECT_EQ(TestDriver::findView(MWNormalAlarmSettingViewController::kCloseWord), panel->gestureView());
    ASSERT_TRUE(TestDriver::tapText(MWNormalAlarmSettingViewController::kCloseWord));
    advance(0.5);
    EXPECT_EQ(host->closed, 2);
    EXPECT_EQ(panel->view()->superview(), nullptr);
}

TEST_F(AlarmPanelTest, FollowsTheTallScreen) {
    ui::Screen::main().setHeight(568);
    panel = std::make_shared<MWNormalAlarmSettingViewController>();
    EXPECT_EQ(panel->view()->frame(), ui::Rect(0, 0, 320, 568));
    EXPECT_EQ(panel->contentView()->frame(), ui::Rect(0, 588, 320, 240));
    EXPECT_EQ(panel->gestureView()->frame(), ui::Rect(0, 0, 320, 328));
    panel->show();
    advance(MWNormalAlarmSettingViewController::kSlideDuration);
    EXPECT_EQ(panel->contentView()->frame(), ui::Rect(0, 328, 320, 240));
}

} // namespace
