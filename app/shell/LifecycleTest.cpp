// The life cycle after launch: resign/active, background/foreground with the cache drop, forced update,
// pushes, URL callbacks and remote-control events.
#include <gtest/gtest.h>

#include "app/foundation/MWDataManager.h"
#include "app/shell/ShellTestSupport.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"

namespace {
size_t totalTimeEvents() {
    return sdk::TapLog::log().count("beginEvent");
}
} // namespace

TEST_F(ShellTest, ResignThenActiveResendsCheckinAndConfigurationOnce) {
    auto engine = launchLater();
    EXPECT_EQ(count(engine->launchLog(), "checkin"), 1u); // the launch's activation does not double it
    EXPECT_EQ(count(engine->launchLog(), "configuration"), 1u);

    auto& app = ui::Application::shared();
    app.resignActive(); // the notification centre pulled down...
    EXPECT_TRUE(engine->isFromBackground());
    app.becomeActive(); // ...and let go
    EXPECT_EQ(count(engine->launchLog(), "checkin"), 2u);
    EXPECT_EQ(count(engine->launchLog(), "configuration"), 2u);
    EXPECT_FALSE(engine->isFromBackground());
    app.becomeActive(); // an activation without resigning sends nothing more
    EXPECT_EQ(count(engine->launchLog(), "checkin"), 2u);
}

TEST_F(ShellTest, BackgroundAndForegroundFollowTheTable) {
    MWUserDefaults::setInteger(100, "next_clear_catch");
    auto engine = launchLater();
    advance(1.5);
    auto cacheBefore = MWDataManager::shareInstance();
    auto& app = ui::Application::shared();

    app.enterBackground();
    EXPECT_TRUE(engine->isAppBackgroundNow());
    EXPECT_TRUE(engine->isFromBackground());
    EXPECT_FALSE(MWStatHelper::isAppUsedPeriodOpen()); // nothing plays: the period is closed

    // Back within the interval and on the same day: no splash, caches kept.
    advance(30);
    app.enterForeground();
    app.becomeActive();
    EXPECT_FALSE(engine->isAppBackgroundNow());
    EXPECT_EQ(count(engine->launchLog(), "dailySplash"), 0u);
    EXPECT_EQ(count(engine->launchLog(), "dropCaches"), 0u);
    EXPECT_EQ(MWDataManager::shareInstance(), cacheBefore);
    EXPECT_EQ(count(engine->launchLog(), "checkin"), 2u);

    // After the interval: the caches are dropped (a new cache object), once.
    app.enterBackground();
    clock_.advance(100);
    app.enterForeground();
    EXPECT_EQ(count(engine->launchLog(), "dropCaches"), 1u);
    EXPECT_NE(MWDataManager::shareInstance(), cacheBefore);
    app.becomeActive();

    // The next day: the daily splash shows once, then the second return that day shows none.
    app.enterBackground();
    clock_.advance(24 * 3600);
    app.enterForeground();
    EXPECT_EQ(count(engine->launchLog(), "dailySplash"), 1u);
    EXPECT_TRUE(viewWithTag(kMWSplashViewTag));
    app.becomeActive();
    advance(1.5);
    EXPECT_FALSE(viewWithTag(kMWSplashViewTag));
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(count(engine->launchLog(), "dailySplash"), 1u);

    const size_t begun = totalTimeEvents();
    app.becomeActive();
    core::RunLoop::main()->runUntilIdle();   // the analytics calls run on the main run loop
    EXPECT_EQ(totalTimeEvents(), begun + 1); // every activation starts the total-time event
    app.terminate();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(sdk::TapLog::log().last("endEvent").args.dump().find("MWStat_4_3_total_time") !=
                  std::string::npos,
              true);
}

TEST_F(ShellTest, EachReturnToTheForegroundAppliesTheOnlineConfigurationAgain) {
    launchLater();
    advance(1.5);
    core::RunLoop::main()->runUntilIdle();
    auto& app = ui::Application::shared();
    app.enterBackground();
    // The configuration changed on the server while the app was away: the return applies it at once.
    sdk::TapLog::setOnlineConfig({{"iphone_41_message_center_interval", 45}});
    app.enterForeground();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(MWUserDefaults::messageCenterInterval(), 45);
    app.enterBackground();
    sdk::TapLog::setOnlineConfig({{"iphone_41_message_center_interval", 20}});
    app.enterForeground();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(MWUserDefaults::messageCenterInterval(), 20) << "every return, not only the first";
}

