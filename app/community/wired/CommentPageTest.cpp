// The comment page's posting, in the launched app against the content server, driven by taps: the bottom
// bar over the tab bar, the login alert, the reply box with its kept text and its length limit, the echo
// that takes the server's id, the failure notices, the avatar's tap, and the box riding the keyboard.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWRoundNetImageView.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWCommentController.h"
#include "app/community/messages/MWCommentData.h"
#include "app/community/messages/MWMessageCells.h"
#include "app/community/wired/CommentTestSupport.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/testing/KeyboardWindowTestSupport.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/MessageServant.h"

namespace {

using content_server::MessageServant;
using ui::TestDriver;

// Cases open a comment page through open(), act on it with TestDriver, and compare the page's
// state with what the content server received or stored. Posts run through MWPostCommentAction,
// which is reached statically and does not belong to a page, so a case has to wait in
// postsAnswered() before it reads the server's side. A case that needs the reply box calls
// signIn() before it taps the post button or a row; without it the same taps end in the login
// alert. Checks on an unanswered echo come before that wait, because the answer changes the echo.
class CommentPageTest : public CommentServerTest {
protected:
    void TearDown() override {
        // The post queue is static state, so it is dropped after each case, also when an assertion
        // ended the case with a post still waiting. It goes before the base class tears down its
        // own part.
        MWPostCommentAction::destoryAction();
        CommentServerTest::TearDown();
    }
    // Writes the login and profile records directly instead of going through the login page. The
    // same values come back in the echo of a post: user 4096, the name and the figure's address.
    static void signIn() {
        account_test::writeLoginRecord("ticket-1", "open-1", "4096");
        account_test::writeProfile("小豆豆", 0, "http://127.0.0.1/figure.png");
    }
    // The comment page, loaded and laid out.
    static std::shared_ptr<MWCommentController> open() {
        auto page = pushCommentPage();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns the page. A page that fails to settle is therefore
        // still handed to the case.
        EXPECT_TRUE(settle(page));
        page->tableView()->layoutIfNeeded();
        return page;
    }
    // Lets the post queue run until it has answered every post.
    static bool postsAnswered() {
        // The queue counts as drained once there is no current action, so with nothing posted the
        // condition holds at once. The ten seconds bound the wait when an answer does not come.
        return core::RunLoop::main()->runUntil([] { return !MWPostCommentAction::currentAction(); },
                                               std::chrono::seconds(10));
    }
    // Lays the table out first, so that a row added since the last layout has its cell. The result
    // is null when there is no such cell or it is of another class, so callers assert on it before
    // use.
    static std::shared_ptr<MWCommentCell> row(MWCommentController& page, int index) {
        page.tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<MWCommentCell>(
            page.tableView()->cellForRowAtIndexPath(ui::IndexPath{0, index}));
    }
    // The bottom bar's top edge in the page's coordinates: where the shade ends and the box rests.
    static double barTop(MWCommentController& page) {
        const auto& bar = page.bottomView();
        // The bar's frame is in the coordinates of the tab bar controller's view, not the page's,
        // hence the conversion. The bar must be on screen, since its superview is dereferenced.
        return bar->superview()->convertPoint(bar->frame().origin, page.view().get()).y;
    }
    // Gives the latest notice, or an empty string when none has been shown, as back() on an empty
    // history is undefined.
    static std::string toast() {
        const auto& history = ui::Application::shared().toastHistory();
        return history.empty() ? std::string() : history.back();
    }
};

TEST_F(CommentPageTest, TheBottomBarLiesOverTheTabBarOnlyWhileThePageIsShown) {
    auto page = open();
    auto tabs = page->tabBarController();
    ASSERT_TRUE(tabs);
    const double height = tabs->view()->bounds().height();
    auto bar = tabs->view()->viewWithTag(MWCommentController::kBottomViewTag);
    ASSERT_TRUE(bar) << "the bar is on the tab bar controller's view";
    EXPECT_EQ(bar, page->bottomView());
    // The bar is 87 points high but starts 65 above the lower edge, so 22 points hang below it: in
    // a view 480 high it runs from 415 to 502.
    EXPECT_EQ(bar->frame(), (ui::Rect{0, height - 65, 320, 87}));
    auto pictures = TestDriver::findAll<ui::ImageView>(bar);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.front()->frame(), (ui::Rect{0, 0, 320, 65}));
    ASSERT_TRUE(pictures.front()->image());
    EXPECT_EQ(pictures.front()->image()->name(), "newRecordPlay_bottomView.png");
    auto button = TestDriver::findButton(MWCommentController::kPostTitle, bar);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), (ui::Rect{87, 6, 145, 60}));
    ASSERT_TRUE(button->backgroundImageForState(ui::ControlStateNormal));
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStateNormal)->name(), "postComment.png");
    EXPECT_FALSE(page->hidesBottomBarWhenPushed()) << "the tab bar stays";

    // A page pushed over the comments takes the bar away; coming back makes it again.
    auto nav = page->navigationController();
    // The pushes and pops are not animated, so the bar can be checked right after each call
    // without running the loop.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_FALSE(tabs->view()->viewWithTag(MWCommentController::kBottomViewTag));
    nav->popViewController(false);
    EXPECT_TRUE(tabs->view()->viewWithTag(MWCommentController::kBottomViewTag));
    // This pops the comment page itself. The case still holds the page, so it is leaving the
    // screen, not being destroyed, that has to remove the bar.
    nav->popViewController(false);
    EXPECT_FALSE(tabs->view()->viewWithTag(MWCommentController::kBottomViewTag));
}

