// The course detail text page in a navigation controller against the local content server: the text from
// the record or from the server, the waiting and error views, the layout of the text, and sharing from the
// navigation bar (what each target reports, the text message and its share count).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/community/MWShareView.h"
#include "app/courses/CourseTestSupport.h"
#include "app/courses/MWEducationPlayInfoController.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/WeChat.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using ui::TestDriver;

// Fixture that shows the page in a real window and navigation controller. The panel, the composer,
// the WeChat stub and the event log are process-wide, so they are reset around each test to keep
// one test's state out of the next.
class DetailPageTest : public course_test::CourseServerTest {
protected:
    void SetUp() override {
        CourseServerTest::SetUp();
        ui::Application::reset();
        MWShareView::destroyInstance();
        sdk::MessageComposer::reset();
        sdk::WXApi::reset();
        sdk::TapLog::log().clear();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        // The handler captures the fixture, so the token is kept as a member beside the counter it
        // raises.
        countToken = core::NotificationCenter::defaultCenter().addObserver(
            kMWShareCountReportNotification, [this](const core::Notification&) { ++shareCounts; });
    }
    void TearDown() override {
        // Work still queued runs while the window and the page exist; the second run further down
        // takes what the teardown itself queued, before the base fixture goes.
        core::RunLoop::main()->runUntilIdle();
        MWShareView::destroyInstance();
        navigation.reset();
        window.reset();
        ui::Application::reset();
        sdk::MessageComposer::reset();
        sdk::WXApi::reset();
        core::RunLoop::main()->runUntilIdle();
        CourseServerTest::TearDown();
    }

    // Serves the detail texts itself, counting the requests; `text` empty answers return code 1.
    void serveDetail(std::optional<std::string> text) {
        // Calling this again replaces the answer, which the retry test relies on. The text is
        // captured by copy, since the handler runs after this function has returned.
        protocol().handleWup("story", "getCourseDetail", [this, text](const UniPacket&) {
            ++detailRequests;
            // No text at all is a failed request, while an empty string is a successful answer
            // with empty text; the two lead to the error view and to an empty page.
            if (!text) return content_server::WupReply{1, "rsp", nullptr};
            auto answer = std::make_shared<SGetCourseDetailRsp>();
            answer->uStamp = 1;
            answer->strInfo = *text;
            return content_server::WupReply{0, "rsp", answer};
        });
    }
    // Left without `info`, the course makes the page ask the server; with it, the action answers
    // from the record.
    static std::shared_ptr<MWCourse> course(std::optional<std::string> info = std::nullopt) {
        auto c = std::make_shared<MWCourse>();
        c->setCourseID(7001);
        c->setStrName("Listening lesson 1");
        c->setStrShareUrl("http://share/7001");
        c->setIsAudio(true);
        c->setStrInfo(std::move(info));
        return c;
    }
    // Shows the page; with `settle` also runs what became due (a quick server may answer meanwhile).
    std::shared_ptr<MWEducationPlayInfoController> open(const std::shared_ptr<MWCourse>& c,
                                                        bool settle = true) {
        auto page = std::make_shared<MWEducationPlayInfoController>();
        // Set before the page is shown, because the detail action is made with the course the page
        // holds at that time.
        page->setCourse(c);
        navigation = ui::NavigationController::create(page);
        window->setRootViewController(navigation);
        if (settle) TestDriver::runDue();
        return page;
    }
    // Gives up after ten seconds and returns false, so callers assert on the result before they
    // touch what they waited for.
    static bool waitFor(const std::function<bool()>& done) {
        return core::RunLoop::main()->runUntil(done, std::chrono::milliseconds(10000));
    }
    static std::vector<std::pair<std::string, std::string>> reportedEvents() {
        // Queued reports are let through first, so that the log is complete when it is read.
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& c : sdk::TapLog::log().callsNamed("event"))
            out.emplace_back(c.args.value("event", ""), c.args.value("label", ""));
        return out;
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    std::atomic<int> detailRequests{0};
    int shareCounts = 0;
    core::ObserverToken countToken;
};

// The record already holds its text, so the page must be complete after open() with no waiting
// view and no request, although a server answer stands ready.
TEST_F(DetailPageTest, TextOfTheRecordShowsAtOnceWithSingleLineBreaks) {
    serveDetail("unused");
    auto page = open(course("First paragraph.\n\nSecond paragraph."));
    ASSERT_TRUE(page->info());
    EXPECT_EQ(page->info()->text(), "First paragraph.\nSecond paragraph.");
    EXPECT_EQ(page->titleLabel()->text(), "Listening lesson 1");
    EXPECT_EQ(page->titleLabel()->frame(), ui::Rect(0, 20, 320, 45));
    // The title's top 20 plus its height 45 plus a gap of 10 gives 75.
    EXPECT_EQ(page->info()->frame().origin, (ui::Point{16, 75}));
    EXPECT_GT(page->info()->frame().height(), 0);
    EXPECT_DOUBLE_EQ(page->scrollView()->contentSize().height, page->info()->frame().maxY() + 100);
    EXPECT_FALSE(page->waitingView());
    EXPECT_EQ(page->rightItemButton()->frame(), ui::Rect(260, 7, 52, 27));
    EXPECT_TRUE(TestDriver::findView("内容详情"));
    // Runs the queue dry before counting, so that a request merely late in starting would still be
    // noticed.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(detailRequests.load(), 0);
}

