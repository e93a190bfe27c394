// The message centre page over the user's cache file: its rows, the reply box and the errors of a load.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWMessageCells.h"
#include "app/community/messages/MWMessageCenterController.h"
#include "app/community/messages/MWMessageCenterData.h"
#include "app/community/messages/MWMessageCenterFootAction.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/KeyboardWindowTestSupport.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/MessageServant.h"

namespace {

using content_server::MessageServant;

// Drives the message centre page in a 320 by 480 window with a signed-in user 4096. A test writes
// messages into that user's cache file before it opens the page, because the rows come from the
// file. It then selects rows, types and pulls through the test driver. Replies and failures have
// to be set on the content server before the load that is to meet them; the test then runs the
// main loop until the page stops reloading, while animations move with the driver's clock. The
// last test needs no page and checks how a recording's reply is parsed.
core::Json pageMessage(int32_t id, int type, int32_t newReply = 0) {
    return {{"id", id},       {"type", type},        {"title", "sender" + std::to_string(id)},
            {"text", "text"}, {"ctime", 1500000000}, {"story_id", MessageServant::kSampleRecording},
            {"ex", 80001},    {"ex1", newReply},     {"send_user", 5001}};
}

// Gives each test a new window and signed-in user; the page comes later through open(), so that
// the test can fill the cache first.
class MessagePageTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        ui::Application::reset();
        // The same id 4096 names the cache file in cache() and the server queue in the tests, so
        // the three have to change together.
        account_test::writeLoginRecord("ticket-1", "open-1", "4096");
        account_test::writeProfile("Bao");
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        // The notices are put on the key window, so this has to be one before a page is opened.
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The comment action is shared, so it is ended here and does not reach into the next test.
        MWPostCommentAction::destoryAction();
        // Long enough for a notice to slide in, be shown and slide out, with a second to spare,
        // before the shared bar is destroyed.
        ui::TestDriver::advance(MWDownLoadAlertView::kDisplayDuration +
                                2 * MWDownLoadAlertView::kSlideDuration + 1);
        MWDownLoadAlertView::destroySharedAlertView();
        // The test's references go from the inside out: page, navigation controller, window. The
        // application is reset after that, when the fixture holds none of them.
        page.reset();
        nav.reset();
        window.reset();
        ui::Application::reset();
        ServerCallTest::TearDown();
    }
    void cache(const std::vector<core::Json>& messages) {
        std::vector<std::shared_ptr<MWMessageCenterData>> list;
        for (const auto& m : messages)
            list.push_back(MWMessageCenterData::fromDictionary(m));
        // A failed assertion leaves only this helper, not the test that called it, so the test
        // goes on and reports further failures.
        ASSERT_TRUE(MWMessageCenterData::writeCache("4096", list, static_cast<int32_t>(list.size())));
    }
    // Builds a new page on each call. A test that rewrites the cache calls it again to see the new
    // rows.
    void open() {
        page = std::make_shared<MWMessageCenterController>();
        nav = ui::NavigationController::create(page);
        window->setRootViewController(nav);
        ui::TestDriver::runDue();
    }
    static void advance(double seconds) { ui::TestDriver::advance(seconds); }
    // Asks the page for the cell directly, so a row need not be scrolled into view. The result is
    // null if the cell is of another class.
    std::shared_ptr<MWMessageCenterCell> row(int i) {
        return std::dynamic_pointer_cast<MWMessageCenterCell>(
            page->cellForRowAtIndexPath(*page->tableView(), ui::IndexPath{0, i}));
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<MWMessageCenterController> page;
};

TEST_F(MessagePageTest, WithoutMessagesTheEmptyTextShowsAndNothingIsLoaded) {
    open();
    EXPECT_TRUE(page->itemArray().empty());
    EXPECT_TRUE(ui::TestDriver::findView("您还没有收到任何消息哦"));
    EXPECT_FALSE(ui::TestDriver::findButton("清空"));
    // Opening the page reads the cache and starts no request of its own.
    EXPECT_FALSE(page->isReloading());
}

