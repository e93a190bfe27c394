#pragma once
// A fresh process between tests that go through the real start-up in one program (app_wired_tests): every
// floor's tests meet there, in whatever order the build or --gtest_shuffle gives, and each must start as it
// would in a process of its own. The program calls resetToFreshProcess() before and after every test
// (app/shell/wired/FreshProcessTest.cpp); a fixture may call it too.
//
// What outlives a test otherwise:
// - views still animating when the test ended: the test's end clears the main loop, and with it the end
//   their completions wait for; a completion that holds its controllers (a presentation holds the presenting
//   and the presented one) keeps them for good: the tab bar, its playing screen and that screen's observers
//   of the player and of the sleep timer, which would count a later test's story end a second time;
// - the root's singletons and process-wide state (start engine, check-in, splash, push report, network
//   status monitor, tab bar guards, the companion's first-launch install, the launch's stores), the
//   features' players (facade, video deck, shared story player, play-page registry, sleep timer, radio,
//   now-playing centre), every other shared slot, the windows and alerts;
// - the recording stand-ins of the outside SDKs, the network type and the configuration a test pointed at
//   its server;
// - work left on the main loop.
//
// Thread contract: main thread, between tests (no test's fixture alive, or the calling fixture's own state
// given up).
#include "app/companion/MWCompanionLaunch.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWNetworkStatusManager.h"
#include "app/player/PlayerTestSupport.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/MWPushReportManager.h"
#include "app/shell/MWSplashManager.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/core/Config.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/Feedback.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/sdk/Push.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/WeChat.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"

namespace shell_testing {

inline void resetToFreshProcess() {
    // First the cycles through unfinished animations: what they held goes now, while the slots it may
    // reach from its destructors still stand (they are emptied below, with whatever those made).
    ui::Animator::abandonAll();
    // The root.
    MWIPhoneStartEngine::releaseInstance();
    MWPushReportManager::reset();
    MWCheckinManager::destroyInstance();
    MWSplashManager::destorySharedInstance();
    MWNetworkStatusManager::cancelObserverStatusChanged();
    MWTabBarController::resetProcessState();
    MWCompanionLaunch::reset();
    MWRozAdazServantHelper::reset();
    // The features' players.
    player_testing::resetFloorPlayers();
    // The windows, alerts and toasts; every other shared instance; the launch's stores.
    ui::Application::reset();
    core::SharedSlots::resetAll();
    GWStore::resetRegistry();
    // The outside SDKs' stand-ins and the process-wide sources.
    sdk::AdBanner::reset();
    sdk::TapLog::reset();
    sdk::UserActionAnalytics::reset();
    sdk::CrashReporter::reset();
    sdk::Feedback::shared().reset();
    sdk::MessageComposer::reset();
    sdk::PushService::shared().reset();
    sdk::TencentOAuth::reset();
    sdk::QQApiInterface::reset();
    sdk::WXApi::reset();
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    core::Config::shared().reload();
    // Work the test and these resets left on the main loop would run in the next test.
    core::RunLoop::main()->clear();
}

} // namespace shell_testing
