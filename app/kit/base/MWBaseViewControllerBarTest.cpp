// A bar's picture-only back arrow answers to "返回" (as the command mode's tap and the crawler find it);
// other picture buttons of the bar keep no word they do not show.
#include <gtest/gtest.h>

#include "app/kit/base/MWBaseViewController.h"

namespace {

class BarScreen : public MWBaseViewController {
public:
    void back() {}
};

TEST(MWBaseViewControllerBarTest, ABackArrowPictureAnswersToItsMeaning) {
    struct Case {
        const char* picture;
        const char* label;
    };
    for (const Case c : {Case{"nav_back_downward.png", "返回"}, Case{"nav_back_arrow_2.png", "返回"},
                         Case{"baby_show_msg.png", ""}}) {
        auto screen = std::make_shared<BarScreen>();
        screen->setLeftItemButtonWithImgName(c.picture, ui::Rect(0, 9, 50, 28), screen, &BarScreen::back);
        ASSERT_TRUE(screen->leftItemButton()) << c.picture;
        EXPECT_EQ(screen->leftItemButton()->accessibilityLabel(), c.label) << c.picture;
    }
}

} // namespace
