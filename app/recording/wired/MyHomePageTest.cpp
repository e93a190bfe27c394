// The own baby-show page against the content server: the first page and the pull-up (command 508), the
// work menus and their information texts, sharing a work by text message, deleting a work (command 534) with
// its waiting panel, the message-centre count and the invitation row.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWOtherPersonalHeaderCell.h"
#include "app/account/wired/WorkPagesTestSupport.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/kit/common/MWMessageComposeController.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/UploadServant.h"

namespace account_test {
namespace {

// Runs the real page controller on the navigation stack against an in-process server, then reads
// back its rows, menus and alerts and the requests that arrived. A case sets up the answers with
// serveWorks before it opens the page, because the push itself sends the first request. Loads and
// deletes run asynchronously: a case triggers one, can look at the state in between, and calls
// settle before it checks the outcome. Requests of command 508 gather in requests_, deletes in the
// process-wide UploadServant, which setup and teardown both reset so that nothing passes from one
// case to the next.
class MyHomePageTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        content_server::UploadServant::shared().reset();
        requests_ = std::make_shared<SeenRequests>();
        launchLater();
        // These cases count the page's own requests: the check of the uploaded list that the launch wires
        // (its own requests of the same command) has its own test.
        MWMyHomePageController::uploadedListCheck() = nullptr;
        // The page requests works for a signed-in user and nothing for a guest, so the login
        // record has to be in place before openPage.
        writeLoginRecord();
        writeProfile("豆豆", 0, "http://127.0.0.1:1/figure.png");
    }
    void TearDown() override {
        // Lets the launch's animations (the splash leaves once the clock moves) end inside the case.
        advance(5);
        server_->protocol().reset();
        content_server::UploadServant::shared().reset();
        CommandServerTest::TearDown();
    }

    // Answers command 508 with `total` works of ids 1..total after "lastid", "percount" a page; work i has
    // review state i % 3 (0 passed, 1 rejected, 2 under review) and is entered in contest 1 when passed. From
    // request `failFrom` on, requests answer ret 1.
    void serveWorks(int total, size_t failFrom = SIZE_MAX) {
        // With four works, 1 and 4 are rejected, 2 is under review and 3 is passed with gameid 1.
        // failFrom counts requests from zero: 1 lets the first page through and fails the pull-up,
        // while SIZE_MAX fails none.
        serveWorkPages(server_->protocol(), 508, requests_, total, failFrom, [](int id) {
            return core::Json{{"id", id},
                              {"name", "作品" + std::to_string(id)},
                              {"state", id % 3},
                              {"gameid", id % 3 == 0 ? 1 : 0},
                              {"shareurl", "http://127.0.0.1:1/share/" + std::to_string(id)}};
        });
    }

    std::shared_ptr<MWMyHomePageController> openPage() {
        auto page = MWMyHomePageController::initWithUserId(4096);
        MWHelper::selectedNavigationController()->pushViewController(page, false);
        settle(page);
        return page;
    }

    // Runs the main loop until neither a page request nor a delete is under way. It returns at
    // once when nothing is running, so call it after the step that starts the work. A timeout is
    // recorded as a failure but the case goes on.
    static void settle(const std::shared_ptr<MWMyHomePageController>& page) {
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [&] { return !page->hasPageAction() && !page->hasDeleteAction(); }, std::chrono::seconds(10)));
    }

    // Asks the data source for the cell, so the row need not be scrolled into view. Row 0 of
    // section 1 is the invitation, so row r shows uploads()[r - 1]; with ids from 1 that is work r
    // until one is deleted.
    static std::shared_ptr<MWMyParticipatedCell> row(const std::shared_ptr<MWMyHomePageController>& page,
                                                     int r) {
        return std::dynamic_pointer_cast<MWMyParticipatedCell>(
            page->cellForRowAtIndexPath(*page->tableView(), ui::IndexPath{1, r}));
    }

    // Joins title and message with a bar, so a leading bar means an empty title and a trailing one
    // an empty message. An empty result means that no alert is up.
    static std::string topAlertText() {
        auto alert = ui::Application::shared().topAlert();
        return alert ? alert->title() + "|" + alert->message() : "";
    }

    std::shared_ptr<SeenRequests> requests_;
};

