// The statistics event API against the two analytics SDK stand-ins, its timed events on the manual clock,
// and the two servant queues over a real store in a fresh app home.
#include "app/statistics/MWStatHelper.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/foundation/MWUserDefaults.h"
#include "app/statistics/StatTestSupport.h"

namespace {

class MWStatHelperTest : public StatTestHome {};

TEST_F(MWStatHelperTest, EventsReachBothSdksOnlyWithValidStrings) {
    struct Case {
        std::function<void()> call;
        Lines tap;
        Lines actions;
    };
    const Case cases[] = {
        {[] { MWStatHelper::reportEvent("MWStat_4_3_HotListClicked"); },
         {"event MWStat_4_3_HotListClicked"},
         {"MWStat_4_3_HotListClicked ok -1 0 null"}},
        {[] { MWStatHelper::reportEvent(""); }, {}, {}},
        {[] { MWStatHelper::reportEvent("MWSubStat_4_3_OneTabClicked", std::string("首页")); },
         {"event MWSubStat_4_3_OneTabClicked 首页"},
         {"MWSubStat_4_3_OneTabClicked ok -1 0 {\"name\":\"首页\"}"}},
        // A valid name with an empty label sends nothing at all, not even the unlabelled event.
        {[] { MWStatHelper::reportEvent("MWSubStat_4_3_OneTabClicked", std::string()); }, {}, {}},
        {[] { MWStatHelper::reportEvent("", std::string("label")); }, {}, {}},
        {[] { MWStatHelper::reportEvent("MWCountStat_4_4_CountOfLocalStoriesDiff", int32_t{-1}); },
         {},
         {"MWCountStat_4_4_CountOfLocalStoriesDiff ok -1 0 {\"count\":-1}"}},
        {[] { MWStatHelper::reportEventDuration("MWStat_4_3_total_time", 2.7509); },
         {"eventDurations MWStat_4_3_total_time 2750"},
         {"MWStat_4_3_total_time ok -1 0 {\"time\":2}"}},
        {[] { MWStatHelper::reportEventDuration("MWStat_4_3_total_time", "x", 1.5); },
         {"eventDurations MWStat_4_3_total_time x 1500"},
         {"MWStat_4_3_total_time ok -1 0 {\"time\":1}"}},
        {[] { MWStatHelper::reportEventDuration("MWStat_4_3_total_time", "", 1.5); }, {}, {}},
        {[] {
             MWStatHelper::onServiceID("getStoryList", false, 0.25, 3000, {{"param_FailCode", 3}});
         },
         {},
         {"getStoryList failed 250 2 {\"param_FailCode\":3}"}},
        // A parameter map with a key that is not a valid name goes without its parameters.
        {[] {
             MWStatHelper::onServiceID("getStoryList", true, 0.0015, 1023, {{"", 3}});
         },
         {},
         {"getStoryList ok 1 0 null"}},
        // Numbers beyond the 64-bit range saturate instead of overflowing the conversion.
        {[] { MWStatHelper::onServiceID("getStoryList", true, 1e300, -1e300, nullptr); },
         {},
         {"getStoryList ok 9223372036854775807 -9223372036854775808 null"}},
        {[] { MWStatHelper::onServiceID("", true, 1, 1, nullptr); }, {}, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        resetStatistics();
        cases[i].call();
        EXPECT_TRUE(tapCalls().empty()) << "case " << i << ": the SDK calls wait for the main run loop";
        drainMain();
        EXPECT_EQ(tapCalls(), cases[i].tap) << "case " << i;
        EXPECT_EQ(userActions(), cases[i].actions) << "case " << i;
    }
}

TEST_F(MWStatHelperTest, EventsFromAnotherThreadRunOnTheMainRunLoop) {
    std::thread worker([] {
        MWStatHelper::reportEvent("MWStat_4_4_net_state", std::string("Wifi"));
        MWStatHelper::beginEvent("MWTimeStat_4_4_VideoPlayedTime");
    });
    worker.join();
    EXPECT_TRUE(tapCalls().empty());
    drainMain();
    EXPECT_EQ(tapCalls(),
              (Lines{"event MWStat_4_4_net_state Wifi", "beginEvent MWTimeStat_4_4_VideoPlayedTime"}));
}

TEST_F(MWStatHelperTest, TimedEventsKeepOneDurationRecordPerName) {
    const std::string name = "MWTimeStat_4_4_RecordPlayedTime";
    // An end without a begin: only the first SDK's end.
    MWStatHelper::endEvent(name);
    drainMain();
    EXPECT_EQ(tapCalls(), (Lines{"endEvent " + name}));
    EXPECT_TRUE(userActions().empty());

    // A double begin sends the first period and restarts it; the first SDK gets both begins.
    resetStatistics();
    MWStatHelper::beginEvent(name);
    drainMain();
    clock_.advance(3.9);
    MWStatHelper::beginEvent(name);
    drainMain();
    clock_.advance(5);
    MWStatHelper::endEvent(name);
    drainMain();
    EXPECT_EQ(tapCalls(), (Lines{"beginEvent " + name, "beginEvent " + name, "endEvent " + name}));
    EXPECT_EQ(userActions(), (Lines{name + " ok -1 0 {\"time\":3}", name + " ok -1 0 {\"time\":5}"}));

    // A second end finds the record ended and sends nothing more.
    MWStatHelper::endEvent(name);
    drainMain();
    EXPECT_EQ(userActions().size(), 2u);

    // Under a second: above 0, so {"time": 0} goes. A labelled begin and an unlabelled end share the record.
    resetStatistics();
    MWStatHelper::beginEvent(name, "label");
    drainMain();
    clock_.advance(0.4);
    MWStatHelper::endEvent(name);
    drainMain();
    EXPECT_EQ(tapCalls(), (Lines{"beginEvent " + name + " label", "endEvent " + name}));
    EXPECT_EQ(userActions(), (Lines{name + " ok -1 0 {\"time\":0}"}));

    // A labelled call with an empty label is dropped whole.
    resetStatistics();
    MWStatHelper::beginEvent(name, "");
    MWStatHelper::endEvent(name, "");
    MWStatHelper::beginEvent("");
    drainMain();
    EXPECT_TRUE(tapCalls().empty());
}

TEST_F(MWStatHelperTest, UsagePeriodsReportTheirLengthOnceAndKeepTheLaterStart) {
    MWStatHelper::appUsedEnd();
    drainMain();
    EXPECT_TRUE(tapCalls().empty());

    MWStatHelper::appUsedBegin();
    clock_.advance(10);
    MWStatHelper::appUsedBegin(); // replaces the first start
    clock_.advance(2.5);
    MWStatHelper::appUsedEnd();
    MWStatHelper::appUsedEnd(); // already closed
    drainMain();
    EXPECT_EQ(tapCalls(), (Lines{"eventDurations MWTimeStat_4_4_AppUsedTime 2500"}));
    EXPECT_TRUE(userActions().empty());
}

TEST_F(MWStatHelperTest, DailyCountsGoOncePerCalendarDay) {
    MWStatHelper::reportCounts();
    MWStatHelper::reportCounts();
    MWStatHelper::reportCountOfLocalStory();
    MWStatHelper::reportCountOfLocalStory();
    drainMain();
    const auto day1 = tapCalls();
    ASSERT_EQ(day1.size(), 6u);
    EXPECT_EQ(day1[0].rfind("event MWStat_4_3_my_record_local_record_count ", 0), 0u) << day1[0];
    EXPECT_EQ(day1[5].rfind("event MWStat_4_3_Recent_story_count ", 0), 0u) << day1[5];
    const auto actions = sdk::UserActionAnalytics::userActions();
    ASSERT_EQ(actions.size(), 9u); // six labelled events and the three sums
    EXPECT_EQ(actions[6].name, "MWCountStat_4_4_CountOfLocalStoriesSum");
    EXPECT_EQ(actions[6].params, core::Json({{"count", 0}}));
    EXPECT_EQ(actions[8].name, "MWCountStat_4_4_CountOfLocalVideosSum");
    EXPECT_TRUE(MWUserDefaults::hasReportedCountsToday());

    clock_.advance(24 * 3600);
    resetStatistics();
    MWStatHelper::reportCounts();
    MWStatHelper::reportCountOfLocalStory();
    drainMain();
    EXPECT_EQ(tapCalls().size(), 6u);
    EXPECT_EQ(sdk::UserActionAnalytics::userActions().size(), 9u);
}

// The sums come from the library through libraryCounts() (the root's hook; the wiring test proves it reaches
// MWMyStoriesManager); here a stand-in gives them.
TEST_F(MWStatHelperTest, DailySumsAreTheLibrarysCounts) {
    const auto installed = MWStatHelper::libraryCounts();
    MWStatHelper::libraryCounts() = {[] { return int64_t{3}; }, [] { return int64_t{12}; },
                                     [] { return int64_t{2}; }};
    MWStatHelper::reportCounts();
    MWStatHelper::reportCountOfLocalStory();
    drainMain();
    MWStatHelper::libraryCounts() = installed;
    const auto events = tapCalls();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], "event MWStat_4_3_my_record_local_record_count 1-9");
    EXPECT_EQ(events[1], "event MWStat_4_3_download_audio_count 10-19");
    EXPECT_EQ(events[2], "event MWStat_4_3_download_video_count 1-9");
    const auto actions = sdk::UserActionAnalytics::userActions();
    ASSERT_EQ(actions.size(), 9u);
    EXPECT_EQ(actions[6].params, core::Json({{"count", 12}})) << "the audio stories";
    EXPECT_EQ(actions[7].params, core::Json({{"count", 3}})) << "the recordings";
    EXPECT_EQ(actions[8].params, core::Json({{"count", 2}})) << "the videos";
}

