// The settings root and lists over a temporary home: the home switch list as the home request writes it
// and the settings change it, every switch's stored effect, where each row leads, and the rule for the
// addresses that leave the application.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/community/MWShareView.h"
#include "app/community/MWWebViewController.h"
#include "app/foundation/MWSettingAddresses.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/home/MWNewHomeAction.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/library/MWCacheCleanController.h"
#include "app/player/eyecare/MWEyeCareController.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/settings/MWAboutViewController.h"
#include "app/settings/MWConfigViewController.h"
#include "app/settings/MWFeedbackViewController.h"
#include "app/settings/MWOutsideAddress.h"
#include "app/settings/MWSettingCellClickedManager.h"
#include "app/settings/MWSettingCellData.h"
#include "app/settings/MWSettingViewController.h"
#include "app/settings/MWSotfWareListController.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using ui::TestDriver;

// Builds one entry of the home answer. The flag decides whether the entry gets a switch row: the
// relaunch test passes false for entry 3, and no row for it appears in the list.
std::shared_ptr<MWHomeData> homeEntry(const std::string& id, const std::string& title,
                                      bool switchable = true) {
    auto e = std::make_shared<MWHomeData>();
    e->homeID = id;
    e->category = title;
    e->onOff = switchable;
    return e;
}

// Fixture for the settings screens. Much of what they use is held in statics (row groups, download
// pausers, check-in, share view), so SetUp and TearDown both put it back; without that, one test's
// choices would show in the next. Screens are shown through show(), and the download side effects
// of switches are read from calls.
class SettingsScreensTest : public ui::UiTest {
protected:
    // The base class comes first because the rest builds on its UI environment. The row groups are
    // reset since they are built once and then kept for the run. The two recorders stand in for
    // pausing the download engine, so a switch leaves only a name in calls.
    void SetUp() override {
        ui::UiTest::SetUp();
        installFloorHooks(); // the check-in's update offer and the welcome pages
        MWSettingCellData::resetForTesting();
        MWSettingViewController::setDownloadPausersForTesting(
            {[this] { calls.push_back("pauseAll"); }, [this] { calls.push_back("pauseAllVideo"); }});
    }
    void TearDown() override {
        // The recorders capture this fixture, so they must be taken out before it is destroyed; a
        // later switch change would otherwise write into a dead vector.
        MWSettingViewController::setDownloadPausersForTesting({});
        MWSettingCellData::resetForTesting();
        MWCheckinManager::destroyInstance();
        MWShareView::destroyInstance();
        nav.reset();
        ui::UiTest::TearDown();
    }

    // Makes the screen the root of a new navigation controller on each call, so a test can call it
    // repeatedly and start from a one-screen stack. The half second lets the screen settle before
    // a test looks at it. The same pointer comes back with its own type, which spares the caller a
    // cast.
    template <typename T> std::shared_ptr<T> show(std::shared_ptr<T> screen) {
        nav = ui::NavigationController::create(screen);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        advance(0.5);
        return screen;
    }
    // Gives the cell from section 0, or null when the table has none there or it is of another
    // class. A cell fetched before reloadData may no longer stand for the row, so tests fetch
    // again after a reload.
    std::shared_ptr<MWSettingCell> cellAt(const std::shared_ptr<MWSettingViewController>& list, int row) {
        return std::dynamic_pointer_cast<MWSettingCell>(list->tableView()->cellForRowAtIndexPath({0, row}));
    }
    // Reads the data source and not the cells, so it tells which rows the list has and in what
    // order, not what is drawn.
    std::vector<std::string> rowTexts(const std::shared_ptr<MWSettingViewController>& list) {
        std::vector<std::string> texts;
        for (const auto& row : list->dataSource())
            texts.push_back(row->text());
        return texts;
    }

    // Must stay declared before appHome: members are built in this order and destroyed in reverse,
    // so the directory exists before the scope opens on it and outlives it.
    testing_support::TempDir homeDir;
    // Optional so that a test can end the scope and open a new one on the same directory, which is
    // how a relaunch is played.
    std::optional<core::AppHomeScope> appHome{std::in_place, homeDir.str()};
    std::shared_ptr<ui::NavigationController> nav;
    // Names of the pausers called, in order. A test that checks single taps clears it before each
    // one.
    std::vector<std::string> calls;
};