TEST_F(DetailPageTest, TitleAndTextLieBelowTheNavigationBarInsideTheWindow) {
    // The page keeps the place its navigation controller gives it (below the bar): the course name is not
    // drawn under the bar's title and the scroll view ends at the window's foot.
    serveDetail("unused");
    auto page = open(course("One paragraph."));
    ASSERT_TRUE(page->titleLabel());
    const ui::Rect bar =
        navigation->navigationBar()->convertRect(navigation->navigationBar()->bounds(), nullptr);
    const ui::Rect title = page->titleLabel()->convertRect(page->titleLabel()->bounds(), nullptr);
    const ui::Rect text = page->info()->convertRect(page->info()->bounds(), nullptr);
    const ui::Rect scroll = page->scrollView()->convertRect(page->scrollView()->bounds(), nullptr);
    EXPECT_GE(title.minY(), bar.maxY());
    EXPECT_GT(text.minY(), title.minY());
    EXPECT_LE(scroll.maxY(), window->bounds().maxY());
    EXPECT_GE(scroll.minY(), bar.maxY());

    // Shown again (back from a share): the same place.
    page->viewWillAppear(false);
    // The second appearance has built a new title label, so this compares a fresh layout with the
    // first one and not a view with itself.
    EXPECT_EQ(page->titleLabel()->convertRect(page->titleLabel()->bounds(), nullptr), title);
}

TEST_F(DetailPageTest, TextFromTheServerAfterTheWaitingViewAndAgainOnEachAppearance) {
    serveDetail("Long text.\n\n\nEnd.");
    auto c = course();
    // Opened without settling, since a quick answer could otherwise remove the waiting view before
    // it is checked.
    auto page = open(c, false);
    EXPECT_TRUE(page->waitingView());
    ASSERT_TRUE(waitFor([&] { return page->info() != nullptr; }));
    // The first two of the three breaks become one and the third stays, which leaves two.
    EXPECT_EQ(page->info()->text(), "Long text.\n\nEnd.");
    EXPECT_FALSE(page->waitingView());
    // The breaks are reduced for display only; the course keeps the server's text as it came.
    EXPECT_EQ(c->strInfo(), "Long text.\n\n\nEnd.");
    auto first = page->scrollView();

    // Shown again: laid out anew from the record, without asking the server, and only one scroll view.
    page->viewWillAppear(false);
    // Comparing with the first scroll view shows that the layout was rebuilt, and its missing
    // superview shows that the old one was taken out of the page.
    EXPECT_NE(page->scrollView(), first);
    EXPECT_FALSE(first->superview());
    core::RunLoop::main()->runUntilIdle();
    // Still the one request of the first visit: the second layout came from the text now stored in
    // the course.
    EXPECT_EQ(detailRequests.load(), 1);
}

TEST_F(DetailPageTest, MissingTextLeavesAnEmptyAreaAndTheScrollEndsBelowIt) {
    serveDetail("");
    auto page = open(course());
    ASSERT_TRUE(waitFor([&] { return page->info() != nullptr; }));
    EXPECT_EQ(page->info()->text(), "");
    EXPECT_DOUBLE_EQ(page->info()->frame().height(), 0);
    // The title ends at 65, the gap is 10, the text has no height and 100 is left below it: 175 in
    // all.
    EXPECT_DOUBLE_EQ(page->scrollView()->contentSize().height, 65 + 10 + 100);
}

TEST_F(DetailPageTest, FailureShowsTheErrorViewWhoseTapRetries) {
    serveDetail(std::nullopt);
    auto page = open(course());
    ASSERT_TRUE(waitFor([&] { return page->errorView() != nullptr; }));
    // The layout is built only on success, so a failed first request leaves no text label.
    EXPECT_FALSE(page->info());
    EXPECT_FALSE(page->waitingView());

    serveDetail("Now it is there.");
    // Called directly in place of a tap on the error view; the server's answer has been replaced
    // just before.
    page->retryAction();
    ASSERT_TRUE(waitFor([&] { return page->info() != nullptr; }));
    EXPECT_EQ(page->info()->text(), "Now it is there.");
    EXPECT_FALSE(page->errorView());
}