std::vector<std::pair<int64_t, int64_t>> playedPairs() {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& row : MWStatHelper::playedCounts()) {
        out.emplace_back(row.storyID, row.playedCount);
    }
    return out;
}

std::vector<std::tuple<int64_t, int32_t, int64_t>> recommTuples() {
    std::vector<std::tuple<int64_t, int32_t, int64_t>> out;
    for (const auto& row : MWStatHelper::recommModels()) {
        out.emplace_back(row.storyID, row.statType, row.dIntegrity);
    }
    return out;
}

using Recomms = std::vector<std::tuple<int64_t, int32_t, int64_t>>;
using Plays = std::vector<std::pair<int64_t, int64_t>>;

TEST_F(MWStatHelperTest, QueuesArePersistedAndReadBack) {
    std::thread player([] {
        for (int i = 0; i < 3; ++i) {
            MWStatHelper::addPlayedCountWithStoryID(7);
        }
        MWStatHelper::addPlayedCountWithStoryID(9);
        MWStatHelper::indRecommWithStoryID(7, MWStatHelper::kStatTypePlayedPastHalf);
        MWStatHelper::indRecommIntegrityWithStoryID(7, 1.7);
        MWStatHelper::indRecommIntegrityWithStoryID(8, 0.456);
        MWStatHelper::indRecommIntegrityWithStoryID(9, -0.2);
        MWStatHelper::indRecommWithStoryID(7, MWStatHelper::kStatTypePlayedPastHalf); // never merged
    });
    player.join();
    awaitQueueWrites();
    // A later burst for a story that already has a row adds to it.
    MWStatHelper::addPlayedCountWithStoryID(9);
    awaitQueueWrites();

    const Plays plays{{7, 3}, {9, 2}};
    const Recomms recomms{{7, 8, 0}, {7, 9, 100}, {8, 9, 45}, {9, 9, 0}, {7, 8, 0}};
    EXPECT_EQ(playedPairs(), plays);
    EXPECT_EQ(recommTuples(), recomms);

    // A new launch reads the same rows from the file.
    MWSingleOperationQueue::destoryQueue();
    GWStore::resetRegistry();
    reopen();
    GWStore::init();
    EXPECT_EQ(playedPairs(), plays);
    EXPECT_EQ(recommTuples(), recomms);
}

