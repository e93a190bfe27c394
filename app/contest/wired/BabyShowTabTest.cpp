// The baby-show tab against the local content server: rows from the rank classes, one request per refresh
// tick, the message badge sum, and empty and failed answers (never blank, never waiting for ever).
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/community/MWMessageCenterManage.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/contest/wired/ContestScreenTestSupport.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/kit/common/MWBadgeImageView.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testing/content-server/ContestCatalogue.h"

namespace {

using content_server::ContestCatalogue;

class BabyShowTabTest : public contest_test::CachedContestScreenTest<MWBabyShowViewController> {
protected:
    void SetUp() override {
        CachedContestScreenTest::SetUp();
        (void)core::UserDefaults::standard()->setInteger(MWBabyShowViewController::kMessageCountKey, 0);
    }
    // Counts the 538 requests and answers them with `answer` (the sample classes when null).
    void countClassRequests(core::Json answer = nullptr) {
        server_->protocol().handleCommand(538, [this, answer](const core::Json&) {
            ++classRequests;
            if (!answer.is_null()) return answer;
            ContestCatalogue catalogue(core::Clock::current(), "http://127.0.0.1:9/a.mp3");
            auto classes = catalogue.rankClasses(6);
            return core::Json{
                {"ret", 0}, {"stamp", 3}, {"response", {{"total", classes.size()}, {"itemlist", classes}}}};
        });
    }
    void openTab() {
        screen = std::make_shared<MWBabyShowViewController>();
        show(screen);
        core::RunLoop::main()->runUntilIdle();
        waitForAnswer();
    }
    static void postMessages(int64_t count) {
        core::NotificationCenter::defaultCenter().post(kMWMessageCenterNotification, {},
                                                       core::Json{{"newmsg", true}, {"count", count}});
    }

    std::atomic<int> classRequests{0};
};

TEST_F(BabyShowTabTest, RowsFromTheClassesAndTheirTaps) {
    countClassRequests();
    openTab();
    EXPECT_EQ(classRequests, 1) << "the first load asks once, even though the cache was empty";
    ASSERT_EQ(screen->classes().size(), 3u);
    EXPECT_FALSE(screen->isWaiting());
    auto row =
        std::dynamic_pointer_cast<MWBabyshowHomeCell>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel()->text(), "编辑推荐");
    ASSERT_EQ(row->tiles().size(), 6u);
    EXPECT_EQ(row->scrollView()->contentSize().width, 88 * 6 - 6);
    EXPECT_EQ(row->tiles()[1]->frame().x(), 88);

    row->onTap(row->tiles()[2]);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], screen->classes()[0]->storyChildren[2]->recordID);

    // The same class object again leaves the row as it is (its tiles are not rebuilt).
    auto firstTile = row->tiles()[0];
    row->setCellData(screen->classes()[0]);
    EXPECT_EQ(row->tiles()[0], firstTile);

    // A row opens its class's rank list with the tab's own class object.
    screen->didSelectRowAtIndexPath(*screen->tableView(), {0, 1});
    auto rankList = std::dynamic_pointer_cast<MWRankListController>(nav->topViewController());
    ASSERT_TRUE(rankList);
    EXPECT_EQ(rankList->rankClass(), screen->classes()[1]);
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return !rankList->isRequesting(); }, std::chrono::seconds(20)));
    advance(1);
}

TEST_F(BabyShowTabTest, OneRequestPerRefreshTickWhileShown) {
    countClassRequests();
    openTab();
    ASSERT_EQ(classRequests, 1);
    ui::TestDriver::advance(MWBabyShowViewController::kRefreshInterval - 1, 0);
    EXPECT_EQ(classRequests, 1);
    ui::TestDriver::advance(1, 0);
    waitForAnswer();
    EXPECT_EQ(classRequests, 2);
    ui::TestDriver::advance(MWBabyShowViewController::kRefreshInterval, 0);
    waitForAnswer();
    EXPECT_EQ(classRequests, 3);

    // Hidden behind a pushed screen: no timer, no requests; the cache is not empty, so none on return.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_FALSE(screen->isTimerRunning());
    ui::TestDriver::advance(MWBabyShowViewController::kRefreshInterval * 3, 0);
    EXPECT_EQ(classRequests, 3);
    nav->popViewController(false);
    EXPECT_TRUE(screen->isTimerRunning());
    EXPECT_EQ(classRequests, 3);
}

TEST_F(BabyShowTabTest, MessageBadgeShowsTheStoredSum) {
    account_test::writeLoginRecord();
    account_test::writeProfile("Kid");
    (void)core::UserDefaults::standard()->setInteger(MWBabyShowViewController::kMessageCountKey, 2);
    countClassRequests();
    openTab();
    EXPECT_EQ(screen->headerView()->badgeText(), "2");
    postMessages(3);
    EXPECT_EQ(core::UserDefaults::standard()->integer(MWBabyShowViewController::kMessageCountKey), 5);
    // A badge already shown follows the stored sum: it never keeps the number it was first made with.
    EXPECT_EQ(screen->headerView()->badgeText(), "5");
    postMessages(1);
    EXPECT_EQ(core::UserDefaults::standard()->integer(MWBabyShowViewController::kMessageCountKey), 6);
    EXPECT_EQ(screen->headerView()->badgeText(), "6");
    auto myPage = screen->headerView()->button(2);
    size_t badges = 0;
    for (const auto& v : myPage->subviews())
        badges += std::dynamic_pointer_cast<MWBadgeImageView>(v) ? 1 : 0;
    EXPECT_EQ(badges, 1u) << "one badge on the my-page button, not one per count";
    screen->removeMessageBadgeIcon();
    postMessages(1);
    EXPECT_EQ(screen->headerView()->badgeText(), "7");

    // Signed out: the next appearance removes it, and counts still add up without a badge.
    core::NotificationCenter::defaultCenter().post("MWAccountLogoutNotification");
    EXPECT_EQ(screen->headerView()->badgeText(), "");
}

TEST_F(BabyShowTabTest, EmptyAndFailedAnswersNeverLeaveItWaiting) {
    // No "response": the waiting view goes, only the header stays, no error view.
    countClassRequests(core::Json{{"ret", 0}});
    openTab();
    EXPECT_FALSE(screen->isWaiting());
    EXPECT_FALSE(screen->errorView());
    EXPECT_TRUE(screen->classes().empty());
    nav.reset();
    screen.reset();
    window.reset();

    // A failure with nothing shown: the retry view below the header; a tap asks again.
    countClassRequests(core::Json{{"ret", 5}});
    openTab();
    EXPECT_FALSE(screen->isWaiting());
    ASSERT_TRUE(screen->errorView());
    EXPECT_EQ(screen->errorView()->frame().y(), MWBabyShowPlayView::kHeight);
    countClassRequests();
    screen->retryAction();
    EXPECT_TRUE(screen->isWaiting());
    waitForAnswer();
    EXPECT_FALSE(screen->errorView());
    EXPECT_FALSE(screen->isWaiting());
    EXPECT_EQ(screen->classes().size(), 3u);

    // A failed refresh keeps the rows.
    countClassRequests(core::Json{{"ret", 5}});
    screen->fetchData();
    waitForAnswer();
    EXPECT_EQ(screen->classes().size(), 3u);
    EXPECT_FALSE(screen->errorView());
    // ...and the app-wide bar says so, on the window.
    const auto bar = MWDownLoadAlertView::sharedAlertView();
    EXPECT_EQ(bar->superview(), window);
    EXPECT_TRUE(bar->tipShow());
    EXPECT_EQ(bar->currentText(), "网络错误，请重试");
}

} // namespace
