// The user-list screens driven as a person would: the lists screen (create, rename, guarded delete), one
// list's stories (menu, removal), and the list chooser at the library's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "app/catalogue/MWCheckAlbumInfoViewController.h"
#include "app/foundation/CDFolder.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/library/CustomListTestSupport.h"
#include "app/library/MWCustomDetailController.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWCustomListContrller.h"
#include "app/library/MWMyPageStoryCell.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWTableViewController.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace customlist_screens_test {

using namespace custom_list_test;
using Handler = MWLocalStoryHandler;
using Driver = ui::TestDriver;

// The tests compare these two texts with whole alert titles, so a change of the app's wording has
// to be made here as well.
constexpr const char* kListLimitAlert = "自定义列表的上限为100个！添加失败！";
constexpr const char* kStoryLimitAlert = "自定义列表中故事的上限为300个";

// A library with the built-in folders in a temporary home, a window, and the chooser registered as the
// library screens' "add to a list" screen.
class CustomListScreensTest : public MWStoreTestHome {
protected:
    // The home and its stores come first, because the folders made below are written into them.
    // The application, the stories manager and the registered screens are shared by the whole
    // process, so they are set again for each test instead of relying on what an earlier one left.
    void SetUp() override {
        MWStoreTestHome::SetUp();
        installPlayerHooks(); // a tapped story plays on the start engine's playing screen
        ui::Application::reset();
        createBuiltInFolders();
        Handler::createDownloadFolder();
        // List counts follow this setting. It is stored as on here because one test switches it
        // off, and the others expect videos to be counted.
        MWUserDefaults::setBool(true, "videoEnable");
        MWMyStoriesManager::destroyInstance();
        // The tests that reach the chooser from a story menu or from the catalogue depend on this
        // registration. TearDown clears the chooser hooks of both screen families again.
        MWCustomListChooseController::registerListChooser();
        // The album screen the story menu opens, as at launch (a case run alone has no earlier case that
        // set it).
        installLibraryHooks();
        window = std::make_shared<ui::Window>();
    }
    // Queued changes are finished first, while the window, the screens and the store they may post
    // to still exist. The main loop runs once more after the singletons have gone, so that nothing
    // left on it runs after the home has been torn down.
    void TearDown() override {
        drain();
        MWMyStoryBaseController::setCustomListChooserMaker(nullptr);
        MWListViewController::setListChooserFactory(nullptr);
        nav.reset();
        window.reset();
        ui::Application::reset();
        MWMyStoriesManager::destroyInstance();
        core::RunLoop::main()->runUntilIdle();
        MWStoreTestHome::TearDown();
    }

    // Waits (bounded) until every change queued so far and what it posted to the main loop has run.
    void drain() {
        // A fatal check inside the helper returns only from the helper, so the next line asks for
        // it explicitly. HasFatalFailure() covers the whole test so far: after an earlier fatal
        // failure the main loop is not run here either.
        drainQueuedChanges();
        if (HasFatalFailure()) return;
        Driver::runDue();
    }

    // The screen as the root of a navigation controller in the key window.
    template <typename T> std::shared_ptr<T> open(std::shared_ptr<T> screen) {
        // Each call builds a new navigation controller and replaces the window's root, so a test
        // may open several screens one after another. The controller is kept in the fixture
        // because the tests read its top screen to see what was opened or closed.
        nav = ui::NavigationController::create(screen);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        Driver::advance(0.5);
        return screen;
    }

    // Lists made straight in the store, one second apart (the newest is shown first).
    std::shared_ptr<CDFolder> makeList(const std::string& name, const Stories& stories = {}) {
        Driver::advance(1.0);
        // ASSERT_TRUE returns only from this block. A refused name is reported as a failure, yet
        // makeList goes on to the lookup below. The change runs on the work queue, as the app's
        // own library changes do.
        onWorkQueue([&] { ASSERT_TRUE(Handler::addNewFolderByName(name)); });
        auto folder = Handler::FolderByName(name);
        if (!stories.empty()) onWorkQueue([&] { ASSERT_TRUE(Handler::addStorys(stories, folder)); });
        // The folder is looked up again after the stories went in, so the caller gets it as the
        // store holds it then.
        return Handler::FolderByName(name);
    }
    // This reads the store and not a screen, so a check against it shows that a change was really
    // kept. Drain first when the change was started from a screen.
    Stories storiesOf(const std::string& name) {
        return Handler::readStorysInFolder(Handler::FolderByName(name));
    }
    // The counterpart of listNames(): tests compare both to show that the screen and the store
    // agree, in content and in order.
    std::vector<std::string> storedListNames() {
        std::vector<std::string> names;
        for (const auto& folder : Handler::readUserDefinedFolders())
            names.push_back(folder->name().value_or(""));
        return names;
    }

