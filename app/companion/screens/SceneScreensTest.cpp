// The scene update screen and the scene manager against the local content server's catalogue and
// packages: when a kind's list is asked again, the row buttons by item state, a download from a row, and
// the manager's edit mode and delete.
#include <gtest/gtest.h>

#include "app/companion/CDMItemHelper.h"
#include "app/companion/CompanionTestSupport.h"
#include "app/companion/MWSceneData.h"
#include "app/companion/screens/MWSceneManagerViewController.h"
#include "app/companion/screens/MWSceneProgress.h"
#include "app/companion/screens/MWSceneUpdateCell.h"
#include "app/companion/screens/MWSceneUpdateViewController.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using content_server::SceneServant;
using ui::TestDriver;

// The screen's messages show in its middle, not near its foot.
constexpr ui::Point kScreenCentre{160, 240};

// Runs the scene update screen and the scene manager inside a real window, with a clock moved by
// hand and the local content server behind them. A test opens the screen, waits until its
// catalogue request has ended, taps a tab and waits again before it reads the shown items or a
// row. The navigation controller is kept between openings, so a second opening meets the screen of
// the first. The download manager is shared by the whole process, so each test must end by
// destroying it, or its queue and delegate would reach the next test.
class SceneScreensTest : public CompanionServerTest {
protected:
    // The host is as large as the 320 by 480 screen, so a message in the middle has its centre at
    // 160, 240, which is the value of kScreenCentre.
    void SetUp() override {
        CompanionServerTest::SetUp();
        ui::Application::reset();
        window_ = std::make_shared<ui::Window>();
        window_->makeKeyAndVisible();
        host_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
        window_->addSubview(host_);
    }
    // The screens are released before the window and the shared download manager, and the base
    // class comes last because the objects above were built on what it set up.
    void TearDown() override {
        nav_.reset();
        host_.reset();
        window_.reset();
        ui::Application::reset();
        MWAnimationDownloadManager::destroyShared();
        CompanionServerTest::TearDown();
    }

    // Handing nav_ back in makes the first call create the controller and later calls reuse it.
    // The screen is taken from the front of the stack, its root, so this also works while the
    // manager is pushed on top.
    std::shared_ptr<MWSceneUpdateViewController> openUpdateScreen() {
        nav_ = MWSceneUpdateViewController::showOver(host_, nav_);
        TestDriver::runDue();
        return std::dynamic_pointer_cast<MWSceneUpdateViewController>(nav_->viewControllers().front());
    }
    // Pumps until the screen has no catalogue request running.
    static bool settled(const std::shared_ptr<MWSceneUpdateViewController>& screen) {
        // This is true at once when no request was started, so it does not prove that the server
        // was asked; tests that care compare the server's received list. It is false when the wait
        // runs out.
        bool ok = waitFor([&] { return !screen->currentAction(); });
        TestDriver::runDue();
        return ok;
    }
    // Layout comes first so that the table has made its cells for the current items. The cast
    // gives null when there is no such cell.
    static std::shared_ptr<MWSceneUpdateCell> row(const std::shared_ptr<ui::TableView>& table, int index) {
        table->layoutIfNeeded();
        return std::dynamic_pointer_cast<MWSceneUpdateCell>(
            table->cellForRowAtIndexPath(ui::IndexPath{0, index}));
    }
    // Order and duplicates are kept, so comparing the result checks the order of the rows as well
    // as their ids.
    static std::vector<uint32_t> shownIds(const MWSceneUpdateViewController::SceneItems& items) {
        std::vector<uint32_t> out;
        for (const auto& i : items)
            out.push_back(i->fileId);
        return out;
    }
    // What the row's controls show, as one word.
    static std::string controls(const MWSceneUpdateCell& cell) {
        // Words are added in a fixed order, each with a space after it, so comparing with "bar "
        // also proves that the other three controls are hidden.
        std::string out;
        if (!cell.progressView()->isHidden()) out += "bar ";
        if (!cell.download()->isHidden()) out += "download ";
        if (!cell.update()->isHidden()) out += "update ";
        if (!cell.finishFlag()->isHidden()) out += "finish ";
        return out;
    }