TEST_F(SettingsScreensTest, WithoutASwitchListOnlyTheFixedSwitchesShowAndEveryEntryIsOn) {
    auto list = show(std::make_shared<MWSettingViewController>(1));
    EXPECT_EQ(rowTexts(list), (std::vector<std::string>{"互动模式", "视频播放"}));
    EXPECT_TRUE(MWSettingCellData::isSwitchOnWithCategoryId("7"));
    // With no stored list there is no entry to change, so turning the category off must write
    // nothing; the key stays null instead of gaining a list with only this entry.
    MWSettingCellData::dataWithText("首页x", 36881, "7")->categorySwitchOnOff(false);
    EXPECT_TRUE(MWUserDefaults::valueForKey(MWSettingCellData::kSwitchListKey).is_null())
        << "nothing is made up";
}

TEST_F(SettingsScreensTest, TheSwitchShowsItsStateInPicturesFromTheBundle) {
    auto list = show(std::make_shared<MWSettingViewController>(1));
    auto cell = cellAt(list, 0);
    ASSERT_NE(cell, nullptr);
    auto off = cell->theSwitch()->imageForState(ui::ControlStateNormal);
    auto on = cell->theSwitch()->imageForState(ui::ControlStateSelected);
    ASSERT_TRUE(off && on);
    // The two pictures have to differ first, otherwise the next check would pass whatever the
    // switch showed.
    EXPECT_NE(off, on);
    EXPECT_EQ(cell->theSwitch()->currentImage(), cell->theSwitch()->isSelected() ? on : off);
    // The picture switch answers to its row's name, so a tap by text reaches it.
    EXPECT_EQ(TestDriver::findView("互动模式开关"), cell->theSwitch());
    // Each name must resolve to a picture in the bundle; a renamed or dropped resource fails here
    // with its name.
    for (const auto& name : {"myPage_disclosure.png", "new_Version_flag.png", "new_homePage.png",
                             "fb_dev_reply", "fb_user_reply", MWSoftWareCell::kDefaultIcon}) {
        EXPECT_TRUE(ui::Image::named(name)) << name;
    }
}

TEST_F(SettingsScreensTest, TheAboutPageShowsTheApplicationsIcon) {
    auto about = show(std::make_shared<MWAboutViewController>());
    ASSERT_TRUE(about->iconImageView());
    EXPECT_EQ(about->iconImageView()->imageName(), "Icon.png");
    EXPECT_TRUE(about->iconImageView()->image());
}

