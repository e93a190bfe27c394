// The command mode signs in against the content server and out again.
#include <gtest/gtest.h>

#include "app/account/GWLoginSetAction.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWGetActionUserInfo.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/account/photowall/MWPhotoWallViewController.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWAgePicker.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/home/MWBannerHelper.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "testing/content-server/AccountServant.h"

namespace account_test {
namespace {

// Drives the account pages through the command mode: a case launches the app, feeds command lines
// to run and checks the replies and the page that top() returns. Each run answers with one line
// ahead of the commands' own, so the first command's reply is lines[1]. Signing in goes through
// the content server, which SetUp resets. The sign-up manager and the shared login action outlive
// a case unless TearDown ends them.
class AccountScreensTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
    }
    // Page and login action end before the base fixture takes the app down.
    void TearDown() override {
        GWSignUpManager::sharedInstance()->closePage();
        GWLoginSetAction::destroy();
        CommandServerTest::TearDown();
    }
};

// The login checks come after the bogus sign-in, so they also show that a refused argument signs
// nobody in.
TEST_F(AccountScreensTest, SignsInAndOut) {
    launchLater();
    auto lines = run("open signin submit\nopen signout\nopen signin bogus\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "ok");
    EXPECT_EQ(lines[2], "ok");
    EXPECT_NE(lines[3].find("failed"), std::string::npos);
    EXPECT_FALSE(MWAccountCommonMethod::isLogin());
    EXPECT_FALSE(MWAccountCommonMethod::tencentAccessToken());
}

// The same command is sent before and after the sign-in: refused at lines[1], accepted at
// lines[3].
TEST_F(AccountScreensTest, ProfileFormOpensSignedInOnlyWithItsBackButton) {
    launchLater();
    auto lines = run("open profile\nopen signin submit\nopen profile\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("not signed in"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[3], "ok");
    auto form = std::dynamic_pointer_cast<MWLoginUserModifyController>(top());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->needBackButton());
}

// The first nickname command comes before the form is open and must be refused. The later ones
// work on one form, so the final checks show what the accepted commands left and that the refused
// ones changed nothing.
TEST_F(AccountScreensTest, ProfileCommandsWorkTheFormsPromptAndRegionSheet) {
    launchLater();
    auto lines = run(
        "profile nickname 豆豆\nopen signin submit\nopen profile\nprofile nickname 一二三四五六七八九十甲\n"
        "profile nickname   \nprofile region 中国 广东省 深圳市\nprofile region 中国 北京市 深圳市\n");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_NE(lines[1].find("not on screen"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[4], "ok");
    EXPECT_NE(lines[5].find("failed"), std::string::npos) << "white space alone is refused";
    EXPECT_EQ(lines[6], "ok");
    EXPECT_NE(lines[7].find("no \"深圳市\""), std::string::npos) << "Beijing's districts only: " << lines[7];
    auto form = std::dynamic_pointer_cast<MWLoginUserModifyController>(top());
    ASSERT_TRUE(form);
    // Eleven characters were entered and ten are kept: the closing 甲 is cut off. The white-space
    // nickname after it left this value alone.
    EXPECT_EQ(form->rowContent(1, 0), "一二三四五六七八九十");
    EXPECT_EQ(form->rowContent(1, 3), "广东省 深圳市");
    ASSERT_TRUE(form->userInfo().district);
    // Still the code from the first pick, because the failed second one must not touch the stored
    // district.
    EXPECT_EQ(form->userInfo().district->code(), "440300");
    EXPECT_FALSE(form->currentActionSheet()) << "a failed pick closes its sheet";
}

TEST_F(AccountScreensTest, OwnBabyShowPageOpensAsMyShow) {
    launchLater();
    // The last command names no user id, which stands for the signed-in user.
    auto lines = run("open myshow\nopen signin submit\nopen myshow\nback\nopen babyshow\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[1].find("not signed in"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[3], "ok");
    EXPECT_EQ(lines[5], "ok");
    // The class tells the two kinds of page apart: another user's page would be a
    // MWSomebodyHomePageController and the cast would give null.
    auto own = std::dynamic_pointer_cast<MWMyHomePageController>(top());
    ASSERT_TRUE(own) << "the signed-in user's own page, not another user's";
    EXPECT_EQ(std::to_string(own->userId()), MWAccountCommonMethod::tencentGarrowUser().value_or(""));
    advance(5);
}

// A tap on the strip of the own page's header opens the own photo wall page.
TEST_F(AccountScreensTest, TheOwnPagesPhotoStripOpensTheOwnWall) {
    launchLater();
    advance(5); // the splash leaves
    // back() is the reply to "open myshow", the last command of the two.
    ASSERT_EQ(run("open signin submit\nopen myshow\n").back(), "ok");
    auto page = std::dynamic_pointer_cast<MWMyHomePageController>(top());
    ASSERT_TRUE(page);
    // The waiting view covers the strip's foot until the first page of works has come.
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return !page->isWaiting(); }, std::chrono::seconds(10)));
    auto lines = run("tap 照片墙\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    EXPECT_TRUE(std::dynamic_pointer_cast<MWPhotoWallViewController>(top()));
    advance(5);
}

TEST_F(AccountScreensTest, ASignInWithoutNicknamePushesTheProfileFormSetAtStartUp) {
    // Set before the launch, so the profile is already without a name when the sign-in asks for
    // it.
    content_server::AccountServant::shared().setNewUserProfile({}); // no nickname
    launchLater();
    // Without "submit" the command only opens the login page. Its title shows that it has loaded,
    // and only then is the form submitted by hand.
    ASSERT_EQ(run("open signin\n").size(), 2u);
    auto manager = GWSignUpManager::sharedInstance();
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return manager->page() && manager->page()->pageTitle() == "QQ登录"; },
        std::chrono::milliseconds(10000)));
    manager->page()->submitForm();
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [] { return std::dynamic_pointer_cast<MWLoginUserModifyController>(top()) != nullptr; },
        std::chrono::milliseconds(10000)));
    // Here the form belongs to the sign-in and offers no way back, unlike the one opened by the
    // profile command.
    EXPECT_FALSE(std::dynamic_pointer_cast<MWLoginUserModifyController>(top())->needBackButton());
}