    std::shared_ptr<ui::Window> window_;
    ui::ViewPtr host_;
    // Null until the first opening. It also keeps the screens alive after the back button has
    // taken their view out of the host.
    std::shared_ptr<ui::NavigationController> nav_;
};

// The interval is set to 600 seconds before the screen opens, because the stale check reads it
// from the settings whenever a tab is shown.
TEST_F(SceneScreensTest, AKindIsAskedAgainOnlyWhenEmptyOrStaleAndAlwaysWithStampZero) {
    MWUserDefaults::setInteger(600, "next_change_res");
    auto screen = openUpdateScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->tabView()->tabType(), 1);
    EXPECT_EQ(shownIds(screen->shownItems()), std::vector<uint32_t>{SceneServant::kGoodAnimation});
    EXPECT_FALSE(screen->tableView()->isHidden());

    TestDriver::tap(screen->tabView()->secondButton());
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->tabView()->tabType(), 2);
    EXPECT_EQ(screen->shownItems().size(), 4u);
    onWorkQueue([] {});
    // Tab numbers and kinds run crosswise: the first tab, tabType 1, asks for kind 2 (animations),
    // and the second, tabType 2, asks for kind 1 (backgrounds). The second number in each pair is
    // the stamp.
    EXPECT_EQ(scenes().received(), (std::vector<std::pair<int32_t, uint32_t>>{{2, 0}, {1, 0}}));

    // Within the interval of each kind's own answer: the stored lists, no request.
    clock_.advance(600);
    // No wait is needed between these taps, since both lists must come from the store. A request
    // would show as a third entry on the server.
    TestDriver::tap(screen->tabView()->firstButton());
    TestDriver::tap(screen->tabView()->secondButton());
    EXPECT_EQ(scenes().received().size(), 2u);
    EXPECT_EQ(screen->shownItems().size(), 4u);

    // One second later both are stale; a stored catalogue stamp is not sent.
    clock_.advance(1);
    // The age is now 601 seconds, which is more than 600, so the first tab asks for kind 2 again.
    TestDriver::tap(screen->tabView()->firstButton());
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(scenes().received().back(), (std::pair<int32_t, uint32_t>{2, 0}));

    // Times in the future beyond the interval, and kinds without a time, count as stale too.
    struct Case {
        const char* what;
        core::Json info;
        bool stale;
    };
    // The clock was moved by 600 and then by 1 since noon, so this equals the current time and the
    // cases below can be read as ages. An age of 600 is still fresh and 601 is stale, and the same
    // limit holds for times ahead of the clock.
    const auto now = static_cast<int64_t>(kNoon + 601);
    const std::vector<Case> cases = {
        {"just answered", {{"backGround", now}}, false},
        {"interval reached", {{"backGround", now - 600}}, false},
        {"interval passed", {{"backGround", now - 601}}, true},
        {"clock went back within the interval", {{"backGround", now + 600}}, false},
        {"clock went back past it", {{"backGround", now + 601}}, true},
        {"no time for the kind", {{"action", now}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Kind 1 reads its time from "backGround". The last case fills in only "action", so the
        // time for kind 1 counts as 0 and its list is stale.
        MWUserDefaults::setZiruDaziSkinRequestInfo(c.info);
        EXPECT_EQ(MWSceneUpdateViewController::checkIfNeedRefreshListDataWithType(1), c.stale);
    }
    EXPECT_TRUE(MWSceneUpdateViewController::checkIfNeedRefreshListDataWithType(3));
}

// Works on a cell without a table or a screen, so what is tested is the cell's own choice of
// control. A running download wins over the other states, then a needed update, then the finish
// mark, and the download button is left for an item that is not installed.
TEST_F(SceneScreensTest, RowControlsFollowTheItemStateAndOnlyNeededDownloadsStart) {
    auto cell = MWSceneUpdateCell::create("Cell");
    struct Case {
        const char* what;
        bool downloading, update, local;
        const char* shown;
        bool queues;
    };
    const std::vector<Case> cases = {
        {"not installed", false, false, false, "download ", true},
        {"installed and current", false, false, true, "finish ", false},
        {"installed, needs an update", false, true, true, "update ", true},
        {"downloading", true, false, false, "bar ", false},
        {"downloading an update", true, true, true, "bar ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto item = std::make_shared<MWSceneData>();
        item->fileId = 7777;
        item->type = 1;
        // Nothing has to be fetched from this address, because the checks look at the item and the
        // cell directly after the press.
        item->zipUrl = "http://127.0.0.1:1/none.zip";
        item->isInDownloading = c.downloading;
        item->needUpdate = c.update;
        item->isInLocal = c.local;
        cell->setCellData(item);
        cell->updateCell();
        EXPECT_EQ(controls(*cell), c.shown);
        // The handler is called directly instead of tapping, so the press can also be tried in
        // states where the download button is hidden.
        cell->downloadPressed(*cell->download());
        // A press may set the flag but must not clear it. For the installed and current item both
        // values are false, so the flag has to stay false.
        EXPECT_EQ(item->isInDownloading, c.downloading || c.queues);
        if (c.queues) {
            EXPECT_EQ(controls(*cell), "bar ");
        }
        // All cases use the id 7777, so a request still queued from one case must not be there
        // when the next one presses its button.
        MWAnimationDownloadManager::destroyShared();
    }

    // The two picture buttons answer to their names.
    EXPECT_EQ(cell->download()->accessibilityLabel(), "下载");
    EXPECT_EQ(cell->update()->accessibilityLabel(), "更新");

    // The bar's fill is a whole number of points of the whole width.
    MWSceneProgress bar(ui::Rect(0, 0, 51.7, 6));
    bar.setProgress(0.5f);
    // The fraction is cut off, not rounded: half of 51.7 is 25.85 and gives 25, and the full width
    // gives 51.
    EXPECT_EQ(bar.fillWidth(51.7), 25);
    bar.setProgress(1.0f);
    EXPECT_EQ(bar.fillWidth(51.7), 51);
    auto child = std::make_shared<ui::View>();
    bar.addSubview(child);
    EXPECT_TRUE(child->isHidden());
}

TEST_F(SceneScreensTest, ARowDownloadsShowsItsProgressThenItsFinishMarkAndLosesItsNewMark) {
    // What the start-up engine creates at launch; every stamp counts as new.
    core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
    MWUtilityClass::writeDataToPlistFile(core::Json::array(), "ziruDaziSkinNew");
    // This info holds no request time for either kind, so both tabs have to ask the server.
    MWUserDefaults::setZiruDaziSkinRequestInfo(core::Json{{"compareNewStamp", 0}});
    auto screen = openUpdateScreen();
    ASSERT_TRUE(settled(screen));
    TestDriver::tap(screen->tabView()->secondButton());
    ASSERT_TRUE(settled(screen));
    // The row is looked up by id, so the test does not depend on the order of the catalogue. A
    // result of -1 stops the test at the next check.
    const int index = [&] {
        for (size_t i = 0; i < screen->shownItems().size(); ++i)
            if (screen->shownItems()[i]->fileId == SceneServant::kGoodBackground) return static_cast<int>(i);
        return -1;
    }();
    ASSERT_GE(index, 0);
    auto cell = row(screen->tableView(), index);
    ASSERT_TRUE(cell);
    EXPECT_EQ(controls(*cell), "download ");
    EXPECT_FALSE(cell->newFlag()->isHidden());
    // A second row serves as a control: row 1 when the downloaded item is in row 0, otherwise row
    // 0. Its new mark is remembered here and compared after the download.
    auto wrong = row(screen->tableView(), index == 0 ? 1 : 0);
    ASSERT_TRUE(wrong);
    const bool otherNewBefore = !wrong->newFlag()->isHidden();

    // The screen has several base classes, so its delegate part can lie at another address than
    // the object itself. The cast gives both sides the same pointer type before they are compared.
    ASSERT_EQ(MWAnimationDownloadManager::shared()->delegate().lock().get(),
              static_cast<MWAnimationDownloadManagerDelegate*>(screen.get()));
    ASSERT_TRUE(TestDriver::tap(cell->download()));
    EXPECT_EQ(controls(*cell), "bar ");
    ASSERT_TRUE(waitFor([&] { return screen->shownItems()[static_cast<size_t>(index)]->isInLocal; }));
    TestDriver::runDue();
    // The cell is fetched again because the table may show the row with another cell after the
    // download.
    cell = row(screen->tableView(), index);
    EXPECT_EQ(controls(*cell), "finish ");
    EXPECT_TRUE(cell->newFlag()->isHidden());
    // The stored state is asked too, so the mark is gone for good and not merely hidden in this
    // cell.
    EXPECT_FALSE(MWUtilityClass::checkZiruDaziSkinIsNew(
        SceneServant::kGoodBackground, screen->shownItems()[static_cast<size_t>(index)]->stamp));
    // A row that was never downloaded keeps its mark.
    EXPECT_EQ(!row(screen->tableView(), index == 0 ? 1 : 0)->newFlag()->isHidden(), otherNewBefore);
    EXPECT_EQ(storedSuits(),
              (std::vector<std::pair<int32_t, int32_t>>{{SceneServant::kBackgroundSuitID, 1}}));
}

TEST_F(SceneScreensTest, AFailedDownloadSaysSoInTheMiddleOfTheScreenAndOffersTheDownloadAgain) {
    auto screen = openUpdateScreen();
    ASSERT_TRUE(settled(screen));
    TestDriver::tap(screen->tabView()->secondButton());
    ASSERT_TRUE(settled(screen));
    int index = -1;
    for (size_t i = 0; i < screen->shownItems().size(); ++i)
        if (screen->shownItems()[i]->fileId == SceneServant::kWrongMD5) index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    auto cell = row(screen->tableView(), index);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(TestDriver::tap(cell->download()));
    // This must stay a reference to the application's own list: a copy taken here would be empty
    // for as long as the wait below runs.
    const auto& toasts = ui::Application::shared().visibleToasts();
    ASSERT_TRUE(waitFor([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back()->text(), "下载失败");
    EXPECT_EQ(toasts.back()->center(), kScreenCentre);
    TestDriver::runDue();
    // The failure must also clear the item's downloading flag, because with the flag set the row
    // would still show its bar.
    EXPECT_EQ(controls(*row(screen->tableView(), index)), "download ");
}

TEST_F(SceneScreensTest, ManagerEditsClearsSelectionOnTabSwitchAndDeletesTheSelectedPackages) {
    auto screen = openUpdateScreen();
    ASSERT_TRUE(settled(screen));
    TestDriver::tap(screen->tabView()->secondButton());
    ASSERT_TRUE(settled(screen));
    auto manager = MWAnimationDownloadManager::shared();
    std::shared_ptr<MWSceneData> good;
    for (const auto& i : screen->shownItems())
        if (i->fileId == SceneServant::kGoodBackground) good = i;
    ASSERT_TRUE(good);
    // The item is queued here without pressing a row, so the flag that the row's press would set
    // is set by hand.
    good->isInDownloading = true;
    manager->addOneRequestToQueue(good);
    ASSERT_TRUE(waitFor([&] { return good->isInLocal; }));
    // The job does nothing itself. It goes through the work queue so that work queued there
    // earlier is done before the manager screen reads what is installed.
    onWorkQueue([] {});

    screen->goToSceneManagerView();
    TestDriver::advance(0.5);
    auto managerScreen = std::dynamic_pointer_cast<MWSceneManagerViewController>(nav_->topViewController());
    ASSERT_TRUE(managerScreen);
    // Animations: nothing installed, so no edit mode.
    EXPECT_TRUE(managerScreen->internalItems().empty());
    EXPECT_TRUE(managerScreen->view()->viewWithTag(MWSceneManagerViewController::kManagerEmptyViewTag));
    managerScreen->editorPressed();
    ASSERT_FALSE(ui::Application::shared().visibleToasts().empty());
    EXPECT_EQ(ui::Application::shared().visibleToasts().back()->text(), "无可编辑资源");
    EXPECT_EQ(ui::Application::shared().visibleToasts().back()->center(), kScreenCentre);
    EXPECT_FALSE(managerScreen->isEditing());

    TestDriver::tap(managerScreen->tabView()->secondButton());
    ASSERT_EQ(managerScreen->internalItems().size(), 1u);
    EXPECT_EQ(managerScreen->internalItems()[0]->fileId, SceneServant::kGoodBackground);
    managerScreen->editorPressed();
    // Lets the change into edit mode run to its end, which the isAnimating check below confirms.
    TestDriver::advance(0.4);
    ASSERT_TRUE(managerScreen->isEditing());
    EXPECT_FALSE(managerScreen->isAnimating());
    EXPECT_EQ(managerScreen->rightItemButton()->currentTitle(), "完成");

    // A failed assertion in here leaves only the lambda, not the test, so the code after a call
    // has to check what was picked.
    auto pickFirst = [&] {
        managerScreen->tableView()->layoutIfNeeded();
        auto cell = managerScreen->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0});
        auto button = cell ? std::dynamic_pointer_cast<ui::Button>(
                                 cell->viewWithTag(MWSceneManagerViewController::kSelectButtonTag))
                           : nullptr;
        ASSERT_TRUE(button);
        ASSERT_FALSE(button->isHidden());
        ASSERT_TRUE(TestDriver::tap(button));
    };
    pickFirst();
    ASSERT_EQ(managerScreen->selectedItemArray().size(), 1u);
    // Switching tabs drops the selection: a delete now would act on rows no longer shown.
    // (The edit bar covers the strip on screen; its delegate call is what a switch amounts to.)
    managerScreen->tabView()->firstTabPressed(*managerScreen->tabView()->firstButton());
    EXPECT_TRUE(managerScreen->selectedItemArray().empty());
    EXPECT_TRUE(managerScreen->internalItems().empty());
    // With nothing selected the delete stops at a message, and the confirmation alert must not
    // appear.
    managerScreen->myStoryHeaderViewBatchDelete();
    EXPECT_EQ(ui::Application::shared().visibleToasts().back()->text(), "请选择要删除的资源！");
    EXPECT_EQ(ui::Application::shared().visibleToasts().back()->center(), kScreenCentre);
    EXPECT_EQ(ui::Application::shared().topAlert(), nullptr);

    managerScreen->tabView()->secondTabPressed(*managerScreen->tabView()->secondButton());
    pickFirst();
    // The observer writes to this counter by reference, so the counter is declared before the
    // token and outlives it.
    int reloads = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "ZiruDaziNeedReload", [&reloads](const core::Notification&) { ++reloads; });
    managerScreen->myStoryHeaderViewBatchDelete();
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "删除确认");
    ASSERT_TRUE(TestDriver::clickAlertButton("确认"));
    // The delete reaches the stored data through the work queue and the list through the main
    // thread, so the queue is passed first and the clock is moved afterwards.
    onWorkQueue([] {});
    TestDriver::advance(0.4);
    EXPECT_TRUE(managerScreen->internalItems().empty());
    EXPECT_FALSE(managerScreen->isEditing());
    EXPECT_TRUE(managerScreen->selectedItemArray().empty());
    EXPECT_TRUE(managerScreen->view()->viewWithTag(MWSceneManagerViewController::kManagerEmptyViewTag));
    EXPECT_TRUE(storedSuits().empty());
    EXPECT_FALSE(CDMItemHelper::findItemWith(SceneServant::kGoodBackground)->local_flag());
    // At least one reload is required; the exact number is left open.
    EXPECT_GE(reloads, 1);
    // The update screen's row offers the download again.
    EXPECT_FALSE(good->isInLocal);
    nav_->popViewController(false);
    ASSERT_TRUE(settled(screen));
    // The returning screen may have asked for its list again, so the row is searched anew by id
    // instead of using an earlier index.
    for (size_t i = 0; i < screen->shownItems().size(); ++i)
        if (screen->shownItems()[i]->fileId == SceneServant::kGoodBackground) {
            auto cell = row(screen->tableView(), static_cast<int>(i));
            ASSERT_TRUE(cell);
            EXPECT_EQ(controls(*cell), "download ");
        }
}

