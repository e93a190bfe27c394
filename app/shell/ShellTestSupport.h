#pragma once
// Test support for the application shell: a fresh app home, a manual clock at noon in Shanghai, a fresh
// application with the real delegate, and hosts pointed at a closed loopback port (requests fail fast)
// unless a test points them at its own content server.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "app/foundation/MWUserDefaults.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/MWPushReportManager.h"
#include "app/shell/MWSplashManager.h"
#include "app/shell/MWSplashView.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/Push.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/support/TempDir.h"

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
    }

    void TearDown() override {
        core::RunLoop::main()->runUntilIdle();
        // An alert left on screen holds its own window: dismiss them so nothing outlives the test.
        while (auto alert = ui::Application::shared().topAlert()) {
            alert->dismissWithClickedButtonIndex(0, false);
        }
        delegate_.reset();
        MWIPhoneStartEngine::releaseInstance();
        MWPushReportManager::reset();
        MWCheckinManager::destroyInstance();
        MWSplashManager::destorySharedInstance();
        ui::Application::reset();
        core::RunLoop::main()->clear();
        core::Config::shared().reload();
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
