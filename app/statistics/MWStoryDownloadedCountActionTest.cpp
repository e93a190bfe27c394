// The daily downloaded-story report against the content server: what travels, what an accepted answer
// takes out of the file, and that every other outcome keeps the file and the day mark.
#include <gtest/gtest.h>

#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/LastSavedDateComparisonAndModification.h"
#include "app/statistics/MWStoryDownloadedCountAction.h"
#include "app/statistics/StatisticsTestSupport.h"
#include "platform/core/PropertyList.h"

namespace {

using LastSaved = LastSavedDateComparisonAndModification;

// Collects errors and data in separate lists, so a test can check which kind of answer came.
// count() adds the two and therefore grows by one with either outcome, which is what the waits
// poll.
class Answers : public MWBaseActionDelegate {
public:
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) override {
        errors.push_back(error);
    }
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) override {
        datas.push_back(data);
    }
    size_t count() const { return errors.size() + datas.size(); }
    std::vector<core::Error> errors;
    std::vector<MWActionData> datas;
};

// Each report() builds a new action but shares answers_, so answers from earlier reports in the
// same test stay in the lists and a wait has to look for growth, not for a fixed number.
class MWStoryDownloadedCountActionTest : public StatisticsServerTest {
protected:
    // Starts a report and waits (bounded) for its answer; false when none came.
    bool report() {
        action_ = std::make_shared<MWStoryDownloadedCountAction>();
        action_->setActionDelegate(answers_);
        // Taken before start(), so that an answer delivered during start() itself would still
        // count as new.
        size_t before = answers_->count();
        action_->start();
        // start() leaves no service when it returned early, because the day is already marked or
        // there are no counts. Returning here avoids waiting the full 20 seconds for an answer
        // that can't come.
        if (!action_->service()) return false; // nothing to send
        return core::RunLoop::main()->runUntil([&] { return answers_->count() > before; },
                                               std::chrono::seconds(20));
    }
    // A read that yields no counts becomes an empty object, so tests can compare or call empty()
    // without handling the missing case.
    static core::Json fileCounts() { return MWUtilityClass::downloadCounts().value_or(core::Json::object()); }
    static std::string mark() {
        return MWUserDefaults::stringForKey(LastSaved::kLastReportedIDDateKey).value_or("");
    }

    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
    std::shared_ptr<MWStoryDownloadedCountAction> action_;
};

// Traces one subtraction: Moon is counted twice and Star once, so 2 and 1 travel. While the
// request is under way Moon rises to 3 and Sun appears with 1. The accepted answer removes what
// was sent, leaving Moon 3 - 2 = 1 and Sun 1, with Star gone.
TEST_F(MWStoryDownloadedCountActionTest, AcceptedReportMarksTheDayAndKeepsDownloadsCountedMeanwhile) {
    MWUtilityClass::downloadCountStatistics("Moon", "1");
    MWUtilityClass::downloadCountStatistics("Moon", "1");
    MWUtilityClass::downloadCountStatistics("Star", "2");

    // Built by hand because report() would run the loop until the answer, leaving no moment to
    // count downloads in between.
    action_ = std::make_shared<MWStoryDownloadedCountAction>();
    action_->setActionDelegate(answers_);
    action_->start();
    // Proves that the request is under way; otherwise the downloads below would not test the
    // in-flight case.
    ASSERT_TRUE(action_->service());
    // Queued while the report is on its way.
    MWUtilityClass::downloadCountStatistics("Moon", "1");
    MWUtilityClass::downloadCountStatistics("Sun", "3");
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return answers_->count() == 1; }, std::chrono::seconds(20)));

    ASSERT_EQ(answers_->datas.size(), 1u);
    auto sent = protocol().plainRequests("accumulation_behavior_statistic");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (core::Json{{"request_name", "accumulation_behavior_statistic"},
                                   {"request_info", {{"Mowlo_S_Moon_1", 2}, {"Mowlo_S_Star_2", 1}}}}));
    EXPECT_EQ(mark(), "2014-05-01");
    EXPECT_EQ(fileCounts(), (core::Json{{"Mowlo_S_Moon_1", 1}, {"Mowlo_S_Sun_3", 1}}));

    // The same day: nothing more is sent. The next day: what is left goes.
    EXPECT_FALSE(report());
    // 86400 seconds is one day, so the mark 2014-05-01 is no longer today's date.
    clock_.advance(86400);
    ASSERT_TRUE(report());
    // The total over both days: one request from each. The refused same-day attempt added none.
    EXPECT_EQ(protocol().plainRequests("accumulation_behavior_statistic").size(), 2u);
    EXPECT_TRUE(fileCounts().empty());
}

// Runs the failures one after another over the same file. This works only because no failure marks
// the day: a mark set by one case would make report() return false in the next.
TEST_F(MWStoryDownloadedCountActionTest, EveryOtherOutcomeKeepsTheFileAndTheDay) {
    MWUtilityClass::downloadCountStatistics("Moon", "1");
    const core::Json counts = fileCounts();
    const ServerFailure cases[] = {
        refused("accumulation_behavior_statistic"),
        {"not JSON",
         [] {
             server_->handle("POST", content_server::ServerPaths::kStat,
                             [](const httplib::Request&, httplib::Response& res) {
                                 // The transfer itself succeeds here; it is the body that can't be
                                 // decoded as JSON.
                                 res.set_content("<html>busy</html>", "text/html");
                             });
         }},
        down(),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failWith(c);
        ASSERT_TRUE(report());
        // back() on an empty vector is undefined, so the test has to stop here if no error
        // arrived.
        ASSERT_FALSE(answers_->errors.empty());
        EXPECT_EQ(answers_->errors.back(),
                  (core::Error{"local stories count error", 7736, "故事下载次数上报出错啦"}));
        EXPECT_EQ(fileCounts(), counts);
        // Still the starting mark, so the failed report was not taken for today's.
        EXPECT_EQ(mark(), "1970-01-01");
    }
    EXPECT_TRUE(answers_->datas.empty());
}

TEST_F(MWStoryDownloadedCountActionTest, DayMarksStartAtTheEpochAndFollowTheCalendar) {
    EXPECT_FALSE(LastSaved::isLastReportedLocalStoryIDsDateToday());
    EXPECT_EQ(mark(), "1970-01-01");
    LastSaved::setLastReportedLocalStoryIDsDateToday();
    EXPECT_TRUE(LastSaved::isLastReportedLocalStoryIDsDateToday());
    EXPECT_FALSE(LastSaved::isLastReportedLocalStoryCountDateToday()); // a mark of its own
    // The test clock therefore starts at noon Shanghai time. Twelve hours are enough to end the
    // day, which shows that the marks compare calendar dates and not 24 hours elapsed.
    clock_.advance(12 * 3600);                                         // midnight in Shanghai
    EXPECT_FALSE(LastSaved::isLastReportedLocalStoryIDsDateToday());
    // Nothing to send: no request.
    EXPECT_FALSE(report());
    EXPECT_TRUE(protocol().plainRequests("accumulation_behavior_statistic").empty());
}

} // namespace
