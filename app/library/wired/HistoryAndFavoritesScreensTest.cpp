// The history and favourites screens over a real library: the 20 newest plays, the audio/video switch,
// deletions from their row menus with their toasts, and the lists following the library's notifications.
#include <gtest/gtest.h>

#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWMyFavoriteController.h"
#include "app/library/MWMyPageStoryCell.h"
#include "app/library/MWStoryHistoryController.h"
#include "app/library/wired/LibraryScreenTestSupport.h"
#include "app/player/MWPlayerHelper.h"
#include "platform/sdk/Analytics.h"

namespace {

using namespace library_screen_test;

// Counts the list re-reads.
class CountingHistory : public MWStoryHistoryController {
public:
    void generateDataSource() override {
        // Counts the call and then lets the real screen do its reading, so the screen behaves as
        // usual. Cases compare the count with a value saved earlier, not with a fixed number.
        ++reads;
        MWStoryHistoryController::generateDataSource();
    }
    int reads = 0;
};

class HistoryAndFavoritesTest : public LibraryScreenTest {
protected:
    // Reads the ids from the screen's own items, not from the table's cells, in the order the
    // screen holds them.
    std::vector<int64_t> shownIDs(const MWMyStoryBaseController& screen) {
        return idsOf(screen.storyItems());
    }
    int rows(MWMyStoryBaseController& screen) { return screen.numberOfRowsInSection(*screen.tableView(), 0); }
    // A play (or a watched video) stamped after the ones before it.
    void play(const Story& s) {
        // The three steps belong together: the entry is added, the work queue is drained so that
        // it is stored, and tick() moves on so that the next entry gets a later stamp.
        // Newest-first expectations rest on that order.
        manager->addPlayHistory(s);
        ASSERT_TRUE(drainWorkQueue());
        tick();
    }
    void watch(const Story& s) {
        manager->addVideoHistory(s);
        ASSERT_TRUE(drainWorkQueue());
        tick();
    }
    // Opens the row menu through the row's own menu button, as a person does.
    bool pressRowMenu(MWMyStoryBaseController& screen, int row) {
        auto cell = std::dynamic_pointer_cast<MWMyPageStoryCell>(
            screen.tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
        // False when the row has no cell of this type or the tap does not land. The half second
        // after it lets the menu open before menuView() is asked.
        if (!cell || !TestDriver::tap(cell->moreButton())) return false;
        TestDriver::advance(0.5);
        return screen.menuView() != nullptr;
    }
};

TEST_F(HistoryAndFavoritesTest, HistoryOfTwentyOnePlaysShowsTheNewestTwenty) {
    // Ids rise with time, so story 1 is the oldest play and the one that must fall out of a list
    // of twenty.
    for (int64_t id = 1; id <= 21; ++id)
        play(story(id));
    ASSERT_TRUE(drainWorkQueue());
    auto history = std::make_shared<MWStoryHistoryController>();
    push(history);
    EXPECT_TRUE(TestDriver::findView("最近播放"));
    EXPECT_EQ(rows(*history), 20);
    std::vector<int64_t> expected;
    // Counts down from 21 to 2, which is twenty ids with the newest first; comparing whole vectors
    // checks the order as well as the members.
    for (int64_t id = 21; id >= 2; --id)
        expected.push_back(id);
    EXPECT_EQ(shownIDs(*history), expected);
    EXPECT_EQ(emptyText(*history), std::nullopt);
    EXPECT_TRUE(TestDriver::findView("故事21"));
    // The table lies below the switch.
    EXPECT_EQ(history->tableView()->frame().origin.y, MWPersonalSubViewController::kTopTabBarHeight);
}

TEST_F(HistoryAndFavoritesTest, SwitchShowsTheVideoHistoryAndBack) {
    auto history = std::make_shared<CountingHistory>();
    push(history);
    auto tabs = history->topTabBarView();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabStatus(), 0) << "a new screen starts on the listening history";
    EXPECT_EQ(emptyText(*history), std::optional<std::string>("没有最近收听的故事哦~\n快去听个故事吧！\n\n"));

    // Nothing has been watched yet, so the switch to the other history shows in localType() and in
    // the changed empty text.
    ASSERT_TRUE(TestDriver::tapButton("最近收看"));
    EXPECT_EQ(history->localType(), 1);
    EXPECT_EQ(emptyText(*history), std::optional<std::string>("没有最近收看的视频哦~\n快去看个视频吧！\n\n"));

    // A video watched elsewhere while the screen is open moves to its top.
    watch(story(31, true));
    watch(story(32, true));
    ASSERT_TRUE(drainWorkQueue());
    // Story 32 was watched after 31, so it stands first. The screen was open all along, so it must
    // have picked up both without being pushed again.
    EXPECT_EQ(shownIDs(*history), (std::vector<int64_t>{32, 31}));
    EXPECT_EQ(emptyText(*history), std::nullopt);

