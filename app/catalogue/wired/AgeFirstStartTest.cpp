// The first start end to end against the content server: the launch fetches the age plans, the birthday
// page beneath the welcome pages takes a birthday through its wheels (leap day, month end) and makes its
// plan current; the age chooser then replaces that plan by the user's choice.
#include <gtest/gtest.h>

#include "app/catalogue/AgeTestSupport.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWAgePicker.h"
#include "app/catalogue/MWAgeSelectCell.h"
#include "app/catalogue/MWAgeSelectViewController.h"
#include "app/kit/common/MWShareNavigationController.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/ShellTestSupport.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"

namespace age_test {
namespace {

// Runs the app's launch against the content server. The age plans, the chosen plan and the
// birthday pass through real files and settings, so the tests can check both what the screens show
// and what was stored.
class AgeFirstStartTest : public ShellServerTest<AgeFirstStartTest> {
protected:
    void SetUp() override {
        ShellServerTest::SetUp();
        core::files::createFolders(core::AppFolders::preferences());
        // Both singletons outlive a test. A plan cached by MWDataManager in an earlier test would
        // otherwise answer before the files of this one are read.
        MWGetAgesAction::destroyInstance();
        MWDataManager::destroyInstance();
    }
    void TearDown() override {
        MWGetAgesAction::destroyInstance();
        MWDataManager::destroyInstance();
        ShellTest::TearDown();
    }

    // Turns a wheel to a zero-based row by dragging it the distance between where it stands and
    // where the row lies. A row further down gives a negative distance, which is an upward drag
    // and raises the offset. The second of driver time afterwards lets the wheel settle before its
    // value is read.
    static void spinTo(const std::shared_ptr<MWAgePickerView>& wheel, int row) {
        wheel->tableView()->drag(0, wheel->tableView()->contentOffset().y - wheel->offsetForRow(row));
        ui::TestDriver::advance(1);
    }
    // Waits up to ten seconds for the launch's fetch to reach the disk. It reads the plan file and
    // not a cache, and a stored list without plans does not count, so a true result means the
    // lookups by range have something to match.
    static bool plansStored() {
        return core::RunLoop::main()->runUntil(
            [] {
                auto stored = MWTab2CommonMethods::getAgePlanDic();
                return stored && !stored->items.empty();
            },
            std::chrono::seconds(10));
    }
};

TEST_F(AgeFirstStartTest, BirthdayPageThenAgeChooserDecideTheCurrentAge) {
    int birthdayPosts = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kNotificationUpdateBirthday, [&](const core::Notification&) { ++birthdayPosts; });

    auto engine = launch();
    ASSERT_TRUE(plansStored()) << "the launch fetches the age plans";
    // Exactly one request went out, and it carried stamp 0 because no list was stored yet.
    EXPECT_EQ(AgeServant::shared().receivedStamps(), (std::vector<uint32_t>{0}));
    viewWithTag(kMWNewSplash40ViewTag)->removeFromSuperview(); // the welcome pages are done

    auto page = std::dynamic_pointer_cast<MWAgeConfirmView>(viewWithTag(kMWAgeConfirmViewTag));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->birthday(), 0);
    auto picker = page->picker();
    ASSERT_TRUE(picker);
    // Reads the picker anew at each call, so the same lambda shows the date after every turn of a
    // wheel.
    auto shown = [&] { return core::dateComponents(picker->date()); };
    EXPECT_EQ(shown().year, 2012) << "no birthday known: 1 January 2012";
    EXPECT_EQ(shown().month, 1);

    // Rows count from zero while dateComponents counts months and days from one: row 1 is month 2,
    // and row 28 is day 29.
    spinTo(picker->monthPicker(), 1); // February
    spinTo(picker->dayPicker(), 28);  // the 29th of a leap year
    EXPECT_EQ(shown().day, 29);
    // The year wheel starts at 1970, so 2011 is row 41. Leaving the leap year 2012 with 29
    // February set forces the day back to 28, which is row 27.
    spinTo(picker->yearPicker(), 2011 - 1970);
    EXPECT_EQ(shown().month, 2);
    EXPECT_EQ(shown().day, 28) << "a common year has no 29 February";
    EXPECT_EQ(picker->dayPicker()->selectedIndex(), 27);
    spinTo(picker->dayPicker(), 27);
    spinTo(picker->monthPicker(), 11); // December 2011: three calendar years before 2014
    // Taken before the tap, because the confirm button removes the page; the stored birthday is
    // compared with it afterwards.
    const core::TimePoint picked = picker->date();
    EXPECT_EQ(shown().month, 12);

