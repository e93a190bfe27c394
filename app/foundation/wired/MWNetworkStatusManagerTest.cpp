// The network-status monitor's reaction to connection changes: banner, statistics event, paused downloads.
#include <gtest/gtest.h>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWNetworkStatusManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/NetworkAlertView.h"
#include "app/library/MWDownLoadManager.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/RunLoop.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

class MWNetworkStatusManagerTest : public MWFoundationTestHome {
protected:
    void SetUp() override {
        installFoundationHooks(); // the download engine and the statistics, as at launch
        ui::Application::reset();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        core::RunLoop::main()->runUntilIdle();
        window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window_->makeKeyAndVisible();
        sdk::TapLog::reset();
        sdk::UserActionAnalytics::reset();
        MWDownLoadManager::destorySharedInstance();
        for (int32_t state : {1, 2, 4}) {
            auto story = std::make_shared<MWAStory>();
            story->setState(state);
            stories_.push_back(story);
        }
        MWDownLoadManager::sharedInstance()->setDownLoadingStorys(stories_);
        MWNetworkStatusManager::observerStatusChanged();
    }
    void TearDown() override {
        MWNetworkStatusManager::cancelObserverStatusChanged();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        core::RunLoop::main()->runUntilIdle();
        MWDownLoadManager::destorySharedInstance();
        stories_.clear();
        window_.reset();
        ui::Application::reset();
    }

    void changeTo(net::NetworkStatus status, bool connectionRequired = false) {
        net::Reachability::setNetworkStatus(status, connectionRequired);
        core::RunLoop::main()->runUntilIdle();
    }
    std::vector<std::shared_ptr<NetworkAlertView>> banners() const {
        std::vector<std::shared_ptr<NetworkAlertView>> out;
        for (const auto& v : window_->subviews()) {
            if (auto b = std::dynamic_pointer_cast<NetworkAlertView>(v)) {
                out.push_back(b);
            }
        }
        return out;
    }
    // Labels of the net-state events reported to the first analytics SDK, checked against the second.
    std::vector<std::string> reportedLabels() const {
        std::vector<std::string> labels;
        for (const auto& call : sdk::TapLog::log().callsNamed("event")) {
            if (call.args.value("event", "") == MWNetworkStatusManager::kNetStateEvent) {
                labels.push_back(call.args.value("label", ""));
            }
        }
        const auto actions = sdk::UserActionAnalytics::userActions();
        EXPECT_EQ(actions.size(), labels.size());
        for (size_t i = 0; i < actions.size() && i < labels.size(); ++i) {
            EXPECT_EQ(actions[i].name, MWNetworkStatusManager::kNetStateEvent);
            EXPECT_EQ(actions[i].params, (core::Json{{"name", labels[i]}}));
        }
        return labels;
    }
    std::vector<int32_t> downloadStates() const {
        std::vector<int32_t> states;
        for (const auto& s : stories_) {
            states.push_back(s->state());
        }
        return states;
    }

    std::shared_ptr<ui::Window> window_;
    std::vector<std::shared_ptr<MWAStory>> stories_;
};

TEST_F(MWNetworkStatusManagerTest, ChangeToMobileShowsBannerReportsAndPausesOnlyWhenWifiOnly) {
    struct Case {
        bool wifiOnly;
        bool connectionRequired;
        const char* label;
        std::vector<int32_t> states;
    };
    const Case cases[] = {
        {true, false, "3G", {3, 3, 3}},
        {true, true, "2G", {3, 3, 3}},
        {false, false, "3G", {1, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + std::string(c.wifiOnly ? " wifi-only" : " any network"));
        TearDown();
        SetUp();
        MWUserDefaults::setBool(c.wifiOnly, "DownloadWifiOnly");

        changeTo(net::ReachableViaWWAN, c.connectionRequired);

        EXPECT_EQ(reportedLabels(), std::vector<std::string>{c.label});
        EXPECT_EQ(downloadStates(), c.states);
        auto shown = banners();
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_NE(shown[0]->messagelbl(), nullptr);
        EXPECT_EQ(shown[0]->messagelbl()->text(), "当前是2G/3G网络");
    }
}

TEST_F(MWNetworkStatusManagerTest, BannerIsCentredLetsTouchesThroughAndLeavesAfterTwoSeconds) {
    changeTo(net::ReachableViaWWAN);
    auto shown = banners();
    ASSERT_EQ(shown.size(), 1u);
    auto banner = shown[0];
    const auto screen = ui::Screen::main().bounds();
    EXPECT_EQ(banner->frame(), ui::Rect(screen.width() / 2 - 100, screen.height() / 2 - 80, 200, 160));
    EXPECT_DOUBLE_EQ(banner->alpha(), 0.7);
    EXPECT_EQ(window_->subviews().back(), banner); // in front
    // A tap on the banner's centre reaches what lies beneath it.
    EXPECT_NE(window_->hitTest(ui::Point{screen.width() / 2, screen.height() / 2}), banner);
    auto label = banner->messagelbl();
    EXPECT_NEAR(label->frame().origin.x + label->frame().width() / 2, 100, 0.5);
    EXPECT_NEAR(label->frame().origin.y + label->frame().height() / 2, 80, 0.5);

    clock_.advance(1.9);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(banners().size(), 1u);
    clock_.advance(0.2);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(banners().empty());
}

TEST_F(MWNetworkStatusManagerTest, OtherChangesOnlyReport) {
    MWUserDefaults::setBool(true, "DownloadWifiOnly");
    changeTo(net::NotReachable);
    changeTo(net::ReachableViaWiFi);
    EXPECT_EQ(reportedLabels(), (std::vector<std::string>{"NotReachable", "Wifi"}));
    EXPECT_TRUE(banners().empty());
    EXPECT_EQ(downloadStates(), (std::vector<int32_t>{1, 2, 4}));
}

TEST_F(MWNetworkStatusManagerTest, StartingTwiceObservesOnceAndCancelStops) {
    auto watcher = MWNetworkStatusManager::shared()->reach();
    ASSERT_NE(watcher, nullptr);
    MWNetworkStatusManager::observerStatusChanged();
    EXPECT_EQ(MWNetworkStatusManager::shared()->reach(), watcher); // the existing watcher stays

    changeTo(net::NotReachable);
    EXPECT_EQ(reportedLabels().size(), 1u);

    MWNetworkStatusManager::cancelObserverStatusChanged();
    EXPECT_EQ(MWNetworkStatusManager::shared()->reach(), nullptr);
    changeTo(net::ReachableViaWWAN);
    EXPECT_EQ(reportedLabels().size(), 1u);
    EXPECT_TRUE(banners().empty());
}

TEST_F(MWNetworkStatusManagerTest, DismissCancelsTheScheduledRemoval) {
    auto banner = NetworkAlertView::create("x");
    window_->addSubview(banner);
    banner->autoDismissWithDelay(2);
    banner->cancel();
    clock_.advance(5);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(banners().size(), 1u);
    banner->setMessage("y");
    EXPECT_EQ(banner->messagelbl()->text(), "y");
    banner->dismiss();
    EXPECT_TRUE(banners().empty());
}

} // namespace
