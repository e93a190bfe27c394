// The welcome pages read a page's picture only when it or its neighbour is shown: a new user's five pages
// start with two pictures, paging on brings each next one before it slides in, and a jump to the last page
// (the done button's page) brings it and the page before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/MWNewSplash40View.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/ImageView.h"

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

} // namespace
