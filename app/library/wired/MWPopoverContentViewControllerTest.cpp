// The rank-category chooser: its background and four rows, the selected row, a tap's selection and the
// delegate call; and the rows' labels (fitting, selected look, the blurred glow).
#include <gtest/gtest.h>

#include "app/home/discover/MWNewRankAction.h"
#include "app/library/MWPopoverContentViewController.h"
#include "app/library/MWRankLabel.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

using ui::TestDriver;

class IndexRecorder : public MWPopoverContentViewControllerDelegate {
public:
    void didSelectedAtIndex(int32_t index) override { indexes.push_back(index); }
    std::vector<int32_t> indexes;
};

class RankChooserTest : public ui::UiTest {
protected:
    // Request ids start at 1 while rows and delegate indexes start at 0, so a mix-up of the two
    // would show in the tests. There are four names, so count must not go above 4.
    static std::vector<std::shared_ptr<MWRankCategory>> categories(size_t count) {
        const char* names[] = {"周榜", "月榜", "总榜", "新品榜"};
        std::vector<std::shared_ptr<MWRankCategory>> out;
        for (size_t i = 0; i < count; ++i) {
            out.push_back(MWRankCategory::rankCategoryWithRequestId(static_cast<int32_t>(i + 1), names[i]));
        }
        return out;
    }
    // Which rows are selected, as "0010", checked against each row's look.
    static std::string selection(const MWPopoverContentViewController& chooser) {
        // Comparing the returned string checks the selection; the expectations inside check that
        // each row's text colour and underline agree with it. They do not stop the loop, so the
        // string is complete even after a mismatch. The rows must exist already, which means that
        // the view has to be loaded first.
        std::string out;
        for (const auto& label : chooser.labels()) {
            out += label->selected() ? '1' : '0';
            EXPECT_EQ(label->textColor(),
                      label->selected() ? MWRankLabel::selectedTextColor() : ui::Color::whiteColor());
            EXPECT_EQ(label->underlineImageView()->imageName(), label->selected()
                                                                    ? "ranklist_menu_underline_selected.png"
                                                                    : "ranklist_menu_underline.png");
        }
        return out;
    }
};

