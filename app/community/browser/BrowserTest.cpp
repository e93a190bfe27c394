// The in-app browser: which addresses may leave the application, and how the browser view loads pages
// from the local content server, shows its bar and reports failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/community/MWWebViewController.h"
#include "app/community/browser/MWOutsideLink.h"
#include "app/community/browser/MWWebView.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/net/NetError.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

TEST(MWOutsideLinkTest, OnlyHttpHttpsAndMailtoLeaveTheApplicationAsOneValue) {
    struct Case {
        std::string address;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"http://example.com/a?b=c", true},
        {"HTTPS://example.com", true},
        {"mailto:help@example.com", true},
        {"MailTo:someone@example.com?subject=hi", true},
        {"mailto:", false},
        {"http://", false},
        {"http:///path", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"tel:123", false},
        {"ftp://example.com", false},
        {"http://example.com/ ; rm -rf ~", false},
        {"http://example.com/\n--x", false},
        {"mailto:a@b.c\x7f", false},
        {"-http://example.com", false},
        {"", false},
    };
    std::vector<std::string> handed;
    MWOutsideLink::setOpener([&handed](const std::string& a) {
        handed.push_back(a);
        return true;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const size_t before = handed.size();
        EXPECT_EQ(MWOutsideLink::open(c.address), c.opened);
        EXPECT_EQ(handed.size(), before + (c.opened ? 1 : 0));
        if (c.opened) {
            EXPECT_EQ(handed.back(), c.address);
        }
        // The desktop opener keeps the same rule (only refused addresses are tried here: nothing starts).
        if (!c.opened) {
            EXPECT_FALSE(MWOutsideLink::spawnDesktopOpener(c.address));
        }
    }
    MWOutsideLink::setOpener(nullptr);
    // Without an opener of its own the address is handed to the application, which records it.
    ui::Application::reset();
    EXPECT_TRUE(MWOutsideLink::open("mailto:x@example.com"));
    EXPECT_FALSE(MWOutsideLink::open("sms:123"));
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{"mailto:x@example.com"});
}

// In the desktop window an address the app opens (mail, the store page, the update address) goes to the
// desktop's opener, "xdg-open" on the PATH; without one, or for a kind the desktop cannot open, the user
// is told and nothing starts.
TEST(MWOutsideLinkTest, TheDesktopWindowHandsAddressesToTheDesktopOpenerOrSaysWhyNot) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("outside-link-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        std::ofstream opener(folder / "xdg-open");
        // The stand-in opener notes each address it is handed, so the test can wait for both openers to
        // end before it removes their folder (a shell still starting would fail to read its script, and
        // its complaint would land in the middle of the test's output).
        // (The PATH holds only this folder while it runs: the script uses the shell's own printf.)
        opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder / "opened").string() << "'\n";
    }
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ui::Application::reset();
    MWOutsideLink::installDesktopOpener();
    auto& app = ui::Application::shared();

    ::setenv("PATH", folder.c_str(), 1);
    EXPECT_TRUE(MWOutsideLink::desktopOpenerAvailable());
    EXPECT_TRUE(app.openURL("mailto:help@example.com"));
    EXPECT_TRUE(MWOutsideLink::open("https://example.com/app"));
    EXPECT_TRUE(app.toastHistory().empty());
    // A telephone address is the phone's business: said, not started.
    EXPECT_FALSE(app.openURL("tel:123"));
    ASSERT_EQ(app.toastHistory().size(), 1u);

    ::setenv("PATH", (folder / "none").c_str(), 1);
    EXPECT_FALSE(MWOutsideLink::desktopOpenerAvailable());
    EXPECT_FALSE(MWOutsideLink::open("https://example.com/app"));
    ASSERT_EQ(app.toastHistory().size(), 2u);
    EXPECT_EQ(app.toastHistory().back(), "这台电脑上没有找到能打开链接的程序，链接没有打开");

    ::setenv("PATH", savedPath.c_str(), 1);
    ui::Application::reset();
    // Both addresses reached the desktop's opener, untouched.
    const auto handed = [&folder] {
        std::ifstream in(folder / "opened");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    for (int i = 0; i < 1000 && handed().size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto lines = handed();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"https://example.com/app", "mailto:help@example.com"}));
    fs::remove_all(folder);
}

class BrowserTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        ui::Application::reset();
        web = MWWebView::create(ui::Rect{0, 0, 320, 460});
    }
    void TearDown() override {
        web.reset();
        ui::Application::reset();
        ServerCallTest::TearDown();
    }
    bool waitForLoad() {
        return core::RunLoop::main()->runUntil([&] { return !web->isLoading(); },
                                               std::chrono::milliseconds(10000));
    }
    size_t alerts() const { return ui::Application::shared().visibleAlerts().size(); }

    std::shared_ptr<MWWebView> web;
};

