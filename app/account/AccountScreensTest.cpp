// The command mode signs in against the content server and out again.
#include <gtest/gtest.h>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/shell/command/CommandServerTestSupport.h"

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

} // namespace
} // namespace account_test