TEST_F(DetailPageTest, ShareButtonOpensSevenTargetsAndReportsItsEvents) {
    auto page = open(course("Text."));
    ASSERT_TRUE(TestDriver::tap(page->rightItemButton()));
    // Moves the test clock on so that the panel has time to open before it is inspected.
    TestDriver::advance(0.3);
    auto panel = MWShareView::sharedInstance();
    EXPECT_EQ(panel->superview(), window);
    EXPECT_EQ(panel->itemButtons().size(), 7u);
    EXPECT_EQ(panel->shareDelegate(), page);
    const auto events = reportedEvents();
    // Opening the panel sends these two events alone; the event with a target label follows only
    // when a target is chosen.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "MWStat_4_4_education_info_share");
    EXPECT_EQ(events[1].first, "MWStat_4_5_EducationShareClickedInDetailPage");
}

// The share button is a picture alone: it answers to its name, as a person's tool taps it.
TEST_F(DetailPageTest, TheShareButtonAnswersToItsName) {
    auto page = open(course("Text."));
    ASSERT_TRUE(TestDriver::tapText("分享"));
    TestDriver::advance(0.3);
    EXPECT_EQ(MWShareView::sharedInstance()->shareDelegate(), page);
}

// Feeds each tag straight into shareItemClick() and checks the one event it reports, or that there
// is none when the client is missing or the tag is unknown.
TEST_F(DetailPageTest, EachTargetReportsItsLabelUnlessTheClientRefused) {
    auto page = open(course("Text."));
    struct Case {
        int tag;
        std::function<void()> set;
        std::string label; // "" when nothing is reported
    };
    // Tags 889 to 895 are the seven targets and 896 matches no case. The 895 row turns texting off
    // and still expects its label, because the choice is reported whether or not a message can be
    // written.
    const std::vector<Case> cases = {
        {889, [] {}, "WeiChat"},
        {890, [] {}, "WeiFriend"},
        {889, [] { sdk::WXApi::setInstalled(false); }, ""},
        {891, [] { sdk::TencentOAuth::setInstalled(false); }, ""},
        {892, [] {}, "QQZEONE"},
        {893, [] {}, "SinaWB"},
        {894, [] {}, "TencentWB"},
        {895, [] { sdk::MessageComposer::setAvailable(true, false); }, "SMS"},
        {896, [] {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Back to a known state before each row: the third row removes WeChat, and that must not
        // reach the rows after it. The row's own setup therefore has to come after the resets.
        sdk::WXApi::reset();
        sdk::WXApi::registerApp("wxtest");
        sdk::QQApiInterface::reset();
        sdk::MessageComposer::reset();
        c.set();
        // Cleared last, so that only events caused by the share call are counted.
        sdk::TapLog::log().clear();
        page->shareItemClick(c.tag);
        const auto events = reportedEvents();
        if (c.label.empty()) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0],
                      (std::pair<std::string, std::string>{"MWStat_4_5_EducationShareClicked", c.label}));
        }
        // The text message row ends in an alert; it is closed so that it does not stay on top for
        // the rest of the test.
        if (auto alert = ui::Application::shared().topAlert()) alert->clickButtonAtIndex(0);
    }
    // The Weibo targets present from this page.
    EXPECT_EQ(MWRecordSharer::sharePresenter(), page);
}

TEST_F(DetailPageTest, TextMessageCountsOnlyWhenSent) {
    auto page = open(course("Text."));
    page->shareItemClick(895);
    auto composer = sdk::MessageComposer::presentedComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), "我正在听蓝豆豆呀里的【“Listening lesson 1”】,受益匪浅!http://share/7001");
    // Finishing calls the page's delegate method, which drops its composer, so the next share has
    // to create a new one.
    composer->finish(sdk::MessageComposeResult::Cancelled);
    EXPECT_EQ(shareCounts, 0);
    EXPECT_FALSE(sdk::MessageComposer::presentedComposer());

    page->shareItemClick(895);
    // The same steps with another result raise the count, so it is the result that decides and not
    // the closing of the composer.
    sdk::MessageComposer::presentedComposer()->finish(sdk::MessageComposeResult::Sent);
    EXPECT_EQ(shareCounts, 1);
}

TEST_F(DetailPageTest, NoComposerOrNoTextMessagingIsExplained) {
    auto page = open(course("Text."));
    struct Case {
        bool available, canSend;
        std::string title;
    };
    // The first case has a composer that cannot send text, the second has no composer at all; each
    // must give its own title.
    for (const Case& c : {Case{true, false, "设备没有短信功能"},
                          Case{false, false, "iOS版本过低,iOS4.0以上才支持程序内发送短信"}}) {
        sdk::MessageComposer::setAvailable(c.available, c.canSend);
        page->shareItemClick(895);
        auto alert = ui::Application::shared().topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), "");
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "我知道了");
        alert->clickButtonAtIndex(0);
        // Lets the closed alert go before the next round reads the topmost one.
        TestDriver::advance(0.5);
    }
    EXPECT_FALSE(sdk::MessageComposer::presentedComposer());
}

} // namespace
