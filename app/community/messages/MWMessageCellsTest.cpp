// The comment row's highlight covers the whole row at the height the list gives it.
#include <gtest/gtest.h>

#include <memory>

#include "app/community/messages/MWCommentData.h"
#include "app/community/messages/MWMessageCells.h"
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

} // namespace
