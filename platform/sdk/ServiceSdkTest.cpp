// Analytics, feedback, ads and text-message stand-ins.
#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/Feedback.h"
#include "platform/sdk/MessageComposer.h"

namespace {

// Checks that lookups by key give text values only, and that an update is announced later through
// the notification centre rather than during the call.
TEST(AnalyticsTest, OnlineConfigurationIsAnnouncedOnTheMainLoop) {
    // One text and one number value: the number reads as "" by key, yet arrives unchanged as 90 in
    // the announcement.
    sdk::TapLog::setOnlineConfig({{"iphone_switch", "on"}, {"message_interval", 90}});
    EXPECT_EQ(sdk::TapLog::getConfigParams("iphone_switch"), "on");
    EXPECT_EQ(sdk::TapLog::getConfigParams("message_interval"), ""); // not text
    EXPECT_EQ(sdk::TapLog::getConfigParams("missing"), "");

    std::vector<core::Json> announced;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        sdk::kTapLogOnlineConfigDidFinishedNotification,
        [&](const core::Notification& n) { announced.push_back(n.userInfo); });
    sdk::TapLog::updateOnlineConfig();
    // Still empty because the announcement waits for the main run loop; a direct call from
    // updateOnlineConfig would fail here.
    EXPECT_TRUE(announced.empty());
    core::RunLoop::main()->runUntilIdle();
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0]["message_interval"], 90);

    // A configuration that is not an object reads back as an empty object, so callers can look up
    // keys without checking its type first.
    sdk::TapLog::setOnlineConfig("not an object");
    EXPECT_EQ(sdk::TapLog::getConfigParams(), core::Json::object());
    // The TapLog state is static and outlives the test. The next test compares the whole log, so
    // anything left behind would break it.
    sdk::TapLog::reset();
}

// Compares the complete log as text, so a swapped argument, a missing call or an extra one all
// show up. It needs an empty log at the start.
TEST(AnalyticsTest, CountedKeyedAndAttributedEventsKeepEachArgumentApart) {
    sdk::TapLog::event("e", 3);
    // The same event name with a label as well: the count must stay under "acc" (4 here) and the
    // label must not take its place.
    sdk::TapLog::event("e", std::string("l"), 4);
    sdk::TapLog::eventDurations("e", core::Json{{"k", "v"}}, 250);
    sdk::TapLog::beginEvent("e", "key-1", core::Json{{"k", "v"}});
    sdk::TapLog::endEventPrimaryKey("e", "key-1");
    sdk::TapLog::checkUpdate("title", "cancel", "other");
    sdk::TapLog::setLatitude(31.2, 121.5);

    std::vector<std::string> lines;
    for (const auto& call : sdk::TapLog::log().calls()) {
        lines.push_back(call.name + " " + call.args.dump());
    }
    // The text also pins the order of the keys: "event" comes before "acc", so the arguments are
    // not sorted by name.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "event {\"event\":\"e\",\"acc\":3}",
                  "event {\"event\":\"e\",\"label\":\"l\",\"acc\":4}",
                  "eventDurations {\"event\":\"e\",\"attributes\":{\"k\":\"v\"},\"durations\":250}",
                  "beginEvent {\"event\":\"e\",\"primarykey\":\"key-1\",\"attributes\":{\"k\":\"v\"}}",
                  "endEventPrimaryKey {\"event\":\"e\",\"primarykey\":\"key-1\"}",
                  "checkUpdate "
                  "{\"title\":\"title\",\"cancelButtonTitle\":\"cancel\",\"otherButtonTitles\":\"other\"}",
                  "setLatitude {\"latitude\":31.2,\"longitude\":121.5}",
              }));
    sdk::TapLog::reset();
}

