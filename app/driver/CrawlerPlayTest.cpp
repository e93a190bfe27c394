// The crawler's ways to screens that only a particular opener or a particular row shows: the story menu
// of the course pages, keyed apart from the lists' menu, and the rows of another kind in a long list.
#include <gtest/gtest.h>

#include "app/courses/MWEducationPlayController.h"
#include "app/driver/AppAudit.h"
#include "app/driver/CrawlerImpl.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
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

// The video player's view takes taps (they show its controls) and shows its back button inside it: the
// way back is the button, not the view around it whose text is the button's.
TEST_F(CrawlerPlayTest, TheWayBackIsTheBackButtonNotAViewThatShowsItInside) {
    auto player = ui::make<ui::View>(ui::Rect(0, 0, 320, 180));
    player->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
    auto back = ui::make<ui::Button>(ui::Rect(10, 20, 44, 44));
    back->setTitle("返回");
    int backs = 0;
    back->addHandler(ui::ControlEventTouchUpInside, [&backs](ui::Control&) { ++backs; });
    player->addSubview(back);
    window->rootViewController()->view()->addSubview(player);
    window->layoutIfNeeded();

    bool playerOffered = false;
    for (const auto& c : crawler::candidates(window)) {
        if (crawler::locate(window, c.action) == player) {
            playerOffered = c.action.label == "返回";
            break;
        }
        EXPECT_NE(crawler::locate(window, c.action), back) << "the player's view comes first";
    }
    ASSERT_TRUE(playerOffered) << "the player's view is offered with its button's text";

    CrawlOptions options;
    options.log = false;
    options.writePictures = false;
    Crawler::Impl crawler(options);
    auto way = crawler.findBack(currentAppScreen());
    ASSERT_TRUE(way.has_value());
    EXPECT_EQ(crawler::locate(window, *way), back);
    MWSingleOperationQueue::destoryQueue();
}

CrawlAction courseRow(int row, const std::string& shown) {
    CrawlAction action;
    action.kind = CrawlAction::Kind::Row;
    action.path = "Window/View/TableView";
    action.row = row;
    action.label =
        "row 0." + std::to_string(row) + (shown.empty() ? "" : " \xE3\x80\x8C" + shown + "\xE3\x80\x8D");
    return action;
}

// A long list whose rows led to one known screen is left, but only the rows that show the same text as
// the last ones tried: the course list's video courses (another teacher's) come after five audio courses.
TEST(CrawlerRowKindTest, RowsOfTheTextTheLastOnesShowedAreLeftAndOthersAreNot) {
    const std::string audio = crawlKindLabel(courseRow(1, "蓝老师"));
    EXPECT_EQ(crawlKindLabel(courseRow(7, "蓝老师")), audio) << "the row's place is not its kind";
    const std::string video = crawlKindLabel(courseRow(5, "吴医生"));
    EXPECT_NE(video, audio);
    EXPECT_EQ(crawlKindLabel(courseRow(3, "")), "") << "a row without text has no kind";

    struct Case {
        std::vector<std::string> tried;
        std::string next;
        bool left;
    } cases[] = {
        {{audio, audio, audio}, audio, true},  {{video, audio, audio, audio}, audio, true},
        {{audio, audio, audio}, video, false}, {{audio, video, audio}, audio, false},
        {{audio, audio}, audio, false},        {{"", "", ""}, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crawlSameLabels(c.tried, c.next), c.left) << c.tried.size() << " tried";
    }
}

} // namespace crawler_play_test
