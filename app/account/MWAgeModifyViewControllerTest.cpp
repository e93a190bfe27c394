// The birthday page: seeded from the stored birthday, closed by the confirmation, with the guest's
// statistics event only.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAgeModifyViewController.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/foundation/MWHelper.h"
#include "platform/core/PropertyList.h"

namespace account_test {
namespace {

// Runs on the shell fixture and reads the logged statistics calls to tell a guest's confirmation
// from a signed-in one.
class MWAgeModifyViewControllerTest : public ShellTest {
protected:
    static int guestEvents() {
        // Runs the main loop until idle before counting, so that events still queued there are in
        // the log.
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
    // The guest pass must come first, because the login record written in the second pass would
    // make a later guest pass signed in.
    for (bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        if (signedIn) {
            writeLoginRecord();
            writeProfile("宝宝", 1300000000);
        }
        // Emptied on each pass; otherwise the guest's event from the first pass would be counted
        // again in the second, which expects 0.
        sdk::TapLog::log().clear();
        auto nav = MWHelper::selectedNavigationController();
        ASSERT_TRUE(nav);
        auto page = std::make_shared<MWAgeModifyViewController>();
        nav->pushViewController(page, false);
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(page->title(), "生日修改");
        ASSERT_TRUE(page->confirmView());
        // The date written to the age file above has to come through storedBirthday into the
        // hosted view unchanged.
        EXPECT_EQ(page->confirmView()->birthday(), 1300000000);
        EXPECT_FALSE(page->confirmView()->viewWithTag(MWAgeConfirmView::kTopViewTag));
        // Keeps its own reference, because confirming makes the page give up confirmView_ while
        // buttonClick is still running on that view.
        auto confirm = page->confirmView();
        confirm->buttonClick();
        clock_.advance(1); // the animated pop ends
        core::RunLoop::main()->runUntilIdle();
        EXPECT_NE(nav->topViewController(), page);
        // Both passes close the page; only the guest's pass logs the event, once.
        EXPECT_EQ(guestEvents(), signedIn ? 0 : 1);
    }
}

} // namespace
} // namespace account_test
