// Push registration and delivery, and the telephony call-state centre.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/sdk/Push.h"
#include "platform/sdk/Telephony.h"

namespace {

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
    void TearDown() override { sdk::PushService::shared().reset(); }
};

TEST_F(PushTest, RegistrationHandsTheTokenBackOnTheMainLoop) {
    auto& push = sdk::PushService::shared();
    auto listener = std::make_shared<PushListener>();
    push.setDelegate(listener);
    push.setDeviceToken({0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f});
    push.registerForRemoteNotificationTypes(sdk::RemoteNotificationTypeBadge |
                                            sdk::RemoteNotificationTypeSound |
                                            sdk::RemoteNotificationTypeAlert);
    EXPECT_EQ(push.registeredTypes(), 7u);
    EXPECT_TRUE(listener->tokens.empty()); // not synchronously
    core::RunLoop::main()->runUntilIdle();
    ASSERT_EQ(listener->tokens.size(), 1u);
    EXPECT_EQ(sdk::PushService::describeToken(listener->tokens[0]), "<0a1b2c3d 4e5f>");
    EXPECT_EQ(sdk::PushService::describeToken({}), "<>");

    push.failNextRegistration({"push", 3010, "no entitlement"});
    push.registerForRemoteNotificationTypes(7);
    push.registerForRemoteNotificationTypes(7);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(listener->failures.size(), 1u);
    EXPECT_EQ(listener->tokens.size(), 2u);
    EXPECT_EQ(push.log().count("register"), 3u);
}

TEST_F(PushTest, PayloadsReachTheDelegateInOrder) {
    auto& push = sdk::PushService::shared();
    auto listener = std::make_shared<PushListener>();
    push.setDelegate(listener);
    push.deliverRemoteNotification({{"cmd", "self://type=1"}, {"id", 12}});
    push.deliverRemoteNotification({{"id", 13}});
    core::RunLoop::main()->runUntilIdle();
    ASSERT_EQ(listener->payloads.size(), 2u);
    EXPECT_EQ(listener->payloads[0]["cmd"], "self://type=1");
    EXPECT_EQ(listener->payloads[1]["id"], 13);

    listener.reset(); // a gone delegate is skipped
    push.deliverRemoteNotification({{"id", 14}});
    EXPECT_EQ(core::RunLoop::main()->runUntilIdle(), 1u);
}

TEST(TelephonyTest, EventsArriveInOrderOnTheTelephonyThread) {
    std::mutex m;
    std::vector<std::string> states;
    std::vector<bool> onMain;
    // After what its handler uses: should a flush time out, the centre goes first and hears no more.
    auto centre = sdk::CallCenter::create();
    centre->setCallEventHandler([&](const sdk::CTCall& call) {
        std::lock_guard lock(m);
        states.push_back(sdk::callStateName(call.callState));
        onMain.push_back(core::isMainThread());
    });
    sdk::TelephonyService::simulateCallEvent(sdk::CallState::Incoming, "c1");
    sdk::TelephonyService::simulateCallEvent(sdk::CallState::Connected, "c1");
    sdk::TelephonyService::simulateCallEvent(sdk::CallState::Disconnected, "c1");
    ASSERT_TRUE(sdk::TelephonyService::flush());
    {
        std::lock_guard lock(m);
        EXPECT_EQ(states, (std::vector<std::string>{"CTCallStateIncoming", "CTCallStateConnected",
                                                    "CTCallStateDisconnected"}));
        EXPECT_EQ(onMain, (std::vector<bool>{false, false, false}));
    }

    // A destroyed centre hears nothing more.
    centre.reset();
    sdk::TelephonyService::simulateCallEvent(sdk::CallState::Dialing);
    ASSERT_TRUE(sdk::TelephonyService::flush());
    std::lock_guard lock(m);
    EXPECT_EQ(states.size(), 3u);
}

} // namespace
