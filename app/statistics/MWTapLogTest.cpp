// MWTapLog: every first-SDK call made from another thread reaches the SDK only on the main run loop, in
// the order of the calls and with its arguments; the update check answers only a delegate still alive.
#include "app/statistics/MWTapLog.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/statistics/StatTestSupport.h"

namespace {

class MWTapLogTest : public StatTestHome {};

// Answers with fixed values, so their appearance in the SDK's call log proves that the delegate
// was really asked.
class KeyDelegate : public sdk::TapLogDelegate {
public:
    std::string appKey() override { return "key-1"; }
    std::string channelId() override { return "App Store"; }
};

// Covers both setDelegate() overloads and checks that doubles, a struct and a 64-bit duration
// arrive unchanged.
TEST_F(MWTapLogTest, CallsFromAnyThreadReachTheSdkOnTheMainRunLoopInOrder) {
    // The test keeps its own reference until the end. MWTapLog holds the delegate weakly, so
    // without an owner it would be gone before the queued calls run.
    auto delegate = std::make_shared<KeyDelegate>();
    std::thread worker([delegate] {
        MWTapLog::event("80000-6200");
        MWTapLog::setLocation(sdk::TapLogLocation{31.2, 121.5, 4, 10, 12});
        MWTapLog::setLatitude(39.9, 116.4);
        MWTapLog::setDelegate(delegate);
        MWTapLog::setDelegate(delegate, 6);
        MWTapLog::checkUpdate();
        MWTapLog::eventDurations("MWTimeStat_4_4_AppUsedTime", 1500);
    });
    // Joining first makes sure that every call has been posted; the empty log below then shows
    // that posting alone does not reach the SDK.
    worker.join();
    EXPECT_TRUE(sdk::TapLog::log().calls().empty()) << "nothing runs before the main run loop does";

    drainMain();
    std::vector<std::string> names;
    for (const auto& call : sdk::TapLog::log().calls())
        names.push_back(call.name);
    // The log records the SDK method's name without its overload, hence setDelegate twice in a
    // row.
    EXPECT_EQ(names, (std::vector<std::string>{"event", "setLocation", "setLatitude", "setDelegate",
                                               "setDelegate", "checkUpdate", "eventDurations"}));
    EXPECT_EQ(sdk::TapLog::log().last("event").args["event"], "80000-6200");
    EXPECT_EQ(sdk::TapLog::log().last("setLocation").args, (core::Json{{"latitude", 31.2},
                                                                       {"longitude", 121.5},
                                                                       {"altitude", 4.0},
                                                                       {"horizontalAccuracy", 10.0},
                                                                       {"verticalAccuracy", 12.0}}));
    // last() would show just the second call, so both are fetched to compare the form without a
    // report policy with the form that has one.
    const auto delegates = sdk::TapLog::log().callsNamed("setDelegate");
    ASSERT_EQ(delegates.size(), 2u);
    EXPECT_EQ(delegates[0].args, (core::Json{{"appKey", "key-1"}, {"channelId", "App Store"}}));
    EXPECT_EQ(delegates[1].args,
              (core::Json{{"appKey", "key-1"}, {"channelId", "App Store"}, {"reportPolicy", 6}}));
    EXPECT_EQ(sdk::TapLog::log().last("eventDurations").args["durations"], 1500);
}

// Checks both sides of the weak reference: an owner that lives through the answer, then one
// released while the call is still queued.
TEST_F(MWTapLogTest, TheUpdateCheckAnswersOnlyADelegateThatIsStillAlive) {
    sdk::TapLog::setUpdateInfo({{"update", "YES"}, {"version", "4.7"}});
    auto owner = std::make_shared<int>(0);
    std::vector<core::Json> answers;
    // The callback writes to answers during drainMain() on the test's thread, after the worker has
    // been joined, so the vector needs no lock.
    std::thread worker([&answers, weak = std::weak_ptr<int>(owner)] {
        MWTapLog::checkUpdateWithDelegate(weak,
                                          [&answers](const core::Json& info) { answers.push_back(info); });
    });
    worker.join();
    EXPECT_TRUE(answers.empty());
    drainMain();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (core::Json{{"update", "YES"}, {"version", "4.7"}}));
    EXPECT_EQ(sdk::TapLog::log().count("checkUpdateWithDelegate"), 1u);

    // The delegate is not retained: one gone before the answer hears nothing.
    MWTapLog::checkUpdateWithDelegate(owner, [&answers](const core::Json& info) { answers.push_back(info); });
    // Released after posting but before the loop runs, so the delegate disappears while the call
    // waits in the queue.
    owner.reset();
    drainMain();
    // Still the one answer from the first half.
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(sdk::TapLog::log().count("checkUpdateWithDelegate"), 2u) << "the SDK was still asked";
}

} // namespace
