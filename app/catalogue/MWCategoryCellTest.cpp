// The album and collection row: its "new" mark lies left of the disclosure arrow, never over it.
#include <gtest/gtest.h>

#include "app/catalogue/MWBook.h"
#include "app/catalogue/MWCategoryCell.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

class MWCategoryCellTest : public ui::UiTest {};

TEST_F(MWCategoryCellTest, TheNewMarkLiesLeftOfTheArrow) {
    struct Case {
        bool video;
        bool isNew;
    };
    for (const Case& c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.video) + std::to_string(c.isNew));
        auto book = std::make_shared<MWBook>();
        book->setTitle("经典童话故事");
        book->setStoryCount(300);
        book->setIsVideo(c.video);
        book->setIsNew(c.isNew);
        auto cell = std::make_shared<MWCategoryCell>("Cell");
        cell->setFrame(ui::Rect(0, 0, 320, 70));
        cell->setBookData(book);
        cell->drawCategoryCell();
        ASSERT_TRUE(cell->newFlagPic() && cell->arrowView());
        EXPECT_EQ(cell->newFlagPic()->isHidden(), !c.isNew);
        EXPECT_EQ(cell->newFlagPic()->imageName(), "myPage_new.png");
        EXPECT_EQ(cell->arrowView()->imageName(), "cell_rightward.png");
        EXPECT_EQ(cell->arrowView()->frame(), ui::Rect(283, 25, 15, 20));
        EXPECT_EQ(cell->newFlagPic()->frame(), ui::Rect(251, 28, 28, 15));
        EXPECT_FALSE(cell->newFlagPic()->frame().intersects(cell->arrowView()->frame()));
        EXPECT_LT(cell->newFlagPic()->frame().maxX(), cell->arrowView()->frame().origin.x);
    }
}

// A title long enough to reach the mark ends before it while the mark shows, and has its whole width back
// in a reused row whose album is not new.
TEST_F(MWCategoryCellTest, ALongTitleEndsBeforeTheNewMark) {
    auto cell = std::make_shared<MWCategoryCell>("Cell");
    cell->setFrame(ui::Rect(0, 0, 320, 70));
    for (const bool isNew : {true, false, true}) {
        SCOPED_TRACE(isNew);
        auto book = std::make_shared<MWBook>();
        book->setTitle("宝宝睡前最爱听的经典童话故事精选合集");
        book->setIsNew(isNew);
        cell->setBookData(book);
        cell->drawCategoryCell();
        const ui::Rect title = cell->titleLabel()->frame();
        EXPECT_EQ(title.origin.x, 80);
        if (isNew) {
            EXPECT_EQ(title.maxX(), 247) << "4 points before the mark at 251";
            EXPECT_FALSE(title.intersects(cell->newFlagPic()->frame()));
        } else {
            EXPECT_EQ(title.maxX(), 280);
        }
    }
}

} // namespace
