// The parenting rules of the review and share prompts, day by day on the manual clock.
#include <gtest/gtest.h>

#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"

namespace {

constexpr double kDay = 86400;

class MWUtilityClassPromptsTest : public MWFoundationTestHome {
protected:
    void nextDays(int days) { clock_.advance(days * kDay); }
};

TEST_F(MWUtilityClassPromptsTest, EachLaterAnswerRaisesTheParentalThresholdByTwo) {
    MWUtilityClass::showReviewLogic();
    MWUtilityClass::resetReviewInfo();
    MWUtilityClass::resetReviewInfo();
    ASSERT_EQ(MWUserDefaults::reviewInfo()["reviewLaterCount"], 2);
    // The threshold is now 6: the seventh parenting day makes the prompt due. Several uses on one day
    // count once, and the day of the "later" answer itself does not count.
    MWUtilityClass::showReviewLogicInParental();
    for (int day = 1; day <= 7; ++day) {
        nextDays(1);
        MWUtilityClass::showReviewLogicInParental();
        MWUtilityClass::showReviewLogicInParental();
        EXPECT_EQ(MWUtilityClass::checkIsNeedToShowReviewInParental(), day == 7) << "day " << day;
    }
    MWUtilityClass::setShowReviewEnable(false);
    EXPECT_FALSE(MWUtilityClass::checkIsNeedToShowReviewInParental()) << "answered for good";
}

TEST_F(MWUtilityClassPromptsTest, ShareIsDueTheDayAfterThreeUseDaysWithinAWeek) {
    nextDays(4); // 2014-05-05, a Monday
    MWUtilityClass::setValidPlayForParentingDic();
    nextDays(1); // Tuesday
    MWUtilityClass::setValidPlayForParentingDic();
    EXPECT_FALSE(MWUtilityClass::checkIsNeedToShowShare());
    nextDays(2); // Thursday
    MWUtilityClass::setValidPlayForParentingDic();
    EXPECT_EQ(MWUserDefaults::parentingContinuousUsed()["Count"], 3);
    EXPECT_FALSE(MWUtilityClass::checkIsNeedToShowShare()) << "not on the third day itself";
    nextDays(1); // Friday
    EXPECT_TRUE(MWUtilityClass::checkIsNeedToShowShare());

    // A full count changes nothing more until the prompt is answered.
    const auto before = MWUserDefaults::parentingContinuousUsed();
    nextDays(10);
    MWUtilityClass::setValidPlayForParentingDic();
    EXPECT_EQ(MWUserDefaults::parentingContinuousUsed(), before);
    MWUtilityClass::setShowShare(false);
    EXPECT_FALSE(MWUtilityClass::checkIsNeedToShowShare());
    MWUtilityClass::setShowShare(true);
    EXPECT_TRUE(MWUserDefaults::parentingContinuousUsed().empty()) << "cleared for a new version";
}

} // namespace
