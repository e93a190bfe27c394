// The rest reminder overlay over a temporary home: the rows its wheels show, the interval buttons, and
// what closing stores.
#include "app/companion/MWZiruDaziAlarmView.h"

#include <gtest/gtest.h>

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/AppFolders.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using ui::TestDriver;

// Each test gets its own home folder, so values that one test stores cannot reach the next.
class MWZiruDaziAlarmViewTest : public ui::UiTest {
protected:
    // Adds the overlay to the fixture's window, which then holds it as a subview until it is
    // closed or removed. Stored values must be set before this call, because the wheels and
    // buttons take their first state from them.
    std::shared_ptr<MWZiruDaziAlarmView> open() {
        window->makeKeyAndVisible();
        auto alarm = MWZiruDaziAlarmView::create();
        window->addSubview(alarm);
        return alarm;
    }
    // Declared before appHome, which takes its path: the folder is created first and deleted last.
    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
};

TEST_F(MWZiruDaziAlarmViewTest, TheWheelsShowTheStoredTimeAndTurnBothWays) {
    MWUserDefaults::setZirudaziSleepTimeString("21:30:00");
    auto alarm = open();
    auto hours = alarm->hourWheel();
    auto minutes = alarm->minuteWheel();
    // The wheels turn both ways because their values repeat 200 times: 200 × 24 hours is 4800 rows
    // and 200 × 6 ten-minute steps is 1200. The selection starts in the middle of them: 100 × 24 +
    // 21 = 2421 for 21 o'clock, and 100 × 6 + 3 = 603 for 30 minutes.
    EXPECT_EQ(alarm->numberOfRowsInPickerView(*hours), 4800);
    EXPECT_EQ(alarm->numberOfRowsInPickerView(*minutes), 1200);
    EXPECT_EQ(hours->selectedRow(), 2421);
    EXPECT_EQ(minutes->selectedRow(), 603);
    EXPECT_EQ(hours->visibleTitles(), (std::vector<std::string>{"20时", "21时", "22时"}));
    EXPECT_EQ(minutes->visibleTitles(), (std::vector<std::string>{"20分", "30分", "40分"}));

    // Row 2421 - 22 = 2399, and 2399 % 24 = 23. For the minutes, 603 + 4 = 607, and 607 % 6 = 1,
    // the 10-minute row. Neither wheel carries over into the other.
    hours->turn(-22); // 21 → 23 of the day before
    minutes->turn(4); // 30 → 10 of the next hour
    EXPECT_TRUE(alarm->isModify());
    EXPECT_EQ(hours->visibleTitles()[1], "23时");
    EXPECT_EQ(alarm->sleepTimeHourString(), "23");
    EXPECT_EQ(alarm->sleepTimeMinString(), "10");
    // Single digits are padded with a space in the titles, not with a zero.
    EXPECT_EQ(alarm->titleForRow(*hours, 5), " 5时");
    EXPECT_EQ(alarm->titleForRow(*minutes, 0), " 0分");
    EXPECT_EQ(MWUserDefaults::zirudaziSleepTimeString(), "21:30:00") << "the sleep time waits for the close";
}

TEST_F(MWZiruDaziAlarmViewTest, TheStoredIntervalSelectsItsButtonAndAnyOtherValueReadsAsThirtyMinutes) {
    struct Case {
        int64_t stored;
        int index;
        int64_t after;
    };
    // The last three values belong to no button: they select index 2, and opening the view
    // overwrites them with 1800.
    const Case cases[] = {{600, 0, 600},   {1200, 1, 1200}, {1800, 2, 1800}, {2400, 3, 2400},
                          {3600, 4, 3600}, {0, 2, 1800},    {1000, 2, 1800}, {-5, 2, 1800}};
    for (const auto& c : cases) {
        MWUserDefaults::setInteger(c.stored, "udkey.zirudazi.relax_interval");
        auto alarm = open();
        EXPECT_EQ(alarm->selectedRelaxIndex(), c.index) << c.stored;
        EXPECT_EQ(MWUserDefaults::zirudaziRelaxIntervalSeconds(), c.after) << "stored at once: " << c.stored;
        // Without this the overlays of earlier rounds would pile up in the window.
        alarm->removeFromSuperview();
    }
}

