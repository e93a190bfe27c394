// The My tab: its rows, counts and new-item flags, what each row opens, the login header in both states,
// and the stretch background while the list scrolls.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/MWAgeModifyViewController.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWMyPageViewController.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWDownloadingController.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWMyFavoriteController.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/testing/TestDriver.h"

namespace account_test {
namespace {

using ui::TestDriver;

// Works the My tab through its page object: the launched application switches to the tab, then
// tests read cells, select rows, send the header buttons' events and look at the top of the
// navigation stack. Much of what the page shows is kept outside it, in badge counts, the birthday
// file, the login record and shared managers. Tests therefore change that state first and then
// call refreshView or post the notification that makes the page read it. After a push or pop the
// clock is advanced, because a row selected while a push runs opens nothing.
class MyPageTest : public ShellTest {
protected:
    // The makers and the sign-up manager are static or shared and outlive a test. Emptying the
    // makers also lets go of the page a test's maker captured, and closePage ends the sign-in page
    // that the guest's avatar opens.
    void TearDown() override {
        MWMyPageViewController::recordingsPageMaker() = {};
        MWMyPageViewController::settingsPageMaker() = {};
        GWSignUpManager::sharedInstance()->closePage();
        ShellTest::TearDown();
    }

    std::shared_ptr<MWMyPageViewController> openMyTab() {
        launchLater();
        advance(5);
        auto tabs = MWHelper::tabBarController();
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and null is returned for the caller's own ASSERT_TRUE to stop on.
        EXPECT_TRUE(tabs);
        if (!tabs) return nullptr;
        tabs->setSelectedIndex(3);
        auto nav = MWHelper::selectedNavigationController();
        // The first controller of the tab's stack is its root page. The cast gives null if another
        // kind of page stands there.
        auto page = std::dynamic_pointer_cast<MWMyPageViewController>(nav->viewControllers().front());
        advance(1);
        return page;
    }

    // The cell the screen makes for a row now (rows below the fold are not laid out in the table).
    static std::shared_ptr<MWMyPapeListCell> cell(MWMyPageViewController& page, int section, int row) {
        return std::dynamic_pointer_cast<MWMyPapeListCell>(
            page.cellForRowAtIndexPath(*page.categoryList(), ui::IndexPath{section, row}));
    }

    static std::shared_ptr<ui::ViewController> top() {
        return MWHelper::selectedNavigationController()->topViewController();
    }

    static void writeBirthdayFile(double secondsSince1970) {
        const auto folder = core::AppFolders::documents() + "/ageDate";
        // The folder is made first, so the write does not depend on an earlier launch or profile
        // having created it.
        core::files::createFolders(folder);
        auto dates = core::Json::array({core::PropertyList::makeDate(secondsSince1970)});
        // On failure this leaves only the helper; the calling test is marked failed but runs on.
        ASSERT_TRUE(core::PropertyList::write(folder + "/ageDate.plist", dates).ok());
    }
};

TEST_F(MyPageTest, EightRowsInSixSectionsWithTheirTitlesIconsAndCounts) {
    auto page = openMyTab();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "我的");
    struct Row {
        int section, row, type;
        const char* title;
        const char* icon;
    };
    // The types count up from 1 in display order across the sections: section 1 holds types 2 and
    // 3, so section 2 starts at 4.
    const Row rows[] = {
        {0, 0, 1, "本地录音", "myPage_record_icon.png"},
        {1, 0, 2, "本地音频", "myPage_audio_icon.png"},
        {1, 1, 3, "本地视频", "myPage_vedio_icon.png"},
        {2, 0, 4, "最近播放", "myPage_history_icon.png"},
        {3, 0, 5, "自定义列表", "myPage_custom_list_icon.png"},
        {3, 1, 6, "我喜欢", "myPage_favorite_icon.png"},
        {4, 0, 7, "正在下载", "myPage_downloading_icon.png"},
        {5, 0, 8, "设置", "myPage_setting_icon.png"},
    };
    auto& table = *page->categoryList();
    EXPECT_EQ(page->numberOfSectionsInTableView(table), 6);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title);
        EXPECT_EQ(MWMyPageViewController::rowType(ui::IndexPath{r.section, r.row}), r.type);
        auto c = cell(*page, r.section, r.row);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->titleLabel()->text(), r.title);
        EXPECT_EQ(MWMyPapeListCell::iconName(r.type), r.icon);
        // Only the settings row, type 8, has no count.
        EXPECT_EQ(c->countLabel()->isHidden(), r.type == 8);
        if (r.type != 8) {
            EXPECT_EQ(c->countLabel()->text(), "共0个");
        }
        EXPECT_TRUE(c->newFlag()->isHidden());
    }
    // A place outside the list gives type 0: {0, 1} is past the single row of section 0, and {6,
    // 0} is past the last section, 5.
    EXPECT_EQ(MWMyPageViewController::rowType(ui::IndexPath{0, 1}), 0);
    EXPECT_EQ(MWMyPageViewController::rowType(ui::IndexPath{6, 0}), 0);
}