    // The tab already chosen re-reads nothing; the other one switches back.
    const int reads = history->reads;
    ASSERT_TRUE(TestDriver::tapButton("最近收看"));
    EXPECT_EQ(history->reads, reads);
    ASSERT_TRUE(TestDriver::tapButton("最近收听"));
    EXPECT_EQ(history->localType(), 0);
    // Exactly one more read than before the two taps: the repeated tap on the chosen tab added
    // none, the change of tab added one. The listening list is empty because this case recorded
    // videos only.
    EXPECT_EQ(history->reads, reads + 1);
    EXPECT_TRUE(history->storyItems().empty());
}

TEST_F(HistoryAndFavoritesTest, SwitchGoesAwayWithTheScreenAndComesBackOnTheChosenTab) {
    // One entry in each history, with different ids, so the ids shown at the end tell which
    // history the screen came back to.
    watch(story(41, true));
    play(story(42));
    ASSERT_TRUE(drainWorkQueue());
    auto history = std::make_shared<MWStoryHistoryController>();
    push(history);
    ASSERT_TRUE(TestDriver::tapButton("最近收看"));
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    TestDriver::advance(1.0);
    // While another screen covers it, the history has no switch. The status 1 found after the
    // return shows that the choice outlasts that gap.
    EXPECT_FALSE(history->topTabBarView());
    navigation->popViewController(false);
    TestDriver::advance(1.0);
    ASSERT_TRUE(history->topTabBarView());
    EXPECT_EQ(history->topTabBarView()->tabStatus(), 1);
    EXPECT_EQ(shownIDs(*history), std::vector<int64_t>{41});
}

TEST_F(HistoryAndFavoritesTest, WithoutVideosTheHistoryStaysOnListening) {
    // The setting has to be off before the screen is pushed, because the switch reads it once,
    // while it is being made.
    MWUserDefaults::setBool(false, "videoEnable");
    play(story(1));
    watch(story(2, true));
    ASSERT_TRUE(drainWorkQueue());
    auto history = std::make_shared<MWStoryHistoryController>();
    push(history);
    // The result of the tap is left unchecked, as the button is disabled. What counts is the state
    // afterwards: still story 1, where a change of tab would have shown story 2.
    TestDriver::tap(TestDriver::findButton("最近收看"));
    EXPECT_EQ(history->localType(), 0);
    EXPECT_EQ(shownIDs(*history), std::vector<int64_t>{1});
}

TEST_F(HistoryAndFavoritesTest, DeletingFromTheHistoryRemovesOnlyTheHistoryEntry) {
    play(story(1));
    play(story(2));
    watch(story(3, true));
    ASSERT_TRUE(drainWorkQueue());
    // Story 1 now lies in the history and in the favourites, so the case can tell a removed
    // history entry from a story removed everywhere.
    addStories(favoritesFolder(), {story(1)});
    auto history = std::make_shared<MWStoryHistoryController>();
    push(history);
    ASSERT_EQ(shownIDs(*history), (std::vector<int64_t>{2, 1}));

    // Row 1 is story 1, since story 2 was played later and holds row 0.
    ASSERT_TRUE(pressRowMenu(*history, 1));
    EXPECT_EQ(menuTexts(*history),
              (std::vector<std::string>{"下载", "取消喜欢", "添加到自定义列表", "查看专辑", "删除"}));
    ASSERT_TRUE(chooseMenuItem("删除"));
    EXPECT_EQ(lastToast(), "已经将故事《故事1》从最近播放列表中移除！");
    // Checked before the work queue is drained, so the row must leave the screen without waiting
    // for the store; the store itself is asked after the drain.
    EXPECT_EQ(shownIDs(*history), std::vector<int64_t>{2}) << "the row goes at once";
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInHistory(1));
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInMylove(1)) << "the story stays in the other lists";

    // A video leaves the video history.
    ASSERT_TRUE(TestDriver::tapButton("最近收看"));
    // The video history holds story 3 alone, so deleting row 0 also brings up the empty text.
    // Story 2 in the listening history must survive this.
    ASSERT_TRUE(pressRowMenu(*history, 0));
    EXPECT_EQ(menuTexts(*history), (std::vector<std::string>{"查看专辑", "删除", "下载"}));
    ASSERT_TRUE(chooseMenuItem("删除"));
    EXPECT_EQ(lastToast(), "已经将故事《故事3》从最近播放列表中移除！");
    EXPECT_EQ(emptyText(*history), std::optional<std::string>(MWMyStoryBaseController::kEmptyVideoHistory));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInVideoHistory(3));
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInHistory(2));
}

