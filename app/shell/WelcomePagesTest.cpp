// The welcome pages read a page's picture only when it or its neighbour is shown: a new user's five pages
// start with two pictures, paging on brings each next one before it slides in, and a jump to the last page
// (the done button's page) brings it and the page before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/MWNewSplash40View.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ScreenAudit.h"

namespace {

// Per page (in page order): its picture's name, or "" when it has none yet.
std::vector<std::string> pagePictures(const MWNewSplash40View& view) {
    std::vector<std::string> names;
    for (const auto& sub : view.scrollView()->subviews()) {
        if (auto page = std::dynamic_pointer_cast<ui::ImageView>(sub)) {
            names.push_back(page->image() ? page->imageName() : std::string());
        }
    }
    return names;
}

void showPage(MWNewSplash40View& view, unsigned page) {
    view.scrollView()->setContentOffset({320.0 * page, 0});
}

TEST_F(ShellTest, WelcomePagePicturesAreReadAsTheirPagesComeNear) {
    auto view = MWNewSplash40View::create(); // no age stored: a new user's five pages
    ASSERT_EQ(view->totalPageCount(), 5u);
    const std::string p = "welcome46_";
    EXPECT_EQ(pagePictures(*view), (std::vector<std::string>{p + "1", p + "2", "", "", ""}));

    struct Step {
        unsigned page;
        std::vector<std::string> pictures;
    };
    const std::vector<Step> steps{
        {1, {p + "1", p + "2", p + "3", "", ""}},
        {2, {p + "1", p + "2", p + "3", p + "4", ""}},
        {0, {p + "1", p + "2", p + "3", p + "4", ""}}, // back: nothing is read again or dropped
    };
    for (const auto& step : steps) {
        showPage(*view, step.page);
        EXPECT_EQ(view->pageControlView()->currentPage(), step.page);
        EXPECT_EQ(pagePictures(*view), step.pictures) << "on page " << step.page;
    }
}

TEST_F(ShellTest, AJumpToTheLastWelcomePageBringsItsPictureAndTheDoneButton) {
    auto view = MWNewSplash40View::create();
    showPage(*view, 4);
    const std::string p = "welcome46_";
    EXPECT_EQ(pagePictures(*view), (std::vector<std::string>{p + "1", p + "2", "", p + "4", p + "5"}));
    ASSERT_TRUE(view->doneButton());
    EXPECT_EQ(view->doneButton()->superview()->frame().origin.x, 4 * 320.0);

    storeAge(); // two pages: both read at once
    auto twoPages = MWNewSplash40View::create();
    EXPECT_EQ(pagePictures(*twoPages), (std::vector<std::string>{"welcome1", "welcome2"}));
}

// The selected dot must stand out from the page under it on every page, the orange first page included: some
// of its pixels contrast at least 3:1 with the ground just left of the row of dots.
TEST_F(ShellTest, TheSelectedWelcomeDotIsSeenOnEveryPagesGround) {
    for (bool newUser : {true, false}) {
        if (!newUser) storeAge();
        auto view = MWNewSplash40View::create();
        const auto& dots = view->pageControlView();
        for (unsigned page = 0; page < view->totalPageCount(); ++page) {
            showPage(*view, page);
            ASSERT_EQ(dots->currentPage(), page);
            auto drawn = ui::Renderer::render(*view, 2.0);
            const ui::Rect dot = dots->imageViews()[page]->frame();
            const double originX = dots->frame().origin.x + dot.origin.x;
            const double originY = dots->frame().origin.y + dot.origin.y;
            const uint32_t ground =
                drawn->pixel(2 * 5, static_cast<int>(2 * (originY + dot.size.height / 2)));
            double best = 1.0;
            for (int y = static_cast<int>(2 * originY); y < static_cast<int>(2 * (originY + dot.size.height));
                 ++y) {
                for (int x = static_cast<int>(2 * originX);
                     x < static_cast<int>(2 * (originX + dot.size.width)); ++x) {
                    best = std::max(best, ui::contrastRatio(drawn->pixel(x, y) | 0xFF000000u, ground));
                }
            }
            EXPECT_GE(best, 3.0) << (newUser ? "new user" : "age stored") << ", page " << page + 1;
        }
    }
}

} // namespace