TEST_F(SettingsScreensTest, AHomeSwitchTurnedOffStaysOffThroughARelaunchAndTheNextHomeAnswer) {
    // Four entries, one without a switch. After the two fixed rows the list therefore holds 12, 7
    // and 40 at rows 2, 3 and 4, which is why row 3 below is the entry with ID 7.
    const std::vector<std::shared_ptr<MWHomeData>> home = {homeEntry("12", "儿歌"),
                                                           homeEntry("3", "国学", false),
                                                           homeEntry("7", "古诗"), homeEntry("40", "故事")};
    MWNewHomeAction::saveConfigureSwitchList(home);
    auto list = show(std::make_shared<MWSettingViewController>(1));
    ASSERT_EQ(rowTexts(list),
              (std::vector<std::string>{"互动模式", "视频播放", "首页儿歌", "首页古诗", "首页故事"}));
    // Starts at 2 to skip the fixed rows. A home row's code must not fall among the fixed rows'
    // codes, because a tap or switch change is told apart by the code.
    for (size_t i = 2; i < list->dataSource().size(); ++i) {
        EXPECT_EQ(list->dataSource()[i]->style(), MWSettingCellData::kStyleSwitch) << i;
        EXPECT_GE(list->dataSource()[i]->url(), 36881) << "never a fixed row's code";
    }

    auto poetry = cellAt(list, 3);
    ASSERT_TRUE(poetry && poetry->theSwitch()->isSelected()) << "a new entry is on";
    ASSERT_TRUE(TestDriver::tap(poetry->theSwitch()));
    EXPECT_FALSE(poetry->theSwitch()->isSelected());
    EXPECT_FALSE(MWSettingCellData::isSwitchOnWithCategoryId("7"));
    // A neighbour is checked too, so a change that turned off the whole list would be noticed.
    EXPECT_TRUE(MWSettingCellData::isSwitchOnWithCategoryId("12"));

    // Saved at once: a new launch reads it from the file.
    appHome.reset();
    appHome.emplace(homeDir.str());
    EXPECT_FALSE(MWSettingCellData::isSwitchOnWithCategoryId("7"));
    // The home request rebuilds the list in a new order: the choice stays, the rows follow the new order.
    MWNewHomeAction::saveConfigureSwitchList({home[3], home[2], home[0]});
    // The list was rebuilt from entries 40, 7 and 12, in that order. The choice for 7 survives
    // because it is matched by ID and not by position: 7 was second among the switchable entries
    // before and is second now, while 40 and 12 have changed places.
    EXPECT_FALSE(MWSettingCellData::isSwitchOnWithCategoryId("7"));
    // Index 2 is the first home row. This call builds the rows afresh from the stored list, so it
    // finds entry 40 there, while the kept groups read next still have entry 12 in the same place.
    // Despite its name it corresponds to group index 1.
    EXPECT_EQ(MWSettingCellData::allCellsOfFirstGroup()[2]->text(), "首页故事");
    // The groups already built stay as they were for the rest of the run.
    EXPECT_EQ(MWSettingCellData::allCellData()[1][2]->text(), "首页儿歌");
}

TEST_F(SettingsScreensTest, EachSwitchStoresItsSettingWithItsSideEffect) {
    struct Case {
        int group;
        int row;
        std::function<bool()> stored;
        std::vector<std::string> callsTurningOn;
        std::vector<std::string> callsTurningOff;
    };
    // Each stored function gives the value the switch should show, so on is true in every case.
    // The third setting is kept as an "off" flag and is negated for that reason. The pausing sides
    // differ: the Wi-Fi switch pauses when turned on, the video switch when turned off.
    const Case cases[] = {
        {0, 0, [] { return MWUserDefaults::boolForKey("DownloadWifiOnly"); }, {"pauseAll"}, {}},
        {1, 1, [] { return MWUserDefaults::boolForKey("videoEnable"); }, {}, {"pauseAllVideo"}},
        {1, 0, [] { return !MWUserDefaults::isZiruDaziSwitchOff(); }, {}, {}},
    };
    for (const auto& c : cases) {
        auto list = show(std::make_shared<MWSettingViewController>(c.group));
        auto cell = cellAt(list, c.row);
        ASSERT_TRUE(cell);
        const bool before = c.stored();
        EXPECT_EQ(cell->theSwitch()->isSelected(), before) << cell->title()->text();
        // Two taps, first away from the starting value and then back. This needs no knowledge of
        // the default: a switch that starts on expects false, then true. It also leaves the
        // setting as it was found.
        for (bool expected : {!before, before}) {
            // Cleared before each tap, so the comparison below sees the calls of this tap alone
            // and an extra or repeated pause fails it.
            calls.clear();
            ASSERT_TRUE(TestDriver::tap(cell->theSwitch()));
            EXPECT_EQ(c.stored(), expected) << cell->title()->text();
            EXPECT_EQ(cell->theSwitch()->isSelected(), expected) << cell->title()->text();
            EXPECT_EQ(calls, expected ? c.callsTurningOn : c.callsTurningOff) << cell->title()->text();
        }
    }
}

TEST_F(SettingsScreensTest, ASwitchShowsTheStoredStateNotAnEarlierOne) {
    auto list = show(std::make_shared<MWSettingViewController>(0));
    ASSERT_FALSE(cellAt(list, 0)->theSwitch()->isSelected());
    MWUserDefaults::setBool(true, "DownloadWifiOnly");
    // The setting was changed without touching the switch, so the cell has to be filled again. It
    // must then ask for the stored value; a state remembered in the row or the cell would still
    // show off.
    list->tableView()->reloadData();
    advance(0.1);
    EXPECT_TRUE(cellAt(list, 0)->theSwitch()->isSelected());
}

