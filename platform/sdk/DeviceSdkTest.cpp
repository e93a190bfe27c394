// Push registration and delivery, and the telephony call-state centre.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/sdk/Push.h"
#include "platform/sdk/Telephony.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Keeps what the push service hands over, in order of arrival. It has no lock because the service
// calls its delegate from the main run loop, which the tests drain themselves.
struct PushListener : sdk::PushDelegate {
    std::vector<std::vector<uint8_t>> tokens;
    std::vector<core::Error> failures;
    std::vector<core::Json> payloads;
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& t) override {
        tokens.push_back(t);
    }
    void didFailToRegisterForRemoteNotifications(const core::Error& e) override { failures.push_back(e); }
    void didReceiveRemoteNotification(const core::Json& p) override { payloads.push_back(p); }
};

class PushTest : public ::testing::Test {
protected:
    // The service is shared by the whole process, so its delegate, token, types, prepared failure
    // and log would carry over into the next test.
    void TearDown() override { sdk::PushService::shared().reset(); }
    // The system keeps the user's push setting in the home.
    testing_support::TempDir dir_;
    // Must stay below dir_: it is built from that directory's path, and members are destroyed in
    // reverse order, so the home is given up before the directory goes.
    core::AppHomeScope home_{dir_.str()};
};

TEST_F(PushTest, RegistrationHandsTheTokenBackOnTheMainLoop) {
    auto& push = sdk::PushService::shared();
    auto listener = std::make_shared<PushListener>();
    push.setDelegate(listener);
    push.setDeviceToken({0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f});
    push.registerForRemoteNotificationTypes(sdk::RemoteNotificationTypeBadge |
                                            sdk::RemoteNotificationTypeSound |
                                            sdk::RemoteNotificationTypeAlert);
    // Sound is 2 and badge with alert makes 5, so all three together are 7.
    EXPECT_EQ(push.registeredTypes(), 7u);
    EXPECT_TRUE(listener->tokens.empty()); // not synchronously
    core::RunLoop::main()->runUntilIdle();
    ASSERT_EQ(listener->tokens.size(), 1u);
    // Six bytes show the grouping: a space comes before the fifth byte, and none follows a short
    // last group.
    EXPECT_EQ(sdk::PushService::describeToken(listener->tokens[0]), "<0a1b2c3d 4e5f>");
    EXPECT_EQ(sdk::PushService::describeToken({}), "<>");

    // One failure is prepared for two registrations. The first uses it up and the second gets the
    // token, which makes one failure and two tokens counting the earlier one. The log holds three
    // entries because a call is recorded whatever its outcome.
    push.failNextRegistration({"push", 3010, "no entitlement"});
    push.registerForRemoteNotificationTypes(7);
    push.registerForRemoteNotificationTypes(7);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(listener->failures.size(), 1u);
    EXPECT_EQ(listener->tokens.size(), 2u);
    EXPECT_EQ(push.log().count("register"), 3u);
}

// The user's setting is the system's: asked once at the app's first registration, then changed only by the
// user, and kept for the next process (a fresh stand-in reading the same home).
TEST_F(PushTest, EnabledTypesAreTheUsersSettingKeptAcrossLaunchesWhateverTheProcessRegistered) {
    auto& push = sdk::PushService::shared();
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 0u) << "never registered in this home";
    push.registerForRemoteNotificationTypes(sdk::RemoteNotificationTypeBadge |
                                            sdk::RemoteNotificationTypeAlert);
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 5u) << "the user allowed what the app asked for";
    core::RunLoop::main()->runUntilIdle();

    // Clears what the service holds in memory but leaves PushSettings.json in the home, which is
    // why the 5 is still read below.
    push.reset(); // the next launch, before it registers
    EXPECT_EQ(push.registeredTypes(), 0u);
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 5u);
    push.registerForRemoteNotificationTypes(7);
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 5u) << "a later registration does not ask again";

    // None is stored as an explicit 0. The next registration finds an answer in the file and
    // leaves it, whereas a file without an answer would be filled with the requested types.
    push.setEnabledRemoteNotificationTypes(sdk::RemoteNotificationTypeNone); // switched off in the settings
    push.reset();
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 0u);
    push.registerForRemoteNotificationTypes(7);
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 0u) << "registering does not turn them back on";
    core::RunLoop::main()->runUntilIdle();

    // A damaged setting reads as never asked, and the next registration asks again.
    ASSERT_TRUE(
        core::files::writeAtomically(core::AppFolders::library() + "/PushSettings.json", "{\"enabled").ok());
    // The cut-off text does not parse, so no setting is found and the reader falls back to 0. The
    // registration below then writes its own types, giving 2.
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 0u);
    push.registerForRemoteNotificationTypes(sdk::RemoteNotificationTypeSound);
    EXPECT_EQ(push.enabledRemoteNotificationTypes(), 2u);
    // A registration posts its task even with no delegate set. Left in the loop, it would add to
    // the number of tasks that PayloadsReachTheDelegateInOrder expects from runUntilIdle.
    core::RunLoop::main()->runUntilIdle();
}

