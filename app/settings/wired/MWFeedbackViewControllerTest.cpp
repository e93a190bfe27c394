// The feedback page against the feedback SDK stand-in on the manual clock: the 3-second poll while shown,
// sending (blank texts refused), a failed post, the input limit, and the reply check at activation.
#include "app/settings/MWFeedbackViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/community/MWWebViewController.h"
#include "app/foundation/MWSettingAddresses.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Text.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/testing/KeyboardWindowTestSupport.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using ui::TestDriver;

class MWFeedbackViewControllerTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        sdk::Feedback::shared().reset();
        page = std::make_shared<MWFeedbackViewController>();
        nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        tabs = std::make_shared<MWTabBarController>();
        tabs->setViewControllers({nav});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        ui::Application::shared().setKeyWindow(window);
        advance(0.5);
    }
    void TearDown() override {
        page.reset();
        nav.reset();
        tabs.reset();
        ui::UiTest::TearDown();
        sdk::Feedback::shared().reset();
    }
    void open() {
        nav->pushViewController(page, false);
        advance(0.5);
    }
    std::vector<std::string> shownContents() const {
        std::vector<std::string> out;
        for (const auto& e : page->dataSource())
            out.push_back(e.content);
        return out;
    }
    bool send(const std::string& text) {
        if (!TestDriver::typeText(page->textField(), text)) return false;
        return TestDriver::tap(page->doneButton());
    }

    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<MWFeedbackViewController> page;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<MWTabBarController> tabs;
};

TEST_F(MWFeedbackViewControllerTest, AReplyArrivesWithinThreeSecondsWhileShownAndNotAfter) {
    open();
    auto& sdk = sdk::Feedback::shared();
    EXPECT_EQ(sdk.log().count("setAppkey"), 1u);
    EXPECT_TRUE(page->isRefreshing());
    sdk.addDeveloperReply("谢谢，已经修好了");
    advance(3.1);
    EXPECT_EQ(shownContents(), std::vector<std::string>{"谢谢，已经修好了"});
    EXPECT_TRUE(TestDriver::findView("谢谢，已经修好了"));

    const size_t fetches = sdk.log().count("get");
    nav->popViewController(false);
    advance(0.5);
    EXPECT_FALSE(page->isRefreshing());
    TestDriver::advance(9, 0.5);
    EXPECT_EQ(sdk.log().count("get"), fetches) << "no polling while the page is not shown";
}

TEST_F(MWFeedbackViewControllerTest, AFailedFetchKeepsTheShownList) {
    open();
    auto& sdk = sdk::Feedback::shared();
    sdk.addDeveloperReply("第一条");
    advance(3.1);
    ASSERT_EQ(shownContents().size(), 1u);
    sdk.addDeveloperReply("第二条");
    sdk.failNext(core::Error{"feedback", 1, "offline"});
    advance(3.0);
    EXPECT_EQ(shownContents().size(), 1u);
    advance(3.0);
    EXPECT_EQ(shownContents().size(), 2u);
}

TEST_F(MWFeedbackViewControllerTest, BlankTextsAreNotSentAndTheFieldIsClearedEitherWay) {
    open();
    auto& sdk = sdk::Feedback::shared();
    for (const std::string blank : {"", "   ", "\t\n", "\xE3\x80\x80 "}) {
        if (!blank.empty()) {
            ASSERT_TRUE(TestDriver::typeText(page->textField(), blank));
        }
        ASSERT_TRUE(TestDriver::tap(page->doneButton()));
        EXPECT_EQ(page->textField()->text(), "");
    }
    EXPECT_EQ(sdk.log().count("post"), 0u);
    EXPECT_TRUE(page->dataSource().empty());

    ASSERT_TRUE(send("  播放时会卡住 "));
    EXPECT_EQ(shownContents(), std::vector<std::string>{"  播放时会卡住 "})
        << "shown before the SDK confirms";
    EXPECT_EQ(page->textField()->text(), "");
    advance(0.1);
    EXPECT_EQ(sdk.log().count("post"), 1u);
    EXPECT_EQ(sdk.topicAndReplies().size(), 1u);
    EXPECT_FALSE(ui::Application::shared().topAlert());
}

TEST_F(MWFeedbackViewControllerTest, AFailedPostAlertsAndFallsBackToWhatTheSdkHolds) {
    open();
    sdk::Feedback::shared().failNext(core::Error{"feedback", 1, "offline"});
    ASSERT_TRUE(send("没有声音"));
    EXPECT_EQ(shownContents().size(), 1u);
    advance(0.1);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "反馈失败");
    EXPECT_EQ(alert->message(), "请检查您的网络，稍后再试。");
    EXPECT_TRUE(shownContents().empty());
    EXPECT_TRUE(TestDriver::clickAlertButton("好的"));
}

