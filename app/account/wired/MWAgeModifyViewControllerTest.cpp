// The birthday page: seeded from the stored birthday, closed by the confirmation, with the guest's
// statistics event only.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAgeModifyViewController.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/TestDriver.h"

namespace account_test {
namespace {

class MWAgeModifyViewControllerTest : public ShellTest {
protected:
    static int guestEvents() {
        core::RunLoop::main()->runUntilIdle();
        int count = 0;
        for (auto& c : sdk::TapLog::log().callsNamed("event")) {
            if (c.args.value("event", "") == "MWStat_4_3_UnLoginAageClicked") ++count;
        }
        return count;
    }
};

TEST_F(MWAgeModifyViewControllerTest, OpensOnTheStoredBirthdayAndClosesOnConfirmation) {
    launchLater(); // stores an age file without a date
    EXPECT_EQ(MWAgeModifyViewController::storedBirthday(), 0);
    ASSERT_TRUE(core::PropertyList::write(core::AppFolders::documents() + "/ageDate/ageDate.plist",
                                          core::Json::array({core::PropertyList::makeDate(1300000000)}))
                    .ok());
    for (bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        if (signedIn) {
            writeLoginRecord();
            writeProfile("宝宝", 1300000000);
        }
        sdk::TapLog::log().clear();
        auto nav = MWHelper::selectedNavigationController();
        ASSERT_TRUE(nav);
        auto page = std::make_shared<MWAgeModifyViewController>();
        nav->pushViewController(page, false);
        core::RunLoop::main()->runUntilIdle();
        ASSERT_TRUE(page->customTitleView());
        EXPECT_TRUE(ui::TestDriver::findView("生日修改", page->customTitleView()));
        ASSERT_TRUE(page->confirmView());
        EXPECT_EQ(page->confirmView()->birthday(), 1300000000);
        EXPECT_FALSE(page->confirmView()->viewWithTag(MWAgeConfirmView::kTopViewTag));
        auto confirm = page->confirmView();
        confirm->buttonClick();
        clock_.advance(1); // the animated pop ends
        core::RunLoop::main()->runUntilIdle();
        EXPECT_NE(nav->topViewController(), page);
        EXPECT_EQ(guestEvents(), signedIn ? 0 : 1);
    }
}

// Pushed from the My tab, the page has the bar's back arrow (the audit finds a way back), on its first
// showing and again after a screen pushed over it has gone; the arrow goes back without saving.
TEST_F(MWAgeModifyViewControllerTest, HasAWayBackOnEveryShowing) {
    launchLater();
    advance(2); // the splash leaves (the audit judges no screen under it)
    auto nav = MWHelper::selectedNavigationController();
    ASSERT_TRUE(nav);
    auto page = std::make_shared<MWAgeModifyViewController>();
    nav->pushViewController(page, false);
    core::RunLoop::main()->runUntilIdle();
    auto noWayBack = [] { return ui::ScreenAudit().findingsUnder({ui::AuditRule::NoWayBack}); };
    EXPECT_EQ(noWayBack(), std::vector<std::string>{});
    ASSERT_TRUE(page->leftItemButton());
    EXPECT_EQ(page->leftItemButton()->currentImageName(), "nav_back_arrow_2.png");
    page->removeCustomBackButton();
    EXPECT_EQ(noWayBack().size(), 1u) << "the audit judges this page: without the arrow it is a dead end";

    nav->pushViewController(std::make_shared<MWAgeModifyViewController>(), false);
    nav->popViewController(false);
    core::RunLoop::main()->runUntilIdle();
    ASSERT_EQ(nav->topViewController(), page);
    ASSERT_TRUE(page->leftItemButton()) << "the arrow comes back with the page";
    EXPECT_EQ(noWayBack(), std::vector<std::string>{});

    sdk::TapLog::log().clear();
    ASSERT_TRUE(ui::TestDriver::tap(page->leftItemButton()));
    clock_.advance(1); // the animated pop ends
    core::RunLoop::main()->runUntilIdle();
    EXPECT_NE(nav->topViewController(), page);
    EXPECT_EQ(guestEvents(), 0) << "going back is no confirmation";
}

} // namespace
} // namespace account_test