TEST(AnalyticsTest, EventsAndUserActionsAreRecordedWithTheirArguments) {
    sdk::TapLog::event("MWStat_4_4_net_state", std::string("Wifi"));
    sdk::TapLog::eventDurations("MWTimeStat_4_4_AppUsedTime", 1500);
    // The explicit std::string makes the second argument a label, where the previous test passes a
    // key and attributes to the same call.
    sdk::TapLog::beginEvent("ABTEST_4_0_MATCH_RANK", std::string("本地最热"));
    sdk::UserActionAnalytics::onUserAction("getStoryList", false, 250, 2, {{"param_FailCode", 3}});
    sdk::CrashReporter::excludeModule("SogouInputIPhone4.dylib", false, false);
    sdk::CrashReporter::start();

    const auto calls = sdk::TapLog::log().calls();
    // Three, although more calls were made above: the user action and the crash reporter calls are
    // kept in places of their own, not in the TapLog log.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args, (core::Json{{"event", "MWStat_4_4_net_state"}, {"label", "Wifi"}}));
    EXPECT_EQ(calls[1].args["durations"], 1500);
    EXPECT_EQ(calls[2].name, "beginEvent");
    const auto actions = sdk::UserActionAnalytics::userActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_FALSE(actions[0].success);
    EXPECT_EQ(actions[0].elapsedMs, 250);
    EXPECT_EQ(actions[0].params["param_FailCode"], 3);
    EXPECT_TRUE(sdk::CrashReporter::isStarted());
    EXPECT_EQ(sdk::CrashReporter::log().last("excludeModule").args["shortName"], "SogouInputIPhone4.dylib");

    // Each of the three services keeps its own static state and needs its own reset; the checks
    // below confirm that the log and the started flag are cleared.
    sdk::TapLog::reset();
    sdk::UserActionAnalytics::reset();
    sdk::CrashReporter::reset();
    EXPECT_TRUE(sdk::TapLog::log().calls().empty());
    EXPECT_FALSE(sdk::CrashReporter::isStarted());
}

// An absent error means success, so !e stores true for a call that went through.
struct FeedbackListener : sdk::FeedbackDelegate {
    std::vector<bool> gets, posts; // true: success
    void getFinished(const std::optional<core::Error>& e) override { gets.push_back(!e); }
    void postFinished(const std::optional<core::Error>& e) override { posts.push_back(!e); }
};

// Follows one conversation through registration, a prepared failure and developer replies. Answers
// and check results are read only after the main run loop has been drained, as they arrive there.
TEST(FeedbackTest, ConversationAndTheCheckForNewReplies) {
    auto& feedback = sdk::Feedback::shared();
    feedback.reset();
    auto listener = std::make_shared<FeedbackListener>();
    feedback.post("before registering");
    feedback.setAppkey("7e679b0142caf1b9e9c2b80d", listener);
    // Draining here keeps the early answer apart from those below; posts later holds two entries,
    // so the listener never heard of this one.
    core::RunLoop::main()->runUntilIdle(); // the unregistered post's answer had no delegate yet

    feedback.post("故事听不了");
    // The prepared failure hits only the next call: the post before it still succeeds although its
    // answer is not out yet, and the get after "again" succeeds too.
    feedback.failNext({"sdk.feedback", 2, "offline"});
    feedback.post("again");
    feedback.get();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(listener->posts, (std::vector<bool>{true, false}));
    EXPECT_EQ(listener->gets, (std::vector<bool>{true}));
    // One entry for three posts: neither the one made before registering nor the failed one joins
    // the conversation.
    ASSERT_EQ(feedback.topicAndReplies().size(), 1u);

    std::vector<core::Json> checks;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        sdk::kFeedbackCheckFinishedNotification,
        [&](const core::Notification& n) { checks.push_back(n.userInfo["newReplies"]); });
    feedback.addDeveloperReply("请更新到最新版本");
    sdk::Feedback::checkWithAppkey("7e679b0142caf1b9e9c2b80d");
    sdk::Feedback::checkWithAppkey("7e679b0142caf1b9e9c2b80d"); // nothing new the second time
    // Added before the loop has run, yet the first two results below do not contain it: what
    // counts as new is settled when the check is called, not when its result is delivered.
    feedback.addDeveloperReply("已修复");
    sdk::Feedback::checkWithAppkey("7e679b0142caf1b9e9c2b80d");
    core::RunLoop::main()->runUntilIdle();
    // A check that finds nothing is announced as well, with an empty list, so three calls give
    // three results.
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0], (core::Json{"请更新到最新版本"}));
    EXPECT_EQ(checks[1], core::Json::array());
    EXPECT_EQ(checks[2], (core::Json{"已修复"}));
    feedback.reset();
}