// "清空" is the base screen's text button and reads on the bar (a bare white title did not show on it).
TEST_F(MessagePageTest, TheClearButtonReadsOnTheBar) {
    cache({pageMessage(1, 1)});
    open();
    auto clear = ui::TestDriver::findButton("清空");
    ASSERT_TRUE(clear);
    // The same object, so the button found by its text is the base screen's and not a second one
    // with that title.
    EXPECT_EQ(clear, page->rightItemButton());
    std::vector<std::string> faint;
    // The audit covers the whole screen; findings on other views or of other rules are left out.
    for (const auto& f : ui::ScreenAudit().run().findings) {
        if (f.rule == ui::AuditRule::LowContrast && f.reason.find("清空") != std::string::npos) {
            faint.push_back(f.viewPath + ": " + f.reason);
        }
    }
    // Comparing lists instead of a count makes a failure print the view path and the reason.
    EXPECT_EQ(faint, std::vector<std::string>{});
}

// The page is built at the screen's size and then laid under the bar: the list must end inside the window, or
// its last rows could never be scrolled into view.
TEST_F(MessagePageTest, TheListEndsInsideTheWindow) {
    std::vector<core::Json> many;
    for (int i = 1; i <= 15; ++i)
        many.push_back(pageMessage(i, 1));
    cache(many);
    open();
    const auto table = page->tableView();
    // Converting to a null view gives window coordinates, in which the window's foot is at 480.
    const auto inWindow = table->convertRect(table->bounds(), nullptr);
    EXPECT_EQ(inWindow.origin.y + inWindow.size.height, 480.0) << "no blank band under the list";
    // Keeps a list that merely touches the foot with a sliver of height from passing.
    EXPECT_GT(inWindow.size.height, 300.0);
}

TEST_F(MessagePageTest, RowsShowEachKindOfMessageAndTheFooterFromFiveOn) {
    // The second message differs from the first just in its ex1 of 77, and that turns its action
    // label from the comment wording into the reply wording. The third is a system notice. The
    // fourth, of type 9, counts as a row but its cell is not looked at.
    cache({pageMessage(1, 1), pageMessage(2, 1, 77), pageMessage(3, 2), pageMessage(4, 9)});
    open();
    ASSERT_EQ(page->itemArray().size(), 4u);
    EXPECT_FALSE(page->canAddMore());
    EXPECT_TRUE(ui::TestDriver::findButton("清空"));
    struct Case {
        int row;
        std::string title, action;
        bool actionHidden;
    };
    // The system row shows a fixed title in place of the stored "sender3" and hides the action
    // label.
    for (const Case& c : {Case{0, "sender1", "评论了你:", false}, Case{1, "sender2", "回复了你:", false},
                          Case{2, "系统消息", "", true}}) {
        SCOPED_TRACE(c.row);
        auto cell = row(c.row);
        EXPECT_EQ(cell->title()->text(), c.title);
        EXPECT_EQ(cell->replay()->isHidden(), c.actionHidden);
        if (!c.actionHidden) {
            EXPECT_EQ(cell->replay()->text(), c.action);
        }
    }
    // A comment row after the cell showed a system notice shows its action label again.
    auto reused = row(2);
    // The cell that hid its label for the notice now gets the data of a comment, as happens when a
    // table reuses cells. The hidden state has to be undone, not just the text set.
    reused->setMessageCenterData(page->itemArray()[0]);
    reused->update(ui::Rect{0, 0, 320, 85});
    EXPECT_FALSE(reused->replay()->isHidden());

    cache({pageMessage(1, 1), pageMessage(2, 1), pageMessage(3, 1), pageMessage(4, 1), pageMessage(5, 1)});
    open();
    EXPECT_TRUE(page->canAddMore());
}