TEST_F(SettingsScreensTest, RowTapsLeadWhereTheirCodeSays) {
    struct Case {
        int64_t code;
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> pushed;
    };
    const Case cases[] = {
        {35, [](auto c) { return std::dynamic_pointer_cast<MWEyeCareController>(c) != nullptr; }},
        {51, [](auto c) { return std::dynamic_pointer_cast<MWCacheCleanController>(c) != nullptr; }},
        {67, [](auto c) { return std::dynamic_pointer_cast<MWSotfWareListController>(c) != nullptr; }},
        {115, [](auto c) { return std::dynamic_pointer_cast<MWWeiboWebViewController>(c) != nullptr; }},
        {131, [](auto c) { return std::dynamic_pointer_cast<MWFeedbackViewController>(c) != nullptr; }},
        {179, [](auto c) { return std::dynamic_pointer_cast<MWAboutViewController>(c) != nullptr; }},
        {83, [](auto c) { return std::dynamic_pointer_cast<MWSettingViewController>(c) != nullptr; }},
        {1, [](auto c) { return std::dynamic_pointer_cast<MWSettingViewController>(c) != nullptr; }},
    };
    for (const auto& c : cases) {
        // A new list and navigation stack for each code, so the top screen is the result of this
        // code and not left from the one before.
        auto list = show(std::make_shared<MWSettingViewController>(0));
        MWSettingCellClickedManager::clickCode(c.code, list);
        advance(0.5);
        EXPECT_TRUE(c.pushed(nav->topViewController())) << c.code;
    }
    // Opened addresses add up over the loop, so one check after it covers all eight codes: these
    // rows stay inside the application.
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
}

TEST_F(SettingsScreensTest, TheIntroductionRowShowsTheWelcomePagesAndTheRatingRowTheStorePage) {
    auto list = show(std::make_shared<MWSettingViewController>(3));
    ASSERT_EQ(rowTexts(list)[0], "功能介绍");
    ASSERT_EQ(rowTexts(list)[2], "给个5星支持一下");
    // The rating row goes first and leaves exactly one opened address. The introduction row is
    // then tapped with that count known, so a count still at 1 proves it opened nothing.
    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), {0, 2}));
    EXPECT_EQ(ui::Application::shared().openedURLs(),
              std::vector<std::string>{MWSettingAddresses::appStorePage()})
        << "the rating page opens in the system";
    EXPECT_EQ(nav->topViewController(), list);

    // Searched from the window because the welcome pages lie over the navigation controller. None
    // may be there beforehand, or the count of one after the tap would prove nothing.
    ASSERT_TRUE(TestDriver::findAll<MWNewSplash40View>(window).empty());
    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), {0, 0}));
    advance(0.5);
    EXPECT_EQ(TestDriver::findAll<MWNewSplash40View>(window).size(), 1u) << "the welcome pages over the app";
    EXPECT_EQ(nav->topViewController(), list) << "nothing is pushed";
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), 1u) << "nothing more leaves the app";
}