TEST_F(MWZiruDaziAlarmViewTest, ATappedIntervalIsSavedAtOnceAndTheOthersAreCleared) {
    auto alarm = open();
    ASSERT_TRUE(TestDriver::tap(alarm->alarmButtons()[4]));
    EXPECT_EQ(alarm->selectedRelaxIndex(), 4);
    EXPECT_EQ(MWUserDefaults::zirudaziRelaxIntervalSeconds(), 3600);
    ASSERT_TRUE(TestDriver::tap(alarm->alarmButtons()[0]));
    EXPECT_EQ(alarm->selectedRelaxIndex(), 0);
    // A button's tag holds its position in the tens and its selection in the last digit. Here
    // button 0 reads 1 and button 4 is back at 40; had it stayed selected, it would read 41.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(alarm->alarmButtons()[i]->tag(), 10 * static_cast<int>(i) + (i == 0));
    EXPECT_EQ(MWUserDefaults::zirudaziRelaxIntervalSeconds(), 600);
}

TEST_F(MWZiruDaziAlarmViewTest, ClosingAlwaysSavesTheSleepTimeAndAnnouncesIt) {
    struct Case {
        std::string stored;
        std::string saved;
    };
    const Case cases[] = {
        {"", "22:00:00"},         // nothing stored
        {"07:35:00", "07:35:00"}, // minutes off the ten-minute grid come back unchanged
        {"9:5", "22:00:00"},      // too short to read
    };
    int announced = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        MWZiruDaziAlarmView::kWillDisappearNotification,
        [&announced](const core::Notification&) { ++announced; });
    for (const auto& c : cases) {
        MWUserDefaults::setString(c.stored, "udkey.zirudazi.sleep_time");
        auto alarm = open();
        // The wheel can only show 35 minutes as its 30 row, yet the close must write 35 back,
        // since no wheel was turned.
        if (c.stored == "07:35:00") {
            EXPECT_EQ(alarm->minuteWheel()->visibleTitles()[1], "30分");
        }
        ASSERT_TRUE(TestDriver::tapButton("关闭"));
        EXPECT_EQ(MWUserDefaults::zirudaziSleepTimeString(), c.saved) << c.stored;
        EXPECT_FALSE(alarm->superview());
    }
    // One announcement for each close, also in the round where the saved time equals the stored
    // one.
    EXPECT_EQ(announced, 3);
}

// A person reaches everything with a finger: a drag turns a wheel by whole rows, a tap on the row above or
// below the middle turns it by one, and a tap on an interval's words selects it.
TEST_F(MWZiruDaziAlarmViewTest, AFingerTurnsTheWheelsAndPicksAnIntervalByItsWords) {
    MWUserDefaults::setZirudaziSleepTimeString("21:30:00");
    auto alarm = open();
    auto hours = alarm->hourWheel();
    auto minutes = alarm->minuteWheel();

    // Dragging up by two row heights brings later rows to the middle, 21 to 23; dragging the
    // minutes down by one goes back from 30 to 20.
    ASSERT_TRUE(TestDriver::pan(hours, ui::Point{0, -2 * MWPickerWheelView::kRowHeight}));
    EXPECT_EQ(hours->visibleTitles()[1], "23时");
    EXPECT_EQ(alarm->sleepTimeHourString(), "23");
    ASSERT_TRUE(TestDriver::pan(minutes, ui::Point{0, MWPickerWheelView::kRowHeight}));
    EXPECT_EQ(alarm->sleepTimeMinString(), "20");

    ASSERT_TRUE(TestDriver::tapText("10分")); // the row shown above the middle
    EXPECT_EQ(minutes->visibleTitles()[1], "10分");
    ASSERT_TRUE(TestDriver::tapText("20分")); // now below it
    EXPECT_EQ(alarm->sleepTimeMinString(), "20");
    const int middle = hours->selectedRow();
    ASSERT_TRUE(TestDriver::tap(hours)); // the middle row: no turn
    EXPECT_EQ(hours->selectedRow(), middle);

    ASSERT_TRUE(TestDriver::tapText("40分钟"));
    EXPECT_EQ(alarm->selectedRelaxIndex(), 3);
    EXPECT_EQ(MWUserDefaults::zirudaziRelaxIntervalSeconds(), 2400);

    // The close joins both wheels and zero seconds into the stored form: 23, 20 and 00.
    ASSERT_TRUE(TestDriver::tapButton("关闭"));
    EXPECT_EQ(MWUserDefaults::zirudaziSleepTimeString(), "23:20:00");
}

} // namespace