    // What the list rows show: name and count line.
    std::vector<std::pair<std::string, std::string>> listRows(MWCustomListContrller& screen) {
        std::vector<std::pair<std::string, std::string>> rows;
        auto table = screen.tableView();
        // Section 0 holds the lists and section 1 the single create row, so the create row never
        // turns up in the result.
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            // The cell the table would show for the row (also for rows scrolled out of sight).
            auto cell =
                std::dynamic_pointer_cast<MWCustomCell>(screen.cellForRowAtIndexPath(*table, {0, row}));
            if (!cell) {
                // ASSERT macros need a void function, so the failure is only recorded and the loop
                // goes on. The row is left out, which means that later entries no longer sit at
                // their table row's index.
                ADD_FAILURE() << "row " << row << " is not a list cell";
                continue;
            }
            rows.emplace_back(cell->title()->text(), cell->storyCountLabel()->text());
        }
        return rows;
    }
    std::vector<std::string> listNames(MWCustomListContrller& screen) {
        std::vector<std::string> names;
        for (const auto& row : listRows(screen))
            names.push_back(row.first);
        return names;
    }
    // The position in listNames() is also the table row, as that list is built from row 0
    // downwards. Gives -1 when no row has the name.
    int rowOfList(MWCustomListContrller& screen, const std::string& name) {
        auto names = listNames(screen);
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }

    // Taps the menu button of a list's row and waits for the sheet.
    std::shared_ptr<MWNewStoryMenuView> openListMenu(MWCustomListContrller& screen, const std::string& name) {
        const int row = rowOfList(screen, name);
        if (row < 0) return nullptr;
        // Unlike listRows(), this asks the table for its own cell, since a tap needs a button that
        // is really on screen. No such cell, or a tap that does not land, gives null.
        auto cell =
            std::dynamic_pointer_cast<MWCustomCell>(screen.tableView()->cellForRowAtIndexPath({0, row}));
        if (!cell || !Driver::tap(cell->menuButton())) return nullptr;
        Driver::advance(1.0);
        // The screen may still have no sheet at this point, so callers assert the returned pointer
        // before they use it.
        return screen.storyMenuView();
    }
    // Taps a row of the open sheet and waits until it has closed and told the screen.
    bool chooseInSheet(const std::string& text) {
        if (!Driver::tapText(text)) return false;
        Driver::advance(1.0);
        return true;
    }

    // Taps the menu button of a story row of a list's screen and waits for the sheet.
    bool openStoryMenu(MWCustomDetailController& detail, int row) {
        auto cell =
            std::dynamic_pointer_cast<MWMyPageStoryCell>(detail.tableView()->cellForRowAtIndexPath({0, row}));
        if (!cell || !Driver::tap(cell->moreButton())) return false;
        Driver::advance(1.0);
        return true;
    }

    // The create dialog, opened by the create row.
    std::shared_ptr<ui::AlertView> openCreateDialog(MWCustomListContrller& screen) {
        // Row 0 of section 1 is the create row. The list chooser can be passed here too, because
        // it derives from the lists screen, and so the same helpers drive both.
        if (!Driver::selectRow(screen.tableView(), {1, 0})) return nullptr;
        Driver::advance(0.5);
        return ui::Application::shared().topAlert();
    }
    // Takes the field of whichever alert is on top, so it serves the create and the rename dialog
    // alike. Gives null when no alert is open.
    std::shared_ptr<ui::TextField> dialogField() {
        auto alert = ui::Application::shared().topAlert();
        return alert ? alert->textFieldAtIndex(0) : nullptr;
    }
    // Empties the field (its clear button) and types the name.
    void typeName(const std::string& text) {
        auto field = dialogField();
        ASSERT_TRUE(field);
        ASSERT_TRUE(Driver::isVisible(*field));
        // The rename dialog opens with the current name in its field. Emptying it first makes the
        // typed name stand alone.
        field->setText({});
        // A paste past 20 characters is refused and the field keeps the cut text instead.
        Driver::typeText(field, text);
    }
    // "保存" as a finger presses it: a disabled button does nothing.
    void pressSave() {
        // The result of the tap is ignored on purpose, since pressing a disabled button is one of
        // the cases tested. The drain then lets a started create or rename reach the store and the
        // screen, so that callers can check the outcome right away.
        Driver::tapButton("保存");
        drain();
    }

    // Comparing the whole vector with a single title checks two things at once: that alert is
    // showing, and the dialog before it has gone.
    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : ui::Application::shared().visibleAlerts())
            titles.push_back(alert->title());
        return titles;
    }
    // This is the history, so toasts that have faded are still in it and it grows during a test.
    // back() is the newest one. To show that an action raised no toast, compare the size before
    // and after it.
    const std::vector<std::string>& toasts() const { return ui::Application::shared().toastHistory(); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
};

// ---- The lists screen ----

