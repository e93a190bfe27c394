// The own baby-show page's entry row: counters or the review state by verifyType, "99999+" from 100000
// on, one date header per day (the first entry compared with today), and the invitation row under
// today's header — also when a row that showed an entry is reused for it.
#include <gtest/gtest.h>

#include "app/account/MWMyParticipatedCell.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

constexpr double kParticipatedNoon = 1765627200; // a day at 12:00 UTC
constexpr double kParticipatedDay = 86400;

std::shared_ptr<MWParticipatedData> participatedWork(double created, int32_t verifyType, int32_t praise = 7) {
    auto work = std::make_shared<MWParticipatedData>();
    work->recordName = "小红帽";
    work->creatTime = static_cast<uint32_t>(created);
    work->verifyType = verifyType;
    work->perPraiseCount = praise;
    work->perPlayCount = 3;
    work->sharecount = 2;
    work->audioCommentCount = 1;
    return work;
}

class MyParticipatedCellTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        clock.set(kParticipatedNoon);
        cell = MWMyParticipatedCell::create();
    }
    void show(std::shared_ptr<MWParticipatedData> work, std::shared_ptr<MWParticipatedData> above = nullptr) {
        cell->setParticipatedData(std::move(work));
        cell->setPreivousPartData(std::move(above));
        cell->update();
    }
    std::shared_ptr<MWMyParticipatedCell> cell;
};

TEST_F(MyParticipatedCellTest, CountersOrReviewStateByVerifyType) {
    struct Case {
        int32_t verifyType;
        int32_t praise;
        const char* detail;
    };
    const Case cases[] = {
        {0, 7, "赞 7  收听 3  分享 2  评论 1"},
        {3, 99999, "赞 99999  收听 3  分享 2  评论 1"},
        {0, 100000, "赞 99999+  收听 3  分享 2  评论 1"},
        {1, 7, "未通过"},
        {2, 7, "审核中"},
    };
    for (const auto& c : cases) {
        show(participatedWork(kParticipatedNoon - kParticipatedDay, c.verifyType, c.praise));
        EXPECT_EQ(cell->detail()->text(), c.detail) << "verifyType " << c.verifyType;
        EXPECT_FALSE(cell->menuButton()->isHidden()) << "every entry keeps its menu";
    }
}

TEST_F(MyParticipatedCellTest, OneDateHeaderPerDayAndTheFirstEntryComparesWithToday) {
    auto yesterday1 = participatedWork(kParticipatedNoon - kParticipatedDay, 0);
    auto yesterday2 = participatedWork(kParticipatedNoon - kParticipatedDay - 3600, 0);
    show(yesterday1);
    EXPECT_FALSE(cell->dateHeader()->isHidden()) << "a day other than today gets its header";
    show(yesterday2, yesterday1);
    EXPECT_TRUE(cell->dateHeader()->isHidden()) << "the same day as the row above: the clock icon only";

    show(participatedWork(kParticipatedNoon - 60, 0));
    EXPECT_TRUE(cell->dateHeader()->isHidden()) << "made today: under the invitation row's header";
}

TEST_F(MyParticipatedCellTest, AReusedRowBecomesTheInvitationUnderToday) {
    show(participatedWork(kParticipatedNoon - kParticipatedDay, 0));
    show(nullptr);
    EXPECT_EQ(cell->title()->text(), MWMyParticipatedCell::kHint);
    EXPECT_TRUE(cell->menuButton()->isHidden());
    EXPECT_TRUE(cell->detail()->isHidden());
    EXPECT_FALSE(cell->dateHeader()->isHidden());
}

} // namespace
