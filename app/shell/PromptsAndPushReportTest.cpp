// The review prompt's day counting, the eye-care limit and the daily push-permission record.
#include <gtest/gtest.h>

#include "app/foundation/MWUtilityClass.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"

TEST_F(ShellTest, ReviewPromptIsDueFromTheFourthDayOfUseUntilAnswered) {
    int posted = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "showReviewAlert", [&](const core::Notification&) { ++posted; });
    // Activations: days 1, 1, 2, 3 post nothing; day 4 posts, and again later that day.
    const std::pair<double, int> steps[] = {{0, 0}, {3600, 0}, {86400, 0}, {86400, 0}, {86400, 1}, {60, 2}};
    for (const auto& [wait, expected] : steps) {
        clock_.advance(wait);
        MWUtilityClass::showReviewLogic();
        EXPECT_EQ(posted, expected);
    }
    // "Later" starts the count again; "no more" ends it.
    MWUtilityClass::resetReviewInfo();
    EXPECT_EQ(MWUserDefaults::reviewInfo()["reviewLaterCount"], 1);
    MWUtilityClass::showReviewLogic();
    EXPECT_EQ(posted, 2);
    MWUtilityClass::setShowReviewEnable(false);
    clock_.advance(10 * 86400);
    MWUtilityClass::showReviewLogic();
    EXPECT_EQ(posted, 2);
}

TEST_F(ShellTest, ShareCountAndSevenDayWindow) {
    // Plays on days 1, 9 and 17 give no close pair; a play on day 18 drops day 1 and pairs 17 and 18.
    for (int day : {0, 8, 8}) {
        clock_.advance(day * 86400.0);
        MWUtilityClass::setValidPlayForParentingDic();
    }
    EXPECT_EQ(MWUserDefaults::parentingContinuousUsed()["Count"], 0);
    clock_.advance(86400);
    MWUtilityClass::setValidPlayForParentingDic();
    EXPECT_EQ(MWUserDefaults::parentingContinuousUsed()["Count"], 1);
    EXPECT_TRUE(MWUtilityClass::checkIsBelowSevenDays(0, 604799.9));
    EXPECT_FALSE(MWUtilityClass::checkIsBelowSevenDays(604800, 0));
}

TEST_F(ShellTest, EyeCareLimitAllowsTheDailyCountThenRefuses) {
    auto defaults = core::UserDefaults::standard();
    (void)defaults->setInteger("eyeCareUserSetCount", 2);
    EXPECT_FALSE(MWUtilityClass::eyeCarePlayCount());
    EXPECT_FALSE(MWUtilityClass::eyeCarePlayCount());
    EXPECT_TRUE(MWUtilityClass::eyeCarePlayCount());
    clock_.advance(86400);
    EXPECT_FALSE(MWUtilityClass::eyeCarePlayCount());
    (void)defaults->setInteger("eyeCareUserSetCount", -1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(MWUtilityClass::eyeCarePlayCount());
    }
}

TEST_F(ShellTest, PushPermissionRecordBecomesOneOnANewDayAndTwoWhenTurnedOff) {
    auto defaults = core::UserDefaults::standard();
    auto status = [&] { return defaults->integer("UDKey_PushReportStatus_Status"); };
    MWPushReportManager::start(); // not registered: nothing known
    EXPECT_EQ(status(), 0);
    sdk::PushService::shared().registerForRemoteNotificationTypes(sdk::RemoteNotificationTypeAlert);
    MWPushReportManager::start(); // same day: stays
    EXPECT_EQ(status(), 0);
    clock_.advance(86400);
    MWPushReportManager::start();
    EXPECT_EQ(status(), 1);
    sdk::PushService::shared().setEnabledRemoteNotificationTypes(sdk::RemoteNotificationTypeNone);
    MWPushReportManager::start(); // turned off, same day: 2
    EXPECT_EQ(status(), 2);
    sdk::PushService::shared().setEnabledRemoteNotificationTypes(sdk::RemoteNotificationTypeAlert);
    clock_.advance(86400);
    MWPushReportManager::start();
    EXPECT_EQ(status(), 2); // final
}