TEST_F(MyPageTest, OpeningARowClearsOnlyItsOwnFlagAndPushesItsScreen) {
    auto page = openMyTab();
    ASSERT_TRUE(page);
    // Three rows get a new-item mark at the same time, two through counts and the favourites
    // through a list of ids. With one mark alone, a row that cleared its neighbours' marks too
    // would go unnoticed.
    MWMyStoryBadgeHelper::recordLocalBadgeCounts(2);
    MWMyStoryBadgeHelper::recordDownloadingCounts(1);
    ASSERT_TRUE(MWMyStoryBadgeHelper::writeMarkList(MWMyStoryBadgeHelper::newAddedFavoriteStoryFile(),
                                                    core::Json::array({7})));
    page->refreshView();
    EXPECT_FALSE(cell(*page, 1, 0)->newFlag()->isHidden());
    EXPECT_FALSE(cell(*page, 3, 1)->newFlag()->isHidden());
    EXPECT_FALSE(cell(*page, 4, 0)->newFlag()->isHidden());

    ASSERT_TRUE(TestDriver::selectRow(page->categoryList(), ui::IndexPath{1, 0}));
    auto local = std::dynamic_pointer_cast<MWLocalStoryController>(top());
    ASSERT_TRUE(local);
    EXPECT_EQ(local->localType(), 0);
    EXPECT_FALSE(local->hidesBottomBarWhenPushed());
    // The count is already 0 while the push is still running; the flag on the row is checked after
    // the return.
    EXPECT_EQ(MWMyStoryBadgeHelper::returnLocalBadgeCounts(), 0);
    // A second tap while the push runs opens nothing more.
    page->didSelectRowAtIndexPath(*page->categoryList(), ui::IndexPath{3, 1});
    // Two controllers are the root page and the local stories; a third would be the favourites
    // from the second tap.
    EXPECT_EQ(MWHelper::selectedNavigationController()->viewControllers().size(), 2u);
    // The push has to end before the pop, and the pop before the next row is selected, or that
    // selection would be ignored like the one above.
    advance(1);
    MWHelper::selectedNavigationController()->popViewController(false);
    advance(1);
    EXPECT_TRUE(cell(*page, 1, 0)->newFlag()->isHidden());
    EXPECT_FALSE(cell(*page, 3, 1)->newFlag()->isHidden());
    EXPECT_FALSE(cell(*page, 4, 0)->newFlag()->isHidden());

    ASSERT_TRUE(TestDriver::selectRow(page->categoryList(), ui::IndexPath{3, 1}));
    auto favourites = std::dynamic_pointer_cast<MWMyFavoriteController>(top());
    ASSERT_TRUE(favourites);
    EXPECT_TRUE(favourites->folder());
    auto marks = MWMyStoryBadgeHelper::readMarkList(MWMyStoryBadgeHelper::newAddedFavoriteStoryFile());
    // A missing list and an empty one both mean that nothing is marked.
    EXPECT_TRUE(!marks || marks->empty());
    advance(1);
    MWHelper::selectedNavigationController()->popViewController(false);
    advance(1);

    ASSERT_TRUE(TestDriver::selectRow(page->categoryList(), ui::IndexPath{4, 0}));
    EXPECT_TRUE(std::dynamic_pointer_cast<MWDownloadingController>(top()));
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 0);
}