TEST_F(CustomListScreensTest, ListsShowNewestFirstWithTheirCountsAndTheCreateRowLast) {
    // The list made second has to come out on top, so the expected rows below are in the reverse
    // of this order. The second list holds one audio story and one video, which gives 2 here and 1
    // once videos are switched off.
    makeList("睡前", makeStories(1, 3));
    makeList("路上", {makeStory(10), makeStory(11, true)});
    auto screen = open(std::make_shared<MWCustomListContrller>());

    EXPECT_TRUE(Driver::findView("自定义列表"));
    EXPECT_EQ(listRows(*screen), (std::vector<std::pair<std::string, std::string>>{{"路上", "共有2故事"},
                                                                                   {"睡前", "共有3故事"}}));
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(1), 1);
    auto create = screen->tableView()->cellForRowAtIndexPath({1, 0});
    EXPECT_TRUE(std::dynamic_pointer_cast<MWAddNewCustomListCell>(create));
    EXPECT_TRUE(Driver::findView("创建自定义列表"));
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath({0, 1}).height(), 66);

    // Videos are not counted while videos are switched off.
    MWUserDefaults::setBool(false, "videoEnable");
    // The setting alone does not redraw anything in this test; the reload has the rows made again
    // under the new value.
    screen->tableView()->reloadData();
    EXPECT_EQ(listRows(*screen)[0].second, "共有1故事");
}

TEST_F(CustomListScreensTest, TheCreateDialogChecksTheNameAsItIsTyped) {
    makeList("睡前");
    auto screen = open(std::make_shared<MWCustomListContrller>());
    struct Case {
        const char* name;
        std::string typed;
        std::string shown; // what the field holds afterwards
        std::string title;
        bool canSave;
    };
    // Each of these 25 characters takes three bytes in UTF-8. The first 60 bytes are therefore
    // exactly 20 characters, the longest name the field keeps.
    const std::string twentyFive = "一二三四五六七八九十一二三四五六七八九十一二三四五";
    // The name is compared without its outer blanks, while the field keeps them as typed. A blank
    // name leaves the dialog's title as it was and only keeps the save button disabled; a used
    // name also changes the title.
    const std::vector<Case> cases = {
        {"blank", "   \t ", "   \t ", "新建故事列表", false},
        {"used", "睡前", "睡前", "故事列表名称已经存在！", false},
        {"used with blanks", "  睡前 ", "  睡前 ", "故事列表名称已经存在！", false},
        {"too long is cut", twentyFive, twentyFive.substr(0, 60), "新建故事列表", true},
        {"new", "午后", "午后", "新建故事列表", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = openCreateDialog(*screen);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "新建故事列表");
        EXPECT_FALSE(screen->isSaveButtonEnabled());
        typeName(c.typed);
        EXPECT_EQ(dialogField()->text(), c.shown);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(screen->isSaveButtonEnabled(), c.canSave);
        if (!c.canSave) {
            pressSave(); // a disabled button: the dialog stays and nothing is made
            // The same alert object must still be on top. A dialog that had closed and opened anew
            // would look alike but fail this comparison.
            EXPECT_EQ(ui::Application::shared().topAlert(), alert);
            EXPECT_EQ(storedListNames(), (std::vector<std::string>{"睡前"}));
        }
        // The cases with a usable name are cancelled as well, so the check at the end of the round
        // also proves that typing a good name without saving makes no list.
        ASSERT_TRUE(Driver::clickAlertButton("取消"));
        drain();
        EXPECT_FALSE(ui::Application::shared().topAlert());
        EXPECT_EQ(listNames(*screen), (std::vector<std::string>{"睡前"}));
    }
}

TEST_F(CustomListScreensTest, SavingANewNameTrimsItAndShowsTheListFirst) {
    makeList("睡前");
    auto screen = open(std::make_shared<MWCustomListContrller>());
    ASSERT_TRUE(openCreateDialog(*screen));
    // Only the outer blanks and the tab are trimmed; the space between the two words belongs to
    // the name and must survive.
    typeName("  午后 故事\t ");
    ASSERT_TRUE(screen->isSaveButtonEnabled());
    pressSave();

    EXPECT_FALSE(ui::Application::shared().topAlert());
    EXPECT_EQ(listNames(*screen), (std::vector<std::string>{"午后 故事", "睡前"}));
    EXPECT_EQ(storedListNames(), (std::vector<std::string>{"午后 故事", "睡前"}));
    EXPECT_FALSE(screen->emptyView());
}

// What a person sees after saving: the new list's row on screen at the top of the table, whether it is the
// first list, one beside another, or one more past a screenful with the table scrolled to its create row.
TEST_F(CustomListScreensTest, ANewListIsOnScreenAtTheTopOnceSaved) {
    struct Case {
        const char* name;
        int listsToAdd; // made in the store before the screen opens
    };
    // The store is not emptied between the cases, so the lists add up: none before the first save,
    // one before the second, and 2 + 8 = 10 before the third. The counter keeps the new names
    // apart, because a used name could not be saved.
    int made = 0;
    for (const Case& c : {Case{"the first list", 0}, Case{"beside one", 0}, Case{"past a screenful", 8}}) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.listsToAdd; ++i)
            makeList("列表" + std::to_string(i));
        auto screen = open(std::make_shared<MWCustomListContrller>());
        auto table = screen->tableView();
        // Starting from the create row at the bottom makes the last case meaningful: the table has
        // to move back up by itself for the new row to be seen.
        table->scrollToRowAtIndexPath({1, 0}, ui::TableViewScrollPosition::Bottom, false);
        ASSERT_TRUE(openCreateDialog(*screen));
        const std::string name = "新的" + std::to_string(made++);
        typeName(name);
        pressSave();
        Driver::advance(0.3);

        ASSERT_EQ(listNames(*screen).front(), name);
        auto row = Driver::findView(name);
        ASSERT_TRUE(row) << "the new list is not on screen";
        EXPECT_TRUE(Driver::isVisible(*row));
        // The offset must be the smallest one the table allows. A new row that is visible while
        // the table is still partly scrolled would not be enough.
        EXPECT_EQ(table->contentOffset().y, table->minimumContentOffset().y);
        const auto visible = table->indexPathsForVisibleRows();
        ASSERT_FALSE(visible.empty());
        EXPECT_EQ(visible.front(), (ui::IndexPath{0, 0}));
    }
}

