// The columns action against the local content server: the request for one radio, the schedule it leaves
// on the server's clock (ended, on air and upcoming columns), and failures and empty answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/player/radio/MWRadioColumManager.h"
#include "app/player/radio/MWRadioColumnsAction.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/Dates.h"
#include "testing/content-server/RadioServant.h"

namespace {

using content_server::RadioServant;

class MWRadioColumnsServerTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        MWRadioColumManager::destroyInstance();
    }
    void TearDown() override {
        MWRadioColumManager::destroyInstance();
        ServerCallTest::TearDown();
    }
    // A second start while the first is in flight sends nothing more.
    std::shared_ptr<RecordingActionDelegate> fetch(int32_t radioID) {
        return startAndWait(std::make_shared<MWRadioColumnsAction>(radioID), 2);
    }

    core::TimeZoneScope zone_{"Asia/Shanghai"};
};

// The server lays the day out around its own clock; in-process it shares the manual clock, so the offset is 0
// and the middle column is on air, before and after a jump of the clock.
TEST_F(MWRadioColumnsServerTest, ColumnsAreEndedOnAirAndUpcomingAroundTheServerClock) {
    for (double jump : {0.0, 5 * 3600.0}) {
        clock_.advance(jump);
        auto delegate = fetch(7);
        ASSERT_EQ(delegate->datas.size(), 1u);
        auto schedule = delegate->datas[0].as<MWRadioColumManager>();
        ASSERT_EQ(schedule, MWRadioColumManager::instance());
        EXPECT_EQ(schedule->dateOffset(), 0);
        // The whole day: the three columns around the clock and the programme around them.
        const auto expected = RadioServant::daySchedule(static_cast<uint32_t>(
            std::clamp(std::floor(clock_.now() - core::startOfDay(clock_.now())), 0.0, 86400.0)));
        ASSERT_EQ(schedule->columns().size(), expected.size());
        EXPECT_GT(expected.size(), 3u);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(schedule->columns()[i]->columnID(), static_cast<int64_t>(expected[i].uID)) << i;
        auto onAir = schedule->getCurrentColumn();
        ASSERT_TRUE(onAir);
        EXPECT_EQ(onAir->columnID(), RadioServant::kOnAirColumn);
        EXPECT_EQ(onAir->columnName(), "午后儿歌");
    }
}

TEST_F(MWRadioColumnsServerTest, RequestNamesTheRadioAndFailuresOrEmptyAnswersAreReported) {
    auto first = fetch(7);
    ASSERT_EQ(first->datas.size(), 1u);
    EXPECT_EQ(RadioServant::shared().receivedRadioIDs(), std::vector<uint32_t>{7});

    RadioServant::shared().setAnswer(RadioServant::Answer::ErrorCode);
    auto failed = fetch(7);
    ASSERT_EQ(failed->errors.size(), 1u);
    EXPECT_EQ(failed->errors[0].code, -200); // the transport's code for any non-zero return code
    EXPECT_EQ(MWRadioColumManager::instance()->columns().size(),
              first->datas[0].as<MWRadioColumManager>()->columns().size()); // the schedule stays

    RadioServant::shared().setAnswer(RadioServant::Answer::NoColumns);
    auto empty = fetch(7);
    ASSERT_EQ(empty->datas.size(), 1u);
    EXPECT_TRUE(MWRadioColumManager::instance()->columns().empty());
    EXPECT_FALSE(MWRadioColumManager::instance()->getCurrentColumn());
}

} // namespace