TEST_F(BrowserTest, TheBarShowsWithTheFirstLoadAndFollowsTheHistory) {
    web->setNeedToShowToolBar(true);
    web->loadWebRequest(server().baseUrl() + "/images/story_1.png");
    ASSERT_TRUE(web->webToolBarView()); // as soon as the first load starts
    EXPECT_TRUE(web->loadingView());
    ASSERT_TRUE(waitForLoad());
    EXPECT_FALSE(web->loadingView());
    // The page stops at its edges: no scroll view of the web view bounces.
    size_t scrollViews = 0;
    for (const auto& sub : web->webView()->view()->subviews()) {
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(sub)) {
            ++scrollViews;
            EXPECT_FALSE(scroll->bounces());
        }
    }
    EXPECT_GT(scrollViews, 0u);
    EXPECT_FALSE(web->webToolBarView()->goBackBtn()->isEnabled());
    EXPECT_FALSE(web->webToolBarView()->goForwardBtn()->isEnabled());

    web->loadWebRequest(server().baseUrl() + "/images/story_2.png");
    ASSERT_TRUE(waitForLoad());
    EXPECT_TRUE(web->webToolBarView()->goBackBtn()->isEnabled());
    web->webToolbarGoBack();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(web->currentAddress(), server().baseUrl() + "/images/story_1.png");
    EXPECT_FALSE(web->webToolBarView()->goBackBtn()->isEnabled());
    EXPECT_TRUE(web->webToolBarView()->goForwardBtn()->isEnabled());
    EXPECT_EQ(web->webView()->currentURL(), server().baseUrl() + "/images/story_1.png");
}

TEST_F(BrowserTest, FailuresShowOneAlertAtATimeAndOnlyForTheirCodes) {
    // Nothing listens on port 1: the connection cannot be made (-1004).
    web->loadWebRequest("http://127.0.0.1:1/");
    ASSERT_TRUE(waitForLoad());
    ASSERT_EQ(alerts(), 1u);
    EXPECT_EQ(ui::Application::shared().visibleAlerts()[0]->message(), "打不开该网页,因为它尚未接入互联网。");
    web->loadWebRequest("http://127.0.0.1:1/again");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(alerts(), 1u); // still the first one
    ui::Application::shared().visibleAlerts()[0]->clickButtonAtIndex(0);
    EXPECT_EQ(alerts(), 0u);

    // An address the browser cannot show (101) alerts with its own message; other codes show nothing.
    web->loadWebRequest("ftp://example.com/");
    ASSERT_EQ(alerts(), 1u);
    EXPECT_EQ(ui::Application::shared().visibleAlerts()[0]->message(),
              "打不开该网页,因为它无法连接到服务器。");
    ui::Application::shared().visibleAlerts()[0]->clickButtonAtIndex(0);
    for (int code : {MWWebView::kErrorCancelled, MWWebView::kErrorOther}) {
        web->didFailLoadWithError(code);
        EXPECT_EQ(alerts(), 0u) << code;
    }
    EXPECT_EQ(MWWebView::codeForFailure(net::makeHttpError(net::kRequestCancelledError, "")),
              MWWebView::kErrorCancelled);

    // An alert still shown goes with its view.
    web->loadWebRequest("http://127.0.0.1:1/third");
    ASSERT_TRUE(waitForLoad());
    ASSERT_EQ(alerts(), 1u);
    web.reset();
    EXPECT_EQ(alerts(), 0u);
    web = MWWebView::create(ui::Rect{0, 0, 320, 460});

    // A mailto address leaves through the outside rule instead of loading.
    web->loadWebRequest("mailto:help@example.com");
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{"mailto:help@example.com"});
}

TEST_F(BrowserTest, ThePageLoadsItsAddressInOneWebViewAndKeepsItsTitle) {
    auto page = MWWebViewController::initWithUrl(server().baseUrl() + "/images/story_1.png");
    page->setShowToolBar(true);
    page->setTheTitle("活动");
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    page->view();
    auto web1 = page->theWebView();
    ASSERT_TRUE(web1);
    EXPECT_TRUE(web1->webToolBarView());
    page->setUrlStr(server().baseUrl() + "/images/story_2.png");
    EXPECT_EQ(page->theWebView(), web1);
    EXPECT_EQ(page->url(), server().baseUrl() + "/images/story_2.png");
    EXPECT_EQ(page->theTitle(), "活动");
    // Closing the page frees its browser view, and with it the load under way (no late alert).
    std::weak_ptr<MWWebView> weakWeb = web1;
    web1.reset();
    page.reset();
    EXPECT_TRUE(weakWeb.expired());
}

