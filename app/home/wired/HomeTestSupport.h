#pragma once
// Test support for the home tab: a fresh app home with the stores, a manual clock, a key window whose
// root is a tab bar of navigation controllers (tab 0 the home tab) so that the router has a selected
// navigation controller to push on, and an empty maker registry. Teardown lets the case's requests and
// the saves they queue finish before the stores are dropped, so nothing of one case lands in the next.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/home/MWBannerHelper.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Dates.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace home_test {

// A screen a test maker returns, remembering the request that made it.
class RecordedScreen : public ui::ViewController {
public:
    explicit RecordedScreen(MWScreenRequest r) : request(std::move(r)) {}
    MWScreenRequest request;
};

class HomeTest : public ui::UiTest {
protected:
    // 2014-05-01 12:00:00 in Shanghai.
    static constexpr core::TimePoint kNoon = 1398916800.0;

    void SetUp() override {
        ui::UiTest::SetUp();
        clock.set(kNoon);
        appHome.emplace(homeDir.str());
        GWStore::resetRegistry();
        GWStore::init();
        MWTabBarController::resetProcessState();
        MWBannerHelper::resetScreens();
        // A banner tap reaches the router, as at launch.
        MWHelper::bannerOpener() = MWBannerHelper::onClickBanner;
        std::vector<std::shared_ptr<ui::ViewController>> navs;
        for (int i = 0; i < 4; ++i)
            navs.push_back(ui::NavigationController::create(std::make_shared<ui::ViewController>()));
        tabs = std::make_shared<MWTabBarController>();
        tabs->setViewControllers(navs);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        ui::TestDriver::runDue();
    }
    void TearDown() override {
        advance(1);
        // A reply still on its way (the case's last step may only wait for the server to be asked) and
        // the saves it queues belong to this case: finished after the stores are reset they would write
        // to no store, and finished in the next case they would fill that case's fresh stores.
        awaitRequestsAndWork();
        MWBannerHelper::resetScreens();
        tabs.reset();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        ui::UiTest::TearDown();
        appHome.reset();
    }

    std::shared_ptr<ui::NavigationController> nav(int i = 0) {
        return std::dynamic_pointer_cast<ui::NavigationController>(
            tabs->viewControllers()[static_cast<size_t>(i)]);
    }
    // Registers a maker for each name that records what it was asked for.
    void registerRecorders(std::initializer_list<const char*> names) {
        for (const char* name : names)
            MWBannerHelper::registerScreen(
                name, [](const MWScreenRequest& r) { return std::make_shared<RecordedScreen>(r); });
    }
    // The request of the screen on top of the selected tab, when a recorder made it.
    std::optional<MWScreenRequest> topRequest() {
        auto top = std::dynamic_pointer_cast<RecordedScreen>(nav()->topViewController());
        if (!top) return std::nullopt;
        return top->request;
    }
    // Runs the main loop until no request is running and the serial work queue has run what was queued
    // (bounded), again while the one starts the other (a shown list loads its pictures).
    void awaitRequestsAndWork() {
        for (int round = 0; round < 10; ++round) {
            EXPECT_TRUE(core::RunLoop::main()->runUntil(
                [] { return net::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(20)))
                << "requests still running at the end of the case";
            core::RunLoop::main()->runUntilIdle();
            drainWorkQueue();
            if (net::HttpClient::shared().activeCount() == 0) return;
        }
        ADD_FAILURE() << "requests and queued work kept starting each other at the end of the case";
    }
    // Waits (bounded) until the serial work queue has run everything queued before, then runs the main
    // loop's due work.
    void drainWorkQueue() { ASSERT_TRUE(drainWorkQueueAndLoop()); }

    testing_support::TempDir homeDir;
    std::optional<core::AppHomeScope> appHome;
    core::TimeZoneScope zone{"Asia/Shanghai"};
    std::shared_ptr<MWTabBarController> tabs;
};

// HomeTest with one local content server for the suite, the app pointed at it.
class HomeServerTest : public HomeTest {
protected:
    static void SetUpTestSuite() { content_server::startSuiteServer(root_, server_); }
    static void TearDownTestSuite() { content_server::stopSuiteServer(root_, server_); }
    void SetUp() override {
        HomeTest::SetUp();
        content_server::pointAppAt(*server_);
    }
    void TearDown() override {
        HomeTest::TearDown();
        core::Config::shared().reload();
    }
    static std::string base() { return server_->baseUrl() + "/"; }
    // The age plans the home request waits for.
    static void storeAgePlans() {
        const auto dir = core::AppFolders::documents() + "/ageDate";
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(
            core::PropertyList::write(dir + "/ageInfo.plist",
                                      core::Json{{"items", core::Json::array({{{"id", 1}}})}, {"stamp", 1}})
                .ok());
    }
    // How many story-servant calls the server received (only the home request makes them here).
    static size_t homePageCalls() {
        return server_->protocol().requestCount(content_server::ServerPaths::kWup);
    }

    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
};

} // namespace home_test
