// A page that redirects without end (the content server's /web/loop answers 302 to itself): the browser gives
// up after the platform web view's bound, shows its failure text in the page instead of a blank one, stops
// waiting and tells the user once; a chain of redirects within the bound still loads its page.
#include <gtest/gtest.h>

#include <chrono>

#include "app/account/WebViewController.h"
#include "app/community/MWWebViewController.h"
#include "app/community/browser/MWWebView.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "testing/content-server/WebPages.h"

namespace {

class WebRedirectLoopTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        ui::Application::reset();
    }
    void TearDown() override {
        ui::Application::reset();
        ServerCallTest::TearDown();
    }
    static bool waitUntil(const std::function<bool()>& done) {
        return core::RunLoop::main()->runUntil(done, std::chrono::milliseconds(10000));
    }
    std::string loopURL(const std::string& query = "") const {
        return server().baseUrl() + content_server::WebPages::kRedirectLoopPath + query;
    }
    static std::vector<std::shared_ptr<ui::AlertView>> alerts() {
        return ui::Application::shared().visibleAlerts();
    }
};

TEST_F(WebRedirectLoopTest, TheBrowserScreenSaysAPageThatRedirectsForEverCannotBeOpened) {
    auto page = MWWebViewController::initWithUrl(loopURL());
    page->setTheTitle("活动");
    page->view();
    auto web = page->theWebView();
    ASSERT_TRUE(web);
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading(); })) << "the loop ends the load";
    EXPECT_FALSE(web->loadingView()) << "no waiting view left spinning";
    EXPECT_EQ(web->webView()->pageText(), WebViewController::kLoadFailedText) << "not a blank page";
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->title(), "无法打开网页");
    EXPECT_EQ(alerts()[0]->message(), "打不开该网页,因为它重定向的次数过多。");
    ASSERT_EQ(alerts()[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts()[0]->buttonTitleAtIndex(0), "确定");

    // Refreshing runs into the loop again while the alert is up: still one alert.
    web->webToolbarRefresh();
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(alerts().size(), 1u);
    alerts()[0]->clickButtonAtIndex(0);
    EXPECT_TRUE(alerts().empty());

    // A chain as long as the bound allows loads its page; one redirect more is the loop's failure.
    web->loadWebRequest(loopURL("?left=" + std::to_string(WebViewController::kMaxRedirects)));
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading(); }));
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(web->webView()->pageTitle(), "到了");
    web->loadWebRequest(loopURL("?left=" + std::to_string(WebViewController::kMaxRedirects + 1)));
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading(); }));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->message(), "打不开该网页,因为它重定向的次数过多。");
    EXPECT_EQ(web->webView()->pageText(), WebViewController::kLoadFailedText);
}

// The sign-in page is the same web view: a loop there ends with the failure text too, not a blank page
// that waits for ever.
TEST_F(WebRedirectLoopTest, TheSignInPageShowsTheFailureTextForALoop) {
    auto page = std::make_shared<WebViewController>(loopURL(), std::weak_ptr<signupCodeDelegate>{});
    page->view(); // loads the address
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->pageText(), WebViewController::kLoadFailedText);
    EXPECT_EQ(page->lastStatus(), 0);
}

} // namespace