// A switch row of style 2 shows its switch but takes no touch, switch included; style 1 takes the tap.
TEST_F(SettingsScreensTest, AnUntouchableSwitchRowIgnoresTapsOnItsSwitch) {
    // A delegate that reports every switch as on, so a selected switch shows that the cell asked
    // its delegate, and that counts the changes it is told of.
    struct Recorder : MWSettingCellDelegate {
        bool isSwitchOn(MWSettingCell&) override { return true; }
        void onSwitchChanged(MWSettingCell&) override { ++changes; }
        int changes = 0;
    };
    struct Case {
        int64_t code;
        int changes;
    };
    // Code 0x12 gives the row that takes no touch: the tap is refused and the count stays 0. Code
    // 0x11 gives the touchable one: the tap lands and the count becomes 1. Both show the switch
    // and hide the arrow.
    for (const Case& c : {Case{0x12, 0}, Case{0x11, 1}}) {
        SCOPED_TRACE(c.code);
        auto recorder = std::make_shared<Recorder>();
        auto cell = MWSettingCell::create();
        // The cell stands outside a table here, so it needs its own frame and a place in the
        // window for a tap to reach it.
        cell->setFrame(ui::Rect(0, 100, 320, 50));
        cell->setDelegate(recorder);
        cell->setData(MWSettingCellData::dataWithText("row", c.code));
        window->addSubview(cell);
        window->makeKeyAndVisible();
        EXPECT_FALSE(cell->theSwitch()->isHidden());
        EXPECT_TRUE(cell->theSwitch()->isSelected());
        EXPECT_TRUE(cell->arrowFlag()->isHidden());
        EXPECT_EQ(TestDriver::tap(cell->theSwitch()), c.changes == 1);
        EXPECT_EQ(recorder->changes, c.changes);
        // Both cells use the same frame, so the first has to go before the second is added and
        // tapped.
        cell->removeFromSuperview();
    }
}

TEST_F(SettingsScreensTest, TheUpdateRowOpensTheUpdateAddressOnlyWhenThereIsOne) {
    auto list = show(std::make_shared<MWSettingViewController>(3));
    ASSERT_EQ(rowTexts(list).back(), "新版本检测");
    // Row 4 is the last row, as checked just above. The check-in has no update address yet, so the
    // tap must answer with the toast.
    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), {0, 4}));
    ASSERT_EQ(ui::Application::shared().visibleToasts().size(), 1u);
    const auto toast = ui::Application::shared().visibleToasts()[0];
    EXPECT_EQ(toast->text(), MWSettingCellClickedManager::kNoUpdateToast);
    const ui::Rect screen = ui::Screen::main().bounds();
    EXPECT_EQ(toast->center().x, screen.midX());
    EXPECT_EQ(toast->center().y, screen.midY()) << "in the middle of the screen";
    // The two steps bracket the toast's life: at 0.9 s it is still there, and at 1.1 s in total it
    // has gone.
    advance(0.9);
    EXPECT_EQ(ui::Application::shared().visibleToasts().size(), 1u) << "for 1 s";
    advance(0.2);
    EXPECT_TRUE(ui::Application::shared().visibleToasts().empty()) << "for 1 s";
    EXPECT_FALSE(cellAt(list, 4)->contentView()->viewWithTag(MWSettingViewController::kUpdateBadgeTag));

    auto checkin = MWCheckinManager::shareInstance();
    // The type and the address play separate parts: a type other than 0 brings the badge, and the
    // address is what the row opens. The table is reloaded afterwards because the badge is settled
    // when the cell is filled.
    checkin->updateTypeValue = 1;
    checkin->updateUrl = "https://updates.example/app";
    list->tableView()->reloadData();
    advance(0.1);
    EXPECT_TRUE(cellAt(list, 4)->contentView()->viewWithTag(MWSettingViewController::kUpdateBadgeTag));
    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), {0, 4}));
    // The whole record is compared, so this also shows that the earlier tap, made without an
    // address, opened nothing.
    EXPECT_EQ(ui::Application::shared().openedURLs(),
              std::vector<std::string>{"https://updates.example/app"});
}