TEST_F(MWStatHelperTest, ClearingRemovesOnlyWhatWasSent) {
    MWStatHelper::addPlayedCountWithStoryID(1);
    MWStatHelper::addPlayedCountWithStoryID(1);
    MWStatHelper::addPlayedCountWithStoryID(2);
    MWStatHelper::indRecommWithStoryID(1, 4);
    MWStatHelper::indRecommWithStoryID(2, 5);
    awaitQueueWrites();
    const auto sentPlays = MWStatHelper::playedCounts();
    const auto sentRecomms = MWStatHelper::recommModels();
    ASSERT_EQ(sentPlays.size(), 2u);
    ASSERT_EQ(sentRecomms.size(), 2u);

    // While the send is in flight: more plays of a sent story, a new story, a new record.
    MWStatHelper::addPlayedCountWithStoryID(1);
    MWStatHelper::addPlayedCountWithStoryID(3);
    MWStatHelper::indRecommWithStoryID(3, 6);
    // The answer arrives: exactly what was sent goes.
    MWStatHelper::clearPlayedCount(sentPlays);
    MWStatHelper::clearRecommModel(sentRecomms);
    awaitQueueWrites();
    EXPECT_EQ(playedPairs(), (Plays{{1, 1}, {3, 1}}));
    EXPECT_EQ(recommTuples(), (Recomms{{3, 6, 0}}));

    // A deleted record named again is skipped; a row named only by its story id is found by it.
    MWStatHelper::clearRecommModel(sentRecomms);
    awaitQueueWrites();
    EXPECT_EQ(recommTuples(), (Recomms{{3, 6, 0}}));
    bool done = false;
    MWStatHelper::clearPlayedCount({{3, 1, {}}}, [&] { done = true; });
    awaitQueueWrites();
    EXPECT_TRUE(done);
    EXPECT_EQ(playedPairs(), (Plays{{1, 1}}));
}

TEST_F(MWStatHelperTest, WritesDroppedWithTheWorkQueueDoNotStopLaterWrites) {
    MWStatHelper::indRecommWithStoryID(1, 2);
    MWSingleOperationQueue::destoryQueue(); // the pending write may be dropped with the queue
    MWStatHelper::indRecommWithStoryID(2, 2);
    awaitQueueWrites();
    const auto rows = recommTuples();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(std::get<0>(rows.back()), 2);
}

} // namespace