TEST_F(MyHomePageTest, PagesOf99WithAPullUpAfterTheLastWork) {
    serveWorks(120);
    auto page = openPage();
    EXPECT_FALSE(page->isWaiting());
    ASSERT_EQ(page->uploads().size(), 99u);
    EXPECT_TRUE(page->canAddMore());
    ASSERT_TRUE(page->loadMoreFooterView());
    // 99 loaded works plus the invitation row make 100.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), 100);
    ASSERT_TRUE(row(page, 0)->hintView());
    EXPECT_FALSE(row(page, 0)->hintView()->isHidden()) << "the invitation row first";
    EXPECT_EQ(row(page, 1)->title()->text(), "作品1");
    // The header cell shows the server's total of 120, not the 99 works loaded so far.
    auto totals = std::dynamic_pointer_cast<MWOtherPersonalHeaderCell>(
        page->cellForRowAtIndexPath(*page->tableView(), ui::IndexPath{0, 0}));
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->title()->text(), "我的作品 120");

    // Calls the footer's callback directly instead of dragging the table. The second request
    // continues after id 99 and brings works 100 to 120; 99 + 21 reaches the total, so the footer
    // has to go.
    page->loadMoreTableFooterDidTriggerRefresh();
    settle(page);
    auto seen = requests_->all();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["lastid"], 0);
    EXPECT_EQ(seen[0]["percount"], 99);
    EXPECT_EQ(seen[1]["lastid"], 99);
    EXPECT_EQ(page->uploads().size(), 120u);
    EXPECT_FALSE(page->canAddMore());
    EXPECT_FALSE(page->loadMoreFooterView());
}

TEST_F(MyHomePageTest, AFailedPullUpKeepsTheListAndLetsTheFooterLoadAgain) {
    serveWorks(120, 1);
    auto page = openPage();
    ASSERT_EQ(page->uploads().size(), 99u);
    page->loadMoreTableFooterDidTriggerRefresh();
    // Shows that the pull-up really sent a request. Without this check settle could return at
    // once, and the unchanged 99 works would prove nothing about a failure.
    EXPECT_TRUE(page->hasPageAction());
    settle(page);
    EXPECT_EQ(page->uploads().size(), 99u);
    // The page's reloading flag and the footer's state are separate, and a failed request has to
    // put both back.
    EXPECT_FALSE(page->reloading());
    ASSERT_TRUE(page->loadMoreFooterView());
    EXPECT_EQ(page->loadMoreFooterView()->state(), MWLoadMoreFooterView::State::Normal);
}

TEST_F(MyHomePageTest, NoWorksShowsOnlyTheInvitationAndSignedOutRequestsNothing) {
    serveWorks(0);
    auto page = openPage();
    EXPECT_TRUE(page->uploads().empty());
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), 1);
    EXPECT_FALSE(page->loadMoreFooterView());
    EXPECT_EQ(requests_->all().size(), 1u);

    // requests_ is not cleared here, so the count staying at 1 means that the guest page added no
    // request of its own.
    GWSignUpManager::logOutTencent();
    auto guest = MWMyHomePageController::initWithUserId(4096);
    MWHelper::selectedNavigationController()->pushViewController(guest, false);
    EXPECT_FALSE(guest->hasPageAction());
    EXPECT_EQ(requests_->all().size(), 1u);
}

TEST_F(MyHomePageTest, MenusFollowTheReviewStateAndContestEntry) {
    // clang-format off
    struct Case { int32_t verifyType; int32_t gameID; int type; std::vector<int32_t> functions; };
    // A passed work gets type 0 with a contest and type 1 without; review state 2 gives type 2 and
    // state 1 gives type 3. As the steps here and in the later cases show, function 1 tells the
    // counts, 2 shares, 5 deletes, 10 tells the review state and 18 is the grey share.
    const Case cases[] = {
        {0, 3, 0, {1, 2, 5}},
        {0, 0, 1, {2, 5}},
        {2, 0, 2, {10, 2, 5}},
        {1, 0, 3, {10, 18, 5}},
    };
    // clang-format on
    for (const auto& c : cases) {
        MWParticipatedData work;
        work.verifyType = c.verifyType;
        work.gameID = c.gameID;
        EXPECT_EQ(MWMyHomePageController::menuTypeForWork(work), c.type);
        EXPECT_EQ(MWNewStoryMenuView::initWithType(c.type)->rowFunctionTypes(), c.functions) << c.type;
    }

    serveWorks(4);
    auto page = openPage();
    ASSERT_EQ(page->uploads().size(), 4u);
    // Work 3 is a passed contest entry; the contest is not in the cached list: only the counts.
    auto entry = row(page, 3);
    page->popMenuBtnPressed(*entry);
    ASSERT_TRUE(page->menuView());
    EXPECT_EQ(page->menuView()->title(), "作品3");
    page->selectEvent(*page->menuView(), 1);
    EXPECT_EQ(topAlertText(), "|赞:0 收听:0 分享:0 评论:0");
    // Each alert is closed before the next step, so that topAlertText reads the new alert and not
    // the one before it.
    ui::Application::shared().topAlert()->clickButtonAtIndex(0);

    // Work 2 is under review, work 1 rejected without a note.
    page->popMenuBtnPressed(*row(page, 2));
    page->selectEvent(*page->menuView(), 10);
    EXPECT_EQ(topAlertText(), "|您的录音已提交，我们会尽快审核");
    ui::Application::shared().topAlert()->clickButtonAtIndex(0);
    page->popMenuBtnPressed(*row(page, 1));
    page->selectEvent(*page->menuView(), 10);
    EXPECT_EQ(topAlertText(), "|对不起，您上传的内容不适合展示出来。");
    ui::Application::shared().topAlert()->clickButtonAtIndex(0);
    // The rejected work's grey share item does nothing.
    page->selectEvent(*page->menuView(), 18);
    EXPECT_FALSE(ui::Application::shared().topAlert());
    // A share that starts sets operatingRecord, as the case without text messages checks, so an
    // empty one here means that the grey item began nothing.
    EXPECT_FALSE(page->operatingRecord());
}