// The bar's manage and back buttons and the manager's selection marks are pictures alone: each answers to a
// name, so a tap by text (the command mode's) opens the manager, selects a package and leaves the screen.
TEST_F(SceneScreensTest, PictureButtonsAnswerToTheirNames) {
    auto screen = openUpdateScreen();
    ASSERT_TRUE(settled(screen));
    TestDriver::tap(screen->tabView()->secondButton());
    ASSERT_TRUE(settled(screen));
    std::shared_ptr<MWSceneData> good;
    for (const auto& i : screen->shownItems())
        if (i->fileId == SceneServant::kGoodBackground) good = i;
    ASSERT_TRUE(good);
    good->isInDownloading = true;
    MWAnimationDownloadManager::shared()->addOneRequestToQueue(good);
    ASSERT_TRUE(waitFor([&] { return good->isInLocal; }));
    onWorkQueue([] {});

    ASSERT_TRUE(TestDriver::tapText(MWSceneUpdateViewController::kManageLabel));
    TestDriver::advance(0.5);
    auto managerScreen = std::dynamic_pointer_cast<MWSceneManagerViewController>(nav_->topViewController());
    ASSERT_TRUE(managerScreen);
    TestDriver::tap(managerScreen->tabView()->secondButton());
    managerScreen->editorPressed();
    TestDriver::advance(0.4);
    ASSERT_TRUE(managerScreen->isEditing());
    // The item's title is part of the button's name, so a tap by text reaches the button of one
    // particular row.
    ASSERT_TRUE(
        TestDriver::tapText(std::string(MWSceneManagerViewController::kSelectLabel) + " " + good->title));
    ASSERT_EQ(managerScreen->selectedItemArray().size(), 1u);
    EXPECT_EQ(managerScreen->selectedItemArray()[0]->fileId, SceneServant::kGoodBackground);

    nav_->popViewController(false);
    TestDriver::runDue();
    ASSERT_TRUE(TestDriver::tapText(MWSceneUpdateViewController::kBackLabel));
    // Leaving takes the view out of the host but does not end the controller, which nav_ still
    // holds.
    EXPECT_EQ(nav_->view()->superview(), nullptr);
}

TEST_F(SceneScreensTest, BackTakesTheScreenAwayAndReloadsTheSceneATenthOfASecondLater) {
    auto screen = openUpdateScreen();
    ASSERT_TRUE(settled(screen));
    int reloads = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "ZiruDaziNeedReload", [&reloads](const core::Notification&) { ++reloads; });
    screen->onClickBackButton();
    screen->onClickBackButton(); // a second press replaces the pending reload
    EXPECT_EQ(nav_->view()->superview(), nullptr);
    // The reload is due after 0.1 s: nothing may have come at 0.05 s, and exactly one at 0.15 s.
    // Two pending timers would have counted 2.
    TestDriver::advance(0.05);
    EXPECT_EQ(reloads, 0);
    TestDriver::advance(0.1);
    EXPECT_EQ(reloads, 1);
    // Shown again over the same host: the same screen.
    EXPECT_EQ(openUpdateScreen(), screen);
    EXPECT_EQ(nav_->view()->superview(), host_);
}

} // namespace