TEST_F(CustomListScreensTest, TheHundredAndFirstListIsRefusedWithTheLimitAlert) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("列表" + std::to_string(i));
    // The lists go in with one call on the work queue, straight into the store. That reaches the
    // limit exactly, without a hundred dialogs.
    onWorkQueue([&] { Handler::addFolders(names); });
    auto screen = open(std::make_shared<MWCustomListContrller>());
    ASSERT_EQ(listNames(*screen).size(), 100u);

    ASSERT_TRUE(openCreateDialog(*screen));
    // The name is new and short, so neither the name check nor the length can be the reason for
    // the refusal.
    typeName("第一百零一");
    pressSave();

    EXPECT_EQ(alertTitles(), (std::vector<std::string>{kListLimitAlert}));
    ASSERT_TRUE(Driver::clickAlertButton("知道了"));
    EXPECT_EQ(storedListNames().size(), 100u);
    EXPECT_EQ(listNames(*screen).size(), 100u);
    EXPECT_EQ(rowOfList(*screen, "第一百零一"), -1);
}

TEST_F(CustomListScreensTest, RenameFromTheListMenu) {
    makeList("睡前", makeStories(1, 2));
    makeList("路上");
    auto screen = open(std::make_shared<MWCustomListContrller>());

    auto menu = openListMenu(*screen, "睡前");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "睡前");
    EXPECT_EQ(menu->rowFunctionTypes(), (std::vector<int32_t>{12, 5}));
    ASSERT_TRUE(chooseInSheet("重命名"));

    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "重命名");
    EXPECT_EQ(dialogField()->text(), "睡前") << "the rename dialog opens with the current name";
    // The field is already filled, yet saving stays off until the name is changed to one that is
    // free.
    EXPECT_FALSE(screen->isSaveButtonEnabled());
    typeName("睡前");
    EXPECT_FALSE(screen->isSaveButtonEnabled()); // its own name counts as used

    typeName("路上"); // another list's name
    EXPECT_EQ(alert->title(), "故事列表名称已经存在！");
    EXPECT_FALSE(screen->isSaveButtonEnabled());

    typeName(" 午后 ");
    // The dialog opened under another title. With a usable name typed, the title changes from the
    // warning to this one, not back to the opening one.
    EXPECT_EQ(alert->title(), "修改列表名称");
    ASSERT_TRUE(screen->isSaveButtonEnabled());
    pressSave();

    // A rename keeps the list's place: the renamed list stays second, below the newer one, and the
    // next line shows that it still holds its stories.
    EXPECT_EQ(listNames(*screen), (std::vector<std::string>{"路上", "午后"}));
    EXPECT_EQ(idsOf(storiesOf("午后")), (std::vector<int64_t>{1, 2}));
    EXPECT_FALSE(Handler::FolderByName("睡前"));
}

TEST_F(CustomListScreensTest, DeleteFromTheListMenuCoversTheScreenAndIgnoresASecondDelete) {
    makeList("睡前", makeStories(1, 2));
    auto other = makeList("路上");
    auto screen = open(std::make_shared<MWCustomListContrller>());

    // The work queue is held while the delete is looked at in flight (bounded: a failing test does not hang
    // the queue's thread); a loaded machine could otherwise finish it before the first look.
    std::promise<void> release;
    // The block below takes its own copy of the shared future, so it does not depend on this
    // function's locals. If a failed check returns early, the destroyed promise makes the future
    // ready and the queue goes on at once.
    std::shared_future<void> released = release.get_future().share();
    // This has to be queued before the delete is chosen: the queue runs one operation at a time,
    // so the delete waits behind it. No drain() may come before the release, as it would wait for
    // this block too.
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [released] { released.wait_for(std::chrono::seconds(20)); }, {}));
    ASSERT_TRUE(openListMenu(*screen, "睡前"));
    ASSERT_TRUE(chooseInSheet("删除"));
    ASSERT_TRUE(screen->isDeletePending());
    ASSERT_TRUE(screen->progressView());
    EXPECT_EQ(screen->progressView()->frame(), screen->view()->bounds());
    EXPECT_TRUE(Driver::isVisible(*screen->progressView()));
    EXPECT_FALSE(Driver::selectRow(screen->tableView(), {0, 0})); // covered: no tap reaches the rows

    // The method is called directly because the covering view lets no tap through. Had it been
    // accepted, the second list would be missing from the checks below.
    screen->deleteOneCustomList(other); // while the first delete runs: ignored
    release.set_value();
    drain();

    EXPECT_FALSE(screen->isDeletePending());
    EXPECT_FALSE(screen->progressView());
    EXPECT_EQ(listNames(*screen), (std::vector<std::string>{"路上"}));
    EXPECT_EQ(storedListNames(), (std::vector<std::string>{"路上"}));
    EXPECT_EQ(nav->topViewController(), screen);

    // The last list goes: only the create row stays, and no empty view shows.
    ASSERT_TRUE(openListMenu(*screen, "路上"));
    ASSERT_TRUE(chooseInSheet("删除"));
    drain();
    EXPECT_TRUE(listNames(*screen).empty());
    EXPECT_TRUE(storedListNames().empty());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 1);
    EXPECT_FALSE(screen->emptyView());
    EXPECT_FALSE(Driver::findView(MWMyStoryBaseController::kEmptyCustomLists));
}