TEST_F(MyHomePageTest, TheTextMessageShareShowsAComposerThatClosesAndIsLetGo) {
    serveWorks(3);
    auto page = openPage();
    ASSERT_EQ(page->uploads().size(), 3u);
    // Work 3 passed: its menu's "分享" opens the share panel, whose "短信" composes the message.
    page->popMenuBtnPressed(*row(page, 3));
    // The clock moves by hand here, so the menu, the panel and the composer each get a second to
    // arrive before the next tap looks for their text.
    advance(1);
    ASSERT_TRUE(ui::TestDriver::tapText("分享"));
    advance(1);
    ASSERT_TRUE(ui::TestDriver::tapText("短信"));
    advance(1);
    // Held weakly so that the test itself does not keep the composer alive; the last check could
    // not pass with a strong pointer here.
    std::weak_ptr<sdk::MessageComposer> composer = sdk::MessageComposer::presentedComposer();
    ASSERT_FALSE(composer.expired()) << topAlertText();
    const std::string body =
        "来听听我家宝宝在#蓝豆豆呀#里的录音《作品3》,真是太棒了!http://127.0.0.1:1/share/3";
    EXPECT_EQ(composer.lock()->body(), body);
    auto screen = MWMessageComposeController::showing(*composer.lock());
    ASSERT_TRUE(screen) << "on a screen the person sees";
    EXPECT_TRUE(screen->isOnScreen());
    EXPECT_EQ(screen->bodyView()->text(), body);
    EXPECT_TRUE(ui::TestDriver::isVisible(*screen->sendButton()));

    ASSERT_TRUE(ui::TestDriver::tap(screen->cancelButton()));
    advance(1);
    EXPECT_FALSE(screen->isOnScreen());
    // Drops the test's own hold on the screen first, since a screen that is still referenced could
    // keep its composer alive.
    screen.reset();
    EXPECT_FALSE(page->composer());
    EXPECT_FALSE(sdk::MessageComposer::presentedComposer());
    EXPECT_TRUE(composer.expired()) << "let go once it finished";
}

TEST_F(MyHomePageTest, WithoutTextMessagesTheShareSaysWhyInTheAlertsTitle) {
    serveWorks(3);
    auto page = openPage();
    page->popMenuBtnPressed(*row(page, 3));
    page->selectEvent(*page->menuView(), 2);
    ASSERT_TRUE(page->operatingRecord());
    struct Case {
        bool available;
        const char* title;
    };
    // With the first flag true and the second false the title says that the device has no text
    // messages; with both false it says that the system is too old.
    const Case cases[] = {{true, "设备没有短信功能"}, {false, "iOS版本过低,iOS4.0以上才支持程序内发送短信"}};
    for (const auto& c : cases) {
        sdk::MessageComposer::setAvailable(c.available, false);
        // Goes straight to the panel's item, so the work chosen once above serves both rounds. The
        // expected text ends in a bar because the whole explanation stands in the title.
        page->shareItemClick(895);
        EXPECT_EQ(topAlertText(), std::string(c.title) + "|");
        ASSERT_TRUE(ui::Application::shared().topAlert());
        EXPECT_EQ(ui::Application::shared().topAlert()->numberOfButtons(), 1);
        EXPECT_EQ(ui::Application::shared().topAlert()->buttonTitleAtIndex(0), "我知道了");
        ui::Application::shared().topAlert()->clickButtonAtIndex(0);
        EXPECT_FALSE(sdk::MessageComposer::presentedComposer());
    }
    // The availability is static state shared by the process, so it is put back for the cases that
    // do compose a message.
    sdk::MessageComposer::setAvailable(true, true);
}