TEST_F(SettingsScreensTest, TheRootLeadsToTheListsAndSharesTheApplication) {
    auto root = show(std::make_shared<MWConfigViewController>());
    EXPECT_EQ(root->configs(),
              (std::vector<std::string>{"常用设置", "功能开关", "意见反馈", "关于蓝豆豆呀", "分享蓝豆豆呀"}));
    // For these rows the list's group number equals the root's row number. Row 2 leads to feedback
    // and row 4 to the share panel, so they are handled apart below.
    for (int row : {0, 1, 3}) {
        ASSERT_TRUE(TestDriver::selectRow(root->tableView(), {0, row}));
        advance(0.5);
        auto list = std::dynamic_pointer_cast<MWSettingViewController>(nav->topViewController());
        ASSERT_TRUE(list) << row;
        EXPECT_EQ(list->type(), row);
        EXPECT_TRUE(TestDriver::findView(MWSettingViewController::titleOfGroup(row))) << row;
        // Back to the root before the next row is tapped; otherwise the next list would be looked
        // for on top of this one.
        nav->popViewController(false);
        advance(0.5);
    }
    ASSERT_TRUE(TestDriver::selectRow(root->tableView(), {0, 2}));
    advance(0.5);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWFeedbackViewController>(nav->topViewController()));
    nav->popViewController(false);
    advance(0.5);

    ASSERT_TRUE(TestDriver::selectRow(root->tableView(), {0, 4}));
    advance(0.5);
    EXPECT_TRUE(MWShareView::sharedInstance()->superview()) << "the share panel is shown";
    // The delegate is handed out as its interface, so it is cast back to the controller to compare
    // it with the root. A delegate of another class gives null and fails.
    EXPECT_EQ(dynamic_cast<MWConfigViewController*>(MWShareView::sharedInstance()->shareDelegate().get()),
              root.get())
        << "the root takes the choice";
}

TEST_F(SettingsScreensTest, TheNewVersionBadgesFollowTheCheckinsUpdate) {
    auto root = show(std::make_shared<MWConfigViewController>());
    // Looks the badge up by its tag in the cell's content view at the time of the call, so it can
    // be used again after each reload, when a cell may have been reused.
    auto badgeAt = [&](int row) {
        return root->tableView()->cellForRowAtIndexPath({0, row})->contentView()->viewWithTag(
            MWConfigViewController::kUpdateBadgeTag);
    };
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE(badgeAt(row)) << row;

    auto checkin = MWCheckinManager::shareInstance();
    // Type 2 is used here and type 1 in other checks; both count as an update, and 0 means none.
    checkin->updateTypeValue = 2;
    root->tableView()->reloadData();
    advance(0.1);
    for (int row = 0; row < 5; ++row) {
        auto badge = badgeAt(row);
        EXPECT_EQ(bool(badge), row == MWConfigViewController::kAboutRow) << row;
        if (badge) EXPECT_EQ(badge->frame(), ui::Rect(245, 18, 35, 15));
    }
    checkin->updateTypeValue = 0;
    root->tableView()->reloadData();
    advance(0.1);
    EXPECT_FALSE(badgeAt(MWConfigViewController::kAboutRow)) << "a reused cell loses its badge";

    // The "new" picture a cell can carry shows only on the update row's style, and only during an update.
    struct Case {
        int64_t code;
        int64_t updateType;
        bool shown;
    };
    for (const Case& c :
         {Case{MWSettingCellData::kUpdateCheck, 1, true}, Case{MWSettingCellData::kUpdateCheck, 0, false},
          Case{MWSettingCellData::kAbout, 1, false}, Case{MWSettingCellData::kWifiOnly, 1, false}}) {
        checkin->updateTypeValue = c.updateType;
        auto cell = MWSettingCell::create();
        cell->setData(MWSettingCellData::dataWithText("row", c.code));
        cell->initNewVersionFlag();
        ASSERT_TRUE(cell->versionFlag());
        EXPECT_EQ(cell->versionFlag()->frame(), ui::Rect(90, 16, 42, 16));
        EXPECT_EQ(!cell->versionFlag()->isHidden(), c.shown) << c.code << " " << c.updateType;
        // A refresh follows the check-in's later answer.
        checkin->updateTypeValue = 1 - c.updateType;
        cell->refresh();
        // The type has just been flipped between 1 and 0. The update row that showed its flag now
        // hides it, and the one that hid it now shows it. The other two styles stay hidden either
        // way.
        EXPECT_EQ(!cell->versionFlag()->isHidden(),
                  c.code == MWSettingCellData::kUpdateCheck && checkin->updateTypeValue != 0)
            << "after the update changed: " << c.code;
    }
}

