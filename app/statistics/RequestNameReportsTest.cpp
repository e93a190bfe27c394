// The request-name reports that nothing in the app creates yet: the local story count and the banner
// clicks, against the content server; and the old reports in the old JSON envelope (the per-day play
// records and the push token), and the daily count of local recordings.
#include <gtest/gtest.h>

#include "app/foundation/CDRecord.h"
#include "app/statistics/LastSavedDateComparisonAndModification.h"
#include "app/statistics/MWBannerStatisticsReportAction.h"
#include "app/statistics/MWLocalStoriesCountAction.h"
#include "app/statistics/StatisticsTestSupport.h"
#include "platform/core/PropertyList.h"

namespace {

// Runs report actions against the suite's content server and checks two sides of each outcome:
// what the delegate was told and what stayed stored on the device. The four tests that talk to the
// server first make it refuse with ret 5, then call reset() so that it answers normally, which
// shows that a refusal keeps the data for another try. The fixture adds up the delegate's answers
// over a whole test, and a missing service() after start() is read as "nothing was sent". The last
// test needs no server answer, as its action returns the count directly.
class ReportAnswers : public MWBaseActionDelegate {
public:
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error&) override { ++errors; }
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData&) override { ++datas; }
    int errors = 0, datas = 0;
};

class RequestNameReportsTest : public StatisticsServerTest {
protected:
    // Starts the action and waits (bounded) for its answer; false when nothing was sent or none came.
    bool run(const std::shared_ptr<MWBaseAction>& action) {
        action->setActionDelegate(answers_);
        // The tallies are never cleared within a test, so the wait compares with their sum before
        // the start; an answer from an earlier run cannot end it.
        const int before = answers_->errors + answers_->datas;
        action->start();
        // Without an exchange no answer can come, so this returns at once instead of waiting out
        // the 20 seconds.
        if (!action->service()) return false;
        return core::RunLoop::main()->runUntil([&] { return answers_->errors + answers_->datas > before; },
                                               std::chrono::seconds(20));
    }
    std::shared_ptr<ReportAnswers> answers_ = std::make_shared<ReportAnswers>();
};

TEST_F(RequestNameReportsTest, LocalStoryCountGoesOnceADay) {
    ASSERT_TRUE(
        MWUtilityClass::writeDataToPlistFile(core::Json::array({"a", "b", "c"}), "localStoryListNew"));
    protocol().handlePlain("user_behavior_statistic", [](const core::Json&) {
        return core::Json{{"ret", 5}};
    });
    ASSERT_TRUE(run(std::make_shared<MWLocalStoriesCountAction>()));
    EXPECT_EQ(answers_->errors, 1);
    EXPECT_FALSE(LastSavedDateComparisonAndModification::isLastReportedLocalStoryCountDateToday());

    // Drops the refusing handler and forgets the refused request, which is why exactly one request
    // is expected below.
    protocol().reset();
    ASSERT_TRUE(run(std::make_shared<MWLocalStoriesCountAction>()));
    EXPECT_EQ(answers_->datas, 1);
    auto sent = protocol().plainRequests("user_behavior_statistic");
    ASSERT_EQ(sent.size(), 1u);
    // The three names in the stored list arrive as the string "3", not as a number.
    EXPECT_EQ(sent[0]["request_info"], (core::Json{{"10", "3"}}));
    EXPECT_EQ(sent[0]["app_name"], "Mowlo");
    // This is a new action object, so what holds it back is the stored report date, not state
    // inside the action.
    EXPECT_FALSE(run(std::make_shared<MWLocalStoriesCountAction>())); // reported today
}

TEST_F(RequestNameReportsTest, BannerClicksAreCountedAndClearedOnlyWhenAccepted) {
    MWBannerClickedStatisticsAction clicks;
    clicks.clickedBannerAtId("5");
    clicks.clickedBannerAtId("5");
    clicks.clickedBannerAtId("9");

    protocol().handlePlain("accumulation_behavior_statistic", [](const core::Json&) {
        return core::Json{{"ret", 5}};
    });
    ASSERT_TRUE(run(std::make_shared<MWBannerStatisticsReportAction>()));
    EXPECT_EQ(answers_->errors, 1);
    EXPECT_EQ(core::PropertyList::read(MWBannerClickedStatisticsAction::filePath()),
              (core::Json{{"Mowlo_Banner_5", 2}, {"Mowlo_Banner_9", 1}}));

    protocol().reset();
    auto action = std::make_shared<MWBannerStatisticsReportAction>();
    // run() is not used here because it would wait for the answer before the extra click could be
    // made.
    action->setActionDelegate(answers_);
    action->start();
    // The loop has not run since start(), so the click reaches the file before the answer is
    // handled.
    clicks.clickedBannerAtId("5"); // while the report travels
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return answers_->datas == 1; }, std::chrono::seconds(20)));
    auto sent = protocol().plainRequests("accumulation_behavior_statistic");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["request_info"], (core::Json{{"Mowlo_Banner_5", 2}, {"Mowlo_Banner_9", 1}}));
    // Acceptance subtracts what was sent instead of deleting the file: banner 5 had 2 + 1 clicks
    // and 2 were sent, leaving 1; banner 9 drops to 0 and its key goes.
    EXPECT_EQ(core::PropertyList::read(MWBannerClickedStatisticsAction::filePath()),
              (core::Json{{"Mowlo_Banner_5", 1}}));
}