TEST_F(MessagePageTest, AReplyGoesToTheCommentOfTheMessage) {
    cache({pageMessage(1, 1)});
    open();
    // Selecting a comment row opens an action sheet; the reply box does not exist until its button
    // is clicked.
    ASSERT_TRUE(ui::TestDriver::selectRow(page->tableView(), ui::IndexPath{0, 0}));
    ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("回复评论"));
    ASSERT_TRUE(page->inputView());
    EXPECT_EQ(page->inputView()->placeholder(), "回复sender1:");
    ASSERT_TRUE(ui::TestDriver::typeText(page->inputView(), "谢谢"));
    ASSERT_TRUE(ui::TestDriver::pressReturn(page->inputView()));
    ASSERT_TRUE(core::RunLoop::main()->runUntil([] { return MessageServant::shared().posts().size() == 1; },
                                                std::chrono::milliseconds(10000)));
    // reply_id is the message's ex, 80001, and not its own id, 1; story_id is passed on unchanged.
    EXPECT_EQ(
        MessageServant::shared().posts()[0],
        (core::Json{{"msg", "谢谢"}, {"reply_id", 80001}, {"story_id", MessageServant::kSampleRecording}}));

    // A blank reply is not sent.
    ASSERT_TRUE(ui::TestDriver::selectRow(page->tableView(), ui::IndexPath{0, 0}));
    ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("回复评论"));
    ASSERT_TRUE(ui::TestDriver::typeText(page->inputView(), "   "));
    // Return on three blanks posts nothing. The idle run gives a wrongly started request the
    // chance to show, and the count stays at 1.
    ASSERT_TRUE(ui::TestDriver::pressReturn(page->inputView()));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(MessageServant::shared().posts().size(), 1u);
}

TEST_F(MessagePageTest, ARepliesLengthStopsAt140Characters) {
    struct Case {
        size_t have, adding;
        bool accepted;
        size_t after;
    };
    // The limit of 140 is inclusive: 139 and one more are accepted. The check runs before the
    // insertion, so the text still has 139 afterwards. A text already at 150 is cut to 140 and the
    // addition refused. An addition is taken whole or not at all: 100 and 41 make 141, so the text
    // stays at 100.
    for (Case c : {Case{139, 1, true, 139}, Case{140, 1, false, 140}, Case{150, 1, false, 140},
                   Case{100, 41, false, 100}}) {
        SCOPED_TRACE(c.have);
        std::string text;
        // This character takes three bytes in UTF-8 but is one UTF-16 unit, so a limit counted in
        // bytes would fail these cases.
        for (size_t i = 0; i < c.have; ++i)
            text += "字";
        EXPECT_EQ(MWMessageCenterController::acceptsReplyChange(text, ui::TextRange{c.have, 0},
                                                                std::string(c.adding, 'a')),
                  c.accepted);
        // The text is passed by reference and may be shortened by the call, so its length is
        // measured after it.
        EXPECT_EQ(core::utf16Length(text), std::min(c.after, c.have));
    }
}

TEST_F(MessagePageTest, AnExpiredLoginLogsOutAndOffersTheLogin) {
    cache({pageMessage(1, 1), pageMessage(2, 1), pageMessage(3, 1), pageMessage(4, 1), pageMessage(5, 1)});
    open();
    // Code 11 is the expired login. It arrives while five cached messages are shown, and these are
    // removed together with the login.
    MessageServant::shared().failNext(MessageServant::kPollCID, 11);
    page->reloadTableViewDataSource();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->isReloading(); },
                                                std::chrono::milliseconds(10000)));
    EXPECT_TRUE(page->itemArray().empty());
    auto login = std::dynamic_pointer_cast<MWEmptyView>(
        page->view()->viewWithTag(MWMessageCenterController::kLoginViewTag));
    ASSERT_TRUE(login);
    EXPECT_FALSE(MWAccountCommonMethod::isLogin());
    // The login button: centred, its top 20 points above the picture area's foot, clear of the text.
    auto button = ui::TestDriver::findButton("登录");
    ASSERT_TRUE(button);
    const auto area = login->emptyBackgroundView()->frame();
    EXPECT_DOUBLE_EQ(button->frame().origin.y, area.maxY() - 20);
    EXPECT_DOUBLE_EQ(button->frame().midX(), 160);
    // The rectangle of the drawn text is used, because a label's frame can reach further down than
    // its text does.
    const auto text = login->emptyTextlabel()->convertRect(login->emptyTextlabel()->textRect(), login.get());
    EXPECT_GE(button->frame().origin.y, text.maxY()) << "the button lies under the text, not over it";
}

