// The own baby-show page's entry row: the counters bar (four icons with their numbers, "99999+" from 100000
// on, packed to the numbers' widths) or the review state by verifyType, the menu button's picture and touch
// area, the highlight overlay, one date header per day (the first entry compared with today), and the
// invitation row under today's header — also when a row that showed an entry is reused for it.
#include <gtest/gtest.h>

#include "app/account/MWMyParticipatedCell.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/ui/Image.h"
#include "platform/ui/testing/TestDriver.h"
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

class MenuTaps : public participatedCellDelegate {
public:
    void popMenuBtnPressed(MWMyParticipatedCell& cell) override { rows.push_back(&cell); }
    std::vector<MWMyParticipatedCell*> rows;
};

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
    std::string counters() const {
        return cell->goodLabel()->text() + " " + cell->listenLabel()->text() + " " +
               cell->shareLabel()->text() + " " + cell->commentLabel()->text();
    }
    std::shared_ptr<MWMyParticipatedCell> cell;
};

TEST_F(MyParticipatedCellTest, CountersOrReviewStateByVerifyType) {
    struct Case {
        int32_t verifyType;
        int32_t praise;
        const char* counters; // "" when the counters bar is hidden
        const char* review;   // "" when the review label is hidden
    };
    const Case cases[] = {
        {0, 7, "7 3 2 1", ""}, {3, 99999, "99999 3 2 1", ""}, {0, 100000, "99999+ 3 2 1", ""},
        {1, 7, "", "未通过"},  {2, 7, "", "审核中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "verifyType " << c.verifyType << ", praise " << c.praise);
        show(participatedWork(kParticipatedNoon - kParticipatedDay, c.verifyType, c.praise));
        EXPECT_EQ(cell->title()->text(), "小红帽");
        const bool counted = std::string(c.counters) != "";
        EXPECT_EQ(cell->cellBottomView()->isHidden(), !counted);
        if (counted) EXPECT_EQ(counters(), c.counters);
        EXPECT_EQ(cell->reviewLabel()->isHidden(), counted);
        if (!counted) EXPECT_EQ(cell->reviewLabel()->text(), c.review);
        EXPECT_FALSE(cell->popMenuBtn()->isHidden()) << "every entry keeps its menu";
    }
}

// Each counter's icon stands 3 points after the previous number's text, its number right after it, so a
// wider number pushes the later counters right; the four icons are the praise, listen, share and comment
// pictures in that order.
TEST_F(MyParticipatedCellTest, TheCountersBarPacksToTheWidthsOfTheNumbers) {
    const char* pictures[] = {"babyshow_praise.png", "babyshow_listen.png", "babyshow_share.png",
                              "babyshow_comment.png"};
    for (size_t i = 0; i < 4; ++i) {
        auto shown = cell->counterIcons()[i]->image();
        ASSERT_TRUE(shown && ui::Image::named(pictures[i])) << pictures[i];
        EXPECT_EQ(shown->name(), ui::Image::named(pictures[i])->name());
    }

    const auto listenIconAt = [&](int32_t praise) {
        show(participatedWork(kParticipatedNoon - kParticipatedDay, 0, praise));
        const auto& icons = cell->counterIcons();
        const std::shared_ptr<ui::Label> labels[] = {cell->goodLabel(), cell->listenLabel(),
                                                     cell->shareLabel(), cell->commentLabel()};
        for (size_t i = 0; i < 4; ++i) {
            const ui::Rect icon = icons[i]->frame();
            const ui::Rect label = labels[i]->frame();
            EXPECT_DOUBLE_EQ(label.origin.x, icon.origin.x + MWMyParticipatedCell::kCounterIconSize);
            EXPECT_GT(label.size.width, 0) << "the number's own width";
            if (i > 0) {
                const ui::Rect before = labels[i - 1]->frame();
                EXPECT_DOUBLE_EQ(icon.origin.x,
                                 before.origin.x + before.size.width + MWMyParticipatedCell::kCounterGap);
            }
        }
        return icons[1]->frame().origin.x;
    };
    const double narrow = listenIconAt(7);
    const double wide = listenIconAt(100000);
    EXPECT_GT(wide, narrow + 10) << "\"99999+\" is wider than \"7\"";
}

TEST_F(MyParticipatedCellTest, TheMenuButtonIsA66PointAreaAtTheRightEdgeNamedForTools) {
    show(participatedWork(kParticipatedNoon - kParticipatedDay, 0));
    const auto& button = cell->popMenuBtn();
    const ui::Rect frame = button->frame();
    EXPECT_DOUBLE_EQ(frame.size.width, 66);
    EXPECT_DOUBLE_EQ(frame.size.height, 66);
    EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width, 320);
    const ui::EdgeInsets insets = button->imageEdgeInsets();
    EXPECT_DOUBLE_EQ(insets.top, 19);
    EXPECT_DOUBLE_EQ(insets.left, 19);
    EXPECT_DOUBLE_EQ(insets.bottom, 19);
    EXPECT_DOUBLE_EQ(insets.right, 19);
    auto picture = ui::Image::named("get_more.png");
    ASSERT_TRUE(picture);
    ASSERT_TRUE(button->imageForState(ui::ControlStateNormal));
    EXPECT_EQ(button->imageForState(ui::ControlStateNormal)->name(), picture->name());
    EXPECT_DOUBLE_EQ(picture->size().width, 66 - 2 * 19) << "the picture fills the inset area";
    EXPECT_EQ(ui::TestDriver::textOf(*button), MWMyParticipatedCell::kMenuLabel);

    auto taps = std::make_shared<MenuTaps>();
    cell->setDelegate(taps);
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(taps->rows.size(), 1u);
    EXPECT_EQ(taps->rows[0], cell.get());
}

