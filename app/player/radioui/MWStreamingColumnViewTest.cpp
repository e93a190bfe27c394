// The live radio's column picker: which row it marks and selects, what it shows without columns, how it
// closes, and how the radio opens it through its hand-off.
#include "app/player/radioui/MWStreamingColumnView.h"

#include <gtest/gtest.h>

#include "app/player/MWStreamingRadioController.h"
#include "app/player/radio/MWRadioColumManager.h"
#include "platform/core/Clock.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

using ui::TestDriver;

// Builds one schedule entry; times are seconds from midnight, so 8 * 3600 + 5 * 60 = 29100 is
// 8:05. The id is unsigned here, while the picker takes the on-air id as a signed int32_t.
std::shared_ptr<MWColumnInfo> column(uint32_t id, uint32_t beginTime, uint32_t endTime,
                                     const std::string& name) {
    auto c = std::make_shared<MWColumnInfo>();
    c->setColumnID(id);
    c->setBeginTime(beginTime);
    c->setEndTime(endTime);
    c->setColumnName(name);
    return c;
}

// Counts the calls instead of keeping a flag, so that a close reported twice fails a test just as
// a missing one does.
struct CloseCounter : MWStreamColumnDelegate {
    int closes = 0;
    void removeColumnView() override { ++closes; }
};

class ColumnPickerTest : public ui::UiTest {
protected:
    // showColumnView() puts the picker on the key window, so the test window has to be key before
    // a picker opens.
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
        // The picker holds its delegate weakly; the fixture's own reference keeps the counter
        // alive for the whole test.
        counter = std::make_shared<CloseCounter>();
    }
    void TearDown() override {
        // The opener and the schedule instance are shared by the whole process, so what one test
        // leaves in them would reach the next.
        MWStreamingRadioController::columnPickerOpener() = nullptr;
        MWRadioColumManager::destroyInstance();
        ui::UiTest::TearDown();
    }
    // Opens a picker the way the radio does, with the delegate set before it shows. The forced
    // layout gives the table its rows and frames at once, so that callers can check them without
    // waiting for a layout pass.
    std::shared_ptr<MWStreamingColumnView> open(MWStreamingColumnView::Columns columns, int32_t onAir) {
        auto picker = MWStreamingColumnView::initWithColumns(std::move(columns));
        picker->setDelegate(counter);
        picker->showColumnView(onAir);
        window->layoutIfNeeded();
        return picker;
    }
    bool onScreen(const std::shared_ptr<MWStreamingColumnView>& picker) const {
        return picker->superview() == window;
    }
    // The rows whose highlight and listening icon show.
    static std::vector<int> markedRows(MWStreamingColumnView& picker) {
        std::vector<int> marked;
        auto table = picker.tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            // A row without a cell is recorded as a failure and skipped, so the remaining rows are
            // still examined.
            auto cell = std::dynamic_pointer_cast<MWStreamColumnCell>(table->cellForRowAtIndexPath({0, row}));
            EXPECT_TRUE(cell) << "row " << row;
            if (!cell) continue;
            // The highlight and the icon must show or hide together; once that holds, the
            // highlight alone decides whether the row counts as marked.
            EXPECT_EQ(cell->backLabel()->isHidden(), cell->listenView()->isHidden()) << "row " << row;
            if (!cell->backLabel()->isHidden()) marked.push_back(row);
        }
        return marked;
    }
    std::shared_ptr<CloseCounter> counter;
};

