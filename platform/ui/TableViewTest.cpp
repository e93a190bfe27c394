/*
 * Checks how a table view asks for rows, reuses cells, scrolls, selects and deletes. Rows acts as
 * both data source and delegate, and records the cells it makes and the selections and deletions
 * that reach it. The fixture puts a 320 by 400 table with 100 rows into a visible window before
 * each test, and the tests compare the table's answers with those records.
 */
#include <gtest/gtest.h>

#include "platform/ui/TableView.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// A list of rows that records what the table asks of it.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> items;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deleted;
    // Counts new cells only, so a reused cell leaves it unchanged.
    int made = 0;

    int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(items.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        auto cell = table.dequeueReusableCell("Cell");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
            ++made;
        }
        cell->textLabel()->setText(items[static_cast<size_t>(ip.row)]);
        return cell;
    }
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 57; }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle, const IndexPath& ip) override {
        deleted.push_back(ip);
        // The item has to go before the table is told, because the table checks the claimed
        // deletion against the data source's row count.
        items.erase(items.begin() + ip.row);
        table.deleteRowsAtIndexPaths({ip}, TableViewRowAnimation::Fade);
    }
};

class TableViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        rows = std::make_shared<Rows>();
        for (int i = 0; i < 100; ++i) {
            rows->items.push_back("story " + std::to_string(i));
        }
        table = make<TableView>(Rect(0, 0, 320, 400));
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<Rows> rows;
    std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, AsksOnlyForVisibleRowsAndReusesCellsWhileScrolling) {
    auto visible = table->indexPathsForVisibleRows();
    // Row 7 starts at 7 * 57 = 399, so a single point of it makes it the eighth visible row.
    ASSERT_EQ(visible.size(), 8u); // 400 / 57 → rows 0..7
    EXPECT_EQ(visible.front(), (IndexPath{0, 0}));
    EXPECT_EQ(table->contentSize().height, 5700);
    EXPECT_EQ(rows->made, 8);
    auto firstCell = table->cellForRowAtIndexPath({0, 0});

    table->scrollToRowAtIndexPath({0, 50}, TableViewScrollPosition::Top, false);
    visible = table->indexPathsForVisibleRows();
    EXPECT_EQ(visible.front(), (IndexPath{0, 50}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 50})->textLabel()->text(), "story 50");
    // Rows 50 to 57 are visible now, eight again, so at most one more cell may be made.
    EXPECT_LE(rows->made, 9); // the rows that left were handed out again
    // A row that has scrolled out of view has no cell.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);

    // The last rows: the offset stops at the end of the content.
    table->scrollToRowAtIndexPath({0, 99}, TableViewScrollPosition::Top, false);
    // Row 99 starts at 5643, but the offset can't pass 5300 without showing space below the
    // content.
    EXPECT_EQ(table->contentOffset().y, 5700 - 400);
    (void)firstCell;
}

TEST_F(TableViewTest, SelectionByTapAndDeleteByTheDataSource) {
    ASSERT_TRUE(TestDriver::selectRow(table, {0, 3}));
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{IndexPath{0, 3}}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 3})->isSelected());
    ASSERT_TRUE(TestDriver::selectRow(table, {0, 60})); // scrolls it into view first
    // The second selection replaces the first.
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 60}));

    ASSERT_TRUE(TestDriver::deleteRow(table, {0, 1}));
    EXPECT_EQ(rows->deleted.size(), 1u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 99);
    EXPECT_EQ(table->inconsistentUpdateCount(), 0);

    // Claiming a deletion the data source did not make is caught.
    table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
    // The items still number 99 here, so the claimed deletion doesn't add up and is counted once.
    EXPECT_EQ(table->inconsistentUpdateCount(), 1);
}

} // namespace
} // namespace ui