TEST_F(MyPageTest, VideoSwitchedOffShowsTheAlertAndOpensNothing) {
    auto page = openMyTab();
    ASSERT_TRUE(page);
    MWUserDefaults::setBool(false, "videoEnable");
    // selectRow reports that the row could be tapped, not that a page opened, so the alert and the
    // unchanged top are checked separately.
    ASSERT_TRUE(TestDriver::selectRow(page->categoryList(), ui::IndexPath{1, 1}));
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "视频功能已被关闭！");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
    EXPECT_EQ(top(), page);
    // The alert is closed before the same row is selected again with the setting on.
    TestDriver::clickAlertButton("知道了");

    MWUserDefaults::setBool(true, "videoEnable");
    MWMyStoryBadgeHelper::recordLocalVideoBadgeCounts(3);
    ASSERT_TRUE(TestDriver::selectRow(page->categoryList(), ui::IndexPath{1, 1}));
    auto local = std::dynamic_pointer_cast<MWLocalStoryController>(top());
    ASSERT_TRUE(local);
    // The audio and video rows open the same controller class; localType tells them apart, 0 for
    // audio and 1 for video.
    EXPECT_EQ(local->localType(), 1);
    EXPECT_EQ(MWMyStoryBadgeHelper::returnLocalVideoBadgeCounts(), 0);
}

TEST_F(MyPageTest, HandedInPagesOpenAndTheSettingsRowShowsTheUpdateMark) {
    auto page = openMyTab();
    ASSERT_TRUE(page);
    // Without makers the two rows open nothing (the launch sets the application's own).
    MWMyPageViewController::settingsPageMaker() = nullptr;
    MWMyPageViewController::recordingsPageMaker() = nullptr;
    ASSERT_TRUE(TestDriver::selectRow(page->categoryList(), ui::IndexPath{0, 0}));
    ASSERT_TRUE(TestDriver::selectRow(page->categoryList(), ui::IndexPath{5, 0}));
    EXPECT_EQ(top(), page);

    // The maker hands out this one object, so the page on top can be compared by identity and not
    // just by type.
    auto settings = std::make_shared<MWBaseViewController>();
    MWMyPageViewController::settingsPageMaker() = [settings] { return settings; };
    ASSERT_TRUE(TestDriver::selectRow(page->categoryList(), ui::IndexPath{5, 0}));
    EXPECT_EQ(top(), settings);
    advance(1);
    MWHelper::selectedNavigationController()->popViewController(false);
    advance(1);

    EXPECT_FALSE(cell(*page, 5, 0)->viewWithTag(MWMyPageViewController::kNewVersionTag));
    // The update mark depends on this value of the shared manager, which the page reads at
    // refreshView. It is put back to 0 below, which also checks that the mark goes away.
    MWCheckinManager::shareInstance()->updateTypeValue = 1;
    page->refreshView();
    auto settingsCell = cell(*page, 5, 0);
    ASSERT_TRUE(settingsCell->viewWithTag(MWMyPageViewController::kNewVersionTag));
    // A second refresh with the value unchanged must not add a second mark to the cell.
    // viewWithTag would find one either way, so the marks are counted.
    page->refreshView();
    settingsCell = cell(*page, 5, 0);
    int marks = 0;
    for (const auto& v : settingsCell->subviews())
        marks += v->tag() == MWMyPageViewController::kNewVersionTag;
    EXPECT_EQ(marks, 1);
    MWCheckinManager::shareInstance()->updateTypeValue = 0;
    page->refreshView();
    EXPECT_FALSE(cell(*page, 5, 0)->viewWithTag(MWMyPageViewController::kNewVersionTag));
}