// Selection and marking follow different rules: one row is selected, the first match or else row
// 0, while marking compares each row's id by itself. With ids {11, 12, 12} and 12 on air, row 1 is
// selected but rows 1 and 2 are marked; with 99 on air, row 0 is selected and none is marked.
TEST_F(ColumnPickerTest, MarksAndSelectsTheColumnOnAirOnly) {
    struct Case {
        const char* what;
        std::vector<uint32_t> ids;
        int32_t onAir;
        int selectedRow;
        std::vector<int> marked;
    };
    // In the last case 0x80000001 becomes -2147483647 as an int32_t, and the row must still match
    // its unsigned id.
    const std::vector<Case> cases = {
        {"the column on air", {11, 12, 13}, 12, 1, {1}},
        {"a repeated id marks every row of it, the first is selected", {11, 12, 12}, 12, 1, {1, 2}},
        {"nothing on air and no column 0", {11, 12, 13}, 0, 0, {}},
        {"nothing on air marks a column whose id is 0", {11, 0, 13}, 0, 1, {1}},
        {"an id no row has", {11, 12}, 99, 0, {}},
        {"an id above the signed range", {11, 0x80000001u}, static_cast<int32_t>(0x80000001u), 1, {1}},
    };
    for (const auto& c : cases) {
        MWStreamingColumnView::Columns columns;
        // Row i lasts one hour from 8 + i o'clock, so the rows differ in time and name even where
        // their ids repeat.
        for (size_t i = 0; i < c.ids.size(); ++i)
            columns.push_back(column(c.ids[i], 3600 * static_cast<uint32_t>(8 + i),
                                     3600 * static_cast<uint32_t>(9 + i), "节目" + std::to_string(i)));
        auto picker = open(columns, c.onAir);
        EXPECT_TRUE(onScreen(picker)) << c.what;
        EXPECT_EQ(picker->radioID(), c.onAir) << c.what;
        EXPECT_EQ(picker->tableView()->indexPathForSelectedRow(), (ui::IndexPath{0, c.selectedRow}))
            << c.what;
        EXPECT_EQ(markedRows(*picker), c.marked) << c.what;
        EXPECT_EQ(picker->tableView()->tag(), MWStreamingColumnView::kIndicatorTag) << c.what;
        EXPECT_TRUE(picker->tableView()->scrollIndicatorsVisible()) << c.what;
        EXPECT_FALSE(picker->tableView()->isHidden()) << c.what;
        EXPECT_TRUE(picker->errorLabel()->isHidden()) << c.what;
        // Taken off directly, without the closing transition, so the next case starts with no
        // picker on the window.
        picker->removeFromSuperview();
    }
}

TEST_F(ColumnPickerTest, RowsShowTimesAndNames) {
    auto picker =
        open({column(1, 8 * 3600 + 5 * 60, 9 * 3600, "早安故事"), column(2, 23 * 3600, 86400, "晚安曲")}, 2);
    // Hours carry no leading zero but minutes have two digits, and an end of 86400 reads 24:00,
    // not 0:00.
    const std::vector<std::pair<const char*, const char*>> expected = {{"8:05-9:00", "早安故事"},
                                                                       {"23:00-24:00", "晚安曲"}};
    for (int row = 0; row < 2; ++row) {
        auto table = picker->tableView();
        EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height(), MWStreamingColumnView::kRowHeight);
        auto cell = std::dynamic_pointer_cast<MWStreamColumnCell>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->timeLabel()->text(), expected[static_cast<size_t>(row)].first);
        EXPECT_EQ(cell->namelabel()->text(), expected[static_cast<size_t>(row)].second);
        // The icon's picture is expected in both rows, although only the second, the column on
        // air, shows it.
        EXPECT_EQ(cell->listenView()->imageName(), "comumn_listen.png");
    }
}

TEST_F(ColumnPickerTest, WithoutColumnsTheMessagesShowInPlaceOfTheTable) {
    // A null entry (a faulty list) is left out rather than shown as a blank row.
    auto picker = open({nullptr}, 0);
    EXPECT_TRUE(picker->items().empty());
    EXPECT_TRUE(picker->tableView()->isHidden());
    EXPECT_FALSE(picker->errorLabel()->isHidden());
    EXPECT_FALSE(picker->error2Label()->isHidden());
    EXPECT_EQ(picker->errorLabel()->text(), "栏目拉取中...");
    EXPECT_EQ(picker->error2Label()->text(), "稍后再来试下吧");
    EXPECT_FALSE(picker->tableView()->indexPathForSelectedRow());
    // The tag is given only to a table shown with rows, so its absence goes together with the
    // hidden indicator.
    EXPECT_NE(picker->tableView()->tag(), MWStreamingColumnView::kIndicatorTag);
    EXPECT_FALSE(picker->tableView()->scrollIndicatorsVisible());
}