TEST_F(MessagePageTest, LoadingMoreAppendsTheBatchAfterTheShownMessages) {
    cache({pageMessage(1, 1), pageMessage(2, 1), pageMessage(3, 1), pageMessage(4, 1), pageMessage(5, 1)});
    MessageServant::shared().queueMessages(4096, {pageMessage(10, 1)});
    MessageServant::shared().queueMessages(4096, {}); // not a new user: no sample messages
    open();
    page->reloadTableViewDataSource();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->isReloading(); },
                                                std::chrono::milliseconds(10000)));
    ASSERT_EQ(page->itemArray().size(), 6u);
    // A load from the page puts the batch behind the shown messages, where the timer's poll puts
    // it in front.
    EXPECT_EQ(page->itemArray().back()->msgid, 10);
    // The merged list is written back too, so a page opened later shows the same six.
    EXPECT_EQ(MWMessageCenterData::readCache("4096").messages.size(), 6u);
}

// A system notice opens its recording (command 517) on the entry play page: the opener gets the fetched
// recording to play, not an empty page.
TEST_F(MessagePageTest, ANoticeOpensItsRecordingOnTheEntryPlayPage) {
    std::vector<std::pair<std::shared_ptr<ui::NavigationController>, std::shared_ptr<MWParticipatedData>>>
        opened;
    auto saved = MWMessageCenterController::entryPlayPageOpener();
    MWMessageCenterController::entryPlayPageOpener() = [&](const std::shared_ptr<ui::NavigationController>& n,
                                                           const MWGVData& data) {
        // An empty item list is recorded as null, so the assertion on the recording fails cleanly
        // instead of reading a missing first element.
        opened.emplace_back(n, data.itemList.empty() ? nullptr : data.itemList.front());
    };
    cache({pageMessage(1, 1), pageMessage(2, 2)});
    open();
    // A system notice opens its recording straight from the row, without the action sheet that a
    // comment row shows.
    ASSERT_TRUE(ui::TestDriver::selectRow(page->tableView(), ui::IndexPath{0, 1}));
    const bool answered =
        core::RunLoop::main()->runUntil([&] { return !opened.empty(); }, std::chrono::milliseconds(10000));
    MWMessageCenterController::entryPlayPageOpener() = saved;
    ASSERT_TRUE(answered);
    EXPECT_EQ(opened[0].first, nav);
    ASSERT_TRUE(opened[0].second);
    EXPECT_EQ(opened[0].second->recordID, MessageServant::kSampleRecording);
}

// The pull-up footer: from five messages on it lies below the last row; pulling past it loads the next
// messages in page mode, and when every message the server counts is shown it goes.
TEST_F(MessagePageTest, PullingTheFooterLoadsMoreUntilEveryMessageIsShown) {
    cache({pageMessage(1, 1), pageMessage(2, 1), pageMessage(3, 1), pageMessage(4, 1)});
    open();
    EXPECT_FALSE(page->loadMoreFooterView()) << "four messages: no footer";

    std::vector<core::Json> five;
    for (int i = 1; i <= 5; ++i)
        five.push_back(pageMessage(i, 1));
    cache(five);
    open();
    auto table = page->tableView();
    auto footer = page->loadMoreFooterView();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->superview(), table);
    EXPECT_EQ(footer->frame().origin.y, table->contentSize().height) << "just below the last row";

    // The server counts seven messages in total. Five are shown, so this one makes six and one is
    // still to come.
    MessageServant::shared().setNextPollResponse(
        {{"total", 7}, {"count", 1}, {"msgs", core::Json::array({pageMessage(10, 1)})}});
    auto pull = [&] {
        table->layoutIfNeeded();
        // The part of the list that lies below the visible area, or 0 when the rows do not fill
        // it. The drag first has to use this up; only what goes beyond it counts as a pull on the
        // footer.
        const double beyond = std::max(0.0, table->contentSize().height - table->bounds().height());
        // The drag is negative, upwards, and goes 20 points past the trigger distance so that
        // rounding does not decide the result.
        ui::TestDriver::drag(table, 0, -(beyond + MWLoadMoreFooterView::kTriggerDistance + 20));
    };
    pull();
    EXPECT_TRUE(page->isReloading()) << "the pull started a load";
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->isReloading(); },
                                                std::chrono::milliseconds(10000)));
    ASSERT_EQ(page->itemArray().size(), 6u);
    EXPECT_EQ(page->itemArray().back()->msgid, 10) << "appended after the shown messages";
    ASSERT_TRUE(page->loadMoreFooterView()) << "6 of 7 shown: the footer stays";
    // The footer has moved down with the new row and is not left at its old place.
    EXPECT_EQ(page->loadMoreFooterView()->frame().origin.y, table->contentSize().height);

    MessageServant::shared().setNextPollResponse(
        {{"total", 7}, {"count", 1}, {"msgs", core::Json::array({pageMessage(11, 1)})}});
    pull();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->isReloading(); },
                                                std::chrono::milliseconds(10000)));
    // 5 + 1 + 1 reaches the total of 7, which is what takes the footer away.
    EXPECT_EQ(page->itemArray().size(), 7u);
    EXPECT_FALSE(page->loadMoreFooterView()) << "every message shown: the footer goes";
    EXPECT_FALSE(page->canAddMore());
}

