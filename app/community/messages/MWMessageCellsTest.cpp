// The comment row's and the message centre row's highlight covers the whole row at the height the list gives
// it, and no more.
#include <gtest/gtest.h>

#include <memory>

#include "app/community/messages/MWCommentData.h"
#include "app/community/messages/MWMessageCells.h"
#include "app/community/messages/MWMessageCenterData.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

class MWMessageCellsTest : public ui::UiTest {};

// The grey of the row's background (247, 247, 245) under the highlight's RGB(223,223,223) at half alpha.
bool highlightedGrey(uint32_t pixel) {
    const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF;
    return red >= 233 && red <= 237 && green >= 233 && green <= 237;
}

TEST_F(MWMessageCellsTest, AHighlightedCommentRowIsGreyDownToItsFoot) {
    for (double height : {77.0, 120.0}) {
        SCOPED_TRACE(height);
        auto cell = MWCommentCell::create("comment");
        auto data = std::make_shared<MWCommentData>();
        data->userName = "Bao";
        data->setMessage(std::string("晚安"));
        cell->setData(data);
        cell->setFrame(ui::Rect(0, 0, 320, height));
        cell->setHighlighted(true, false);
        auto picture = ui::Renderer::render(*cell, 2.0);
        // Left of the avatar: at the top, just below the old 44 points, and at the foot.
        for (double y : {4.0, 50.0, height - 3}) {
            EXPECT_TRUE(highlightedGrey(picture->pixel(8, int(y * 2)))) << "at " << y;
        }
        cell->setHighlighted(false, false);
        picture = ui::Renderer::render(*cell, 2.0);
        EXPECT_FALSE(highlightedGrey(picture->pixel(8, int((height - 3) * 2))));
    }
}

// The message centre's list sets a new row up for its height and only then gives it that height: the
// highlight must end at the row's foot (it grew by the difference again and stood 126 points in an 85-point
// row, over the row below).
TEST_F(MWMessageCellsTest, AMessageRowsHighlightIsTheRowsHeight) {
    for (double height : {85.0, 140.0}) {
        SCOPED_TRACE(height);
        auto cell = MWMessageCenterCell::create("message");
        auto data = std::make_shared<MWMessageCenterData>();
        data->type = MWMessageCenterData::kTypeSystem;
        data->title = "通知";
        data->text = "今晚有新故事";
        cell->setMessageCenterData(data);
        cell->update(ui::Rect(0, 0, 320, height));
        cell->setFrame(ui::Rect(0, 0, 320, height));
        cell->layoutIfNeeded();
        const auto& parts = cell->contentView()->subviews();
        ASSERT_FALSE(parts.empty());
        const ui::Rect highlight = parts.back()->frame();
        EXPECT_EQ(highlight.size.height, height);
        EXPECT_EQ(highlight.size.width, 320);
    }
}

} // namespace