TEST_F(CommentPageTest, WithoutASignedInUserThePostButtonOffersTheQQLogin) {
    auto page = open();
    ASSERT_TRUE(TestDriver::tapButton(MWCommentController::kPostTitle));
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), MWCommentController::kLoginMessage);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "取消");
    EXPECT_FALSE(page->containerView()) << "no reply box without a user";

    ASSERT_TRUE(TestDriver::clickAlertButton("登录"));
    EXPECT_TRUE(GWSignUpManager::sharedInstance()->page()) << "the QQ login page opens";
    // The login page is presented from the comment page, which is on top of the selected tab at
    // this moment.
    EXPECT_EQ(GWSignUpHelper::rootViewController(), page);

    // A tap on a row asks the same, and "取消" only closes the alert.
    GWSignUpManager::sharedInstance()->closePage();
    ASSERT_TRUE(TestDriver::selectRow(page->tableView(), ui::IndexPath{0, 0}));
    ASSERT_TRUE(ui::Application::shared().topAlert());
    ASSERT_TRUE(TestDriver::clickAlertButton("取消"));
    EXPECT_FALSE(ui::Application::shared().topAlert());
    EXPECT_FALSE(GWSignUpManager::sharedInstance()->page());
}

TEST_F(CommentPageTest, APostedCommentShowsFirstAtOnceAndTakesTheServersId) {
    signIn();
    auto page = open();
    ASSERT_EQ(page->comments().size(), 2u);
    ASSERT_TRUE(TestDriver::tapButton(MWCommentController::kPostTitle));
    auto field = page->inputView();
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->placeholder(), "") << "a new comment answers nobody";
    // Without a keyboard the box rests on the bottom bar, and the shade covers the page down to the bar.
    const double foot = barTop(*page);
    // Converting to a null view gives window coordinates, so foot + pageTop is the bar's top in
    // the window. In a window 480 high with the page starting at 64, the bar's top is at 415, foot
    // is 351 and the box spans 311 to 351.
    const double pageTop = page->view()->convertPoint(ui::Point{0, 0}, nullptr).y;
    EXPECT_EQ(foot + pageTop, page->view()->window()->bounds().height() - 65) << "65 points above the foot";
    EXPECT_EQ(page->containerView()->frame(), (ui::Rect{0, foot - 40, 320, 40}));
    EXPECT_EQ(page->shadeView()->frame(), (ui::Rect{0, 0, 320, foot}));

    ASSERT_TRUE(TestDriver::typeText(field, "讲得真好！"));
    ASSERT_TRUE(TestDriver::pressReturn(field));
    EXPECT_FALSE(page->containerView()) << "the box closes";
    EXPECT_FALSE(page->shadeView());
    ASSERT_EQ(page->comments().size(), 3u);
    auto echo = page->comments().front();
    // An echo carries -1 until the server's id arrives. This must be checked before
    // postsAnswered() runs the loop and lets the answer in.
    EXPECT_EQ(echo->commentID, -1);
    EXPECT_EQ(echo->message(), "讲得真好！");
    EXPECT_EQ(echo->userName, "小豆豆");
    EXPECT_EQ(echo->userID, 4096);
    EXPECT_EQ(echo->userIcon, "http://127.0.0.1/figure.png");
    EXPECT_NE(echo->tag, MWCommentData::kNoTag);
    auto first = row(*page, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->commentMessage()->text(), "讲得真好！") << "the echo is the first row";

    ASSERT_TRUE(postsAnswered());
    const auto posts = MessageServant::shared().posts();
    ASSERT_EQ(posts.size(), 1u);
    // The whole object is compared, so an extra key would fail the case: a comment that answers
    // nobody must be sent without a reply_id.
    EXPECT_EQ(posts[0], (core::Json{{"msg", "讲得真好！"}, {"story_id", MessageServant::kSampleRecording}}));
    const auto stored = MessageServant::shared().comments(MessageServant::kSampleRecording);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(echo->commentID, stored.front()["id"].get<int32_t>());
    // Compares pointers: the answer must write the id into the echo already listed, not put a new
    // object in its place.
    EXPECT_EQ(page->comments().front(), echo);
}