TEST_F(HistoryAndFavoritesTest, DeletingTheLastFavouriteShowsTheEmptyFavourites) {
    addStories(favoritesFolder(), {story(1), story(2)});
    // Story 2 is also in the local folder, so its menu offers no download, and it can be checked
    // that deleting the favourite leaves the local entry in place.
    addStories(localFolder(), {story(2)});
    auto favorites = MWMyFavoriteController::create();
    push(favorites);
    EXPECT_TRUE(TestDriver::findView("我喜欢"));
    ASSERT_EQ(shownIDs(*favorites), (std::vector<int64_t>{2, 1}));

    ASSERT_TRUE(pressRowMenu(*favorites, 0));
    EXPECT_EQ(menuTexts(*favorites), (std::vector<std::string>{"添加到自定义列表", "查看专辑", "删除"}));
    ASSERT_TRUE(chooseMenuItem("删除"));
    EXPECT_EQ(lastToast(), "已经将故事《故事2》从喜欢列表中移除！");
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInLocal(2)) << "only the favourite goes";

    // With story 2 gone, row 0 is now story 1. It is not in the local folder, so this menu has the
    // download item that the first one lacked.
    ASSERT_TRUE(pressRowMenu(*favorites, 0));
    EXPECT_EQ(menuTexts(*favorites),
              (std::vector<std::string>{"下载", "添加到自定义列表", "查看专辑", "删除"}));
    ASSERT_TRUE(chooseMenuItem("删除"));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(favorites->storyItems().empty());
    EXPECT_EQ(emptyText(*favorites),
              std::optional<std::string>("没有喜欢的故事哦~\n  快去设定喜欢的故事吧！\n\n"));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInMylove(1));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInMylove(2));
}

TEST_F(HistoryAndFavoritesTest, FavouritesFollowTheLibrary) {
    auto favorites = MWMyFavoriteController::create();
    push(favorites);
    // The list is seen empty first, so the row found later must come from the favourite added
    // while the screen is open.
    ASSERT_TRUE(emptyText(*favorites));
    ASSERT_TRUE(manager->addStoryFavorite(story(5)));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(shownIDs(*favorites), std::vector<int64_t>{5});
    EXPECT_EQ(emptyText(*favorites), std::nullopt);
    EXPECT_TRUE(TestDriver::findView("故事5"));
}

TEST_F(HistoryAndFavoritesTest, TappingARowPlaysAndReportsListeningRowsOnly) {
    auto heardEvents = [] {
        // Runs the main loop until it is idle so that events still waiting there reach the log.
        // The result holds the event names since the last clear(), so later checks list the
        // earlier events again.
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::string> out;
        for (auto& c : sdk::TapLog::log().callsNamed("event"))
            out.push_back(c.args.value("event", ""));
        return out;
    };
    const std::string recent = MWStoryHistoryController::kStatRecentPlayClicked;
    const std::string favourite = MWMyFavoriteController::kStatPlayClicked;
    play(story(1));
    watch(story(2, true));
    addStories(favoritesFolder(), {story(3)});
    // The log is cleared and the play guard lowered after the set-up, so what is seen from here on
    // comes from the taps below.
    sdk::TapLog::log().clear();
    MWPlayerHelper::resetForTesting();

    auto history = std::make_shared<MWStoryHistoryController>();
    push(history);
    ASSERT_TRUE(TestDriver::selectRow(history->tableView(), ui::IndexPath{0, 0}));
    EXPECT_TRUE(MWPlayerHelper::isPlayGuardRaised()) << "the listening row went to the player";
    EXPECT_EQ(heardEvents(), std::vector<std::string>{recent});
    MWPlayerHelper::resetForTesting();

    ASSERT_TRUE(TestDriver::tapButton("最近收看"));
    ASSERT_TRUE(TestDriver::selectRow(history->tableView(), ui::IndexPath{0, 0}));
    // The list is the same as before the tap: the earlier listening event is still in the log and
    // the video row has added none.
    EXPECT_EQ(heardEvents(), std::vector<std::string>{recent}) << "no event for a video row";

    auto favorites = MWMyFavoriteController::create();
    navigation->pushViewController(favorites, false);
    TestDriver::advance(1.0);
    ASSERT_TRUE(TestDriver::selectRow(favorites->tableView(), ui::IndexPath{0, 0}));
    EXPECT_TRUE(MWPlayerHelper::isPlayGuardRaised());
    // The favourites report under their own event name, which follows the one left by the
    // listening row.
    EXPECT_EQ(heardEvents(), (std::vector<std::string>{recent, favourite}));
    MWPlayerHelper::resetForTesting();
}

} // namespace