TEST_F(MyParticipatedCellTest, AHighlightedRowIsDarkenedByItsOverlay) {
    show(participatedWork(kParticipatedNoon - kParticipatedDay, 0));
    const auto& overlay = cell->selectedView();
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.2);
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    EXPECT_EQ(overlay->frame().size.width, 320);
    EXPECT_EQ(overlay->frame().size.height, MWMyParticipatedCell::kHeight);
    EXPECT_EQ(cell->contentView()->subviews().back(), overlay) << "over every part of the row";
    cell->setHighlighted(true, false);
    EXPECT_EQ(overlay->backgroundColor(), ui::Color::black());
    cell->setHighlighted(false, false);
    EXPECT_EQ(overlay->backgroundColor(), ui::Color::clear());
}

TEST_F(MyParticipatedCellTest, TheTimeLineBarIsTheStretchedUnderLinePicture) {
    auto bar = cell->verticalView()->image();
    ASSERT_TRUE(bar);
    auto picture = ui::Image::named("gv_rank_under_line.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(bar->name(), picture->name());
    EXPECT_TRUE(bar->isResizable());
}

TEST_F(MyParticipatedCellTest, OneDateHeaderPerDayAndTheFirstEntryComparesWithToday) {
    auto yesterday1 = participatedWork(kParticipatedNoon - kParticipatedDay, 0);
    auto yesterday2 = participatedWork(kParticipatedNoon - kParticipatedDay - 3600, 0);
    show(yesterday1);
    EXPECT_FALSE(cell->dateHeader()->isHidden()) << "a day other than today gets its header";
    EXPECT_TRUE(cell->clockIcon()->isHidden());
    show(yesterday2, yesterday1);
    EXPECT_TRUE(cell->dateHeader()->isHidden()) << "the same day as the row above: the clock icon only";
    EXPECT_FALSE(cell->clockIcon()->isHidden());

    show(participatedWork(kParticipatedNoon - 60, 0));
    EXPECT_TRUE(cell->dateHeader()->isHidden()) << "made today: under the invitation row's header";
}

TEST_F(MyParticipatedCellTest, AReusedRowBecomesTheInvitationUnderToday) {
    show(participatedWork(kParticipatedNoon - kParticipatedDay, 2));
    EXPECT_FALSE(cell->hintView()) << "made on first need";
    show(nullptr);
    ASSERT_TRUE(cell->hintView());
    EXPECT_FALSE(cell->hintView()->isHidden());
    EXPECT_TRUE(ui::TestDriver::findView(MWMyParticipatedCell::kHint, cell->hintView()));
    auto icons = ui::TestDriver::findAll<ui::ImageView>(cell->hintView());
    ASSERT_EQ(icons.size(), 1u);
    ASSERT_TRUE(icons[0]->image());
    EXPECT_EQ(icons[0]->image()->name(), ui::Image::named("babyshow_record.png")->name());
    EXPECT_EQ(cell->title()->text(), "");
    EXPECT_TRUE(cell->popMenuBtn()->isHidden());
    EXPECT_TRUE(cell->cellBottomView()->isHidden());
    EXPECT_TRUE(cell->reviewLabel()->isHidden());
    EXPECT_FALSE(cell->dateHeader()->isHidden());

    show(participatedWork(kParticipatedNoon - kParticipatedDay, 0));
    EXPECT_TRUE(cell->hintView()->isHidden()) << "an entry again hides the invitation";
    EXPECT_FALSE(cell->cellBottomView()->isHidden());
}

} // namespace