// Waits (bounded) until the action has no exchange left; true when one was started.
bool runToEnd(const std::shared_ptr<MWBaseAction>& action) {
    action->start();
    // The wait below is for the exchange to end, not for an answer, because a refused play report
    // tells the delegate nothing and run() would time out on it.
    if (!action->service()) return false;
    return core::RunLoop::main()->runUntil([&] { return !action->service(); }, std::chrono::seconds(20));
}

core::Json playRecords() {
    // A file that cannot be read gives a null value, which differs from the empty array expected
    // after the last report.
    return MWUtilityClass::readPlistFileWithPath("recordPlayCount", 1).value_or(core::Json());
}

TEST_F(RequestNameReportsTest, PlayRecordsLeaveTheFileOnlyWhenAcceptedAndOnlyAsFarAsTheyWereSent) {
    MWUtilityClass::recordStoryPlayCount(42);
    MWUtilityClass::recordStoryPlayCount(42);
    MWUtilityClass::recordStoryPlayCount(7);
    const core::Json recorded = playRecords();
    // Three plays of two stories on one day share a single entry; the manual clock keeps the day
    // fixed.
    ASSERT_EQ(recorded.size(), 1u);

    // Refused: nothing is told and the file stays.
    protocol().handleLegacyCommand(312, [](const core::Json&) { return core::Json{{"ret", 5}}; });
    auto action = std::make_shared<MWPlayedCountStatisticAction>();
    action->setActionDelegate(answers_);
    ASSERT_TRUE(runToEnd(action));
    EXPECT_EQ(answers_->errors + answers_->datas, 0);
    EXPECT_EQ(playRecords(), recorded);

    // Accepted, with plays of the same day counted while the report travels: those stay for the next one.
    protocol().reset();
    action->start();
    ASSERT_TRUE(action->service());
    MWUtilityClass::recordStoryPlayCount(42);
    MWUtilityClass::recordStoryPlayCount(9);
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return !action->service(); }, std::chrono::seconds(20)));
    EXPECT_EQ(answers_->datas, 1);
    auto sent = protocol().legacyRequests(312);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["request"], recorded);
    EXPECT_EQ(sent[0]["cid"], 312);
    const core::Json left = playRecords();
    ASSERT_EQ(left.size(), 1u);
    // Story 42 had 2 + 1 plays and 2 were sent, so 1 stays; story 7 had its only play sent and
    // disappears; story 9 was first played after the start and stays whole.
    EXPECT_EQ(left[0]["itemlist"], (core::Json{{{"id", 42}, {"count", 1}}, {{"id", 9}, {"count", 1}}}));

    // The next report sends only those and leaves an empty list.
    ASSERT_TRUE(runToEnd(action));
    // The log still holds the previous accepted request, so the newest one is taken from the back.
    EXPECT_EQ(protocol().legacyRequests(312).back()["request"], left);
    EXPECT_EQ(playRecords(), core::Json::array());
    EXPECT_FALSE(runToEnd(action)); // nothing left to send
}

TEST_F(RequestNameReportsTest, PushTokenIsStoredWhenAcceptedAndNotSentAgain) {
    protocol().handleLegacyCommand(313, [](const core::Json&) { return core::Json{{"ret", 5}}; });
    auto action = std::make_shared<MWTokenReportAction>("ab12cd");
    action->setActionDelegate(answers_);
    ASSERT_TRUE(runToEnd(action));
    EXPECT_EQ(answers_->errors, 1);
    EXPECT_EQ(MWUserDefaults::stringForKey("token").value_or(""), "");

    protocol().reset();
    // The same action can be started again, since the refusal stored no token that would hold it
    // back.
    ASSERT_TRUE(runToEnd(action));
    EXPECT_EQ(answers_->datas, 1);
    auto sent = protocol().legacyRequests(313);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["request"], (core::Json{{"token", "ab12cd"}}));
    EXPECT_EQ(MWUserDefaults::stringForKey("token").value_or(""), "ab12cd");
    EXPECT_FALSE(runToEnd(action)); // the stored token
    EXPECT_FALSE(runToEnd(std::make_shared<MWTokenReportAction>("")));
}

TEST_F(RequestNameReportsTest, LocalRecordingsAreCountedOnceADay) {
    for (int i = 0; i < 2; ++i) {
        auto record = CDRecord::createNewObject();
        ASSERT_TRUE(record);
    }
    // The new records are saved before the action counts them.
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    EXPECT_EQ(MWLocalRecordsCountReportAction::start(), 2);
    EXPECT_EQ(MWUserDefaults::stringForKey("UDKey_LocalRecordsCount_ReportedDate"),
              MWUtilityClass::todayDateString());
    // The date stored by the first call blocks a second count on the same day.
    EXPECT_EQ(MWLocalRecordsCountReportAction::start(), std::nullopt);
    // Noon on 1 May plus 43200 seconds is 0:00 on 2 May, so the stored date no longer matches and
    // the same two records are counted again.
    clock_.advance(12 * 3600); // midnight in Shanghai
    EXPECT_EQ(MWLocalRecordsCountReportAction::start(), 2);
}

} // namespace
