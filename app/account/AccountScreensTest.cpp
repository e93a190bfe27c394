// The command mode signs in against the content server and out again.
#include <gtest/gtest.h>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/shell/command/CommandServerTestSupport.h"
#include "testing/content-server/AccountServant.h"

namespace account_test {
namespace {

class AccountScreensTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
    }
    void TearDown() override {
        GWSignUpManager::sharedInstance()->closePage();
        CommandServerTest::TearDown();
    }
};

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

TEST_F(AccountScreensTest, ASignInWithoutNicknamePushesTheProfileFormSetAtStartUp) {
    content_server::AccountServant::shared().setNewUserProfile({}); // no nickname
    launchLater();
    ASSERT_EQ(run("open signin\n").size(), 2u);
    auto manager = GWSignUpManager::sharedInstance();
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return manager->page() && manager->page()->pageTitle() == "QQ登录"; },
        std::chrono::milliseconds(10000)));
    manager->page()->submitForm();
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [] { return std::dynamic_pointer_cast<MWLoginUserModifyController>(top()) != nullptr; },
        std::chrono::milliseconds(10000)));
    EXPECT_FALSE(std::dynamic_pointer_cast<MWLoginUserModifyController>(top())->needBackButton());
}

} // namespace
} // namespace account_test