TEST_F(SettingsScreensTest, TheOfficialWeiboRowIsReachedFromTheRootAndOpensThePageInTheApp) {
    auto root = show(std::make_shared<MWConfigViewController>());
    ASSERT_TRUE(TestDriver::selectRow(root->tableView(), {0, MWConfigViewController::kAboutRow}));
    advance(0.5);
    auto about = std::dynamic_pointer_cast<MWSettingViewController>(nav->topViewController());
    ASSERT_TRUE(about);
    const auto texts = rowTexts(about);
    // The row is found by its text, so the test holds if rows are added or moved. The end check
    // must come before the index is used.
    const auto row = std::find(texts.begin(), texts.end(), "访问官方微博");
    ASSERT_NE(row, texts.end());
    const int index = static_cast<int>(row - texts.begin());
    // For a row, url() holds its numeric code and not a web address; the address is first seen on
    // the pushed page.
    EXPECT_EQ(about->dataSource()[static_cast<size_t>(index)]->url(), MWSettingCellData::kOfficialWeibo);
    EXPECT_EQ(cellAt(about, index)->title()->text(), "访问官方微博");

    ASSERT_TRUE(TestDriver::selectRow(about->tableView(), {0, index}));
    advance(0.5);
    auto page = std::dynamic_pointer_cast<MWWeiboWebViewController>(nav->topViewController());
    ASSERT_TRUE(page) << "the official Weibo page is pushed";
    EXPECT_EQ(page->url(), MWSettingAddresses::tencentWeiboPage());
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    EXPECT_TRUE(TestDriver::findView("官方微博")) << "titled as the official Weibo page";
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty()) << "the page opens inside the app";
}

TEST_F(SettingsScreensTest, OnlyWebAndMailAddressesLeaveTheApplication) {
    struct Case {
        std::string address;
        bool opened;
    };
    // What the cases fix: the scheme is matched without regard to case, a mail address needs
    // something after the colon, other schemes are refused, and a space or line break anywhere
    // refuses the whole address instead of being cut off or escaped.
    const Case cases[] = {
        {"https://apps.example/get", true},
        {"HTTP://apps.example/get", true},
        {"mailto:help@example.com", true},
        {"mailto:", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"tel:10086", false},
        {"sms:10086", false},
        {"https://apps.example/a b", false},
        {"https://apps.example/\n; rm -rf ~", false},
        {"mailto:a@b.c\r\nBcc: x@y.z", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Clears the record of opened addresses, so the count for each case is 0 or 1 by itself.
        // The return value and the record must agree.
        ui::Application::reset();
        EXPECT_EQ(MWOutsideAddress::open(c.address), c.opened) << c.address;
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), c.opened ? 1u : 0u) << c.address;
    }
}

TEST_F(SettingsScreensTest, TheAppsListShowsItsSourceOnceAndOpensOnlySafeAddresses) {
    int asked = 0;
    // The kept list is static and outlives the controllers, so it is emptied before the first
    // opening and again at the end.
    MWSotfWareListController::resetCache();
    // This source answers before it returns, so the items are there once the screen is shown. It
    // holds a reference to the local counter, so it must be replaced before the test ends.
    MWSotfWareListController::setBusinessListSource([&asked](int type, auto answer) {
        ++asked;
        EXPECT_EQ(type, 2);
        answer(std::vector<MWSoftWareItem>{{"识字卡", "认字", "", "https://apps.example/cards"},
                                           {"坏链接", "", "", "javascript:alert(1)"}});
    });
    auto apps = show(std::make_shared<MWSotfWareListController>());
    ASSERT_EQ(apps->items().size(), 2u);
    EXPECT_TRUE(TestDriver::findView("识字卡"));
    // Both items are listed, but only the first has an address that may be opened; tapping the
    // second leaves no trace in the record.
    for (int row : {0, 1})
        ASSERT_TRUE(TestDriver::selectRow(apps->tableView(), {0, row}));
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{"https://apps.example/cards"});

    auto again = show(std::make_shared<MWSotfWareListController>());
    EXPECT_EQ(again->items().size(), 2u);
    EXPECT_EQ(asked, 1) << "a second opening shows the kept list";

    // Without this the next opening would show the kept list and never ask the failing source.
    MWSotfWareListController::resetCache();
    MWSotfWareListController::setBusinessListSource([](int, auto answer) {
        answer(core::Error{"com.garrow.service", -5, "bad item"});
    });
    auto failed = show(std::make_shared<MWSotfWareListController>());
    EXPECT_TRUE(failed->items().empty());
    // A failed request is the network error view's, not the empty notice's.
    EXPECT_TRUE(failed->errorView());
    EXPECT_FALSE(TestDriver::findView(MWSotfWareListController::kEmptyText));
    MWSotfWareListController::setBusinessListSource({});
    MWSotfWareListController::resetCache();
}