// The bar never shows an address for a title: a page given none (or given its address) reads "加载中"
// while it loads and then the page's own <title>; a page given a title keeps it.
TEST_F(BrowserTest, TheBarShowsThePagesTitleNeverItsAddress) {
    const std::string address = server().baseUrl() + "/web/faq"; // <title>常见问题</title>
    struct Case {
        std::string given;
        const char* whileLoading;
        const char* loaded;
    };
    const Case cases[] = {
        {"", "加载中", "常见问题"},
        {address, "加载中", "常见问题"},
        {"HTTPS://example.com/a", "加载中", "常见问题"},
        {"活动", "活动", "活动"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        window->makeKeyAndVisible();
        auto page = MWWebViewController::initWithUrl(address);
        page->setTheTitle(c.given);
        window->setRootViewController(ui::NavigationController::create(page));
        // What the bar shows, read off the screen.
        auto barTitle = [&] {
            std::string text;
            for (const auto& label : ui::TestDriver::findAll<ui::Label>(page->customTitleView()))
                text += label->text();
            return text;
        };
        ASSERT_TRUE(page->theWebView());
        ASSERT_TRUE(page->theWebView()->isLoading());
        EXPECT_EQ(barTitle(), c.whileLoading);
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->theWebView()->isLoading(); },
                                                    std::chrono::milliseconds(10000)));
        EXPECT_EQ(barTitle(), c.loaded);
        EXPECT_EQ(page->shownTitle(), c.loaded);
        page.reset();
        window.reset();
        ui::Application::reset();
    }
}

// The page is built at the screen's size and then laid under the navigation bar: the web view and its bar
// follow it, so the bar's buttons lie inside the window.
TEST_F(BrowserTest, TheBarLiesInsideTheWindowUnderTheNavigationBar) {
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto page = MWWebViewController::initWithUrl(server().baseUrl() + "/images/story_1.png");
    page->setShowToolBar(true);
    window->setRootViewController(ui::NavigationController::create(page));
    ui::TestDriver::runDue();
    window->layoutIfNeeded();
    ASSERT_TRUE(page->theWebView() && page->theWebView()->webToolBarView());
    const auto bar = page->theWebView()->webToolBarView();
    const auto inWindow = bar->convertRect(bar->bounds(), nullptr);
    EXPECT_LE(inWindow.origin.y + inWindow.size.height, 480.0);
    EXPECT_GT(inWindow.origin.y, 300.0) << "the bar stays near the foot";
    page.reset();
    window.reset();
}

// Pushed under the navigation bar, the page reaches the window's foot: with no bar the web page does, with
// the bar the bar does; no blank band is left under either.
TEST_F(BrowserTest, ThePageEndsAtTheWindowsFoot) {
    for (const bool toolbar : {false, true}) {
        auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        window->makeKeyAndVisible();
        auto page = MWWebViewController::initWithUrl(server().baseUrl() + "/images/story_1.png");
        page->setShowToolBar(toolbar);
        window->setRootViewController(ui::NavigationController::create(page));
        ui::TestDriver::runDue();
        window->layoutIfNeeded();
        auto web = page->theWebView();
        ASSERT_TRUE(web && web->webView() && web->webView()->isViewLoaded()) << toolbar;
        const auto bottomInWindow = [](const ui::View& v) {
            const auto r = v.convertRect(v.bounds(), nullptr);
            return r.origin.y + r.size.height;
        };
        EXPECT_EQ(bottomInWindow(*web), 480.0) << toolbar;
        if (toolbar) {
            ASSERT_TRUE(web->webToolBarView());
            EXPECT_EQ(bottomInWindow(*web->webToolBarView()), 480.0);
            // The bar's picture buttons answer to their names.
            for (const char* name : {"后退", "前进", "刷新"})
                EXPECT_TRUE(std::dynamic_pointer_cast<ui::Button>(ui::TestDriver::findView(name))) << name;
            // The bar overlaps the page's last 5 points, as it always did.
            EXPECT_EQ(bottomInWindow(*web->webView()->view()), 480.0 - 49 + 5);
        } else {
            EXPECT_EQ(bottomInWindow(*web->webView()->view()), 480.0);
        }
        page.reset();
        window.reset();
    }
}

} // namespace