// ---- One list's stories ----

TEST_F(CustomListScreensTest, AListRowOpensItsStoriesTheLastAddedFirst) {
    makeList("睡前", makeStories(1, 3));
    auto screen = open(std::make_shared<MWCustomListContrller>());
    ASSERT_TRUE(Driver::selectRow(screen->tableView(), {0, 0}));
    Driver::advance(1.0);

    auto detail = std::dynamic_pointer_cast<MWCustomDetailController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->albumName(), "睡前");
    EXPECT_TRUE(Driver::findView("睡前"));
    // The expected order is read from the store, so this checks that the screen shows the stories
    // as the store returns them.
    EXPECT_EQ(idsOf(detail->storyItems()), idsOf(storiesOf("睡前")));
    EXPECT_EQ(detail->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(detail->tableView()->rectForRowAtIndexPath({0, 0}).height(), 66);
    EXPECT_FALSE(detail->emptyView());
}

TEST_F(CustomListScreensTest, BackFromAListItsRowShowsTheNewCount) {
    makeList("睡前", makeStories(1, 2));
    auto screen = open(std::make_shared<MWCustomListContrller>());
    ASSERT_TRUE(Driver::selectRow(screen->tableView(), {0, 0}));
    Driver::advance(1.0);
    auto detail = std::dynamic_pointer_cast<MWCustomDetailController>(nav->topViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(openStoryMenu(*detail, 0));
    ASSERT_TRUE(chooseInSheet("删除"));
    // The removal has to be stored before going back, because the lists screen takes its count
    // from the library.
    drain();

    nav->popViewController(false);
    Driver::advance(1.0);
    // The table's own cell is read here and not listRows(), which asks the screen for a cell
    // itself. Such a cell could carry the new count even if the row on screen had never been
    // refreshed.
    auto row = std::dynamic_pointer_cast<MWCustomCell>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row); // the row on screen
    EXPECT_EQ(row->storyCountLabel()->text(), "共有1故事");
    EXPECT_TRUE(Driver::findView("共有1故事"));
}

TEST_F(CustomListScreensTest, ATapPlaysTheWholeListFromTheTappedStory) {
    // The shared player behind the app's tab bar; offline, so that nothing is fetched.
    player_testing::resetSharedPlayers();
    // Puts the process-wide players, the start engine and the network back, also after a failed check.
    struct Restore {
        // The network state is captured when the object is made, so this declaration has to stay
        // above the line that goes offline. Locals declared after it are destroyed first; the
        // engine and player pointers of this test are thus let go before the destructor releases
        // the shared instances.
        net::NetworkStatus network = net::Reachability::networkStatus();
        ~Restore() {
            Driver::advance(3); // the player's slides and its guard end
            MWIPhoneStartEngine::releaseInstance();
            player_testing::resetSharedPlayers();
            net::Reachability::setNetworkStatus(network);
        }
    } restore;
    net::Reachability::setNetworkStatus(net::NotReachable);
    auto engine = MWIPhoneStartEngine::sharedInstance();
    engine->initUIControllers();
    auto tabs = engine->tabBarController();
    ASSERT_TRUE(tabs);
    tabs->view(); // loads the playing screen under the tab bar

    auto list = makeList("睡前", makeStories(1, 3));
    auto detail = std::make_shared<MWCustomDetailController>();
    detail->setAlbumName("睡前");
    detail->setFolder(list);
    open(detail);
    // Tapping row 1 must give the player all three stories and start at index 1, not a playlist
    // that begins with the tapped story.
    ASSERT_TRUE(Driver::selectRow(detail->tableView(), {0, 1}));

    auto player = MWStoryPlayerAction::sharedPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(idsOf(player->playlist()), idsOf(detail->storyItems()));
    EXPECT_EQ(player->currentIndex(), 1u);
}

