// The open-contest popup and the contest chooser: which cached contests they offer, their rows, and what
// each tap reports.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/join/MWActivityChooseView.h"
#include "app/contest/join/MWPopActivityListView.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/transport/MWMatchData.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

struct PopupRecorder : MWPopActivityListDelegate, MWActivityChooseViewDelegate {
    void popoverListViewDidSelectRowForActivityData(MWPopActivityListView&,
                                                    const std::shared_ptr<MWMatchData>& d) override {
        events.push_back("row " + std::to_string(d->ID));
    }
    void popoverListViewDidSelectInforButtonForActivityData(MWPopActivityListView&,
                                                            const std::shared_ptr<MWMatchData>& d) override {
        events.push_back("detail " + std::to_string(d->ID));
    }
    void popoverListTouchBgView() override { events.push_back("backdrop"); }
    void joinMatchClick(const std::shared_ptr<MWMatchData>& d) override {
        events.push_back("join " + std::to_string(d->ID));
    }
    void checkMatchDetail(const std::shared_ptr<MWMatchData>& d) override {
        events.push_back("detail " + std::to_string(d->ID));
    }
    void cancelClick() override { events.push_back("cancel"); }
    std::vector<std::string> events;
};

class ContestPopupsTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        ui::Application::reset();
        window_ = std::make_shared<ui::Window>();
        window_->setRootViewController(std::make_shared<ui::ViewController>());
        window_->makeKeyAndVisible();
        recorder_ = std::make_shared<PopupRecorder>();
    }
    void TearDown() override {
        window_.reset();
        ui::Application::reset();
        MWStoreTestHome::TearDown();
    }

    static std::shared_ptr<MWMatchData> contest(int32_t id, double begin, double end,
                                                std::string desc = "讲故事") {
        auto m = std::make_shared<MWMatchData>();
        m->ID = id;
        m->activityId = id + 900;
        m->title = "比赛" + std::to_string(id);
        m->desc = std::move(desc);
        m->beginTime = begin;
        m->endTime = end;
        return m;
    }
    // Caches the contest list and waits until the write is done.
    static void cache(std::vector<std::shared_ptr<MWMatchData>> contests) {
        auto list = std::make_shared<MWGVData>();
        list->matchList = std::move(contests);
        BGVCacheHelper::setMatchList(list);
        onWorkQueue([] {});
    }
    // `n` contests running now.
    static void cacheRunning(int n) {
        std::vector<std::shared_ptr<MWMatchData>> contests;
        for (int i = 1; i <= n; ++i)
            contests.push_back(contest(i, kNoon - 100, kNoon + 100));
        cache(std::move(contests));
    }
    static std::vector<int32_t> idsOf(const std::vector<std::shared_ptr<MWMatchData>>& list) {
        std::vector<int32_t> ids;
        for (const auto& m : list)
            ids.push_back(m->ID);
        return ids;
    }
    std::shared_ptr<MWPopActivityListView> openPopup() {
        auto popup = MWPopActivityListView::initWithFrame(window_->bounds());
        popup->setDelegate(recorder_);
        window_->addSubview(popup);
        popup->layoutIfNeeded();
        return popup;
    }
    static std::shared_ptr<MWPopActivityCell> cellAt(const std::shared_ptr<MWPopActivityListView>& popup,
                                                     int row) {
        // Through the data source: rows below the fold have no cell on screen.
        return std::dynamic_pointer_cast<MWPopActivityCell>(
            popup->cellForRowAtIndexPath(*popup->tableView(), {0, row}));
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<PopupRecorder> recorder_;
};

TEST_F(ContestPopupsTest, OnlyContestsRunningThisSecondAreOfferedInCacheOrder) {
    const double now = kNoon;
    cache({
        contest(1, now - 100, now - 1), // ended a second ago
        contest(2, now - 100, now),     // ends this second
        contest(3, now + 1, now + 100), // begins in a second
        contest(4, now, now + 100),     // begins this second
        contest(5, now - 100, now + 100),
    });
    const std::vector<int32_t> open{2, 4, 5};
    EXPECT_EQ(idsOf(MWPopActivityListView::readPopActivityDataFromLocal(now)), open);
    EXPECT_EQ(idsOf(openPopup()->items()), open);
    EXPECT_EQ(idsOf(MWActivityChooseView::create()->list()), open);
}