TEST_F(MWFeedbackViewControllerTest, TypingPastTheLimitKeepsAtMostTwoHundredCharacters) {
    open();
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(TestDriver::typeText(page->textField(), "字"));
    EXPECT_EQ(core::utf16Length(page->textField()->text()), 200u);
}

// A point of the window where the label shows its first link.
std::optional<ui::Point> pointOnLink(const ui::LinkLabel& label) {
    for (double y = 1; y < label.bounds().height(); y += 2) {
        for (double x = 1; x < label.bounds().width(); x += 3) {
            if (label.linkAtPoint({x, y})) return label.convertPoint({x, y}, nullptr);
        }
    }
    return std::nullopt;
}

TEST_F(MWFeedbackViewControllerTest, TheWelcomeLinkOpensTheQuestionsPageInside) {
    open();
    auto welcome = std::dynamic_pointer_cast<ui::LinkLabel>(
        TestDriver::findView(MWFeedbackViewController::welcomeText()));
    ASSERT_TRUE(welcome) << "the welcome shows its link";
    // The reader sees a link text, never the address behind it (a loopback address under the test server).
    EXPECT_EQ(welcome->text().find("http"), std::string::npos) << welcome->text();
    EXPECT_EQ(welcome->text().find(MWSettingAddresses::feedbackFaqPage()), std::string::npos);
    ASSERT_EQ(welcome->links().size(), 1u);
    EXPECT_EQ(welcome->text().substr(welcome->links()[0].location, welcome->links()[0].length), "常见问题");
    EXPECT_EQ(welcome->links()[0].url, MWSettingAddresses::feedbackFaqPage());

    // The greeting itself is no link.
    ASSERT_TRUE(TestDriver::tapAt(welcome->convertPoint({3, 3}, nullptr)));
    advance(0.5);
    EXPECT_EQ(nav->topViewController(), page);

    const auto onLink = pointOnLink(*welcome);
    ASSERT_TRUE(onLink);
    ASSERT_TRUE(TestDriver::tapAt(*onLink));
    advance(0.5);
    auto web = std::dynamic_pointer_cast<MWWebViewController>(nav->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), MWSettingAddresses::feedbackFaqPage());
    EXPECT_EQ(web->theTitle(), "常见问题");
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
}

// The link's words answer to their name (as the command mode's `tap 常见问题` finds them): a tap in the
// middle of what answers lands on the link and opens the questions page; the course variant's page (with
// its own close button) opens it as the course variant of the browser.
TEST_F(MWFeedbackViewControllerTest, TheLinksWordsReachTheQuestionsPageByName) {
    for (bool education : {false, true}) {
        SCOPED_TRACE(education);
        page = education ? MWFeedbackViewController::initWithEducation()
                         : std::make_shared<MWFeedbackViewController>();
        nav->popToRootViewController(false);
        open();
        auto spot = TestDriver::findView(MWFeedbackViewController::kWelcomeLinkText);
        ASSERT_TRUE(spot) << "something on screen answers to the link's words";
        auto welcome = std::dynamic_pointer_cast<ui::LinkLabel>(
            TestDriver::findView(MWFeedbackViewController::welcomeText()));
        ASSERT_TRUE(welcome);
        const ui::Point centre{spot->bounds().midX(), spot->bounds().midY()};
        EXPECT_TRUE(welcome->linkAtPoint(spot->convertPoint(centre, welcome.get())))
            << "its middle lies on the link's text";
        ASSERT_TRUE(TestDriver::tapAt(spot->convertPoint(centre, nullptr)));
        advance(0.5);
        auto web = std::dynamic_pointer_cast<MWWebViewController>(nav->topViewController());
        ASSERT_TRUE(web);
        EXPECT_EQ(web->url(), MWSettingAddresses::feedbackFaqPage());
        EXPECT_EQ(web->theTitle(), "常见问题");
        EXPECT_EQ(web->isEducation(), education);
    }
}

TEST_F(MWFeedbackViewControllerTest, TheReplyCheckOffersThePageUnlessItIsOnTop) {
    auto& sdk = sdk::Feedback::shared();
    MWFeedbackCheck::check();
    advance(0.1);
    EXPECT_FALSE(ui::Application::shared().topAlert()) << "no new reply";

    sdk.addDeveloperReply("收到");
    MWFeedbackCheck::check();
    advance(0.1);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), MWFeedbackCheck::kAlertTitle);
    EXPECT_EQ(alert->message(), MWFeedbackCheck::kAlertMessage);
    ASSERT_TRUE(TestDriver::clickAlertButton("查看"));
    advance(0.5);
    ASSERT_TRUE(std::dynamic_pointer_cast<MWFeedbackViewController>(nav->topViewController()));

    sdk.addDeveloperReply("还有问题吗？");
    MWFeedbackCheck::check();
    advance(0.1);
    EXPECT_FALSE(ui::Application::shared().topAlert()) << "the page is already on top";
}