TEST_F(CustomListScreensTest, TheStoryMenuFollowsWhetherTheStoryIsOnTheDeviceAndAFavourite) {
    auto local = makeStory(1);
    auto favourite = makeStory(2);
    auto both = makeStory(3);
    auto neither = makeStory(4);
    // The four stories cover each combination of being on the device and being a favourite: 1 is
    // only local, 2 only a favourite, 3 both and 4 neither.
    onWorkQueue([&] {
        Handler::addStoryToLocal(local);
        Handler::addStoryToLocal(both);
        Handler::addStoryToMyLove(favourite);
        Handler::addStoryToMyLove(both);
    });
    auto list = makeList("睡前", {local, favourite, both, neither});
    auto detail = std::make_shared<MWCustomDetailController>();
    detail->setAlbumName("睡前");
    detail->setFolder(list);
    open(detail);

    struct Case {
        int64_t id;
        std::vector<int32_t> functions;
    };
    // The expected rows show the rule: 7 is there only for a story that is not on the device, 11
    // takes the place of 6 for a favourite, and 8, 9 and 5 close the menu in each case.
    const std::vector<Case> cases = {
        {1, {6, 8, 9, 5}},     // on the device
        {3, {11, 8, 9, 5}},    // on the device, favourite
        {4, {7, 6, 8, 9, 5}},  // neither
        {2, {7, 11, 8, 9, 5}}, // favourite only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto stories = detail->storyItems();
        // The row is searched by id, because the screen does not have to show the stories in the
        // order in which they were passed in.
        auto it = std::find_if(stories.begin(), stories.end(), [&](auto& s) { return s->storyID() == c.id; });
        ASSERT_NE(it, stories.end());
        ASSERT_TRUE(openStoryMenu(*detail, static_cast<int>(it - stories.begin())));
        auto menu = detail->menuView();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title(), "故事" + std::to_string(c.id));
        EXPECT_EQ(menu->rowFunctionTypes(), c.functions);
        menu->removeView();
        Driver::advance(1.0);
    }
}

TEST_F(CustomListScreensTest, TheStoryMenuMarksFavouritesAndOpensTheAlbum) {
    auto told = makeStory(1);
    told->setCategoryName("童话");
    auto list = makeList("睡前", {told});
    auto detail = std::make_shared<MWCustomDetailController>();
    detail->setAlbumName("睡前");
    detail->setFolder(list);
    open(detail);
    ASSERT_TRUE(openStoryMenu(*detail, 0));
    ASSERT_TRUE(chooseInSheet("喜欢"));
    // The favourite is stored on the work queue. Without the drain, the next menu could still be
    // built from the old state and would not offer the opposite entry.
    drain();
    EXPECT_TRUE(Handler::hasStoryInMylove(1));
    EXPECT_EQ(toasts().back(), "已经将故事《故事1》添加到喜欢列表！");

    ASSERT_TRUE(openStoryMenu(*detail, 0));
    ASSERT_TRUE(chooseInSheet("取消喜欢"));
    drain();
    EXPECT_FALSE(Handler::hasStoryInMylove(1));
    EXPECT_EQ(toasts().back(), "已经将故事《故事1》从喜欢列表中移除！");

    ASSERT_TRUE(openStoryMenu(*detail, 0));
    ASSERT_TRUE(chooseInSheet("查看专辑"));
    auto album = std::dynamic_pointer_cast<MWCheckAlbumInfoViewController>(nav->topViewController());
    ASSERT_TRUE(album);
    EXPECT_EQ(album->title(), "童话");
    EXPECT_EQ(album->story()->storyID(), 1);
    EXPECT_EQ(storiesOf("睡前").size(), 1u); // none of these touched the list
}

TEST_F(CustomListScreensTest, RemovingStoriesNamesTheListAndTheLastLeavesTheEmptyView) {
    auto list = makeList("睡前", makeStories(1, 2));
    auto detail = std::make_shared<MWCustomDetailController>();
    detail->setAlbumName("睡前");
    detail->setFolder(list);
    open(detail);

    // The variable is the number of stories that should remain: 1 after the first removal and 0
    // after the second.
    for (int left = 1; left >= 0; --left) {
        SCOPED_TRACE(left);
        ASSERT_TRUE(openStoryMenu(*detail, 0));
        ASSERT_TRUE(chooseInSheet("删除"));
        EXPECT_EQ(toasts().back(), "已经将故事列表《睡前》删除！");
        // The row and the toast are checked before the drain: the screen changes at once, and the
        // store is compared only after the queue has run.
        EXPECT_EQ(detail->tableView()->numberOfRowsInSection(0), left);
        drain();
        EXPECT_EQ(storiesOf("睡前").size(), static_cast<size_t>(left));
    }
    auto empty = detail->emptyView();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->emptyTextlabel()->text(), MWMyStoryBaseController::kEmptyCustomDetail);
    EXPECT_FALSE(detail->emptyViewCanTap());
    EXPECT_TRUE(Handler::FolderByName("睡前")); // the list itself stays
}

// ---- The chooser ----

