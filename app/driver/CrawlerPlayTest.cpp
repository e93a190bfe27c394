// The crawler's ways to screens that only a particular opener or a particular row shows: the story menu
// of the course pages, keyed apart from the lists' menu, the rows of another kind in a long list, and the
// video player's controls, which fade on a timer and show again on a tap of the player.
#include <gtest/gtest.h>

#include <optional>

#include "app/courses/MWEducationPlayController.h"
#include "app/driver/AppAudit.h"
#include "app/driver/CrawlerImpl.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "platform/core/Timer.h"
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

// A player whose controls fade on a timer and show again on a tap of the player's view, as the video
// player's do: its full-screen and back buttons sit in its bar.
struct FadingPlayer {
    std::shared_ptr<ui::View> view = ui::make<ui::View>(ui::Rect(0, 0, 320, 180));
    std::shared_ptr<ui::View> bar = ui::make<ui::View>(ui::Rect(0, 140, 320, 40));
    std::shared_ptr<ui::Button> fullScreen = ui::make<ui::Button>(ui::Rect(270, 0, 44, 40));
    std::shared_ptr<ui::Button> back = ui::make<ui::Button>(ui::Rect(10, 0, 44, 40));
    core::Timer hide;
    int fullScreenTaps = 0;
    int backTaps = 0;

    explicit FadingPlayer(ui::View& parent) {
        fullScreen->setTitle("全屏");
        fullScreen->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { ++fullScreenTaps; });
        back->setImageNamed("leave_full_screen.png");
        back->setAccessibilityLabel("退出全屏");
        back->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { ++backTaps; });
        bar->addSubview(back);
        bar->addSubview(fullScreen);
        view->addSubview(bar);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addHandler([this](ui::GestureRecognizer&) { show(); });
        view->addGestureRecognizer(tap);
        parent.addSubview(view);
        show();
    }
    void show() {
        bar->setAlpha(1);
        hide.start(4, false, [this] { bar->setAlpha(0); });
    }
};

// The player's controls are offered while they show and have faded by the time their turn comes: the
// player's view is tapped to show them again, then the control itself, before the timer hides them anew.
TEST_F(CrawlerPlayTest, AControlThatFadedIsShownAgainByATapOnItsHolderThenTapped) {
    FadingPlayer player(*window->rootViewController()->view());
    window->layoutIfNeeded();
    std::optional<CrawlAction> offered;
    for (const auto& c : crawler::candidates(window)) {
        if (crawler::locate(window, c.action) == player.fullScreen) {
            offered = c.action;
        }
    }
    ASSERT_TRUE(offered.has_value()) << "offered while the controls show";
    advance(5);
    ASSERT_EQ(player.bar->alpha(), 0) << "faded before its turn";

    CrawlOptions options;
    options.log = false;
    options.writePictures = false;
    Crawler::Impl crawler(options);
    EXPECT_EQ(crawler.step(*offered, "ListScreen", {}), Crawler::Impl::Outcome::Done);
    EXPECT_EQ(player.fullScreenTaps, 1);
    EXPECT_EQ(crawler.result.steps, 2) << "the player's tap and the control's";
    EXPECT_TRUE(crawler.result.hangs.empty());

    // Full screen shows only the player: its faded 退出全屏 is the way back, not the player's view.
    advance(5);
    auto way = crawler.findBack(currentAppScreen());
    ASSERT_TRUE(way.has_value());
    EXPECT_EQ(crawler::locate(window, *way), player.back);
    EXPECT_EQ(crawler.step(*way, "ListScreen", {}), Crawler::Impl::Outcome::Done);
    EXPECT_EQ(player.backTaps, 1);

    // A control hidden for good, or faded inside a view that takes no taps, is not there to tap.
    advance(5);
    player.view->removeGestureRecognizer(player.view->gestureRecognizers().front());
    EXPECT_EQ(crawler.step(*offered, "ListScreen", {}), Crawler::Impl::Outcome::NotThere);
    player.view->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
    player.fullScreen->setHidden(true);
    EXPECT_EQ(crawler.step(*offered, "ListScreen", {}), Crawler::Impl::Outcome::NotThere);
    EXPECT_EQ(player.fullScreenTaps, 1);
    MWSingleOperationQueue::destoryQueue();
}

} // namespace crawler_play_test
