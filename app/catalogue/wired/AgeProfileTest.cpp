// The birthday page and the signed-in profile: the start-up seed is the profile's birthday, and a picked
// birthday that differs from it is handed to the account (an equal one is not). The command mode's age
// screens.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

#include "app/account/MWAccountCommonMethod.h"
#include "app/catalogue/AgeTestSupport.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWAgePicker.h"
#include "app/catalogue/MWAgeSelectViewController.h"
#include "app/driver/CommandMode.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Keychain.h"

namespace age_test {
namespace {

// Puts a recording handler in place of the account's, so that a test can see which birthdays the
// page hands on and how often.
class AgeProfileTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        core::files::createFolders(core::AppFolders::preferences());
        MWDataManager::destroyInstance();
        // The handler captures this fixture and is held statically by the page's class, so
        // TearDown has to replace it before the fixture is destroyed.
        MWAgeConfirmView::setProfileBirthdayHandler([this](int32_t seconds) { handed.push_back(seconds); });
    }
    void TearDown() override {
        MWAgeConfirmView::setProfileBirthdayHandler({});
        MWGetAgesAction::destroyInstance();
        MWDataManager::destroyInstance();
        ShellTest::TearDown();
    }
    // Builds a signed-in state from its stored parts: three login entries in the keychain and the
    // user's property list with the birthday. Calling it again overwrites the birthday, which is
    // how a test changes the profile midway. A failed ASSERT leaves only this helper, not the test
    // that called it.
    static void signInWithBirthday(int64_t birthday) {
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"garrowUser", "77"}, {"openID", "o"}, {"accessToken", "t"}}) {
            core::KeychainQuery query{MWAccountCommonMethod::kLoginRecordService, std::nullopt, key};
            ASSERT_TRUE(core::Keychain::shared()
                            ->set(query, {MWAccountCommonMethod::kLoginRecordService, "", key, value})
                            .ok());
        }
        // The folder has to be there before the property list is written into it.
        core::files::createFolders(MWUtilityClass::fileWithPath("userInfo"));
        ASSERT_TRUE(core::PropertyList::write(MWUtilityClass::fileWithPath("userInfo/userInfo.plist"),
                                              core::Json{{"userBirthday", birthday}, {"userName", "宝宝"}})
                        .ok());
    }
    // Birthdays handed to the account, in seconds since 1970 and in the order of the calls.
    std::vector<int32_t> handed;
};

TEST_F(AgeProfileTest, SignedInBirthdaySeedsThePageAndOnlyAChangeIsHandedOn) {
    const auto born = static_cast<int64_t>(day(2011, 3, 1));
    // Checked before the sign-in, so the value found afterwards can only come from the stored
    // profile.
    EXPECT_EQ(MWAgeConfirmView::profileBirthday(), 0) << "signed out";
    signInWithBirthday(born);
    EXPECT_EQ(MWAgeConfirmView::profileBirthday(), born);
    MWUserDefaults::setInternalVersion(3900); // an upgrade, whose migration keeps the login
    launch(); // a first start: no birthday file yet, so the page comes, seeded by the profile
    // The launch hands birthdays to the account's own handler; this test watches them instead.
    MWAgeConfirmView::setProfileBirthdayHandler([this](int32_t seconds) { handed.push_back(seconds); });
    auto page = std::dynamic_pointer_cast<MWAgeConfirmView>(viewWithTag(kMWAgeConfirmViewTag));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->birthday(), born);
    auto picker = page->picker();
    ASSERT_TRUE(picker);
    auto c = core::dateComponents(picker->date());
    EXPECT_EQ(c.year, 2011);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 1);
    // The profile is rewritten with the picker's exact value, so the two are equal to the second
    // even if the picker's date carries another time of day than the seed.
    signInWithBirthday(static_cast<int64_t>(picker->date()));
    page->buttonClick();
    EXPECT_TRUE(handed.empty()) << "the profile already has that birthday";

    // A different day is handed to the account.
    page = MWAgeConfirmView::show(static_cast<double>(born));
    // The profile still holds the day in March 2011, so 9 July 2010 differs from it and has to be
    // handed on.
    page->picker()->datePickerChangeDate(day(2010, 7, 9));
    page->buttonClick();
    // A size of one also shows that the first confirm added nothing, and it guards the index
    // below.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], static_cast<int32_t>(day(2010, 7, 9)));
}

TEST_F(AgeProfileTest, CommandModeOpensTheAgeScreens) {
    launchLater();
    CommandMode mode;
    std::ostringstream out;
    // A word that is not a number is refused as a whole: the command fails, and no page opens with
    // a default date instead.
    EXPECT_FALSE(mode.execute("open birthday soon", out).ok);
    EXPECT_FALSE(viewWithTag(kMWAgeConfirmViewTag));
    const auto seed = static_cast<uint32_t>(day(2012, 8, 8));
    ASSERT_TRUE(mode.execute("open birthday " + std::to_string(seed), out).ok);
    auto page = std::dynamic_pointer_cast<MWAgeConfirmView>(viewWithTag(kMWAgeConfirmViewTag));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->birthday(), static_cast<int32_t>(seed));
    // The page is taken away so that the chooser is opened over the plain tab bar.
    page->removeFromSuperview();

    auto tabs = MWIPhoneStartEngine::sharedInstance()->tabBarController();
    ASSERT_TRUE(mode.execute("open agechooser", out).ok);
    // The chooser is presented inside a navigation controller, so the presented controller is the
    // wrapper and the chooser is its top one.
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(tabs->presentedViewController());
    ASSERT_TRUE(nav);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWAgeSelectViewController>(nav->topViewController()));
    // The first chooser is still presented at this point, which is what makes the second command
    // fail.
    auto again = mode.execute("open agechooser", out);
    EXPECT_FALSE(again.ok) << "one chooser at a time";
}

TEST_F(AgeProfileTest, APageOpenedAgainWithoutASeedShowsTheStoredBirthday) {
    launchLater();
    CommandMode mode;
    std::ostringstream out;
    // The order of the cases matters: the one without a stored birthday has to run first, because
    // the file saved for the second stays on disk. Without a file the page falls back to 1 January
    // 2012.
    struct Case {
        std::optional<core::TimePoint> stored;
        int year, month, day;
    } cases[] = {{std::nullopt, 2012, 1, 1}, {day(2010, 5, 6), 2010, 5, 6}};
    for (const auto& c : cases) {
        if (c.stored) MWAgeConfirmView::saveToFile(c.stored);
        ASSERT_TRUE(mode.execute("open birthday", out).ok);
        auto page = std::dynamic_pointer_cast<MWAgeConfirmView>(viewWithTag(kMWAgeConfirmViewTag));
        // The picker is checked together with the page, since the next line reads its date.
        ASSERT_TRUE(page && page->picker());
        const auto shown = core::dateComponents(page->picker()->date());
        EXPECT_EQ(shown.year, c.year);
        EXPECT_EQ(shown.month, c.month);
        EXPECT_EQ(shown.day, c.day);
        // Its confirm button is a picture with the title drawn in: it answers to that title.
        auto confirm = page->viewWithTag(MWAgeConfirmView::kConfirmButtonTag);
        ASSERT_TRUE(confirm);
        EXPECT_EQ(ui::TestDriver::textOf(*confirm), MWAgeConfirmView::kConfirmTitle);
        // Both rounds look the page up by the same tag, so the old page has to go or the next
        // lookup could find it again.
        page->removeFromSuperview();
    }
}

} // namespace
} // namespace age_test