class ListChooserTest : public CustomListScreensTest {
protected:
    // The chooser pushed over a root screen, as a story menu does.
    std::shared_ptr<MWCustomListChooseController> pushChooser(const std::shared_ptr<MWAStory>& story,
                                                              const Stories& batch = {}) {
        // A new root and a new navigation controller are made for each chooser. Tests compare the
        // top screen with this root to see that the chooser has closed itself.
        root = open(std::make_shared<ui::ViewController>());
        auto chooser = std::make_shared<MWCustomListChooseController>();
        chooser->setStory(story);
        // With the default empty batch the chooser adds the single story. A batch that is not
        // empty takes precedence, and the single story is then ignored.
        chooser->setSelectStoryList(batch);
        nav->pushViewController(chooser, false);
        Driver::advance(0.5);
        return chooser;
    }
    // Taps the list's row and lets the additions run.
    void pick(MWCustomListChooseController& chooser, const std::string& name) {
        // A missing list ends this helper through the assertion below, before -1 could be used as
        // a table row.
        const int row = rowOfList(chooser, name);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(Driver::selectRow(chooser.tableView(), {0, row}));
        Driver::advance(1.0);
        drain();
    }
    std::shared_ptr<ui::ViewController> root;
};

TEST_F(ListChooserTest, OneStoryIsAddedOnceAndNotPastTheCap) {
    makeList("满了", makeStories(1000, 300));
    makeList("睡前", {makeStory(1)});
    struct Case {
        const char* list;
        int64_t story;
        std::string toast; // empty: the limit alert instead
        size_t countAfter;
    };
    // The cases build on each other: story 2 brings the first list to two stories, and story 1,
    // already in it, leaves it at two. The full list starts at exactly 300, so one more story is
    // refused.
    const std::vector<Case> cases = {
        {"睡前", 2, "已经添加到:《睡前》", 2},
        {"睡前", 1, "该故事已经存在自定义列表中", 2},
        {"满了", 3, "", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        auto chooser = pushChooser(makeStory(c.story));
        const size_t toastsBefore = toasts().size();
        pick(*chooser, c.list);
        // The chooser closes in all three cases, also when the story was refused or already there.
        EXPECT_EQ(nav->topViewController(), root); // closed without waiting
        if (c.toast.empty()) {
            EXPECT_EQ(alertTitles(), (std::vector<std::string>{kStoryLimitAlert}));
            EXPECT_EQ(toasts().size(), toastsBefore);
            ASSERT_TRUE(Driver::clickAlertButton("知道了"));
        } else {
            ASSERT_GT(toasts().size(), toastsBefore);
            EXPECT_EQ(toasts().back(), c.toast);
            EXPECT_TRUE(alertTitles().empty());
        }
        EXPECT_EQ(storiesOf(c.list).size(), c.countAfter);
    }
    EXPECT_FALSE(Handler::hasStory(3, "满了"));
}

TEST_F(ListChooserTest, ABatchFillsTheListUpToTheCapInTheGivenOrderAndIgnoresTheOneStory) {
    // The 293 filler stories have ids from 1000 on and so cannot be confused with the batch. With
    // 5 and 7 the list holds 295, which leaves room for five.
    Stories held = makeStories(1000, 293);
    held.push_back(makeStory(5));
    held.push_back(makeStory(7));
    makeList("睡前", held); // 295 stories, 5 and 7 among them
    auto chooser = pushChooser(makeStory(99), makeStories(1, 10));
    pick(*chooser, "睡前");

    EXPECT_EQ(alertTitles(), (std::vector<std::string>{kStoryLimitAlert}));
    auto stored = idsOf(storiesOf("睡前"));
    EXPECT_EQ(stored.size(), 300u);
    // Stories 5 and 7 are already in the list and use up none of the free places. The five places
    // go to 1, 2, 3, 4 and 6 in the given order, which leaves out 8, 9 and 10; 99 is the single
    // story that a batch overrides.
    for (int64_t id : {1, 2, 3, 4, 6})
        EXPECT_NE(std::find(stored.begin(), stored.end(), id), stored.end()) << id;
    for (int64_t id : {8, 9, 10, 99})
        EXPECT_EQ(std::find(stored.begin(), stored.end(), id), stored.end()) << id;
}

TEST_F(ListChooserTest, AWholeAlbumGoesInUpToTheCap) {
    makeList("专辑");
    auto chooser = pushChooser(nullptr, makeStories(1, 350));
    pick(*chooser, "专辑");

    EXPECT_EQ(alertTitles(), (std::vector<std::string>{kStoryLimitAlert}));
    auto stored = idsOf(storiesOf("专辑"));
    // Only which stories went in matters here, not the order in which the store returns them: the
    // first 300 of the 350.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, idRange(1, 300));

    // The same album again: nothing new fits, the list is full.
    ASSERT_TRUE(Driver::clickAlertButton("知道了"));
    chooser = pushChooser(nullptr, makeStories(1, 350));
    pick(*chooser, "专辑");
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{kStoryLimitAlert}));
    EXPECT_EQ(storiesOf("专辑").size(), 300u);
}

TEST_F(ListChooserTest, ABatchAlreadyInTheListAddsNothing) {
    makeList("睡前", makeStories(1, 3));
    auto chooser = pushChooser(nullptr, makeStories(1, 3));
    pick(*chooser, "睡前");
    EXPECT_EQ(toasts().back(), "已经存在自定义列表中");
    EXPECT_EQ(storiesOf("睡前").size(), 3u);

    // This batch is stories 3 and 4. Only 4 is new, so the list grows from three to four, and one
    // new story is enough for the toast that reports an addition.
    chooser = pushChooser(nullptr, makeStories(3, 2));
    pick(*chooser, "睡前");
    EXPECT_EQ(toasts().back(), "已经添加到自定义列表:《睡前》");
    EXPECT_EQ(storiesOf("睡前").size(), 4u);
}

