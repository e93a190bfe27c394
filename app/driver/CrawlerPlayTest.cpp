// The crawler's ways to screens that only a particular opener or a playing video shows: the story menu
// of the course pages, keyed apart from the lists' menu.
#include <gtest/gtest.h>

#include "app/courses/MWEducationPlayController.h"
#include "app/driver/AppAudit.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace crawler_play_test {

class ListScreen : public ui::ViewController {};
class ListMenuHandler : public MWNewStoryMenuViewSelectDelegate {};

class CrawlerPlayTest : public ui::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->setRootViewController(std::make_shared<ListScreen>());
        window->makeKeyAndVisible();
    }
    // The key of the screen while a story menu handled by `handler` shows.
    std::string menuKey(const std::shared_ptr<MWNewStoryMenuViewSelectDelegate>& handler) {
        auto menu = MWNewStoryMenuView::initWithType(25, "小兔子乖乖");
        menu->setDelegate(handler);
        menu->showMenuView();
        std::string key = currentAppScreen().key;
        menu->removeFromSuperview();
        return key;
    }
};

// The course page adds a story to a list by a chooser of its own: its menu is another screen than the
// lists' menu, which stays one screen whichever list opened it.
TEST_F(CrawlerPlayTest, TheCoursePagesStoryMenuIsAScreenOfItsOwn) {
    const std::string list = menuKey(std::make_shared<ListMenuHandler>());
    EXPECT_EQ(list, "MWNewStoryMenuView");
    EXPECT_EQ(menuKey(std::make_shared<ListMenuHandler>()), list);
    EXPECT_EQ(menuKey(nullptr), list) << "a menu without a handler is the lists' menu";
    EXPECT_EQ(menuKey(std::make_shared<MWEducationPlayController>()),
              "MWNewStoryMenuView:MWEducationPlayController");
}

} // namespace crawler_play_test
