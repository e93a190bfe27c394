/*
 * Drives the shared connection state through several changes and checks who hears of them, when
 * and how often. The state outlives each test, so the fixture sets it back to Wi-Fi and drains the
 * main loop, leaving no queued report for the next test.
 */
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace net {
namespace {

class ReachabilityTest : public ::testing::Test {
protected:
    void TearDown() override {
        Reachability::setNetworkStatus(ReachableViaWiFi);
        core::RunLoop::main()->runUntilIdle();
    }
};

TEST_F(ReachabilityTest, RunningNotifiersReportEachChangeOnTheMainLoop) {
    Reachability::setNetworkStatus(ReachableViaWiFi);
    auto watcher = Reachability::reachabilityWithHostName("example.org");
    // Has a handler but is never started, so its count must stay 0.
    auto stopped = Reachability::reachabilityWithHostName("example.org");
    std::vector<int> seen;
    int stoppedCalls = 0;
    watcher->setChangeHandler([&](const auto& r) { seen.push_back(r->currentReachabilityStatus()); });
    stopped->setChangeHandler([&](const auto&) { ++stoppedCalls; });
    int notified = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kReachabilityChangedNotification, watcher, [&](const core::Notification&) { ++notified; });
    watcher->startNotifier();
    watcher->startNotifier(); // starting twice registers once

    Reachability::setNetworkStatus(ReachableViaWWAN, true);
    EXPECT_TRUE(seen.empty()); // delivered by the main loop, not inline
    // Drained before the next change because handlers read the status at delivery; otherwise both
    // reports would see NotReachable.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(watcher->connectionRequired());
    Reachability::setNetworkStatus(ReachableViaWWAN, true); // no change, no report
    Reachability::setNetworkStatus(NotReachable);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{ReachableViaWWAN, NotReachable}));
    // Two real changes with one registration; registering twice would have given 4.
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(stoppedCalls, 0);
    EXPECT_FALSE(watcher->isReachable());

    watcher->stopNotifier();
    // A real change, from 0 to 2, so the unchanged count below comes from stopping, not from the
    // equal-state check.
    Reachability::setNetworkStatus(ReachableViaWiFi);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(watcher->isReachableViaWiFi());
}

} // namespace
} // namespace net