TEST_F(ListChooserTest, ANewListMadeInTheChooserCanBePickedAtOnce) {
    makeList("睡前");
    auto chooser = pushChooser(makeStory(1));
    ASSERT_TRUE(openCreateDialog(*chooser));
    typeName("新的");
    pressSave();

    // Saving a new list neither closes the chooser nor picks that list for the story; the addition
    // takes a tap of its own, made below.
    EXPECT_EQ(nav->topViewController(), chooser); // still open
    EXPECT_EQ(listNames(*chooser), (std::vector<std::string>{"新的", "睡前"}));
    pick(*chooser, "新的");
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(idsOf(storiesOf("新的")), (std::vector<int64_t>{1}));
    EXPECT_EQ(toasts().back(), "已经添加到:《新的》");
}

// A list's own menu works in the chooser as on the lists screen: rename, then delete, the chooser staying.
TEST_F(ListChooserTest, TheChooserRenamesAndDeletesListsFromTheirMenus) {
    makeList("睡前", makeStories(1, 2));
    makeList("路上");
    auto chooser = pushChooser(makeStory(9));

    ASSERT_TRUE(openListMenu(*chooser, "睡前"));
    ASSERT_TRUE(chooseInSheet("重命名"));
    typeName("午后");
    pressSave();
    // As on the lists screen, the renamed list keeps its place below the newer one.
    EXPECT_EQ(listNames(*chooser), (std::vector<std::string>{"路上", "午后"}));
    EXPECT_EQ(idsOf(storiesOf("午后")), (std::vector<int64_t>{1, 2}));

    ASSERT_TRUE(openListMenu(*chooser, "路上"));
    ASSERT_TRUE(chooseInSheet("删除"));
    drain();
    EXPECT_EQ(listNames(*chooser), (std::vector<std::string>{"午后"}));
    EXPECT_EQ(storedListNames(), (std::vector<std::string>{"午后"}));
    EXPECT_EQ(nav->topViewController(), chooser);
    EXPECT_EQ(idsOf(storiesOf("午后")).size(), 2u) << "neither menu action added the chooser's story";
}

TEST_F(ListChooserTest, AtAHundredListsTheChooserRefusesANewOne) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("列表" + std::to_string(i));
    onWorkQueue([&] { Handler::addFolders(names); });
    auto chooser = pushChooser(makeStory(1));
    ASSERT_TRUE(openCreateDialog(*chooser));
    typeName("再来一个");
    pressSave();
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{kListLimitAlert}));
    EXPECT_EQ(storedListNames().size(), 100u);
    // After the refusal the chooser stays open, so one of the existing lists can still be picked.
    EXPECT_EQ(nav->topViewController(), chooser);
}

TEST_F(ListChooserTest, TheStoryMenusAddToAListThroughTheChooser) {
    auto list = makeList("睡前", {makeStory(1)});
    makeList("路上");
    auto detail = std::make_shared<MWCustomDetailController>();
    detail->setAlbumName("睡前");
    detail->setFolder(list);
    open(detail);
    ASSERT_TRUE(openStoryMenu(*detail, 0));
    ASSERT_TRUE(chooseInSheet("添加到自定义列表"));
    Driver::advance(1.0);

    // This runs through the registration made in SetUp: the menu entry has the chooser built, and
    // the chooser must arrive with the story whose menu was open.
    auto chooser = std::dynamic_pointer_cast<MWCustomListChooseController>(nav->topViewController());
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(chooser->story());
    EXPECT_EQ(chooser->story()->storyID(), 1);
    pick(*chooser, "路上");
    // Picking a list pops just the chooser, so the person is back at the list they came from.
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_EQ(idsOf(storiesOf("路上")), (std::vector<int64_t>{1}));
}

TEST_F(ListChooserTest, TheCatalogueListsAddToAListThroughTheChooser) {
    makeList("睡前");
    auto list = open(std::make_shared<MWListViewController>());
    // The menu's handler is called directly, so no catalogue rows have to be loaded. This path
    // uses the catalogue lists' own chooser factory, not the one the library screens use.
    list->popMenuAddTo(makeStory(5)); // the row menu's "add to a list" entry
    Driver::advance(1.0);
    auto chooser = std::dynamic_pointer_cast<MWCustomListChooseController>(nav->topViewController());
    ASSERT_TRUE(chooser);
    pick(*chooser, "睡前");
    EXPECT_EQ(nav->topViewController(), list);
    EXPECT_EQ(idsOf(storiesOf("睡前")), (std::vector<int64_t>{5}));
}

TEST_F(ListChooserTest, TheCourseChooserHidesTheBottomBar) {
    // Only the flag is read, from temporaries that are never put on screen, so neither a window
    // nor a navigation controller is needed.
    EXPECT_TRUE(MWEducationCustomListController().hidesBottomBarWhenPushed());
    EXPECT_FALSE(MWCustomListChooseController().hidesBottomBarWhenPushed());
}

} // namespace customlist_screens_test