TEST_F(ContestPopupsTest, ThePopupShowsAtLeastFiveRowsAndBlankRowsDoNothing) {
    struct Case {
        int contests; // -1: no cached list at all
        int rows;
    };
    for (const Case c : {Case{-1, 5}, Case{0, 5}, Case{3, 5}, Case{7, 7}}) {
        SCOPED_TRACE(c.contests);
        if (c.contests >= 0) cacheRunning(c.contests);
        auto popup = openPopup();
        EXPECT_EQ(popup->titleLabel()->text(), MWPopActivityListView::kTitle);
        ASSERT_EQ(popup->tableView()->numberOfRowsInSection(0), c.rows);
        for (int row = 0; row < c.rows; ++row) {
            auto cell = cellAt(popup, row);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->reuseIdentifier(), MWPopActivityCell::kReuseIdentifier);
            const bool filled = row < c.contests;
            EXPECT_EQ(cell->nameLabel()->text(), filled ? "比赛" + std::to_string(row + 1) : "");
            EXPECT_EQ(cell->checkIDetailInforButton()->isHidden(), !filled);
        }
        // Even and odd rows differ.
        EXPECT_NE(cellAt(popup, 0)->bgButton()->backgroundColor(),
                  cellAt(popup, 1)->bgButton()->backgroundColor());
        // A blank row does nothing and the popup stays.
        const int blank = std::max(c.contests, 0);
        if (blank < c.rows) {
            ASSERT_TRUE(ui::TestDriver::selectRow(popup->tableView(), {0, blank}));
            EXPECT_TRUE(recorder_->events.empty());
            EXPECT_EQ(popup->superview(), window_);
        }
        popup->removeSelf();
        recorder_->events.clear();
    }
}

// The panel's frame is four bars with round ends: past their rounded outer corners the dimmed page shows,
// not a white square corner of the panel; inside the frame the panel is white.
TEST_F(ContestPopupsTest, ThePanelShowsNoWhiteCornersOutsideItsRoundedFrame) {
    cacheRunning(1);
    auto popup = openPopup();
    // Over a blue page, the half-black backdrop gives a dark blue.
    const ui::ImagePtr picture = ui::Renderer::render(*popup, 2.0, ui::Color::rgb(0, 0, 255));
    ASSERT_TRUE(picture);
    const auto rgbAt = [&](double x, double y) {
        return picture->pixel(static_cast<int>(2 * x), static_cast<int>(2 * y)) & 0xffffffu;
    };
    const uint32_t dimmed = rgbAt(4, 4);
    EXPECT_EQ(dimmed & 0xffff00u, 0u) << std::hex << dimmed;
    const ui::Rect panel = popup->panel()->frame();
    // The four outermost corner points of the panel, half a point in.
    for (const auto& [x, y] : {std::pair{panel.x() + 0.5, panel.y() + 0.5},
                               {panel.maxX() - 0.5, panel.y() + 0.5},
                               {panel.x() + 0.5, panel.maxY() - 0.5},
                               {panel.maxX() - 0.5, panel.maxY() - 0.5}}) {
        EXPECT_EQ(rgbAt(x, y), dimmed) << std::hex << "at " << x << "," << y << ": " << rgbAt(x, y);
    }
    // Just inside the frame's top left corner, left of the title: the white ground.
    EXPECT_EQ(rgbAt(panel.x() + 13, panel.y() + 13), 0xffffffu);
    // Midway down the left bar: the border's colour, neither ground nor page, one colour across the bar
    // (the white must not show through its inner half only).
    const uint32_t bar = rgbAt(panel.x() + 5, panel.midY());
    EXPECT_NE(bar, dimmed);
    EXPECT_NE(bar, 0xffffffu);
    EXPECT_EQ(rgbAt(panel.x() + 2, panel.midY()), bar) << std::hex << rgbAt(panel.x() + 2, panel.midY());
    EXPECT_EQ(rgbAt(panel.x() + 8, panel.midY()), bar) << std::hex << rgbAt(panel.x() + 8, panel.midY());
}

TEST_F(ContestPopupsTest, EachPopupTapReportsOnceAndClosesThePopup) {
    cacheRunning(2);
    MWUserDefaults::setBool(false, MWPopActivityListView::kNeedShowDetailKey);

    auto popup = openPopup();
    ASSERT_TRUE(ui::TestDriver::selectRow(popup->tableView(), {0, 1}));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"row 2"});
    EXPECT_EQ(popup->superview(), nullptr);
    EXPECT_FALSE(MWUserDefaults::boolForKey(MWPopActivityListView::kNeedShowDetailKey));

    recorder_->events.clear();
    popup = openPopup();
    auto shown =
        std::dynamic_pointer_cast<MWPopActivityCell>(popup->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(shown);
    ASSERT_TRUE(ui::TestDriver::tap(shown->checkIDetailInforButton()));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"detail 1"});
    EXPECT_EQ(popup->superview(), nullptr);
    EXPECT_TRUE(MWUserDefaults::boolForKey(MWPopActivityListView::kNeedShowDetailKey));

    recorder_->events.clear();
    popup = openPopup();
    ASSERT_TRUE(ui::TestDriver::tapAt({5, 5}));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"backdrop"});
    EXPECT_EQ(popup->superview(), nullptr);
}