// The page and the keyboard, through the desktop window's keyboard notices (SDL's dummy video driver, so
// no display is needed): tapping the field raises the input bar over the keyboard and shortens the table,
// which scrolls to the end; putting the keyboard away brings them back down.
class FeedbackKeyboardTest : public ui::KeyboardWindowTest<MWFeedbackViewControllerTest> {
protected:
    // The table shows its last row at the bottom (or everything, when it all fits).
    void expectScrolledToEnd() const {
        const auto& table = page->tableView();
        const double end = std::max(0.0, table->contentSize().height - table->bounds().height());
        EXPECT_NEAR(table->contentOffset().y, end, 1.0);
    }
};

TEST_F(FeedbackKeyboardTest, TheInputBarRidesOverTheKeyboardAndTheTableKeepsItsEndInView) {
    auto& sdk = sdk::Feedback::shared();
    for (int i = 0; i < 12; ++i)
        sdk.addDeveloperReply("第" + std::to_string(i + 1) + "条回复：谢谢您的反馈，我们会尽快处理。");
    nav->pushViewController(page, false);
    advance(3.1);
    ASSERT_EQ(page->dataSource().size(), 12u);
    const ui::Rect b = page->view()->bounds();
    const ui::Rect restingTable = page->tableView()->frame();
    const ui::Rect restingBar = page->inputView()->frame();
    // The list starts at its end.
    page->tableView()->setContentOffset({0, 0});

    ASSERT_TRUE(TestDriver::tap(page->textField()));
    ASSERT_TRUE(page->textField()->isFirstResponder());
    host->updateTextInput(); // the window's turn: the keyboard comes up
    const double h = ui::SdlWindowHost::kKeyboardHeight;
    EXPECT_EQ(page->tableView()->frame(), ui::Rect(b.x(), b.y(), b.width(), b.height() - 104 - h));
    EXPECT_EQ(page->inputView()->frame(), ui::Rect(b.x(), b.height() - 101 - h, b.width(), 86));
    EXPECT_NE(page->inputView()->frame(), restingBar);
    EXPECT_NE(page->tableView()->frame(), restingTable);
    expectScrolledToEnd();
    advance(ui::SdlWindowHost::kKeyboardAnimationDuration + 0.1);

    ASSERT_TRUE(TestDriver::typeText(page->textField(), "录音没有声音"));
    page->tableView()->setContentOffset({0, 0});
    ASSERT_TRUE(TestDriver::tap(page->doneButton()));
    ASSERT_FALSE(page->textField()->isFirstResponder());
    host->updateTextInput(); // the keyboard goes away
    EXPECT_EQ(page->tableView()->frame(), ui::Rect(b.x(), b.y(), b.width(), b.height() - 104));
    EXPECT_EQ(page->inputView()->frame(), ui::Rect(b.x(), b.height() - 101, b.width(), 86));
    expectScrolledToEnd();
    advance(0.5);
}

// On the desktop no keyboard shows on the screen (the window announces one of no height): typing, sending
// and putting the keyboard away leave the input bar at the page's foot and the table as it was.
TEST_F(FeedbackKeyboardTest, WithoutAKeyboardOnTheScreenTheInputBarStaysAtTheFoot) {
    host->setKeyboardHeight(0);
    nav->pushViewController(page, false);
    advance(3.1);
    const ui::Rect b = page->view()->bounds();
    const ui::Rect restingBar = page->inputView()->frame();
    const ui::Rect restingTable = page->tableView()->frame();
    EXPECT_EQ(restingBar, ui::Rect(0, b.height() - 49, b.width(), 49)) << "at the foot";

    ASSERT_TRUE(TestDriver::tap(page->textField()));
    host->updateTextInput(); // the window's turn: a keyboard of no height
    advance(ui::SdlWindowHost::kKeyboardAnimationDuration + 0.1);
    EXPECT_EQ(page->inputView()->frame(), restingBar);
    EXPECT_EQ(page->tableView()->frame(), restingTable);

    ASSERT_TRUE(TestDriver::typeText(page->textField(), "录音没有声音"));
    ASSERT_TRUE(TestDriver::tap(page->doneButton()));
    host->updateTextInput(); // the keyboard goes away
    advance(ui::SdlWindowHost::kKeyboardAnimationDuration + 0.1);
    EXPECT_EQ(page->inputView()->frame(), restingBar);
    EXPECT_EQ(page->tableView()->frame(), restingTable);
}

} // namespace