TEST_F(PushTest, PayloadsReachTheDelegateInOrder) {
    auto& push = sdk::PushService::shared();
    auto listener = std::make_shared<PushListener>();
    push.setDelegate(listener);
    // Both payloads are queued before the loop runs, so the test sees the order of the queue and
    // not just two separate deliveries.
    push.deliverRemoteNotification({{"cmd", "self://type=1"}, {"id", 12}});
    push.deliverRemoteNotification({{"id", 13}});
    core::RunLoop::main()->runUntilIdle();
    ASSERT_EQ(listener->payloads.size(), 2u);
    EXPECT_EQ(listener->payloads[0]["cmd"], "self://type=1");
    EXPECT_EQ(listener->payloads[1]["id"], 13);

    listener.reset(); // a gone delegate is skipped
    push.deliverRemoteNotification({{"id", 14}});
    // The service holds the delegate weakly, so the reset above destroyed it. The task is still
    // posted and run, hence the count of 1, but it finds nobody to call.
    EXPECT_EQ(core::RunLoop::main()->runUntilIdle(), 1u);
}

TEST(TelephonyTest, EventsArriveInOrderOnTheTelephonyThread) {
    std::mutex m;
    std::vector<std::string> states;
    std::vector<bool> onMain;
    // After what its handler uses: should a flush time out, the centre goes first and hears no more.
    auto centre = sdk::CallCenter::create();
    centre->setCallEventHandler([&](const sdk::CTCall& call) {
        // The handler runs on the telephony thread while the test reads the same vectors from its
        // own, so both sides take m.
        std::lock_guard lock(m);
        states.push_back(sdk::callStateName(call.callState));
        onMain.push_back(core::isMainThread());
    });
    sdk::TelephonyService::simulateCallEvent(sdk::CallState::Incoming, "c1");
    sdk::TelephonyService::simulateCallEvent(sdk::CallState::Connected, "c1");
    sdk::TelephonyService::simulateCallEvent(sdk::CallState::Disconnected, "c1");
    ASSERT_TRUE(sdk::TelephonyService::flush());
    {
        // The block gives m back before the next flush. If a handler were still called while this
        // thread held the lock, it would wait for m and the flush would wait for it.
        std::lock_guard lock(m);
        EXPECT_EQ(states, (std::vector<std::string>{"CTCallStateIncoming", "CTCallStateConnected",
                                                    "CTCallStateDisconnected"}));
        EXPECT_EQ(onMain, (std::vector<bool>{false, false, false}));
    }

    // A destroyed centre hears nothing more.
    centre.reset();
    sdk::TelephonyService::simulateCallEvent(sdk::CallState::Dialing);
    // Flushing first gives a wrongly delivered event time to arrive, so a count of 3 means that it
    // was not heard, not that it is still on its way.
    ASSERT_TRUE(sdk::TelephonyService::flush());
    std::lock_guard lock(m);
    EXPECT_EQ(states.size(), 3u);
}

} // namespace
