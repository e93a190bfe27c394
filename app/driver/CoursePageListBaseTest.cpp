// The audio course page as a screen of the older list base, reached by a tap in the launched app: the page
// fills its list itself (no list request of its own), its rows show in one table (the page's, which the
// list base now works on).
#include <gtest/gtest.h>

#include "app/courses/MWEducationPlayController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

class CoursePageListBaseTest : public CommandServerTest {};

TEST_F(CoursePageListBaseTest, TheAudioCoursePageReachedByATapFillsItsOwnListInOneTable) {
    launchLater();
    advance(4); // the splash goes
    ASSERT_EQ(run("open courses 301\n").back(), "ok");
    ASSERT_TRUE(core::RunLoop::main()->runUntil([] { return CommandMode::isCourseLoaded(7014); },
                                                std::chrono::seconds(10)));
    advance(0.5);
    for (const auto& table : ui::TestDriver::findAll<ui::TableView>())
        table->layoutIfNeeded();
    std::shared_ptr<ui::Label> title;
    for (const auto& label : ui::TestDriver::findAll<ui::Label>()) {
        if (label->text() == "140次播放" && ui::TestDriver::isVisible(*label)) title = label;
    }
    ASSERT_TRUE(title) << "the course list shows the fourteenth audio course (140 plays)";
    // The row that shows it takes the finger.
    std::shared_ptr<ui::TableViewCell> row;
    for (auto v = title->superview(); v && !row; v = v->superview())
        row = std::dynamic_pointer_cast<ui::TableViewCell>(v);
    ASSERT_TRUE(row);
    auto list = std::dynamic_pointer_cast<ui::TableView>(row->superview());
    ASSERT_TRUE(list);
    auto ip = list->indexPathForCell(*row);
    ASSERT_TRUE(ip);
    ASSERT_TRUE(ui::TestDriver::selectRow(list, *ip));
    advance(0.5);
    auto page = std::dynamic_pointer_cast<MWEducationPlayController>(top());
    ASSERT_TRUE(page) << "a tap on the audio course opens its page";

    EXPECT_EQ(page->actionState(), MWListViewController::StateOwnList);
    EXPECT_EQ(page->MWListViewController::tableView(), page->tableView())
        << "the list base works on the page's table";
    EXPECT_EQ(ui::TestDriver::findAll<ui::TableView>(page->view()).size(), 1u) << "the rows show once";

    page->stopLarkPlayer();
}

} // namespace
