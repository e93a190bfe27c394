// The baby-show tab's picture buttons answer to the words their pictures show, so that a tap by text (the
// command mode's `tap`, the crawler's names) reaches each one and does what a finger's tap does.
#include <gtest/gtest.h>

#include "app/contest/screens/MWBabyshowHomeCell.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

// Keeps the indexes in the order they arrive, so a swapped, lost or doubled click shows up in one
// comparison.
class HeaderClicks : public MWBabyShowDelegate {
public:
    void clickButton(int index) override { clicked.push_back(index); }
    std::vector<int> clicked;
};

class MoreClicks : public MWBabyshowHomeCellDelegate {
public:
    void onClickMoreButton(MWBabyshowHomeCell&) override { ++more; }
    int more = 0;
};

class BabyShowButtonNamesTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
    }
};

TEST_F(BabyShowButtonNamesTest, HeaderButtonsAnswerToTheirPicturesWords) {
    auto header = MWBabyShowPlayView::create();
    auto clicks = std::make_shared<HeaderClicks>();
    header->setDelegate(clicks);
    window->addSubview(header);
    // The order matters: the position of a name here must equal both the button's index in the
    // header and the index its click reports.
    const char* const names[] = {MWBabyShowPlayView::kRecordButtonName,
                                 MWBabyShowPlayView::kContestButtonName,
                                 MWBabyShowPlayView::kMyShowButtonName};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        auto button = ui::TestDriver::findButton(names[i]);
        // Stops the test when no button has this name, before a null button is compared or tapped.
        ASSERT_TRUE(button);
        // Finding some button is not enough. It must be the header's own object for that index, so
        // two exchanged names fail here.
        EXPECT_EQ(button, header->button(i));
        EXPECT_TRUE(ui::TestDriver::tap(button));
    }
    EXPECT_EQ(clicks->clicked, (std::vector<int>{0, 1, 2}));
}

// The row stands alone in the window without a table, so its button is found and tapped with no
// scrolling or cell reuse involved.
TEST_F(BabyShowButtonNamesTest, ARowsMoreButtonAnswersToItsWord) {
    auto cell = MWBabyshowHomeCell::create("CELL_ID");
    cell->setFrame(ui::Rect(0, 130, 320, MWBabyshowHomeCell::kHeight));
    auto clicks = std::make_shared<MoreClicks>();
    cell->setDelegate(clicks);
    window->addSubview(cell);
    auto button = ui::TestDriver::findButton(MWBabyshowHomeCell::kMoreButtonName);
    ASSERT_TRUE(button);
    EXPECT_EQ(button, cell->moreButton());
    EXPECT_TRUE(ui::TestDriver::tap(button));
    EXPECT_EQ(clicks->more, 1);
}

} // namespace