TEST_F(MyPageTest, TheSignedInLineFollowsAgeSexAndRegion) {
    // The clock stands at 2014-05-01 in Shanghai.
    const int64_t jan2014 = 1388534400; // 2014-01-01 08:00 Shanghai
    const int64_t dec2001 = 1009800000; // 2001-12-31
    // The age is the difference of the years, not of full birthdays: on 2014-05-01 this child has
    // not had the June birthday, yet 2014 - 2002 gives 12. The date in 2001 gives 13, which is
    // shown as "12岁+".
    const int64_t jun2002 = 1022900000; // 2002-06-01
    struct Case {
        int64_t birthday, sex;
        std::optional<std::string> city;
        const char* expected;
    };
    // A birthday of 0 is unknown. Sex 1 reads as a boy, 2 and 7 as a girl, 0 and 3 as unknown. A
    // city that is absent and one that is empty both give "地点未知".
    const Case cases[] = {
        {jan2014, 1, "杭州", "0岁 男宝宝 杭州"},
        {jun2002, 2, "杭州", "12岁 女宝宝 杭州"},
        {dec2001, 2, std::nullopt, "12岁+ 女宝宝 地点未知"},
        {0, 0, "北京", "未知 未知 北京"},
        {0, 3, std::string(), "未知 未知 地点未知"},
        {jan2014, 7, "上海", "0岁 女宝宝 上海"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWMyHomePageLoginView::userInfoLine(c.birthday, c.sex, c.city), c.expected) << c.expected;
    }
    // A birthday 400 days ahead falls in 2015, where the years alone would give 2014 - 2015 = -1;
    // the age stays at 0.
    EXPECT_EQ(MWMyHomePageLoginView::converToAge(int64_t(kNoon) + 400 * 86400), 0);
}

TEST_F(MyPageTest, GuestHeaderShowsTheMarkAndStoredBirthdayAndOpensItsPages) {
    auto page = openMyTab();
    ASSERT_TRUE(page);
    auto header = page->headerView();
    EXPECT_FALSE(header->guestMark()->isHidden());
    EXPECT_FALSE(header->guestBlock()->isHidden());
    EXPECT_TRUE(header->userBlock()->isHidden());
    // launchLater() stores an age file without a date.
    EXPECT_EQ(header->birthdayLabel()->text(), "尚未设置年龄");
    // The file has to be written before the notification is posted, since the label is filled from
    // the file when the notification arrives.
    writeBirthdayFile(1293840000); // 2011-01-01 08:00 Shanghai
    core::NotificationCenter::defaultCenter().post(kNotificationUpdateBirthday);
    EXPECT_EQ(header->birthdayLabel()->text(), "2011-01-01");

    header->birthdayButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWAgeModifyViewController>(top()));
    advance(1);
    MWHelper::selectedNavigationController()->popViewController(false);
    advance(1);

    // A guest's avatar starts the sign-in page.
    header->avatarButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The sign-in page is held by the manager and is not pushed on this tab's stack, so the My
    // page is still on top.
    EXPECT_TRUE(GWSignUpManager::sharedInstance()->page());
    EXPECT_EQ(top(), page);
}

TEST_F(MyPageTest, SignedInHeaderOpensTheProfileAndLogoutShowsTheGuestAtOnce) {
    auto page = openMyTab();
    ASSERT_TRUE(page);
    writeLoginRecord();
    writeProfile("豆豆", 1293840000);
    // The login record and the profile must both be in place by now, because the header turns to
    // the signed-in user on this notification.
    core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
    auto header = page->headerView();
    EXPECT_TRUE(header->guestMark()->isHidden());
    EXPECT_FALSE(header->userBlock()->isHidden());
    EXPECT_EQ(header->nameLabel()->text(), "豆豆");
    // Born in 2011 and read in 2014 gives 3; the profile written here brings no sex and no region,
    // so both read as unknown.
    EXPECT_EQ(header->infoLabel()->text(), "3岁 未知 地点未知");

    header->userButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    auto form = std::dynamic_pointer_cast<MWLoginUserModifyController>(top());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->needBackButton());
    EXPECT_TRUE(form->hidesBottomBarWhenPushed());
    advance(1);
    MWHelper::selectedNavigationController()->popViewController(false);
    advance(1);

    GWSignUpManager::logOutTencent();
    // Only the queued work is run and the clock is not advanced, so a guest header that waited for
    // an animation or a timer would fail here.
    core::RunLoop::main()->runUntilIdle();
    auto guest = page->headerView();
    // Logging out replaces the header object. The old one is still held by this test, so the two
    // pointers can be compared, and the table has to show the new one.
    ASSERT_NE(guest, header);
    EXPECT_EQ(page->categoryList()->tableHeaderView(), guest);
    EXPECT_FALSE(guest->guestMark()->isHidden());
    EXPECT_TRUE(guest->userBlock()->isHidden());
}