TEST_F(CommentPageTest, ARowTapAnswersThatCommentAndTheBoxKeepsItsTextWhenClosed) {
    signIn();
    auto page = open();
    auto target = page->comments().at(1);
    ASSERT_TRUE(TestDriver::selectRow(page->tableView(), ui::IndexPath{0, 1}));
    ASSERT_TRUE(page->inputView());
    // The user name is optional, and a comment without one gives the bare "回复:".
    EXPECT_EQ(page->inputView()->placeholder(), "回复" + target->userName.value_or("") + ":");
    EXPECT_EQ(page->currentData(), target);

    // A tap on the shade closes the box; the next opening starts with the text typed so far.
    ASSERT_TRUE(TestDriver::typeText(page->inputView(), "谢谢"));
    ASSERT_TRUE(TestDriver::tap(page->shadeView()));
    EXPECT_FALSE(page->containerView());
    EXPECT_EQ(page->memoryString(), "谢谢");
    ASSERT_TRUE(TestDriver::selectRow(page->tableView(), ui::IndexPath{0, 1}));
    ASSERT_TRUE(page->inputView());
    EXPECT_EQ(page->inputView()->text(), "谢谢");

    // The typed text is added to what the box kept, so "谢谢" and "你的鼓励" are posted as "谢谢你的鼓励".
    ASSERT_TRUE(TestDriver::typeText(page->inputView(), "你的鼓励"));
    ASSERT_TRUE(TestDriver::pressReturn(page->inputView()));
    EXPECT_EQ(page->memoryString(), "") << "a posted text is not kept";
    auto echo = page->comments().front();
    EXPECT_EQ(echo->reply_commentID, target->commentID);
    EXPECT_EQ(echo->reply_userID, target->userID);
    // The echo's message puts the "回复…:" prefix before the typed text, while the target itself
    // travels to the server as reply_id.
    EXPECT_EQ(echo->message(), "回复" + target->userName.value_or("") + ":谢谢你的鼓励");
    ASSERT_TRUE(postsAnswered());
    const auto posts = MessageServant::shared().posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["reply_id"], target->commentID);

    // The post button clears the target: the next comment answers nobody.
    ASSERT_TRUE(TestDriver::tapButton(MWCommentController::kPostTitle));
    EXPECT_FALSE(page->currentData());
    EXPECT_EQ(page->inputView()->placeholder(), "");
}

TEST_F(CommentPageTest, TheBoxHoldsAtMost140CharactersAndRefusesBlankText) {
    signIn();
    auto page = open();
    ASSERT_TRUE(TestDriver::tapButton(MWCommentController::kPostTitle));
    auto field = page->inputView();
    // 139 letters and one "好" make 140 UTF-16 units but 142 bytes in UTF-8, so a limit that
    // counted bytes would refuse the last character here.
    ASSERT_TRUE(TestDriver::typeText(field, std::string(139, 'a')));
    ASSERT_TRUE(TestDriver::typeText(field, "好"));
    EXPECT_EQ(core::utf16Length(field->text()), 140u) << "140 characters are accepted";
    EXPECT_FALSE(TestDriver::typeText(field, "b")) << "a 141st is refused";
    EXPECT_EQ(core::utf16Length(field->text()), 140u);

    // Set directly, which replaces the full text; typing could not add to a box that already holds
    // 140 characters.
    field->setText("   ");
    ASSERT_TRUE(TestDriver::pressReturn(field));
    EXPECT_TRUE(page->containerView()) << "blank text is not posted: the box stays";
    EXPECT_EQ(page->comments().size(), 2u);
    // The refusal happens before anything is queued, so there is neither an echo nor a post to
    // wait for.
    EXPECT_FALSE(MWPostCommentAction::currentAction());
}

TEST_F(CommentPageTest, AFailedPostTellsWhyAndKeepsTheEcho) {
    signIn();
    auto page = open();
    struct Case {
        int32_t ret;
        const char* notice;
    };
    // The server's return code 5 is the service error -7: the recording is gone.
    const Case cases[] = {{5, MWCommentController::kStoryDeletedText},
                          {1, MWCommentController::kPostFailedText}};
    // Counts on through both cases, because the first echo is still listed when the second post
    // fails: 2 comments become 3, then 4.
    size_t shown = page->comments().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ret);
        // Armed before the return key is pressed, so that this round's post is the one that gets
        // the failing code.
        MessageServant::shared().failNext(MessageServant::kPostCommentCID, c.ret);
        ASSERT_TRUE(TestDriver::tapButton(MWCommentController::kPostTitle));
        ASSERT_TRUE(TestDriver::typeText(page->inputView(), "再听一遍"));
        ASSERT_TRUE(TestDriver::pressReturn(page->inputView()));
        ASSERT_TRUE(postsAnswered());
        EXPECT_EQ(toast(), c.notice);
        ASSERT_EQ(page->comments().size(), ++shown) << "the echo stays";
        // A failed post brings no id, so the echo keeps its -1.
        EXPECT_EQ(page->comments().front()->commentID, -1);
    }
}