// Code 41 (nothing more for the list) removes the footer for good, still with the notice.
TEST_F(MessagePageTest, NoMoreMessagesRemovesTheFooter) {
    std::vector<core::Json> five;
    for (int i = 1; i <= 5; ++i)
        five.push_back(pageMessage(i, 1));
    cache(five);
    open();
    ASSERT_TRUE(page->loadMoreFooterView());
    MessageServant::shared().failNext(MessageServant::kPollCID, 41);
    page->reloadTableViewDataSource();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->isReloading(); },
                                                std::chrono::milliseconds(10000)));
    EXPECT_FALSE(page->loadMoreFooterView());
    EXPECT_FALSE(page->canAddMore());
    // The rows already shown stay; the code ends loading more and does not clear the list.
    EXPECT_EQ(page->itemArray().size(), 5u);
}

// A failed load on an empty list shows a tappable error view; a tap on it shows the waiting view over the
// page while the list loads again, and the answer takes it away.
TEST_F(MessagePageTest, ATappedErrorViewWaitsWhileItLoadsAgain) {
    // No cache was written, so the page is empty. With rows on it, a failed load leaves them in
    // place and reports by a notice.
    open();
    MessageServant::shared().failNext(MessageServant::kPollCID, 5);
    page->reloadTableViewDataSource();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->isReloading(); },
                                                std::chrono::milliseconds(10000)));
    auto error = ui::TestDriver::findView("网络信息读取失败\n请点击屏幕重试\n\n");
    ASSERT_TRUE(error);
    // Queued before the tap, since the tap itself starts the load.
    MessageServant::shared().queueMessages(4096, {pageMessage(20, 1)});
    page->touchEmptyView();
    // The waiting view is there as soon as the tap returns, before the main loop has run and could
    // have brought the answer.
    ASSERT_TRUE(page->waitingView());
    EXPECT_EQ(page->waitingView()->superview(), page->view());
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->isReloading(); },
                                                std::chrono::milliseconds(10000)));
    EXPECT_FALSE(page->waitingView());
    EXPECT_FALSE(page->itemArray().empty());
}

// The reply box rides on the keyboard and goes back to the page's foot when the keyboard goes.
TEST_F(MessagePageTest, TheReplyBoxRidesOnTheKeyboard) {
    cache({pageMessage(1, 1)});
    open();
    ASSERT_TRUE(ui::TestDriver::selectRow(page->tableView(), ui::IndexPath{0, 0}));
    ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("回复评论"));
    auto box = page->containerView();
    ASSERT_TRUE(box);
    // Measured in the window, because the keyboard's height counts from the window's foot while
    // the box's frame is relative to its parent.
    auto bottomInWindow = [&] {
        const auto r = box->convertRect(box->bounds(), nullptr);
        return r.origin.y + r.size.height;
    };
    EXPECT_DOUBLE_EQ(bottomInWindow(), 480.0) << "closed keyboard: at the page's foot";
    auto& center = core::NotificationCenter::defaultCenter();
    // The notification stands for the keyboard itself: 216 points high with an animation of 0.25
    // s. Advancing by 0.3 s passes its end, and the box's foot must then be at 480 - 216 = 264.
    center.post(ui::kKeyboardWillShowNotification, {}, core::Json{{"height", 216.0}, {"duration", 0.25}});
    ui::TestDriver::advance(0.3);
    EXPECT_DOUBLE_EQ(bottomInWindow(), 480.0 - 216.0) << "on the keyboard's top edge";
    center.post(ui::kKeyboardWillHideNotification, {}, core::Json{{"height", 216.0}, {"duration", 0.25}});
    ui::TestDriver::advance(0.3);
    EXPECT_DOUBLE_EQ(bottomInWindow(), 480.0);
}

