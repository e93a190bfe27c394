// The analytics set-up, the online configuration applied to the settings, and the A/B choice of the
// contest rank order with a seeded random source.
#include "app/statistics/MWUMengStatisticsHelper.h"

#include <gtest/gtest.h>

#include <set>

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/MWUMengABTest.h"
#include "app/statistics/StatTestSupport.h"
#include "platform/core/Random.h"

namespace {

using core::Json;

class MWUMengStatisticsHelperTest : public StatTestHome {
protected:
    // The base fixture is set up before the seed is installed. With a fixed seed, draws from the
    // shared source repeat from run to run.
    void SetUp() override {
        StatTestHome::SetUp();
        core::Random::setShared(std::make_shared<core::SeededRandom>(7));
    }
    // Undoes SetUp() in reverse order, so the seeded source does not carry over into the next
    // test.
    void TearDown() override {
        core::Random::setShared(nullptr);
        StatTestHome::TearDown();
    }

    // Fetches `config` the way the program does: set-up, the SDK's announcement on the main run loop.
    static void fetch(const Json& config) {
        // The order matters: the SDK must hold the configuration before umengSetup() asks for it,
        // and the drain then lets the announcement arrive. Without the drain a test would read
        // settings that are not changed yet.
        sdk::TapLog::setOnlineConfig(config);
        MWUMengStatisticsHelper::umengSetup();
        drainMain();
    }

    // The settings a configuration may change.
    struct Settings {
        int64_t rank;
        int64_t interval;
        bool fullScreen;
        int64_t maxClose;
        // Lets a test compare the four settings in one expectation, so a change to one of them
        // cannot slip by unchecked.
        bool operator==(const Settings&) const = default;
    };
    static Settings settings() {
        return {MWUserDefaults::matchRankDefaultType(), MWUserDefaults::messageCenterInterval(),
                MWUserDefaults::GDT_isFullScreenSwitchOn(), MWUserDefaults::GDT_FullScreenMaxCloseCount()};
    }