TEST_F(ShellTest, ForcedUpdateAlertWaitsForTheSplashAndReturnsOnForeground) {
    auto engine = launchLater();
    // Stored by an earlier check-in (the launch's migration of this fresh home cleared it).
    MWUserDefaults::setForceUpdate(true);
    MWUserDefaults::setForceUpdateMessage("请更新到新版本");
    // Never on top of a splash.
    engine->notificationForceUpdateAlert();
    EXPECT_FALSE(ui::Application::shared().topAlert());
    advance(1.5);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "更新提示");
    EXPECT_EQ(alert->message(), "请更新到新版本");
    EXPECT_EQ(alert->tag(), kMWForceUpdateAlertTag);

    // Entering the foreground dismisses it (not a tap) and shows it again at once on the same day.
    auto& app = ui::Application::shared();
    app.enterBackground();
    app.enterForeground();
    ASSERT_TRUE(ui::Application::shared().topAlert());
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());

    // The button opens the store page (no http(s) update address was delivered).
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("立即更新"));
    ASSERT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(ui::Application::shared().openedURLs()[0], core::Config::shared().string("url.app_store"));
}

TEST_F(ShellTest, CheckinWithTheSameUpdateTypeChangesNothing) {
    auto engine = launchLater();
    advance(1.5);
    engine->modifyForceUpdateState(0);
    EXPECT_FALSE(ui::Application::shared().topAlert());
    MWCheckinManager::shareInstance()->updateMsg = "必须更新";
    engine->modifyForceUpdateState(2);
    ASSERT_TRUE(ui::Application::shared().topAlert());
    EXPECT_EQ(MWUserDefaults::forceUpdateMessage(), "必须更新");
}

TEST_F(ShellTest, PushesOpenOnlyHttpLinksAndOnlyWhenTappedFromBackground) {
    storeAge();
    auto engine = launchLater();
    advance(1.5);
    auto& app = ui::Application::shared();

    // While active: ignored, nothing reported.
    app.receiveRemoteNotification({{"cmd", "webbrowser://http://example.com/a"}, {"id", 5}});
    EXPECT_TRUE(MWRozAdazServantHelper::pendingReports().empty());

    struct Case {
        core::Json payload;
        std::vector<std::string> opened;
        int64_t reportedId;
    };
    const Case cases[] = {
        {{{"cmd", "webbrowser://https://example.com/b"}, {"id", 6}}, {"https://example.com/b"}, 6},
        {{{"cmd", "webbrowser://javascript:alert(1)"}, {"id", "7"}}, {}, 7},
        {{{"cmd", "webbrowser://file:///etc/passwd"}}, {}, 0},
        {{{"cmd", 12}, {"id", 8}}, {}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        app.resignActive();
        MWRozAdazServantHelper::reset();
        auto before = app.openedURLs().size();
        app.receiveRemoteNotification(c.payload);
        std::vector<std::string> opened(app.openedURLs().begin() + static_cast<long>(before),
                                        app.openedURLs().end());
        EXPECT_EQ(opened, c.opened);
        auto reports = MWRozAdazServantHelper::pendingReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].type, 1002);
        EXPECT_EQ(reports[0].uID, c.reportedId);
        app.becomeActive();
    }
    // A payload that is not a dictionary is ignored with a log line.
    app.resignActive();
    MWRozAdazServantHelper::reset();
    app.receiveRemoteNotification(core::Json("not a dictionary"));
    EXPECT_TRUE(MWRozAdazServantHelper::pendingReports().empty());
    advance(1); // let the playing view's slides end
}

TEST_F(ShellTest, LaunchFromPushFollowsItsLinkWhenHomeFirstAppears) {
    storeAge();
    core::Json options = {{"remoteNotification", {{"cmd", "webbrowser://http://example.com/p"}, {"id", 11}}}};
    launchLater(options);
    auto reports = MWRozAdazServantHelper::pendingReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].type, 1002);
    EXPECT_EQ(reports[0].uID, 11);
    // The home screen appeared under the splash: the link was followed once, and only once.
    advance(1.5);
    core::NotificationCenter::defaultCenter().post("MWHomeControllerWillAppearNotification");
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{"http://example.com/p"});
    EXPECT_TRUE(MWPushReportManager::savedPayload().is_null());
    advance(1);
}