// The reply box is a growing text view of 15-point text with the Send key: typed text of 1, 3 and 8 lines
// shows 1, 3 and 6 lines, and the box grows upwards by as much, its foot staying on the keyboard.
TEST_F(MessagePageTest, TheReplyBoxGrowsUpwardsWithItsLinesUpToSix) {
    cache({pageMessage(1, 1)});
    open();
    ASSERT_TRUE(ui::TestDriver::selectRow(page->tableView(), ui::IndexPath{0, 0}));
    ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("回复评论"));
    auto box = page->containerView();
    auto input = page->inputView();
    ASSERT_TRUE(box && input);
    EXPECT_TRUE(input->isFirstResponder());
    EXPECT_EQ(input->font(), ui::Font::system(15));
    EXPECT_EQ(input->returnKeyType(), ui::ReturnKeyType::Send);
    EXPECT_EQ(input->placeholder(), "回复sender1:");
    core::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification, {},
                                                   core::Json{{"height", 216.0}, {"duration", 0.25}});
    ui::TestDriver::advance(0.3);
    // Taken from the box with one line on the raised keyboard; each later case has to end at this
    // same height.
    const double keyboardTop = box->frame().maxY();
    ASSERT_DOUBLE_EQ(box->frame().height(), 40);
    EXPECT_LE(input->frame().maxY(), 40) << "one line fits the 40-point box";

    struct Case {
        int lines;
        int shown;
    };
    // Eight lines show as six, beyond which the text scrolls inside the box. The closing case of
    // one line checks that the box shrinks back after it has been at its largest.
    for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{8, 6}, Case{1, 1}}) {
        SCOPED_TRACE(c.lines);
        std::string text;
        // Puts a line break between the parts and none at the ends, so three lines hold two
        // breaks.
        for (int i = 0; i < c.lines; ++i)
            text += (i ? "\n" : "") + std::string("谢谢你");
        input->setText("");
        // Pasted at once: a text with line breaks inside is not the Send key.
        ASSERT_TRUE(ui::TestDriver::typeText(input, text));
        EXPECT_EQ(input->shownNumberOfLines(), c.shown);
        // The box gains just the height of the added lines: for eight typed lines that is the
        // height of six less that of one, on top of the 40 points.
        EXPECT_DOUBLE_EQ(box->frame().height(),
                         40 + input->heightForLines(c.shown) - input->heightForLines(1));
        EXPECT_DOUBLE_EQ(box->frame().maxY(), keyboardTop) << "grown upwards";
        EXPECT_LE(input->frame().maxY(), box->bounds().height());
    }
    // The Send key sends without a line break and closes the box.
    input->setText("");
    ASSERT_TRUE(ui::TestDriver::typeText(input, "好的"));
    ASSERT_TRUE(ui::TestDriver::pressReturn(input));
    // The box closes on the key press itself; the post is still under way and is waited for next.
    EXPECT_FALSE(page->containerView());
    ASSERT_TRUE(core::RunLoop::main()->runUntil([] { return MessageServant::shared().posts().size() == 1; },
                                                std::chrono::milliseconds(10000)));
    EXPECT_EQ(MessageServant::shared().posts()[0]["msg"], "好的");
}

// The empty view's picture area sits 10 points into the view (80 points down the list), its text 120
// points into the area, under the picture.
TEST_F(MessagePageTest, TheEmptyViewSitsNearTheTopOfTheList) {
    open();
    auto empty = std::dynamic_pointer_cast<MWEmptyView>(
        page->tableView()->viewWithTag(MWMessageCenterController::kEmptyViewTag));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->frame().origin.y, 80);
    EXPECT_EQ(empty->emptyBackgroundView()->frame(), ui::Rect(36, 10, 250, 202));
    // The label is placed within the picture area: it starts at 120 and ends at 200, inside the
    // area's height of 202.
    EXPECT_EQ(empty->emptyTextlabel()->frame(), ui::Rect(0, 120, 250, 80));
    EXPECT_GE(empty->emptyTextlabel()->frame().origin.y, empty->emptyImageView()->frame().maxY());
    // On screen: 20 points of margin, 80 down the list and 10 into the view, under the navigation bar.
    const auto area =
        empty->emptyBackgroundView()->convertRect(empty->emptyBackgroundView()->bounds(), nullptr);
    // The page's top is measured and not assumed, so the check does not depend on the height of
    // the bars above it.
    const double pageTop = page->view()->convertPoint(ui::Point{0, 0}, nullptr).y;
    EXPECT_DOUBLE_EQ(area.origin.y, pageTop + 20 + 80 + 10);
}