TEST_F(MyHomePageTest, DeleteRemovesTheRowAndAFailedOneTellsTheUser) {
    serveWorks(3);
    auto page = openPage();
    ASSERT_EQ(page->uploads().size(), 3u);

    // The middle work of three is deleted, so removing the first or the last by mistake would show
    // in the ids left over.
    page->popMenuBtnPressed(*row(page, 2));
    page->selectEvent(*page->menuView(), 5);
    EXPECT_EQ(topAlertText(), "录音删除|确定要删除吗？");
    ui::Application::shared().topAlert()->clickButtonAtIndex(1);
    // Checked before settle, while the request is still running, because the waiting panel is
    // examined in that state.
    ASSERT_TRUE(page->hasDeleteAction());
    auto hud = page->view()->viewWithTag(MWMyHomePageController::kDeleteHudTag);
    ASSERT_TRUE(hud);
    // A busy box 10 points below the page's centre, its spinner and text inside it.
    const ui::Rect bounds = page->view()->bounds();
    // For a page of 320 by 480, for example, the box starts at x = (320 - 120) / 2 = 100 and y =
    // (480 - 100) / 2 + 10 = 200.
    EXPECT_EQ(hud->frame(),
              (ui::Rect{(bounds.size.width - 120) / 2, (bounds.size.height - 100) / 2 + 10, 120, 100}));
    EXPECT_EQ(ui::TestDriver::findAll<ui::ActivityIndicatorView>(hud).size(), 1u);
    for (const auto& part : hud->subviews()) {
        const ui::Rect f = part->frame();
        EXPECT_TRUE(f.origin.x >= 0 && f.origin.y >= 0 && f.origin.x + f.size.width <= 120 &&
                    f.origin.y + f.size.height <= 100);
    }
    EXPECT_TRUE(ui::TestDriver::findView("删除中", hud));
    // A second delete cannot start while one runs.
    page->popMenuBtnPressed(*row(page, 1));
    page->selectEvent(*page->menuView(), 5);
    ui::Application::shared().topAlert()->clickButtonAtIndex(1);
    settle(page);
    // The server saw one delete, for work 2: the confirmed delete of work 1 was dropped while the
    // first ran, not queued behind it.
    auto deletes = content_server::UploadServant::shared().deletes();
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0]["id"], 2);
    ASSERT_EQ(page->uploads().size(), 2u);
    // The deleted work leaves, not the one whose menu was opened while it ran.
    EXPECT_EQ(page->uploads()[0]->recordID, 1);
    EXPECT_EQ(page->uploads()[1]->recordID, 3);
    // The total is a number of its own beside the list and has to drop with it, from 3 to 2.
    EXPECT_EQ(page->userData()->total, 2);
    // After a success the panel outlasts the request and is gone 1.1 seconds later; after the
    // failure below it is gone as soon as the request ends.
    EXPECT_TRUE(page->view()->viewWithTag(MWMyHomePageController::kDeleteHudTag));
    advance(1.1);
    EXPECT_FALSE(page->view()->viewWithTag(MWMyHomePageController::kDeleteHudTag));

    content_server::UploadServant::shared().setDeleteReturnCode(3);
    page->popMenuBtnPressed(*row(page, 1));
    page->selectEvent(*page->menuView(), 5);
    ui::Application::shared().topAlert()->clickButtonAtIndex(1);
    settle(page);
    EXPECT_FALSE(page->view()->viewWithTag(MWMyHomePageController::kDeleteHudTag));
    EXPECT_EQ(ui::Application::shared().toastHistory().back(), "删除失败");
    EXPECT_EQ(page->uploads().size(), 2u);
    // The next delete can run.
    content_server::UploadServant::shared().setDeleteReturnCode(0);
    page->popMenuBtnPressed(*row(page, 1));
    page->selectEvent(*page->menuView(), 5);
    ui::Application::shared().topAlert()->clickButtonAtIndex(1);
    settle(page);
    EXPECT_EQ(page->uploads().size(), 1u);
}

TEST_F(MyHomePageTest, MessageCountsAddUpAndOpeningTheCentreResetsThem) {
    serveWorks(0);
    MWUserDefaults::setInteger(3, MWMyHomePageController::kMessageCountKey);
    auto page = openPage();
    // The page has to be open before the post, since it is the page that adds the count to the
    // stored one: 3 + 2 = 5.
    core::NotificationCenter::defaultCenter().post(MWMyHomePageController::kMessageCenterNotification, {},
                                                   core::Json{{"count", 2}});
    EXPECT_EQ(MWUserDefaults::integerForKey(MWMyHomePageController::kMessageCountKey), 5);
    page->msgClicked();
    EXPECT_EQ(MWUserDefaults::integerForKey(MWMyHomePageController::kMessageCountKey), 0);
    EXPECT_NE(top(), page);
}

} // namespace
} // namespace account_test