    // Starts from the home tab, so that the move to tab 1 on confirming can be seen.
    engine->tabBarController()->setSelectedIndex(0);
    ASSERT_TRUE(ui::TestDriver::tap(page->viewWithTag(MWAgeConfirmView::kConfirmButtonTag)));
    EXPECT_FALSE(viewWithTag(kMWAgeConfirmViewTag)) << "the page is gone";
    EXPECT_EQ(birthdayPosts, 1);
    ASSERT_TRUE(MWTab2CommonMethods::storedBirthday());
    EXPECT_EQ(*MWTab2CommonMethods::storedBirthday(), picked);
    EXPECT_EQ(MWDataManager::shareInstance()->getCurrentAgeID(), 2u) << "3 years: the \"3-4\" plan";
    // The setting now holds the plan id too, so getCurrentAgeID() answers from the setting and no
    // longer needs the birthday file.
    EXPECT_EQ(MWUserDefaults::userAgeID(), 2);
    EXPECT_EQ(MWUserDefaults::normalPlayMode(), 0) << "older than 2: the list plays in order";
    EXPECT_EQ(engine->tabBarController()->selectedIndex(), 1) << "from the home tab to the category tab";

    // The age chooser lists the stored plans with the current one marked; a choice replaces it.
    auto chooser = std::make_shared<MWAgeSelectViewController>();
    auto tabs = engine->tabBarController();
    tabs->presentViewController(MWShareNavigationController::create(chooser), false);
    advance(0.5);
    auto plans = chooser->plans();
    ASSERT_EQ(plans.size(), 4u);
    // Plans are listed in stored order, so index 1 is the plan with id 2, the one the birthday led
    // to.
    EXPECT_TRUE(plans[1]->isSelected);
    auto row =
        std::dynamic_pointer_cast<MWAgeSelectCell>(chooser->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel()->text(), "3-4");
    EXPECT_FALSE(row->bgView()->isHidden());

    // Row 2 is the plan with id 3, which the stored birthday alone would not give: it still means
    // 3 years and so plan 2.
    chooser->tableView()->userSelectRow({0, 2});
    advance(0.5);
    EXPECT_EQ(MWUserDefaults::userAgeID(), 3);
    EXPECT_EQ(MWDataManager::shareInstance()->getCurrentAgeID(), 3u);
    // Counting the marks over the whole list shows that the old one was taken away, which a look
    // at the new row alone would miss.
    int marked = 0;
    for (const auto& p : chooser->plans())
        marked += p->isSelected ? 1 : 0;
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(chooser->plans()[2]->isSelected);
    EXPECT_FALSE(tabs->presentedViewController()) << "the chooser closed";
    EXPECT_EQ(MWTab2CommonMethods::getCurrentAgeID(), 3u) << "the choice wins over the birthday";
}

TEST_F(AgeFirstStartTest, ChooserWithoutPlansOnlyCloses) {
    auto engine = launchLater();
    ASSERT_TRUE(plansStored());
    // The file is removed only after the plans have arrived; removed earlier, it could be written
    // again by the launch's own fetch.
    std::filesystem::remove(MWTab2CommonMethods::agePlanFilePath());
    auto chooser = std::make_shared<MWAgeSelectViewController>();
    auto tabs = engine->tabBarController();
    tabs->presentViewController(MWShareNavigationController::create(chooser), false);
    advance(0.5);
    EXPECT_TRUE(chooser->itemArray().empty());
    chooser->backItemClicked();
    advance(0.5);
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_EQ(MWUserDefaults::userAgeID(), 0) << "nothing chosen";
}

TEST_F(AgeFirstStartTest, YoungChildRepeatsOneStoryAndOtherTabsStay) {
    auto engine = launchLater();
    ASSERT_TRUE(plansStored());
    engine->tabBarController()->setSelectedIndex(3);
    auto page = MWAgeConfirmView::show(0);
    // Only the year is turned, to row 44. The page opened without a seed stands at 1 January 2012,
    // so the date becomes January 2014, and 2014 - 2014 = 0 years falls in the range from 0 to 2.
    spinTo(page->picker()->yearPicker(), 2014 - 1970); // born in January of this year
    EXPECT_EQ(core::dateComponents(page->picker()->date()).month, 1);
    ASSERT_TRUE(ui::TestDriver::tap(page->viewWithTag(MWAgeConfirmView::kConfirmButtonTag)));
    EXPECT_EQ(MWUserDefaults::normalPlayMode(), 4) << "years 0: one story repeats";
    EXPECT_EQ(MWDataManager::shareInstance()->getCurrentAgeID(), 1u) << "the \"0-2\" plan";
    // Tab 3 was selected before the page opened. Confirming moves on from the home tab, as the
    // first test shows, but leaves this one alone.
    EXPECT_EQ(engine->tabBarController()->selectedIndex(), 3) << "another tab stays";
}

} // namespace
} // namespace age_test
