// The request-name reports that nothing in the app creates yet: the local story count and the banner
// clicks, against the content server.
#include <gtest/gtest.h>

#include "app/statistics/LastSavedDateComparisonAndModification.h"
#include "app/statistics/MWBannerStatisticsReportAction.h"
#include "app/statistics/MWLocalStoriesCountAction.h"
#include "app/statistics/StatisticsTestSupport.h"
#include "platform/core/PropertyList.h"

namespace {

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
        const int before = answers_->errors + answers_->datas;
        action->start();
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

    protocol().reset();
    ASSERT_TRUE(run(std::make_shared<MWLocalStoriesCountAction>()));
    EXPECT_EQ(answers_->datas, 1);
    auto sent = protocol().plainRequests("user_behavior_statistic");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["request_info"], (core::Json{{"10", "3"}}));
    EXPECT_EQ(sent[0]["app_name"], "Mowlo");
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
    action->setActionDelegate(answers_);
    action->start();
    clicks.clickedBannerAtId("5"); // while the report travels
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return answers_->datas == 1; }, std::chrono::seconds(20)));
    auto sent = protocol().plainRequests("accumulation_behavior_statistic");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["request_info"], (core::Json{{"Mowlo_Banner_5", 2}, {"Mowlo_Banner_9", 1}}));
    EXPECT_EQ(core::PropertyList::read(MWBannerClickedStatisticsAction::filePath()),
              (core::Json{{"Mowlo_Banner_5", 1}}));
}

} // namespace