// Signed in, the line's age is the child's, from the birthday the parent set on this device; the
// account's birthday counts only when none was set.
TEST_F(MyPageTest, TheSignedInAgeIsTheChildsStoredBirthdayOverTheAccounts) {
    auto page = openMyTab();
    ASSERT_TRUE(page);
    writeLoginRecord();
    const double childBirthday = 1293840000; // 2011-01-01: "3岁" on this fixture's clock
    struct Case {
        std::optional<double> stored;
        int64_t account;
        const char* line;
    };
    // Both known birthdays give different texts, 2014 - 2011 = 3 and 2014 - 2000 = 14, shown as
    // "12岁+", so the line tells which source was used.
    const Case cases[] = {
        {childBirthday, 946684800, "3岁 未知 地点未知"},  // an account born in 2000 (12岁+) loses
        {childBirthday, 0, "3岁 未知 地点未知"},          // an account with none
        {std::nullopt, 946684800, "12岁+ 未知 地点未知"}, // nothing set here: the account's
        {std::nullopt, 0, "未知 未知 地点未知"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The file is removed first, or the date from the case before would count as set in the
        // cases that store none.
        core::files::remove(core::AppFolders::documents() + "/ageDate/ageDate.plist");
        writeProfile("豆豆", c.account);            // mirrors a birthday into the file, as a profile does
        if (c.stored) writeBirthdayFile(*c.stored); // then the parent sets the child's
        core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
        // The header is asked for on each pass, because the page can replace it when the login
        // state changes.
        EXPECT_EQ(page->headerView()->infoLabel()->text(), c.line);
    }
}

TEST_F(MyPageTest, ThePulledListStretchesTheBackgroundAndTheBackdropFadesIn) {
    auto page = openMyTab();
    ASSERT_TRUE(page);
    auto& table = *page->categoryList();
    // The parentheses around the Rect keep the commas inside its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(page->stretchBg()->frame(), (ui::Rect{0, -13, 320, 113}));
    EXPECT_DOUBLE_EQ(page->statusBarBg()->alpha(), 0);

    table.setContentOffset(ui::Point{0, -50});
    // The callback is called by hand, so the check does not rest on the table reporting an offset
    // set from code.
    page->scrollViewDidScroll(table);
    // Pulled down by 50, the height grows from 113 to 163 and the width by the same ratio, to
    // about 461.6. Half of the extra width, about 70.8, goes to each side. The 163.0 keeps the
    // division from being done in whole numbers.
    const double width = 163.0 * 320 / 113;
    EXPECT_EQ(page->stretchBg()->frame(), (ui::Rect{-(width - 320) / 2, 0, width, 163}));

    table.setContentOffset(ui::Point{0, 23});
    page->scrollViewDidScroll(table);
    // Scrolled up, the background moves with the list, 23 points up for an offset of 23, and its
    // height is still the 163 of the pull.
    EXPECT_DOUBLE_EQ(page->stretchBg()->frame().origin.y, -23);
    EXPECT_DOUBLE_EQ(page->stretchBg()->frame().size.height, 163);
    // Half of the 0.9 that the backdrop has at an offset of 60, so it fades in with the distance
    // and does not switch on.
    EXPECT_NEAR(page->statusBarBg()->alpha(), 0.45, 1e-9);
    table.setContentOffset(ui::Point{0, 60});
    page->scrollViewDidScroll(table);
    EXPECT_NEAR(page->statusBarBg()->alpha(), 0.9, 1e-9);

    // The offset is still 60 here, so it is leaving the page, not scrolling back, that hides the
    // background and clears the backdrop.
    page->viewWillDisappear(false);
    EXPECT_TRUE(page->stretchBg()->isHidden());
    EXPECT_DOUBLE_EQ(page->statusBarBg()->alpha(), 0);
}

} // namespace
} // namespace account_test