// The page's notices reach the screen: the shared text bar is put on the key window with the text, for a
// failed load and for a reply's success and failure.
TEST_F(MessagePageTest, NoticesShowOnTheWindow) {
    // Returns a marker when the bar hangs elsewhere, so a failure tells a misplaced bar from a
    // wrong text.
    auto shownNotice = [&] {
        auto bar = MWDownLoadAlertView::sharedAlertView();
        return bar->superview() == window ? bar->currentText() : std::string("(not on the window)");
    };
    // Lets the notice run its course and drops the shared bar, so that the next case cannot take
    // the old text for its own.
    auto settleBar = [] {
        ui::TestDriver::advance(MWDownLoadAlertView::kDisplayDuration +
                                2 * MWDownLoadAlertView::kSlideDuration + 1);
        MWDownLoadAlertView::destroySharedAlertView();
    };
    std::vector<core::Json> five;
    for (int i = 1; i <= 5; ++i)
        five.push_back(pageMessage(i, 1));
    // Cached rows keep the list on screen through the failed load, and the replies below need a
    // row to select.
    cache(five);
    open();
    MessageServant::shared().failNext(MessageServant::kPollCID, 5);
    page->reloadTableViewDataSource();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->isReloading(); },
                                                std::chrono::milliseconds(10000)));
    EXPECT_EQ(shownNotice(), "网络错误，请重试");
    settleBar();

    struct Case {
        bool fails;
        std::string notice;
    };
    for (const Case& c : {Case{false, "发送评论成功."}, Case{true, "发送评论失败."}}) {
        SCOPED_TRACE(c.notice);
        // The failure is meant for the next comment post alone; the case before it has already
        // been answered.
        if (c.fails) MessageServant::shared().failNext(MessageServant::kPostCommentCID, 5);
        const size_t before = MessageServant::shared().posts().size();
        ASSERT_TRUE(ui::TestDriver::selectRow(page->tableView(), ui::IndexPath{0, 0}));
        ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("回复评论"));
        ASSERT_TRUE(ui::TestDriver::typeText(page->inputView(), "谢谢"));
        ASSERT_TRUE(ui::TestDriver::pressReturn(page->inputView()));
        // The notice comes with the server's answer, not with the key press, so the test waits for
        // the bar to show. The bar is fetched anew each time because settleBar destroyed the
        // previous one.
        ASSERT_TRUE(
            core::RunLoop::main()->runUntil([&] { return MWDownLoadAlertView::sharedAlertView()->tipShow(); },
                                            std::chrono::milliseconds(10000)));
        EXPECT_EQ(shownNotice(), c.notice);
        EXPECT_EQ(MessageServant::shared().posts().size(), before + 1) << "the reply reached the server";
        settleBar();
    }
}

// The page in the desktop window: the row and the sheet are clicked, the reply is typed with the keyboard
// (the keys reach the box in front, not the page under the shade) and grows the box upwards on the
// keyboard, and Return sends it.
class MessageKeyboardTest : public ui::KeyboardWindowTest<MessagePageTest> {};