TEST_F(AccountScreensTest, ABirthdayPickedOnTheAgePageReachesTheSignedInProfileAndTheServer) {
    launchLater();
    ASSERT_EQ(run("open signin submit\n").back(), "ok");
    auto& servant = content_server::AccountServant::shared();
    // Taken before the click, because the sign-in may have saved a profile already; only a higher
    // count proves the new save.
    const size_t saves = servant.profileSaveCount();
    const int64_t user = std::stoll(MWAccountCommonMethod::tencentGarrowUser().value_or("0"));
    const double picked = 1278633600; // 2010-07-09 08:00 Shanghai
    auto page = MWAgeConfirmView::show(1293840000);
    page->picker()->datePickerChangeDate(picked);
    // The value the picker holds after the change is what profile and server must show; it need
    // not equal the picked second.
    const int64_t chosen = int64_t(page->picker()->date());
    page->buttonClick();
    // The local profile must have the birthday as soon as the click returns. The server gets it
    // later through the background save, hence the wait.
    EXPECT_EQ(MWGetActionUserInfo::getInfoFromLocal()->birthday, chosen);
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return servant.profileSaveCount() > saves; },
                                                std::chrono::milliseconds(10000)));
    EXPECT_EQ(servant.profileOf(user).birthday, chosen);
    // The shared background save ends with its reply, before the next case.
    EXPECT_TRUE(core::RunLoop::main()->runUntil([] { return !GWLoginSetAction::currentBackgroundAction(); },
                                                std::chrono::milliseconds(10000)));
}

// The request's mainID becomes the page's user. With 0 there is no user to show and no page is
// made.
TEST_F(AccountScreensTest, AUserPageLinkOpensThatUsersBabyShowPage) {
    launchLater();
    MWScreenRequest request;
    request.screen = kMWScreenUserPage;
    request.mainID = 7;
    auto page = std::dynamic_pointer_cast<MWSomebodyHomePageController>(MWBannerHelper::makeScreen(request));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->userId(), 7u);
    request.mainID = 0;
    EXPECT_FALSE(MWBannerHelper::makeScreen(request));
}

} // namespace
// Both pages are refused while signed out. Once signed in, "x" is still no position, so no pager
// opens and the photo wall stays on top.
TEST_F(AccountScreensTest, ThePhotoWallAndItsPagerOpenSignedInOnly) {
    launchLater();
    auto lines =
        run("open photowall\nopen bigphoto 0\nopen signin submit\nopen photowall\nopen bigphoto x\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[1].find("not signed in"), std::string::npos);
    EXPECT_NE(lines[2].find("failed"), std::string::npos);
    EXPECT_EQ(lines[3], "ok");
    EXPECT_EQ(lines[4], "ok");
    EXPECT_NE(lines[5].find("no photo position"), std::string::npos);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWPhotoWallViewController>(top()));
    advance(5);
}

} // namespace account_test