TEST_F(RankChooserTest, FourRowsOverTheBackgroundWithTheSelectedOneMarked) {
    struct Case {
        size_t categories;
        int32_t selected;
        std::vector<std::string> texts;
        std::string selection;
    } cases[] = {
        {4, 2, {"周榜", "月榜", "总榜", "新品榜"}, "0010"},
        {3, 0, {"周榜", "月榜", "总榜", ""}, "1000"}, // rows past the categories stay empty
    };
    for (const auto& c : cases) {
        auto chooser = MWPopoverContentViewController::initWithRankCategories(categories(c.categories));
        chooser->setSelectedIndex(c.selected); // before the view loads: kept for it
        // The row slots are there before the view loads, but they are still null.
        EXPECT_FALSE(chooser->labels()[0]);
        // Asking for the view loads it, which makes the rows and applies the index kept from
        // before.
        chooser->view();
        ASSERT_TRUE(chooser->backgroundView());
        EXPECT_EQ(chooser->backgroundView()->frame(), ui::Rect(0, 0, 191, 188));
        EXPECT_EQ(chooser->backgroundView()->imageName(), "ranklist_menu_background");
        EXPECT_TRUE(chooser->backgroundView()->image()) << "the bundle has the background";
        for (int i = 0; i < MWPopoverContentViewController::kRowCount; ++i) {
            const auto& label = chooser->labels()[static_cast<size_t>(i)];
            ASSERT_TRUE(label);
            EXPECT_EQ(label->superview(), chooser->view());
            // The rows start at 15, 55, 95 and 135 and touch one another. The last ends at 175,
            // inside the background's height of 188.
            EXPECT_EQ(label->frame(), ui::Rect(0, 15 + 40 * i, 191, 40));
            EXPECT_EQ(label->tag(), i);
            EXPECT_EQ(label->text(), c.texts[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(selection(*chooser), c.selection);
    }
}

TEST_F(RankChooserTest, ATapSelectsThatRowAloneAndTellsTheDelegate) {
    auto chooser = MWPopoverContentViewController::initWithRankCategories(categories(4));
    auto recorder = std::make_shared<IndexRecorder>();
    chooser->setDelegate(recorder);
    // As the root of a shown window the chooser has its view loaded and can receive taps.
    window->setRootViewController(chooser);
    window->makeKeyAndVisible();
    TestDriver::runDue();
    // No index was set here, so this is the default: the first row is selected.
    EXPECT_EQ(selection(*chooser), "1000");

    ASSERT_TRUE(TestDriver::tap(chooser->labels()[3]));
    EXPECT_EQ(recorder->indexes, std::vector<int32_t>{3});
    EXPECT_EQ(chooser->selectedIndex(), 3);
    EXPECT_EQ(selection(*chooser), "0001");
    // Found by its words this time, which ties the text of a row to its index: this name is the
    // second category, hence 1. The list of indexes also shows that the call in between was not
    // repeated.
    ASSERT_TRUE(TestDriver::tapText("月榜"));
    EXPECT_EQ(recorder->indexes, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(selection(*chooser), "0100");

    // Selecting in code tells nobody; a tap without a delegate still selects.
    chooser->setSelectedIndex(2);
    EXPECT_EQ(selection(*chooser), "0010");
    // The recorder goes away while it is still set on the chooser, so the tap below has nobody to
    // tell and must not rely on a delegate being there.
    recorder.reset();
    ASSERT_TRUE(TestDriver::tap(chooser->labels()[0]));
    EXPECT_EQ(selection(*chooser), "1000");
}

TEST_F(RankChooserTest, RankLabelLookAndFitting) {
    auto made = ui::make<MWRankLabel>(ui::Rect(0, 0, 191, 40));
    MWRankLabel& label = *made;
    EXPECT_EQ(label.font(), ui::Font::boldSystem(22));
    EXPECT_EQ(label.textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(label.alpha(), 0.9);
    EXPECT_EQ(label.textColor(), ui::Color::whiteColor());
    EXPECT_TRUE(label.backgroundColor().isClear());
    EXPECT_EQ(label.shadowBlur(), 4);
    EXPECT_EQ(label.oversampling(), 2);
    EXPECT_EQ(label.underlineImageView()->superview().get(), &label);
    EXPECT_EQ(label.underlineImageView()->imageName(), "ranklist_menu_underline.png");

    // 22 points while the name fits; smaller to fit; never under 17.
    const double at22 = ui::Font::boldSystem(22).widthOfText("周榜周榜周榜");
    // With 10 points to spare the size stays 22. At nine tenths of the width it should come near
    // 22 * 0.9 = 19.8, and the range leaves room for widths that do not scale exactly. At half the
    // width 11 would fit, but the lower limit holds it at 17.
    struct Case {
        double width;
        double minSize, maxSize;
    } cases[] = {{at22 + 10, 22, 22}, {at22 * 0.9, 18, 20.5}, {at22 * 0.5, 17, 17}};
    for (const auto& c : cases) {
        MWRankLabel fitted(ui::Rect(0, 0, c.width, 40));
        fitted.setText("周榜周榜周榜");
        const double size = fitted.fittedFont().pointSize();
        EXPECT_GE(size, c.minSize) << c.width;
        EXPECT_LE(size, c.maxSize) << c.width;
    }
}

TEST_F(RankChooserTest, TheGlowIsBlurredAroundTheLetters) {
    // The letters' own pixels, drawn in black without a shadow; then white letters over white, where
    // whatever is not white is the shadow. Blurred, it reaches pixels a few points away from any letter.
    auto label = ui::make<MWRankLabel>(ui::Rect(0, 0, 191, 40));
    label->setText("周榜");
    // The underline is a picture of its own inside the label, and its pixels would be counted as
    // shadow.
    label->underlineImageView()->setHidden(true);
    const ui::Color shadow = label->shadowColor();
    // Kept in a variable just above and put back after the letters are drawn, so the second
    // drawing has the label's own shadow colour.
    label->setShadowColor(ui::Color::clear());
    label->setTextColor(ui::Color::black());
    auto letters = ui::Renderer::render(*label);
    label->setTextColor(ui::Color::whiteColor());
    label->setShadowColor(shadow);
    // Takes bits 8 to 15 of the pixel as a measure of brightness: white gives 255, and a shaded
    // pixel gives less.
    const auto green = [](const ui::Image& picture, int x, int y) {
        return (picture.pixel(x, y) >> 8) & 0xFF;
    };
    // For every shaded pixel, looks through the 7 by 7 square around it in the picture of the bare
    // letters. It is counted if no letter pixel lies in that square, so a shadow lying close to
    // the letters adds nothing.
    const auto shadedAwayFromLetters = [&](const ui::Image& picture) {
        constexpr int kAway = 3; // pixels: one and a half points at scale 2
        int count = 0;
        for (int y = 0; y < picture.pixelHeight(); ++y) {
            for (int x = 0; x < picture.pixelWidth(); ++x) {
                if (green(picture, x, y) > 250) continue;
                bool nearLetter = false;
                for (int dy = -kAway; dy <= kAway && !nearLetter; ++dy) {
                    for (int dx = -kAway; dx <= kAway && !nearLetter; ++dx) {
                        // The second half of the test asks for some alpha, so that a pixel with
                        // nothing drawn on it is not taken for a black letter.
                        nearLetter = green(*letters, x + dx, y + dy) < 250 &&
                                     (letters->pixel(x + dx, y + dy) >> 24) != 0;
                    }
                }
                count += nearLetter ? 0 : 1;
            }
        }
        return count;
    };
    auto glowing = ui::Renderer::render(*label);
    EXPECT_GT(shadedAwayFromLetters(*glowing), 20);
    // The same measure without blur has to give none. This shows that the pixels counted above
    // come from the blur and not from a sharp shadow merely shifted off the letters.
    label->setShadowBlur(0);
    EXPECT_EQ(shadedAwayFromLetters(*ui::Renderer::render(*label)), 0);
}

} // namespace