struct AdListener : sdk::AdDelegate {
    int received = 0, failed = 0, dismissed = 0;
    void adDidReceive() override { ++received; }
    void adDidFail(const core::Error&) override { ++failed; }
    void adDidDismiss() override { ++dismissed; }
};

// One listener serves both ads, so its counters add up over the banner and the interstitial.
TEST(AdsTest, LoadsAnswerByFillAndAnInterstitialShowsOnce) {
    auto listener = std::make_shared<AdListener>();
    auto banner = sdk::AdBanner::create("key", "banner-1");
    banner->setDelegate(listener);
    // With no fill the load ends in adDidFail and the banner stays unloaded.
    sdk::AdBanner::setFill(false);
    banner->loadAdAndShow();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(listener->failed, 1);
    EXPECT_FALSE(banner->isLoaded());

    sdk::AdBanner::setFill(true);
    auto ad = sdk::AdInterstitial::create("key", "full-1");
    ad->setDelegate(listener);
    // Nothing is loaded yet, so there is nothing to present.
    EXPECT_FALSE(ad->present());
    ad->loadAd();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(listener->received, 1);
    EXPECT_TRUE(ad->present());
    // The first present uses up the loaded ad; showing another takes a new load.
    EXPECT_FALSE(ad->present());
    ad->close();
    // Needs no run of the loop: close tells the delegate directly, unlike the load answers.
    EXPECT_EQ(listener->dismissed, 1);
    // Interstitial calls go to the same log as the banner's, and the two refused presents are
    // counted with the successful one.
    EXPECT_EQ(sdk::AdBanner::log().count("interstitial.present"), 3u);
    sdk::AdBanner::reset();
}

struct ComposeListener : sdk::MessageComposeDelegate {
    std::vector<sdk::MessageComposeResult> results;
    void messageComposeDidFinish(sdk::MessageComposer& c, sdk::MessageComposeResult r) override {
        // The composer must already be off the screen when the delegate hears the result.
        EXPECT_FALSE(c.isPresented());
        results.push_back(r);
    }
};

// Covers the two availability switches first, then one message from presenting to its result.
TEST(MessageComposerTest, AvailabilityPresentationAndResult) {
    sdk::MessageComposer::setAvailable(false, false);
    // Without the service create gives a null pointer, so callers have to check it before use.
    EXPECT_EQ(sdk::MessageComposer::create(), nullptr);
    sdk::MessageComposer::setAvailable(true, false);
    EXPECT_TRUE(sdk::MessageComposer::isAvailable());
    // Being available and being able to send text are separate answers; the first alone does not
    // promise the second.
    EXPECT_FALSE(sdk::MessageComposer::canSendText());
    // Brings back the default availability, which the create below depends on.
    sdk::MessageComposer::reset();

    auto listener = std::make_shared<ComposeListener>();
    auto composer = sdk::MessageComposer::create();
    ASSERT_NE(composer, nullptr);
    composer->setBody("推荐你也用用吧~http://a/b");
    composer->setDelegate(listener);
    composer->present();
    EXPECT_EQ(sdk::MessageComposer::presentedComposer(), composer);
    // Plays the user's part. The result reaches the listener within this call, so no loop is run
    // before the checks.
    composer->finish(sdk::MessageComposeResult::Sent);
    EXPECT_EQ(sdk::MessageComposer::presentedComposer(), nullptr);
    EXPECT_EQ(listener->results, std::vector<sdk::MessageComposeResult>{sdk::MessageComposeResult::Sent});
}

} // namespace
