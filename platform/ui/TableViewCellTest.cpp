// A row lays out the parts it was given (detail text, picture, accessory view, background views) and
// only those; the parts it was never given stay absent.
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

using TableViewCellTest = UiTest;

// Filled with one colour, since the layout checks depend on the image's size alone.
ImagePtr picture(Size size) {
    return Image::draw(size, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.3, 0.5, 0.7);
        cairo_paint(cr);
    });
}

// Compares pointers and looks at direct children, not deeper descendants.
bool isSubview(const View& parent, const ViewPtr& child) {
    for (const auto& sub : parent.subviews()) {
        if (sub == child) {
            return true;
        }
    }
    return false;
}

TEST_F(TableViewCellTest, ARowGivenNothingMoreHasNoneOfTheOtherParts) {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "plain");
    cell->textLabel()->setText("story");
    cell->layoutIfNeeded();
    // Asked after layout, to show that neither layout nor these getters create anything.
    // imageView() is left out because calling it would make a picture view and change the counts
    // below.
    EXPECT_EQ(cell->detailTextLabel(), nullptr) << "the default style has no detail text";
    EXPECT_EQ(cell->accessoryView(), nullptr);
    EXPECT_EQ(cell->backgroundView(), nullptr);
    EXPECT_EQ(cell->selectedBackgroundView(), nullptr);
    EXPECT_EQ(cell->subviews().size(), 1u);
    EXPECT_EQ(cell->contentView()->subviews().size(), 1u) << "the text label alone";
    EXPECT_EQ(cell->contentView()->frame(), Rect(0, 0, 320, 44));
    // 320 less the left inset of 15 and the right margin of 10 leaves 295.
    EXPECT_EQ(cell->textLabel()->frame(), Rect(15, 0, 295, 44));
}

// Each case gives a fresh cell one extra part, lets it lay out, then checks the frames. The checks
// may call the creating getters, because the parts they ask for exist by then.
TEST_F(TableViewCellTest, LaysOutEachPartItWasGiven) {
    struct Case {
        const char* name;
        TableViewCellStyle style;
        std::function<void(TableViewCell&)> give;
        std::function<void(TableViewCell&)> check;
    };
    const Case cases[] = {
        {"subtitle: the detail under the text", TableViewCellStyle::Subtitle,
         [](TableViewCell& c) { c.detailTextLabel()->setText("12 min"); },
         [](TableViewCell& c) {
             const Rect text = c.textLabel()->frame();
             const Rect detail = c.detailTextLabel()->frame();
             EXPECT_EQ(text.x(), 15);
             EXPECT_EQ(detail.x(), 15);
             EXPECT_EQ(detail.y(), text.maxY());
             // The space above the text equals the space below the detail exactly when these two
             // add up to the row height. The tolerance absorbs rounding in the line heights.
             EXPECT_NEAR(text.y() + detail.maxY(), 44, 1e-9) << "centred";
             EXPECT_TRUE(isSubview(*c.contentView(), c.detailTextLabel()));
         }},
        {"value 1: the detail on the right, right aligned", TableViewCellStyle::Value1,
         [](TableViewCell& c) { c.detailTextLabel()->setText("12 min"); },
         [](TableViewCell& c) {
             const Rect detail = c.detailTextLabel()->frame();
             // The row's width of 320 less the right margin of 10.
             EXPECT_EQ(detail.maxX(), 310);
             EXPECT_GT(detail.width(), 0);
             EXPECT_EQ(c.detailTextLabel()->textAlignment(), TextAlignment::Right);
             EXPECT_EQ(c.textLabel()->frame().maxX(), detail.x() - 5);
         }},
        {"a picture: at the left, the text after it", TableViewCellStyle::Default,
         [](TableViewCell& c) {
             c.imageView()->setImage(picture(Size{30, 20}));
         },
         [](TableViewCell& c) {
             // At 20 high the image fits in 44 and isn't scaled, so y is (44 - 20) / 2 = 12.
             EXPECT_EQ(c.imageView()->frame(), Rect(15, 12, 30, 20));
             // The text starts at 15 + 30 + 15 = 60 and is 320 - 60 - 10 = 250 wide.
             EXPECT_EQ(c.textLabel()->frame(), Rect(60, 0, 250, 44));
             EXPECT_EQ(c.contentView()->subviews().front(), c.imageView()) << "under the labels";
         }},
        {"an accessory view: at the right, the content narrower", TableViewCellStyle::Default,
         [](TableViewCell& c) { c.setAccessoryView(make<View>(Rect(0, 0, 24, 24))); },
         [](TableViewCell& c) {
             // x is 320 - 24 - 10 = 286 and y is (44 - 24) / 2 = 10.
             EXPECT_EQ(c.accessoryView()->frame(), Rect(286, 10, 24, 24));
             EXPECT_TRUE(isSubview(c, c.accessoryView()));
             // The accessory reserves its width plus 20, so 320 - 44 = 276 remains.
             EXPECT_EQ(c.contentView()->frame(), Rect(0, 0, 276, 44));
         }},
        {"a background view: under everything, filling the row", TableViewCellStyle::Default,
         [](TableViewCell& c) { c.setBackgroundView(make<View>(Rect(0, 0, 10, 10))); },
         [](TableViewCell& c) {
             EXPECT_EQ(c.subviews().front(), c.backgroundView());
             EXPECT_EQ(c.backgroundView()->frame(), c.bounds());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = std::make_shared<TableViewCell>(c.style, "row");
        // The text label is made before the extra part, so the picture case shows that a later
        // picture still goes underneath.
        cell->textLabel()->setText("story");
        c.give(*cell);
        cell->layoutIfNeeded();
        c.check(*cell);
    }
}

TEST_F(TableViewCellTest, ASelectedBackgroundShowsOverTheBackgroundOnlyWhileSelected) {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    cell->textLabel()->setText("story");
    auto background = make<View>(Rect(0, 0, 10, 10));
    auto selected = make<View>(Rect(0, 0, 10, 10));
    cell->setBackgroundView(background);
    cell->setSelectedBackgroundView(selected);
    cell->layoutIfNeeded();
    // Setting the view isn't enough to show it; it joins the cell in a layout pass while the cell
    // is selected.
    EXPECT_FALSE(isSubview(*cell, selected));

    cell->setSelected(true, false);
    cell->layoutIfNeeded();
    // An assertion that stops the test, since the next lines index into the list.
    ASSERT_GE(cell->subviews().size(), 2u);
    EXPECT_EQ(cell->subviews()[0], background);
    EXPECT_EQ(cell->subviews()[1], selected);
    EXPECT_EQ(selected->frame(), cell->bounds());
    // The cell has the default blue selection style, so without the view its label would be
    // highlighted, as the plain cell below shows.
    EXPECT_FALSE(cell->textLabel()->isHighlighted()) << "the selected background shows the selection";

    cell->setSelected(false, false);
    cell->layoutIfNeeded();
    EXPECT_FALSE(isSubview(*cell, selected));

    // Without one, a selected row highlights its text and draws the selection colour itself.
    auto plain = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    plain->textLabel()->setText("story");
    plain->setSelected(true, false);
    plain->layoutIfNeeded();
    EXPECT_TRUE(plain->textLabel()->isHighlighted());
}

} // namespace
} // namespace ui
