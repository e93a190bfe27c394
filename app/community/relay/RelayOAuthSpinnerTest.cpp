// The Weibo sign-in page's load indicator: a white spinner as the bar's right item while a page loads,
// hidden once the page has loaded or its load failed.
#include <gtest/gtest.h>

#include "app/community/Relay.h"
#include "app/community/relay/RelayOAuthView.h"
#include "app/community/relay/RelayWeiboSharers.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/WeiboApiServer.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using content_server::WeiboApiServer;

class RelayOAuthSpinnerTest : public ui::UiTest {
protected:
    static void SetUpTestSuite() {
        root_ = new testing_support::TempDir();
        server_ = new content_server::ContentServer();
        auto status = server_->start((root_->path() / "data").string());
        ASSERT_TRUE(status.ok()) << status.error().message;
    }
    static void TearDownTestSuite() {
        delete server_;
        delete root_;
    }

    RelayOAuthSpinnerTest() : home_(homeDir_.str()) {}

    void SetUp() override {
        UiTest::SetUp();
        core::Keychain::resetShared();
        core::UserDefaults::resetStandard();
        WeiboApiServer::shared().reset();
        const auto config = WeiboApiServer::appConfig(server_->baseUrl());
        for (const auto& [key, value] : config.items())
            core::Config::shared().set(key, value);
        presenter = std::make_shared<ui::ViewController>();
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        Relay::setRootViewController(presenter);
        RelayRegisterWeiboSharers();
    }
    void TearDown() override {
        while (auto alert = ui::Application::shared().topAlert())
            alert->dismissWithClickedButtonIndex(0, false);
        RelaySharer::resetLiveSharers();
        Relay::registerSharer("RelaySina", nullptr);
        Relay::registerSharer("RelayTencent", nullptr);
        Relay::setRootViewController(nullptr);
        core::Config::shared().reload();
        UiTest::TearDown();
    }
    std::shared_ptr<RelayOAuthView> shownPage() const {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presenter->presentedViewController());
        return nav ? std::dynamic_pointer_cast<RelayOAuthView>(nav->topViewController()) : nullptr;
    }
    static bool waitFor(const std::function<bool()>& condition) {
        return core::RunLoop::main()->runUntil(condition, std::chrono::seconds(10));
    }
    // Whether the page's bar shows its spinner turning, as its right item.
    static bool spins(RelayOAuthView& page) {
        auto item = page.navigationItem()->rightBarButtonItem();
        auto spinner = page.spinner();
        return item && spinner && item->customView() == spinner && spinner->isAnimating() &&
               !spinner->isHidden();
    }

    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
    testing_support::TempDir homeDir_;
    core::AppHomeScope home_;
    std::shared_ptr<ui::ViewController> presenter;
};

TEST_F(RelayOAuthSpinnerTest, TheSpinnerTurnsFromEachLoadsStartToItsEnd) {
    // A share without a token opens the sign-in page, whose first load has started.
    ASSERT_TRUE(Relay::shareItem("RelaySina", RelayItem::itemWithText("晚安")));
    auto page = shownPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->isLoading());
    EXPECT_TRUE(spins(*page));
    EXPECT_EQ(page->spinner()->activityIndicatorViewStyle(), ui::ActivityIndicatorStyle::White);
    const ui::Rect inBar = page->spinner()->frame();
    EXPECT_GT(inBar.minX(), 320 / 2) << "on the right of the bar";
    EXPECT_LE(inBar.maxX(), 320);

    // Loaded: it stops and hides.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    EXPECT_FALSE(page->pageTitle().empty());
    EXPECT_FALSE(page->spinner()->isAnimating());
    EXPECT_TRUE(page->spinner()->isHidden());

    // The next load turns the same spinner again; a load that fails stops it and says so.
    const auto spinner = page->spinner();
    page->loadURL("http://127.0.0.1:1/authorize");
    EXPECT_TRUE(spins(*page));
    EXPECT_EQ(page->spinner(), spinner) << "made once";
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isHidden());
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Authorize Error") << "the failed sign-in (English outside zh-Hans)";
}

} // namespace
