#pragma once
// Test support for the application shell: a fresh app home, a manual clock at noon in Shanghai, a fresh
// application with the real delegate, an empty store registry (the launch registers the stores, in the
// test's home), and hosts pointed at a closed loopback port (requests fail fast) unless a test points them
// at its own content server. Teardown lets the serial work queue finish what the launch queued before the
// stores are dropped, so nothing of one case runs in the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

#include "app/companion/MWCompanionLaunch.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWNetworkStatusManager.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/MWPushReportManager.h"
#include "app/shell/MWSplashManager.h"
#include "app/shell/MWSplashView.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/Push.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

class ShellTest : public ::testing::Test {
protected:
    static constexpr core::TimePoint kNoon = 1398916800.0; // 2014-05-01 12:00 in Shanghai

    ShellTest() : home_(dir_.str()), clock_(kNoon), zone_("Asia/Shanghai") {}

    void SetUp() override {
        ui::Application::reset();
        for (const char* key : {"host.story", "host.wup", "host.json", "host.legacy_json", "host.stat"}) {
            core::Config::shared().set(key, "127.0.0.1:1");
        }
        sdk::TapLog::reset();
        sdk::PushService::shared().reset();
        MWRozAdazServantHelper::reset();
        GWStore::resetRegistry();
        // The tab bar's slide guards and first-appearance mark are process-wide; each case starts its clock
        // at the same moment, so a guard an earlier case left running would still hold here.
        MWTabBarController::resetProcessState();
        // Each case is a first launch in a fresh home: the built-in suits' install runs once per process
        // otherwise, and would be skipped for every case after the first that launched.
        MWCompanionLaunch::reset();
        installFloorHooks(); // the lower floors' hooks, as at launch
    }

    void TearDown() override {
        core::RunLoop::main()->runUntilIdle();
        awaitRequestsAndWork();
        // An alert left on screen holds its own window: dismiss them so nothing outlives the test.
        while (auto alert = ui::Application::shared().topAlert()) {
            alert->dismissWithClickedButtonIndex(0, false);
        }
        delegate_.reset();
        MWIPhoneStartEngine::releaseInstance();
        MWPushReportManager::reset();
        MWCheckinManager::destroyInstance();
        MWSplashManager::destorySharedInstance();
        // The splash's removal starts the process-wide network-status monitor; left running, a later
        // case's network change would put a banner and a statistics event into that case.
        MWNetworkStatusManager::cancelObserverStatusChanged();
        ui::Application::reset();
        awaitRequestsAndWork();
        MWSingleOperationQueue::destoryQueue();
        MWCompanionLaunch::reset();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        core::Config::shared().reload();
    }

    // The launch's requests (check-in, configuration, splash pictures, statistics) answer on the main
    // loop. Their answers must arrive in the case that sent them: one that lands after the loop was
    // cleared runs in whatever case comes next, with that case's home, windows and statistics log.
    static void awaitNetworkReplies() {
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [] { return net::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(20)))
            << "requests still running at the end of the case";
        core::RunLoop::main()->runUntilIdle();
    }

    // The end of a case: a reply queues work, and the work's completions on the main loop may send
    // requests (a fetched photo wall loads its missing pictures), so both are waited for until neither has
    // anything left. A request sent by the last completion and answered after the loop was cleared would
    // never be delivered, and whoever waits for it (the app-wide photo downloader) would wait for good.
    static void awaitRequestsAndWork() {
        for (int round = 0; round < 10; ++round) {
            awaitNetworkReplies();
            drainWorkQueue();
            if (net::HttpClient::shared().activeCount() == 0) return;
        }
        ADD_FAILURE() << "requests and queued work kept starting each other at the end of the case";
    }

    // Pumps the main loop until every operation queued so far has run (their saves wait for the main
    // context's merge, so the main loop must run meanwhile). Bounded: a stuck queue fails the test.
    static void drainWorkQueue() {
        EXPECT_TRUE(drainWorkQueueAndLoop()) << "the serial work queue did not finish";
    }

    // A launch as the system makes it (launch, then activation).
    std::shared_ptr<MWIPhoneStartEngine> launch(const core::Json& options = nullptr) {
        delegate_ = std::make_shared<MWAppDelegate>();
        ui::Application::shared().setDelegate(delegate_);
        ui::Application::shared().launch(options);
        core::RunLoop::main()->runUntilIdle();
        return MWIPhoneStartEngine::sharedInstance();
    }

    // A launch of an installed version whose welcome pages were already shown, with an age stored.
    std::shared_ptr<MWIPhoneStartEngine> launchLater(const core::Json& options = nullptr) {
        MWUserDefaults::setNewVersionWelcomeFlag(true);
        storeAge();
        return launch(options);
    }

    static void storeAge() {
        auto folder = core::AppFolders::documents() + "/ageDate";
        core::files::createFolders(folder);
        (void)core::files::writeAtomically(folder + "/ageDate.plist",
                                           "<?xml version=\"1.0\"?><plist><dict/></plist>");
    }

    static ui::ViewPtr viewWithTag(int tag) {
        auto w = ui::Application::shared().keyWindow();
        return w ? w->viewWithTag(tag) : nullptr;
    }

    static size_t count(const std::vector<std::string>& log, const std::string& step) {
        return static_cast<size_t>(std::count(log.begin(), log.end(), step));
    }

    void advance(double seconds) { ui::TestDriver::advance(seconds, 0.05); }

    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    core::ManualClockScope clock_;
    core::TimeZoneScope zone_;
    std::shared_ptr<MWAppDelegate> delegate_;
};

// A launch test against a content server of its suite (one per test class: Suite is the class itself),
// the app pointed at it before each case.
template <typename Suite> class ShellServerTest : public ShellTest {
protected:
    static void SetUpTestSuite() { content_server::startSuiteServer(root_, server_); }
    static void TearDownTestSuite() { content_server::stopSuiteServer(root_, server_); }
    void SetUp() override {
        ShellTest::SetUp();
        content_server::pointAppAt(*server_);
    }

    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
};
