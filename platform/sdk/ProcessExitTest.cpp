#include <gtest/gtest.h>

#include <string>

#include "platform/core/testing/ExitCheckTestSupport.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/Push.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/Telephony.h"
#include "platform/sdk/WeChat.h"

namespace sdk {
namespace {

// The telephony thread lives for the whole process; the other stand-ins may be called from any thread.
TEST(ProcessExitTest, StandInStateOutlivesStaticDestruction) {
    core::testing::expectUsableAtExit([](const std::string&) {
        auto centre = CallCenter::create();
        TelephonyService::simulateCallEvent(CallState::Incoming);
        (void)TelephonyService::flush();
        UserActionAnalytics::onUserAction("exit-test-action-with-a-long-name", true, 1, 1, nullptr);
        TapLog::event("exit-test-event-with-a-long-name");
        PushService::shared().registerForRemoteNotificationTypes(RemoteNotificationTypeAlert);
        (void)QQApiInterface::sentRequests();
        WXApi::registerApp("exit-test-app-id-with-a-long-name");
    });
}

} // namespace
} // namespace sdk
