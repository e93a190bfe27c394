// The author card's texts and the counter bar: count labels, taps, the review state and the praise item.
#include <gtest/gtest.h>

#include "app/account/MWRegion.h"
#include "app/contest/entry/MWPlayViewPersonInfoView.h"
#include "app/contest/entry/MWSocialView.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

// The cap begins at 99999 itself: 99998 is the last count shown in full, and 99999 and 100000 read
// the same.
TEST(EntryViewsTextTest, CountLabels) {
    for (auto [count, text] : std::vector<std::pair<int64_t, std::string>>{
             {0, "0"}, {99998, "99998"}, {99999, "99999+"}, {100000, "99999+"}}) {
        EXPECT_EQ(MWSocialView::countText(count), text) << count;
    }
}

TEST(EntryViewsTextTest, AuthorGenderAndAge) {
    constexpr int64_t year = MWPlayViewPersonInfoView::kSecondsPerYear;
    // Ages are in seconds and cut down to whole years, so one second short of a year is still 0岁.
    // An age of exactly 0 means unknown, while a negative one, here minus two years, shows as 0岁.
    // Twelve years keeps its plain number and thirteen gets the plus sign.
    for (auto [age, text] : std::vector<std::pair<int64_t, std::string>>{{0, "年龄未知"},
                                                                         {year - 1, "0岁"},
                                                                         {3 * year, "3岁"},
                                                                         {12 * year, "12岁"},
                                                                         {13 * year, "12岁+"},
                                                                         {-2 * year, "0岁"}}) {
        EXPECT_EQ(MWPlayViewPersonInfoView::ageText(age), text) << age;
    }
    EXPECT_EQ(MWPlayViewPersonInfoView::sexText(1), "男宝宝");
    EXPECT_EQ(MWPlayViewPersonInfoView::sexText(2), "女宝宝");
    // Codes 1 and 2 have their own texts; 7 checks that a code outside them falls back to the
    // unknown text.
    EXPECT_EQ(MWPlayViewPersonInfoView::sexText(7), "性别未知");
    EXPECT_EQ(MWPlayViewPersonInfoView::sexPictureName(0), "newRecordPlay_unknow.png");
}

class EntryViewsTest : public ui::UiTest {
protected:
    void TearDown() override {
        // The regions are set through a static call, not on the fixture, so they are reset here to
        // keep one test's table from reaching the next.
        MWRegion::setRegionsForTesting(std::nullopt);
        ui::UiTest::TearDown();
    }
};

TEST_F(EntryViewsTest, RegionNamesEachFollowedByASpaceElseUnknown) {
    MWRegion::setRegionsForTesting(std::vector<MWRegionInfo>{{"中国", "广东", "深圳", "440300"}});
    // The space after the last name is part of the expected text, so trimming it would fail here.
    EXPECT_EQ(MWPlayViewPersonInfoView::districtText("440300"), "中国 广东 深圳 ");
    EXPECT_EQ(MWPlayViewPersonInfoView::districtText("999999"), "地点未知");
    EXPECT_EQ(MWPlayViewPersonInfoView::districtText(std::nullopt), "地点未知");
}

// Records the calls by name in the order they arrive, so a test can check both which taps reached
// the page and their sequence.
class BarDelegate : public MWsocialViewDelegate {
public:
    std::vector<std::string> calls;
    void shareClicked() override { calls.push_back("share"); }
    void praiseClicked(const ui::ViewPtr&) override { calls.push_back("praise"); }
    void commentClicked(const ui::ViewPtr&) override { calls.push_back("comment"); }
};

// One bar goes through both states, so the second half also shows that leaving review brings the
// taps back.
TEST_F(EntryViewsTest, UnderReviewTheBarTakesNoTapsAndThePraiseItemStays) {
    auto bar = std::make_shared<MWSocialView>();
    auto delegate = std::make_shared<BarDelegate>();
    bar->setSocialViewDelegate(delegate);
    bar->setIsAuditing(true);
    bar->showSocialView();
    for (int tag : {MWSocialView::kShareIconTag, MWSocialView::kPraiseIconTag, MWSocialView::kCommentIconTag})
        bar->itemTapped(tag);
    // Even an explicit update from the page must not move the praise item to its done state during
    // review.
    bar->updataPraiseEnabled(true);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_FALSE(bar->praiseDone());

    bar->setIsAuditing(false);
    bar->showSocialView();
    // The listen item is tapped too, but the expected calls hold only share and comment: that tap
    // is not reported to the delegate.
    for (int tag : {MWSocialView::kListenIconTag, MWSocialView::kShareIconTag, MWSocialView::kCommentIconTag})
        bar->itemTapped(tag);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"share", "comment"}));
}

// Praise takes two steps: the tap only tells the delegate, and the update that follows starts the
// animation. The count stays at 41 throughout, since the bar does not add the tap itself.
TEST_F(EntryViewsTest, ATappedPraiseAnimatesIntoItsDoneStateWithoutCounting) {
    auto bar = std::make_shared<MWSocialView>();
    auto delegate = std::make_shared<BarDelegate>();
    bar->setSocialViewDelegate(delegate);
    bar->setPraiseCount(41);
    bar->showSocialView();
    bar->itemTapped(MWSocialView::kPraiseIconTag);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"praise"}));
    bar->updataPraiseEnabled(true);
    EXPECT_FALSE(bar->praiseDone()) << "done only when the animation has run";
    // Covers both halves of the zoom plus 0.1 s of slack, so the animation has ended before the
    // done state is read.
    ui::TestDriver::advance(2 * MWSocialView::kZoomHalfSeconds + 0.1);
    EXPECT_TRUE(bar->praiseDone());
    EXPECT_EQ(bar->labelWithTag(MWSocialView::kPraiseLabelTag)->text(), "41");
    // Done: a second tap does not reach the page.
    bar->itemTapped(MWSocialView::kPraiseIconTag);
    EXPECT_EQ(delegate->calls.size(), 1u);
    // The server's "already praised" without a tap: done at once; NO makes it available again.
    bar->updataPraiseEnabled(false);
    EXPECT_FALSE(bar->praiseDone());
    bar->updataPraiseEnabled(true);
    EXPECT_TRUE(bar->praiseDone());
}

} // namespace