TEST_F(ContestPopupsTest, TheChooserIsSizedByItsRowsAndCappedBelowTheTop) {
    const double screen = ui::Screen::main().bounds().height();
    {
        auto empty = MWActivityChooseView::create();
        EXPECT_EQ(empty->viewHeight(), MWActivityChooseView::kChrome);
        EXPECT_EQ(empty->table()->numberOfRowsInSection(0), 0);
        EXPECT_EQ(empty->titleLabel()->text(), MWActivityChooseView::kTitle);
        EXPECT_EQ(empty->noteLabel()->text(), MWActivityChooseView::kNote);
        // In the window but not visible until shown: the panel lies below the bottom edge.
        EXPECT_EQ(empty->superview(), window_);
        EXPECT_EQ(empty->activityView()->frame().origin.y, screen);
        empty->show();
        ui::TestDriver::advance(MWActivityChooseView::kAnimationSeconds + 0.05);
        EXPECT_EQ(empty->activityView()->frame().origin.y, screen - MWActivityChooseView::kChrome);
        EXPECT_DOUBLE_EQ(empty->maskView()->alpha(), MWActivityChooseView::kMaskAlpha);
        empty->removeFromSuperview();
    }
    auto shortDesc = contest(1, kNoon - 1, kNoon + 1, "短");
    auto longDesc = contest(2, kNoon - 1, kNoon + 1, std::string(600, 'x') + " 很长的说明");
    cache({shortDesc, longDesc});
    auto two = MWActivityChooseView::create();
    const double h1 = MWActivityChooseRow::heightFor(*shortDesc);
    const double h2 = MWActivityChooseRow::heightFor(*longDesc);
    EXPECT_GT(h1, 50);
    EXPECT_GT(h2, h1);
    EXPECT_LE(h2, 50 + MWActivityChooseRow::kTextMaxHeight);
    EXPECT_DOUBLE_EQ(two->tableHeight(), h1 + h2);
    EXPECT_DOUBLE_EQ(two->viewHeight(), std::min(h1 + h2 + 85, screen - MWActivityChooseView::kTopMargin));
    two->removeFromSuperview();

    cacheRunning(30);
    auto many = MWActivityChooseView::create();
    EXPECT_GT(many->tableHeight() + MWActivityChooseView::kChrome, screen);
    EXPECT_DOUBLE_EQ(many->viewHeight(), screen - MWActivityChooseView::kTopMargin);
    many->removeFromSuperview();
}

TEST_F(ContestPopupsTest, ChooserTapsReportJoinDetailOrCancelAndThenDismiss) {
    cacheRunning(2);
    auto open = [&] {
        auto chooser = MWActivityChooseView::create();
        chooser->setActivityDelegate(recorder_);
        chooser->show();
        ui::TestDriver::advance(MWActivityChooseView::kAnimationSeconds + 0.05);
        chooser->layoutIfNeeded();
        return chooser;
    };
    auto row = [](const std::shared_ptr<MWActivityChooseView>& chooser, int index) {
        return std::dynamic_pointer_cast<MWActivityChooseRow>(
            chooser->table()->cellForRowAtIndexPath({0, index}));
    };

    auto chooser = open();
    EXPECT_TRUE(row(chooser, 0)->topLine()->isHidden());
    EXPECT_FALSE(row(chooser, 1)->topLine()->isHidden());
    EXPECT_EQ(row(chooser, 1)->titleLabel()->text(), "比赛2");
    EXPECT_EQ(row(chooser, 1)->descLabel()->text(), "讲故事 点击查看详情。");
    ASSERT_TRUE(ui::TestDriver::tap(row(chooser, 1)->joinButton()));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"join 2"});
    ui::TestDriver::advance(MWActivityChooseView::kAnimationSeconds + 0.05);
    EXPECT_EQ(chooser->superview(), nullptr);

    recorder_->events.clear();
    chooser = open();
    // A tap on the row itself asks for the detail, not a join.
    ASSERT_TRUE(ui::TestDriver::selectRow(chooser->table(), {0, 0}));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"detail 1"});
    ui::TestDriver::advance(MWActivityChooseView::kAnimationSeconds + 0.05);
    EXPECT_EQ(chooser->superview(), nullptr);

    recorder_->events.clear();
    chooser = open();
    ASSERT_TRUE(ui::TestDriver::tapAt({5, 5}));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"cancel"});
    ui::TestDriver::advance(MWActivityChooseView::kAnimationSeconds + 0.05);
    EXPECT_EQ(chooser->superview(), nullptr);

    // Without a delegate nothing is reported and the panel stays.
    recorder_->events.clear();
    chooser = open();
    chooser->setActivityDelegate({});
    ASSERT_TRUE(ui::TestDriver::tap(row(chooser, 0)->joinButton()));
    ui::TestDriver::advance(MWActivityChooseView::kAnimationSeconds + 0.05);
    EXPECT_EQ(chooser->superview(), window_);
}

} // namespace
