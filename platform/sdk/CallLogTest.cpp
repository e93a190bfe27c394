// The stand-ins' call log stays bounded over a long run: the newest kCapacity calls are kept in order, the
// oldest dropped, and every reader sees the same kept window.
#include "platform/sdk/CallLog.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/sdk/Analytics.h"

namespace {

TEST(CallLogTest, KeepsTheNewestCallsInOrderAndDropsTheOldest) {
    sdk::CallLog log;
    const size_t extra = 25;
    for (size_t i = 0; i < sdk::CallLog::kCapacity + extra; ++i) {
        log.record(i % 2 == 0 ? "even" : "odd", {{"i", i}});
    }
    const auto calls = log.calls();
    ASSERT_EQ(calls.size(), sdk::CallLog::kCapacity);
    EXPECT_EQ(log.dropped(), extra);
    for (size_t k = 0; k < calls.size(); ++k) {
        ASSERT_EQ(calls[k].args["i"], k + extra) << "not the newest calls in call order at " << k;
    }
    // The readers by name see the same window.
    EXPECT_EQ(log.count("even") + log.count("odd"), sdk::CallLog::kCapacity);
    EXPECT_EQ(log.callsNamed("odd").front().args["i"], extra % 2 == 1 ? extra : extra + 1);
    EXPECT_EQ(log.last("even").args["i"], (sdk::CallLog::kCapacity + extra - 1) / 2 * 2);

    log.clear();
    EXPECT_TRUE(log.calls().empty());
    EXPECT_EQ(log.dropped(), 0u);
    log.record("again");
    EXPECT_EQ(log.count("again"), 1u);
}

TEST(CallLogTest, RecordsFromSeveralThreadsStayWithinTheBound) {
    sdk::CallLog log;
    constexpr int kThreads = 4;
    constexpr size_t kPerThread = sdk::CallLog::kCapacity;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (size_t i = 0; i < kPerThread; ++i)
                log.record("call", {{"thread", t}, {"i", i}});
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(log.calls().size(), sdk::CallLog::kCapacity);
    EXPECT_EQ(log.dropped(), kPerThread * kThreads - sdk::CallLog::kCapacity);
    // Each thread's kept calls are still in its own order.
    std::vector<int64_t> lastSeen(kThreads, -1);
    for (const auto& call : log.calls()) {
        const int t = call.args["thread"];
        const int64_t i = call.args["i"];
        EXPECT_GT(i, lastSeen[size_t(t)]);
        lastSeen[size_t(t)] = i;
    }
}

// The user-action stand-in keeps its actions beside its log: both hold the same newest window.
TEST(CallLogTest, UserActionsKeepTheLogsBound) {
    sdk::UserActionAnalytics::reset();
    const int64_t total = int64_t(sdk::CallLog::kCapacity) + 3;
    for (int64_t i = 0; i < total; ++i)
        sdk::UserActionAnalytics::onUserAction("play", true, i, 0);
    const auto actions = sdk::UserActionAnalytics::userActions();
    ASSERT_EQ(actions.size(), sdk::CallLog::kCapacity);
    EXPECT_EQ(actions.front().elapsedMs, 3);
    EXPECT_EQ(actions.back().elapsedMs, total - 1);
    EXPECT_EQ(sdk::UserActionAnalytics::log().count("onUserAction"), sdk::CallLog::kCapacity);
    EXPECT_EQ(sdk::UserActionAnalytics::log().calls().front().args["elapsedMs"], 3);
    sdk::UserActionAnalytics::reset();
    EXPECT_TRUE(sdk::UserActionAnalytics::userActions().empty());
}

} // namespace