TEST_F(ColumnPickerTest, TheIndicatorStaysWhileTheDayDoesNotFitAndNeverShowsWhenItDoes) {
    // The picker's table is 284 points high with 40-point rows: eight rows overflow it, three do not.
    struct Case {
        const char* what;
        int rows;
        bool overflows;
    };
    for (const Case& c : {Case{"a full day", 8, true}, Case{"a short day", 3, false}}) {
        MWStreamingColumnView::Columns columns;
        for (int i = 0; i < c.rows; ++i) {
            // The id equals the starting hour, so the 6 passed to open() is the first row and the
            // list starts at its top, with room left to scroll.
            const auto hour = static_cast<uint32_t>(6 + i);
            columns.push_back(column(hour, 3600 * hour, 3600 * (hour + 1), "节目" + std::to_string(i)));
        }
        auto picker = open(columns, 6);
        auto table = picker->tableView();
        // Five flash durations are long enough for a passing flash to end; a bar seen after that
        // is one that stays.
        advance(ui::ScrollView::kIndicatorFlashDuration * 5);
        const ui::Rect bar = table->verticalScrollIndicatorFrame();
        EXPECT_EQ(bar.height() > 0, c.overflows) << c.what;
        EXPECT_TRUE(table->horizontalScrollIndicatorFrame().isEmpty()) << c.what;
        if (c.overflows) {
            // It follows the content as the list scrolls, and stays after the scroll has settled.
            const double top = bar.y();
            // Eight rows make 320 points in a table of 284, so the content can move by 36 points
            // at most, less than the 80 dragged. The wait that follows lets the list settle before
            // the bar is measured.
            table->drag(0, -80);
            advance(ui::ScrollView::kIndicatorFlashDuration * 5);
            EXPECT_GT(table->verticalScrollIndicatorFrame().y(), top) << c.what;
        }
        picker->removeFromSuperview();
    }
}

TEST_F(ColumnPickerTest, ClosingTellsTheDelegateOnceAfterTheTransition) {
    // The dimmed area and a tap on the close button close it alike.
    for (bool byButton : {false, true}) {
        // Both passes share one counter, so it starts again from zero for each way of closing.
        counter->closes = 0;
        auto picker = open({column(1, 0, 3600, "节目")}, 1);
        if (byButton) {
            // Its picture says 收起: the button answers to that word.
            ASSERT_EQ(TestDriver::findButton("收起"), picker->closeButton());
            ASSERT_TRUE(TestDriver::tap(picker->closeButton()));
        } else {
            ASSERT_TRUE(TestDriver::tapAt({160, 40}));
        }
        EXPECT_TRUE(picker->isClosing());
        EXPECT_EQ(counter->closes, 0); // not before the transition ends
        EXPECT_TRUE(onScreen(picker));
        picker->removeView(); // a second close while closing changes nothing
        // Just past the 0.25 s transition, so its end has been handled.
        advance(0.3);
        EXPECT_EQ(counter->closes, 1) << (byButton ? "button" : "mask");
        EXPECT_FALSE(onScreen(picker));
        // The extra second would reveal a late second report, for instance one caused by the
        // repeated removeView().
        advance(1);
        EXPECT_EQ(counter->closes, 1);
    }
}

TEST_F(ColumnPickerTest, TheRadioOpensAPickerOfTheScheduleAndDropsTheEarlierOne) {
    MWStreamingColumnView::registerPicker();
    auto schedule = MWRadioColumManager::instance();
    MWRadioColumManager::Columns day = {column(4, 0, 3600, "一"), column(5, 3600, 7200, "二")};
    for (const auto& c : day) { // a server day that starts at 0
        c->setBegin(c->beginTime());
        c->setEnd(c->endTime());
    }
    schedule->setColumns(day);
    // The schedule's clock (the device's plus the server's offset) stands inside column 5.
    schedule->setDateOffset(static_cast<int32_t>(5000 - static_cast<int64_t>(core::Clock::current())));
    auto radio = std::make_shared<MWStreamingRadioController>(103, "儿童电台", std::nullopt);
    // The rest of the test relies on column 5 being on air, so it stops here if the clock setup
    // did not work.
    ASSERT_EQ(radio->getCurrentColumn()->columnID(), 5u);

    radio->onClickColumnButton();
    auto first = std::dynamic_pointer_cast<MWStreamingColumnView>(radio->columnView());
    ASSERT_TRUE(first);
    EXPECT_TRUE(onScreen(first));
    EXPECT_EQ(first->items().size(), 2u);
    EXPECT_EQ(first->radioID(), 5);
    EXPECT_EQ(first->delegate(), std::static_pointer_cast<MWStreamColumnDelegate>(radio));

    // The picker keeps the schedule it opened with.
    MWRadioColumManager::instance()->setColumns({});
    EXPECT_EQ(first->items().size(), 2u);

    radio->onClickColumnButton();
    auto second = std::dynamic_pointer_cast<MWStreamingColumnView>(radio->columnView());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->delegate());
    // The schedule was emptied in between, so an empty list shows that the second picker took a
    // fresh copy.
    EXPECT_TRUE(second->items().empty());
    // The first picker has lost its delegate by now; closing it must still take it off the window.
    first->removeView();
    second->removeView();
    advance(0.3);
    EXPECT_FALSE(onScreen(first));
    EXPECT_FALSE(onScreen(second));
}

} // namespace