TEST_F(ShellTest, MalformedUrlCallbacksAreIgnored) {
    launchLater();
    auto& app = ui::Application::shared();
    EXPECT_FALSE(app.handleOpenURL("", ""));
    EXPECT_FALSE(app.handleOpenURL("no scheme at all", ""));
    EXPECT_FALSE(app.handleLegacyOpenURL("bad\nurl"));
    // The QQ share callback is accepted and does nothing else.
    EXPECT_TRUE(app.handleOpenURL(core::Config::shared().string("sdk.qq.share_id") + "://response", ""));
    // A Qzone sign-in without "?" counts as cancelled.
    bool cancelled = false;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "MWShareQzoneLoginCancel", [&](const core::Notification&) { cancelled = true; });
    app.handleOpenURL("tencent100371282://qzapp", "");
    EXPECT_TRUE(cancelled);
}

TEST_F(ShellTest, RemoteControlInBackgroundKeepsTheUsagePeriodInStep) {
    launchLater();
    auto& app = ui::Application::shared();
    EXPECT_TRUE(app.isReceivingRemoteControlEvents());
    // Active: the engine leaves the period alone; the event is still posted for the players.
    int posted = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kRemoteControlChangedNotification, [&](const core::Notification&) { ++posted; });
    MWStatHelper::appUsedBegin();
    app.sendRemoteControlEvent({ui::kEventTypeRemoteControl, 101});
    EXPECT_TRUE(MWStatHelper::isAppUsedPeriodOpen());
    EXPECT_EQ(posted, 1);

    app.enterBackground();
    struct Case {
        int subtype;
        bool openBefore;
        bool openAfter;
    };
    const Case cases[] = {{100, false, true},
                          {104, true, true},
                          {101, true, false},
                          {102, true, false},
                          {103, true, true} /* nothing plays: closes and opens */,
                          {999, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype);
        if (c.openBefore) {
            MWStatHelper::appUsedBegin();
        } else {
            MWStatHelper::appUsedEnd();
        }
        app.sendRemoteControlEvent({ui::kEventTypeRemoteControl, c.subtype});
        EXPECT_EQ(MWStatHelper::isAppUsedPeriodOpen(), c.openAfter);
    }
}

TEST_F(ShellTest, DeviceTokenIsKeptWithoutBracketsAndNotStoredUntilTheServantAcceptsIt) {
    auto engine = launchLater();
    ui::Application::shared().registerDeviceToken({0xab, 0xcd, 0xef, 0x01, 0x23});
    EXPECT_EQ(engine->tokenString().find_first_of("<>"), std::string::npos);
    EXPECT_FALSE(engine->tokenString().empty());
    awaitNetworkReplies(); // the servant is unreachable here: the token waits for the next report
    EXPECT_FALSE(MWUserDefaults::stringForKey("token"));
}

// Settings are saved when a turn ends; going to the background or terminating must not wait for one.
TEST_F(ShellTest, BackgroundAndTerminateSaveSettingsWrittenInTheSameTurn) {
    auto engine = launchLater();
    // The launch's jobs on the work queue write settings too (the built-in suits' install stores the
    // current suit): they end first, so that only this turn's writes are pending.
    drainWorkQueue();
    auto& app = ui::Application::shared();
    auto defaults = core::UserDefaults::standard();

    ASSERT_TRUE(defaults->setInteger("written_before_background", 7));
    ASSERT_TRUE(defaults->hasPendingChanges());
    app.enterBackground(); // same turn: nothing has run the end-of-turn save
    EXPECT_FALSE(defaults->hasPendingChanges());

    app.enterForeground();
    ASSERT_TRUE(defaults->setInteger("written_before_terminate", 8));
    app.terminate();
    EXPECT_FALSE(defaults->hasPendingChanges());
    // What is on disk reads back in a fresh domain.
    core::UserDefaults::resetStandard();
    EXPECT_EQ(core::UserDefaults::standard()->integer("written_before_background"), 7);
    EXPECT_EQ(core::UserDefaults::standard()->integer("written_before_terminate"), 8);
}