TEST_F(CommentPageTest, AnAvatarTapOpensThatUsersPage) {
    // Nobody is signed in here: unlike answering a comment, opening a user's page asks for no
    // login.
    auto page = open();
    auto first = row(*page, 0);
    ASSERT_TRUE(first);
    const int32_t user = page->comments().front()->userID;
    // The picture-only avatar answers to its spoken text, as the command mode's tap finds it.
    EXPECT_EQ(first->fingureImageView()->accessibilityLabel(),
              page->comments().front()->userName.value_or("") + "的头像");
    ASSERT_TRUE(TestDriver::tap(first->fingureImageView()));
    auto nav = MWHelper::selectedNavigationController();
    auto other = std::dynamic_pointer_cast<MWSomebodyHomePageController>(nav->topViewController());
    ASSERT_TRUE(other) << "the other user's page is pushed";
    // The comment holds the id signed and the page unsigned; the cast keeps the comparison between
    // equal types.
    EXPECT_EQ(other->userId(), static_cast<uint32_t>(user));
    EXPECT_EQ(other->title(), "个人主页");
}

TEST_F(CommentPageTest, APageThatGoesBeforeItsPostAnswersIsForgottenByTheQueue) {
    signIn();
    std::weak_ptr<MWCommentController> gone;
    {
        // The inner scope ends the case's own hold on the page. Without it the weak pointer could
        // not expire, whatever the queue does.
        auto page = open();
        gone = page;
        ASSERT_TRUE(TestDriver::tapButton(MWCommentController::kPostTitle));
        ASSERT_TRUE(TestDriver::typeText(page->inputView(), "晚安"));
        ASSERT_TRUE(TestDriver::pressReturn(page->inputView()));
        page->navigationController()->popViewController(false);
    }
    advance(0.5);
    ASSERT_TRUE(gone.expired());
    auto post = MWPostCommentAction::currentAction();
    // The post may have been answered during the half second, so the delegate is checked only if
    // an action is still there. Locking it must give null, as the page is gone.
    if (post) EXPECT_FALSE(post->actionDelegate().lock());
    ASSERT_TRUE(postsAnswered());
    // Losing the page does not cancel the post: the server still receives it once.
    EXPECT_EQ(MessageServant::shared().posts().size(), 1u);
}

// The phone's keyboard, as the desktop window announces it.
class CommentKeyboardTest : public ui::KeyboardWindowTest<CommentPageTest> {};

TEST_F(CommentKeyboardTest, TheReplyBoxRidesOnTheKeyboardAndReturnsOntoTheBarWhenItGoes) {
    signIn();
    auto page = open();
    ASSERT_TRUE(TestDriver::tapButton(MWCommentController::kPostTitle));
    auto container = page->containerView();
    ASSERT_TRUE(container);
    // Measured before the keyboard comes up, because the last check needs the box's resting place.
    const double foot = barTop(*page);
    const double pageTop = page->view()->convertPoint(ui::Point{0, 0}, nullptr).y;
    const double windowHeight = page->view()->window()->bounds().height();
    host->updateTextInput(); // the window's turn: the keyboard comes up
    // The extra tenth of a second carries the clock past the end of the keyboard's animation, so
    // the frame compared is the final one.
    advance(ui::SdlWindowHost::kKeyboardAnimationDuration + 0.1);
    // The keyboard's top is worked out in the window and then moved into the page's coordinates.
    // With a window of 480, a keyboard of 200 and the page starting at 64 it is 216, and the box,
    // 40 high, starts at 176.
    const double keyboardTop = windowHeight - ui::SdlWindowHost::kKeyboardHeight - pageTop;
    EXPECT_EQ(container->frame(), (ui::Rect{0, keyboardTop - 40, 320, 40}));

    // The keyboard going away (the field gives up the focus) takes the box back onto the bottom bar.
    ASSERT_TRUE(page->inputView()->resignFirstResponder());
    // Giving up the focus does not move the box by itself in this setup; the window has to take
    // its turn to announce that the keyboard goes.
    host->updateTextInput();
    advance(ui::SdlWindowHost::kKeyboardAnimationDuration + 0.1);
    EXPECT_EQ(container->frame(), (ui::Rect{0, foot - 40, 320, 40}));
}

} // namespace