// Takes the route of the tests above through real window events: clicks at screen positions and
// keys, so that focus and hit testing are covered as well.
TEST_F(MessageKeyboardTest, ALongReplyTypedInTheWindowGrowsTheBoxAndReturnSendsIt) {
    cache({pageMessage(1, 1)});
    open();
    auto sender = ui::TestDriver::findView("sender1");
    ASSERT_TRUE(sender);
    // The click lands on the sender's name, and the row beneath it has to take it as a selection.
    click(centreOf(*sender));
    auto reply = ui::TestDriver::findView("回复评论");
    ASSERT_TRUE(reply) << "the row's sheet";
    click(centreOf(*reply));
    auto box = page->containerView();
    auto input = page->inputView();
    ASSERT_TRUE(box && input);
    // Lets the keyboard finish rising; until then the box is on its way and its frame is not
    // final.
    advance(ui::SdlWindowHost::kKeyboardAnimationDuration + 0.1);
    const double pageTop = page->view()->convertPoint(ui::Point{0, 0}, nullptr).y;
    // The box's frame is in page coordinates, so both the keyboard's height and the page's own
    // offset in the window come off the 480.
    const double keyboardTop = 480 - ui::SdlWindowHost::kKeyboardHeight - pageTop;
    EXPECT_EQ(box->frame(), (ui::Rect{0, keyboardTop - 40, 320, 40})) << "one line on the keyboard";

    const std::string words =
        "宝宝听了三遍还要听，谢谢小主播，讲得真好听，我们全家都喜欢，下次还来听你讲故事！";
    ASSERT_EQ(words.size() % 3, 0u) << "characters of three bytes each, typed one at a time";
    // Steps of three bytes give one whole character per key event: 120 bytes make 40 characters,
    // well under the limit of 140.
    for (size_t i = 0; i < words.size(); i += 3)
        typeText(words.substr(i, 3));
    EXPECT_EQ(input->text(), words) << "every key reached the reply box";
    // The lines come from wrapping here, as the text has no line break; the box grows by the same
    // rule as for typed breaks.
    EXPECT_EQ(input->shownNumberOfLines(), 3);
    EXPECT_DOUBLE_EQ(box->frame().height(), 40 + input->heightForLines(3) - input->heightForLines(1));
    EXPECT_DOUBLE_EQ(box->frame().maxY(), keyboardTop) << "grown upwards, its foot on the keyboard";

    pressKey(SDLK_RETURN);
    EXPECT_FALSE(page->containerView()) << "sending closes the box";
    ASSERT_TRUE(core::RunLoop::main()->runUntil([] { return MessageServant::shared().posts().size() == 1; },
                                                std::chrono::milliseconds(10000)));
    EXPECT_EQ(MessageServant::shared().posts()[0]["msg"], words);
}

TEST(MWGetStoryInfoActionTest, TheRecordingAndItsAuthorAreReadWithTypedReads) {
    // Mixes right and wrong types on purpose: a string where a number is expected, a number where
    // text is expected, and a photo list of three kinds of entries.
    core::Json reply = {
        {"stamp", 9},
        {"response",
         {{"story",
           {{"id", 7},
            {"name", "n"},
            {"picurl", "http://p/"},
            {"zoompicurl", ""},
            {"audurl", "ftp://a"},
            {"user", {{"id", "42"}, {"district", 110000}, {"photos", {"u1", {{"url", "u2"}}, 3}}}}}}}}};
    // The parser is static and takes the whole reply, so neither a server nor a page is needed.
    auto data = MWGetStoryInfoAction::storyData(reply);
    ASSERT_EQ(data->itemList.size(), 1u);
    auto m = std::static_pointer_cast<MWGVMetaData>(data->itemList[0]);
    EXPECT_EQ(data->stamp, 9u);
    EXPECT_EQ(m->recordID, 7);
    EXPECT_EQ(m->picUrl, "http://p/0");
    // The empty string counts as no address, so the field has no value; the ftp address in the
    // next check is not accepted either.
    EXPECT_FALSE(m->iconPicUrl);
    EXPECT_FALSE(m->audioUrl);
    // The string "42" is read as the number 42, and the numeric district becomes the text
    // "110000".
    EXPECT_EQ(m->authorID, 42);
    EXPECT_EQ(m->userDistrict, "110000");
    // A photo may be a plain string or an object with a url; the bare 3 is neither and is passed
    // over without ending the list.
    EXPECT_EQ(m->userPhotos, (std::vector<std::string>{"u1", "u2"}));
    // A response that is no object still gives a data object, with an empty list, so a caller can
    // look at the list without a null check.
    EXPECT_TRUE(MWGetStoryInfoAction::storyData(core::Json{{"response", 3}})->itemList.empty());
}

} // namespace