// The first opening waits under the waiting view; a failed request shows the network error view and an
// answer without items the list screens' empty notice (the brown picture); a tap on either asks again.
TEST_F(SettingsScreensTest, TheAppsListWaitsThenShowsTheErrorOrEmptyViewAndRetriesOnATap) {
    MWSotfWareListController::resetCache();
    // Holds the unanswered requests, so the test decides when an answer arrives and can look at
    // the waiting view in between.
    std::vector<MWSotfWareListController::Answer> pending;
    MWSotfWareListController::setBusinessListSource(
        [&pending](int, MWSotfWareListController::Answer answer) { pending.push_back(std::move(answer)); });
    // Answers the single open request. It is moved out and the vector cleared before the call, so
    // a request made during the answer would be kept and not wiped. A failed size check leaves
    // only this lambda, not the test.
    auto answer = [&pending](core::Result<std::vector<MWSoftWareItem>> result) {
        ASSERT_EQ(pending.size(), 1u);
        auto next = std::move(pending.front());
        pending.clear();
        next(std::move(result));
    };

    auto apps = show(std::make_shared<MWSotfWareListController>());
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_TRUE(apps->waitingView());
    EXPECT_EQ(apps->waitingView()->superview(), apps->view());
    EXPECT_TRUE(TestDriver::findView("正在加载中..."));

    answer(core::Error{"com.garrow.service", -4, "offline"});
    EXPECT_FALSE(apps->waitingView());
    ASSERT_TRUE(apps->errorView());
    // The expected text is worked out from an equal error, so the check follows the wording for
    // that code instead of fixing it here.
    EXPECT_EQ(apps->errorView()->label()->text(),
              MWNewErrorView::messageForError(core::Error{"com.garrow.service", -4, "offline"}));
    EXPECT_FALSE(TestDriver::findView(MWSotfWareListController::kEmptyText));

    ASSERT_TRUE(TestDriver::tap(apps->errorView()));
    ASSERT_EQ(pending.size(), 1u) << "the error view's tap asks again";
    // Retrying swaps the views at once, before any answer: the error view goes and the waiting
    // view returns.
    EXPECT_FALSE(apps->errorView());
    EXPECT_TRUE(apps->waitingView());

    answer(std::vector<MWSoftWareItem>{});
    EXPECT_FALSE(apps->waitingView());
    ASSERT_TRUE(apps->emptyView());
    EXPECT_EQ(apps->emptyView()->emptyTextlabel()->text(), MWSotfWareListController::kEmptyText);
    EXPECT_EQ(apps->emptyView()->emptyImageView()->imageName(), "zirudazijianying_brown.png");

    ASSERT_TRUE(TestDriver::tap(apps->emptyView()));
    // The size check inside the helper also proves that tapping the empty view sent exactly one
    // new request.
    answer(std::vector<MWSoftWareItem>{{"识字卡", "认字", "", "https://apps.example/cards"}});
    EXPECT_FALSE(apps->emptyView());
    EXPECT_FALSE(apps->waitingView());
    EXPECT_TRUE(TestDriver::findView("识字卡"));

    // The kept list shows at once on the next opening: no request, no waiting view.
    auto again = show(std::make_shared<MWSotfWareListController>());
    EXPECT_TRUE(pending.empty());
    EXPECT_FALSE(again->waitingView());
    EXPECT_EQ(again->items().size(), 1u);
    // The source refers to the local vector, so it is removed while that vector still exists.
    MWSotfWareListController::setBusinessListSource({});
    MWSotfWareListController::resetCache();
}

} // namespace