    // Applied whole, this ends as rank 22, interval 30, full-screen switch on and close count 3.
    // It holds no "iphone_switch" and no filter, because the filter cases lay those over it and
    // expect the rest to apply when they do not match.
    static Json fullConfig() {
        return {{"iphone_match_default_rank", "new"},        {"iphone_41_message_center_interval", 30},
                {"iphone_gdt_banner_switch", "on"},          {"iphone_gdt_intertitial_switch", "YES"},
                {"iphone_gdt_banner_probability", 10000},    {"iphone_gdt_fullscreen_probability", 10000},
                {"iphone_gdt_fullscreen_max_close_count", 3}};
    }
};

// init() runs twice, yet the expected list holds each call once, so a second init() must add
// nothing. Comparing the whole list also pins the order of the calls.
TEST_F(MWUMengStatisticsHelperTest, SetUpCallsTheSdksOnceInOrder) {
    MWStatHelper::init();
    MWStatHelper::init();
    Lines tap;
    for (const auto& call : sdk::TapLog::log().calls()) {
        tap.push_back(call.name + " " + call.args.dump());
    }
    EXPECT_EQ(tap,
              (Lines{"setAppVersion {\"version\":\"4.6.0\"}", "setCrashReportEnabled {\"enabled\":false}",
                     "setLogSendInterval {\"seconds\":300.0}",
                     "startWithAppkey {\"appKey\":\"7e679b0142caf1b9e9c2b80d\",\"reportPolicy\":6,"
                     "\"channelId\":\"From91\"}"}));
    const auto actions = sdk::UserActionAnalytics::log().calls();
    // Stops the test here when too few calls were logged, since front() on an empty list is
    // undefined.
    ASSERT_GE(actions.size(), 9u);
    EXPECT_EQ(actions.front().name, "setChannelID");
    EXPECT_EQ(actions.front().args["channel"], "213001");
    EXPECT_EQ(sdk::UserActionAnalytics::log().last("setAppKey").args["key"], "K7HG9DD8IR7HOA6L");
    EXPECT_EQ(sdk::UserActionAnalytics::log().last("setUserId").args["userId"],
              MWUtilityClass::cfUUIDfromKeyChain());
    EXPECT_EQ(sdk::CrashReporter::log().last("excludeModule").args,
              Json({{"shortName", "SogouInputIPhone4.dylib"}, {"save", false}, {"upload", false}}));
    EXPECT_TRUE(sdk::CrashReporter::isStarted());
}

TEST_F(MWUMengStatisticsHelperTest, ConfigurationIsAppliedToTheSettings) {
    const Settings before = settings();
    fetch(fullConfig());
    EXPECT_TRUE(MWUMengStatisticsHelper::isAnalyticsOn());
    EXPECT_EQ(settings(), (Settings{22, 30, true, 3}));
    // The stored flag says "off", so the text "YES" under this key turns interstitials off, the
    // reverse of what "on" does for the banner key.
    EXPECT_TRUE(MWUserDefaults::isGDTInterstitialSwitchOff());
    EXPECT_EQ(MWUMengABTest::defaultMatchRankType(), MWUMengABTest::kOrderNew);
    // Shows that the values above came from the configuration and were not the starting state.
    EXPECT_NE(settings(), before);

    // "on" without a probability ends with the banner switch off (the probability step draws it anew).
    fetch({{"iphone_gdt_banner_switch", "on"}});
    EXPECT_FALSE(MWUserDefaults::GDT_isBannerSwitchOn());
    // The full-screen switch was on after the first fetch and is not named in this one, yet it
    // ends off. Unlike the interval, it does not keep its earlier value when its keys are absent.
    EXPECT_FALSE(MWUserDefaults::GDT_isFullScreenSwitchOn());
    EXPECT_EQ(MWUserDefaults::messageCenterInterval(), 30) << "an absent interval leaves it as it was";
}

TEST_F(MWUMengStatisticsHelperTest, SwitchAndFiltersStopTheRestWhenTheyMatchWholeNames) {
    const std::string device = MWUMengStatisticsHelper::getDeviceVersion();
    // An empty name never matches a filter, so the cases built from the device name would mean
    // nothing without one.
    ASSERT_FALSE(device.empty());
    struct Case {
        Json extra;
        bool switchedOff;
    };
    // The refused entries are near misses: "17.0;" contains "7.0;" and "14.6.0;" contains
    // "4.6.0;", so a plain text search would wrongly switch analytics off. "4.5.0;4.6.0;" checks
    // that an entry after the first one counts too.
    const Case cases[] = {
        {{{"iphone_switch", "OFF"}}, true},
        {{{"iphone_switch", "on"}}, false},
        {{{"iphone_device_filter", "iPhone4,1;" + device + ";"}}, true},
        {{{"iphone_device_filter", "iPhone4,1; " + device + " ;"}}, true},
        {{{"iphone_device_filter", "iPhone4,1;x" + device + ";"}}, false},
        {{{"iphone_device_filter", device}}, false}, // an entry without its ";" is not an entry
        {{{"iphone_app_version_filter", "4.5.0;4.6.0;"}}, true},
        {{{"iphone_app_version_filter", "14.6.0;"}}, false}, // whole versions, not a part of one
        {{{"iphone_system_version_filter", "7.0;"}}, true},
        {{{"iphone_system_version_filter", "17.0;"}}, false},
        {{{"iphone_system_version_filter", "7.0.1;"}}, false},
        {{{"iphone_system_version_filter", 7}}, false},
    };
    for (const auto& c : cases) {
        // Each case starts from values the configuration does not write, so 0 and 90 mean "not
        // applied" while 22 and 30 mean "applied". Without the reset, an earlier case's 22 would
        // still be there.
        MWUserDefaults::setMatchRankDefaultType(0);
        MWUserDefaults::setMessageCenterInterval(90);
        Json config = fullConfig();
        config.update(c.extra);
        fetch(config);
        EXPECT_EQ(MWUMengStatisticsHelper::isAnalyticsOn(), !c.switchedOff) << c.extra.dump();
        // Reads the stored setting directly: MWUMengABTest::defaultMatchRankType() would make a
        // local pick on 0 and replace it with 11 or 12.
        EXPECT_EQ(MWUserDefaults::matchRankDefaultType(), c.switchedOff ? 0 : 22) << c.extra.dump();
        EXPECT_EQ(MWUserDefaults::messageCenterInterval(), c.switchedOff ? 90 : 30) << c.extra.dump();
    }
}

TEST_F(MWUMengStatisticsHelperTest, ValuesOfTheWrongKindAreSkipped) {
    // The starting values differ from what a misread would leave. For example, `true` taken as the
    // number 1 would give the default interval 60, not 90.
    MWUserDefaults::setMatchRankDefaultType(12);
    MWUserDefaults::setMessageCenterInterval(90);
    MWUserDefaults::setGDTInterstitialSwitchOff(true);
    MWUserDefaults::GDT_setFullScreenMaxCloseCount(5);
    const Json wrong[] = {
        {{"iphone_match_default_rank", 22}},
        {{"iphone_match_default_rank", "newest"}},
        {{"iphone_41_message_center_interval", true}},
        {{"iphone_41_message_center_interval", Json::array({30})}},
        {{"iphone_41_message_center_interval", {{"value", 30}}}},
        {{"iphone_41_message_center_interval", nullptr}},
        {{"iphone_41_message_center_interval", 1e300}},
        {{"iphone_gdt_intertitial_switch", false}},
        {{"iphone_switch", 0}}, // not text: analytics stay on and the rest applies
    };
    // Nothing is reset between entries, because each must leave all the settings alone. If several
    // entries fail, look at the first one: a later failure may only be its leftover.
    for (const auto& config : wrong) {
        fetch(config);
        EXPECT_TRUE(MWUMengStatisticsHelper::isAnalyticsOn()) << config.dump();
        EXPECT_EQ(MWUserDefaults::matchRankDefaultType(), 12) << config.dump();
        EXPECT_EQ(MWUserDefaults::messageCenterInterval(), 90) << config.dump();
        EXPECT_TRUE(MWUserDefaults::isGDTInterstitialSwitchOff()) << config.dump();
        EXPECT_EQ(MWUserDefaults::GDT_FullScreenMaxCloseCount(), 5) << config.dump();
    }
    // A whole configuration that is not a map applies nothing.
    fetch(Json::array({1, 2}));
    EXPECT_EQ(MWUserDefaults::messageCenterInterval(), 90);
    // Numeric text has an integer value.
    fetch({{"iphone_41_message_center_interval", "45"}});
    EXPECT_EQ(MWUserDefaults::messageCenterInterval(), 45);
}

// The message poll runs every "interval" seconds: an interval under 10 s (a mistyped or hostile
// configuration) would make it run every second or spin, so it reads as the default 60.
TEST_F(MWUMengStatisticsHelperTest, AnIntervalUnderTheFloorReadsAsTheDefault) {
    struct Case {
        Json value;
        int64_t interval;
    };
    // The floor lies between 9, which reads as 60, and 10, which is kept. Text takes the same path
    // as numbers: "soon" and "9s" end at 60 and are not skipped, while "10" is kept as 10.
    const Case cases[] = {
        {0, 60},  {1, 60},      {9, 60},   {10, 10},   {60, 60},   {3600, 3600},
        {-5, 60}, {"soon", 60}, {"1", 60}, {"9s", 60}, {"10", 10}, {"3600", 3600},
    };
    for (const auto& c : cases) {
        // Starting at 90 tells a skipped value, which would stay 90, from one read as the default
        // 60.
        MWUserDefaults::setMessageCenterInterval(90);
        fetch({{"iphone_41_message_center_interval", c.value}});
        EXPECT_EQ(MWUserDefaults::messageCenterInterval(), c.interval) << c.value.dump();
    }
}

TEST_F(MWUMengStatisticsHelperTest, EachAnnouncementIsAppliedOnceWhateverTheNumberOfSetUps) {
    int applied = 0;
    // Counts applied configurations through a side effect: applying the full configuration posts
    // this banner notification once.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "MWGDTBannerSwitchValueChangedNotification", [&](const core::Notification&) { ++applied; });
    sdk::TapLog::setOnlineConfig(fullConfig());
    MWUMengStatisticsHelper::umengSetup();
    MWUMengStatisticsHelper::umengSetup(); // the return to the foreground adds a second observation
    drainMain();
    // Both set-ups asked the SDK, but the first announcement removes both observations. A count of
    // 2 would mean the second one had applied the configuration again.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(sdk::TapLog::log().count("updateOnlineConfig"), 2u);
    // Until the next set-up nothing observes the announcement.
    sdk::TapLog::updateOnlineConfig();
    drainMain();
    EXPECT_EQ(applied, 1);
}

TEST_F(MWUMengStatisticsHelperTest, RankEventsAndPageViewsFollowTheSwitch) {
    // The begin and end calls use different types on purpose: each call must send the label of its
    // own type, whatever was begun before.
    MWUMengStatisticsHelper::beginMatchRankType(MWUMengABTest::kLocalHot);
    MWUMengStatisticsHelper::endMatchRankType(MWUMengABTest::kOnlineNew);
    MWUMengStatisticsHelper::beginMatchRankType(5); // no label: nothing
    MWUMengStatisticsHelper::beginLogPageView("MWMatchRankController");
    drainMain();
    EXPECT_EQ(tapCalls(), (Lines{"beginEvent ABTEST_4_0_MATCH_RANK 本地最热",
                                 "endEvent ABTEST_4_0_MATCH_RANK 后台最新", "beginLogPageView"}));

    fetch({{"iphone_switch", "Off"}});
    // Clears the log after the fetch, so the calls made above and by the fetch itself are not
    // counted below.
    sdk::TapLog::reset();
    MWUMengStatisticsHelper::beginMatchRankType(MWUMengABTest::kLocalHot);
    MWUMengStatisticsHelper::endLogPageView("MWMatchRankController");
    // The drain is what gives the empty check its meaning: the SDK calls run on the main run loop,
    // so without it a wrongly sent call would still be waiting and the test would pass.
    drainMain();
    EXPECT_TRUE(tapCalls().empty());
}

TEST_F(MWUMengStatisticsHelperTest, TheLocalPickIsMadeOnceFromTheRandomSource) {
    std::set<int64_t> picks;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        core::Random::setShared(std::make_shared<core::SeededRandom>(seed));
        // 0 stands for "no pick yet" and makes the next call draw one. A value left by the
        // previous seed would be returned instead.
        MWUserDefaults::setMatchRankDefaultType(0);
        const int64_t order = MWUMengABTest::defaultMatchRankType();
        // Read after defaultMatchRankType(), since that call is what stores the pick.
        const int64_t stored = MWUserDefaults::matchRankDefaultType();
        // The tens digit tells where the order came from and the units digit which order it is: a
        // local pick stores 11 (hot) or 12 (new), the online configuration 21 or 22.
        EXPECT_EQ(stored, order == MWUMengABTest::kOrderHot ? 11 : 12) << seed;
        // Later calls answer the same order whatever the source gives.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(MWUMengABTest::defaultMatchRankType(), order) << seed;
        }
        EXPECT_EQ(MWUserDefaults::matchRankDefaultType(), stored);
        picks.insert(order);
    }
    EXPECT_EQ(picks, (std::set<int64_t>{1, 2})) << "both orders are picked";

    // The same seed gives the same pick.
    auto pickWithSeed = [](uint64_t seed) {
        core::Random::setShared(std::make_shared<core::SeededRandom>(seed));
        // Clearing the stored pick makes the second call draw again. Otherwise it would return the
        // first call's pick and the comparison would prove nothing.
        MWUserDefaults::setMatchRankDefaultType(0);
        return MWUMengABTest::defaultMatchRankType();
    };
    EXPECT_EQ(pickWithSeed(3), pickWithSeed(3));

    // The online configuration overrides the pick from then on.
    fetch({{"iphone_match_default_rank", "hot"}});
    // "hot" replaces the stored local pick, 11 or 12, with 21, and the order is then read from
    // that value.
    EXPECT_EQ(MWUserDefaults::matchRankDefaultType(), 21);
    EXPECT_EQ(MWUMengABTest::defaultMatchRankType(), MWUMengABTest::kOrderHot);
}

} // namespace
