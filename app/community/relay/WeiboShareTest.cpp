// Sharing to both Weibo services against the content server, which checks every request as the services
// do: the OAuth 2.0 and OAuth 1.0a sign-ins, the posts byte for byte, the announcement once per sharer,
// and the faults (offline shares, error replies, hostile redirects, short-lived tokens).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/community/Relay.h"
#include "app/community/relay/RelayOAuthView.h"
#include "app/community/relay/RelayWeiboSharers.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/content-server/WeiboApiServer.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using content_server::WeiboApiServer;

// Runs whole shares against one local server, from Relay::shareItem() through the sign-in page and
// the form to the HTTP requests. A sharer without a stored token presents a RelayOAuthView; once a
// token is stored, the sharer presents itself with its form, whose send segment posts. Tests drive
// page and form directly, then compare what WeiboApiServer recorded, what the notification
// observers counted and what is left in the keychain and user defaults. A share is over when
// RelaySharer::liveSharers() is empty, so tests wait for that between shares.
class WeiboShareTest : public ui::UiTest {
protected:
    // One server serves the whole suite, so the requests it records and the settings changed on it
    // outlast a test; SetUp() resets them.
    static void SetUpTestSuite() { content_server::startSuiteServer(root_, server_); }
    static void TearDownTestSuite() { content_server::stopSuiteServer(root_, server_); }

    WeiboShareTest() : home_(homeDir_.str()) {}

    void SetUp() override {
        UiTest::SetUp();
        // A token or expiry date left by an earlier test would let a share skip the sign-in page
        // that many tests wait for.
        core::Keychain::resetShared();
        core::UserDefaults::resetStandard();
        WeiboApiServer::shared().reset();
        content_server::useAppConfig(WeiboApiServer::appConfig(server_->baseUrl()));
        presenter = std::make_shared<ui::ViewController>();
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        Relay::setRootViewController(presenter);
        RelayRegisterWeiboSharers();
        RelayActivityIndicator::resetHistory();
        // The observers write to members of this fixture, which is why TearDown() drops their
        // tokens before it does anything else.
        tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
            kWeiboShareSuccessNotification,
            [this](const core::Notification& n) { successes.push_back(n.userInfo.value("weiboType", "")); }));
        tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
            kShareCountReportNotification, [this](const core::Notification&) { ++countReports; }));
    }
    void TearDown() override {
        tokens.clear();
        // Restored here and not in the offline test, so that the network is back even when an
        // assertion ends that test early.
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        // A test that stopped halfway can leave a sharer in the list, and later waits for an empty
        // list would then run out.
        RelaySharer::resetLiveSharers();
        Relay::registerSharer("RelaySina", nullptr);
        Relay::registerSharer("RelayTencent", nullptr);
        Relay::setRootViewController(nullptr);
        core::Config::shared().reload();
        UiTest::TearDown();
    }

    // Lets the sheet animations finish and the replies arrive.
    bool settle(const std::function<bool()>& condition) {
        advance(1);
        return waitFor(condition);
    }
    // Answers false after ten seconds without the condition, so a caller that does not check the
    // result goes on with whatever there is.
    static bool waitFor(const std::function<bool()>& condition) {
        return core::RunLoop::main()->runUntil(condition, std::chrono::milliseconds(10000));
    }
    // The sign-in page shown over the presenter, once its page has loaded.
    std::shared_ptr<RelayOAuthView> signInPage() {
        // Filled anew by the condition on each round. After a time-out the caller gets what the
        // last round found: null, or a page not yet loaded. A title is asked for too, since a page
        // that has not begun to load is not loading either.
        std::shared_ptr<RelayOAuthView> page;
        waitFor([&] {
            auto nav =
                std::dynamic_pointer_cast<ui::NavigationController>(presenter->presentedViewController());
            page = nav ? std::dynamic_pointer_cast<RelayOAuthView>(nav->topViewController()) : nullptr;
            return page && !page->isLoading() && !page->pageTitle().empty();
        });
        return page;
    }
    // Here the sharer itself is the presented controller, not a page inside a navigation
    // controller. It counts as shown once its form exists; the cast gives null while a sign-in
    // page or another kind of sharer is up.
    template <class Sharer> std::shared_ptr<Sharer> shownSharer() {
        std::shared_ptr<Sharer> sharer;
        waitFor([&] {
            sharer = std::dynamic_pointer_cast<Sharer>(presenter->presentedViewController());
            return sharer && sharer->form();
        });
        return sharer;
    }
    // Gives refused requests as well as accepted ones, in the order recorded; the caller looks at
    // status to tell them apart.
    std::vector<WeiboApiServer::Request> requestsTo(const std::string& path) const {
        std::vector<WeiboApiServer::Request> out;
        for (auto& r : WeiboApiServer::shared().requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    // Takes a share from the sign-in page to the form. The checks are EXPECT, since ASSERT returns
    // without a value and does not compile in a function that returns one; a page that never came
    // therefore gives null, which the caller must check.
    std::shared_ptr<RelaySina> signInToSina(const RelayItem& item) {
        EXPECT_TRUE(Relay::shareItem("RelaySina", item));
        auto page = signInPage();
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        EXPECT_TRUE(page->submitForm());
        return shownSharer<RelaySina>();
    }

    // Static because the suite's set-up and tear-down are static and run once around its tests.
    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
    // Must stay declared before home_: members are built in this order, and the constructor gives
    // home_ the path of homeDir_. They are destroyed in reverse, so the scope ends before the
    // directory object does.
    testing_support::TempDir homeDir_;
    core::AppHomeScope home_;
    std::shared_ptr<ui::ViewController> presenter;
    std::vector<core::ObserverToken> tokens;
    std::vector<std::string> successes;
    int countReports = 0;
};

TEST_F(WeiboShareTest, SinaSignsInPostsThePictureAddressAndAnnouncesOnce) {
    // Read before the sign-in as the base of the expiry checked below: its whole seconds plus
    // 86400 - 3600 = 82800.
    const double start = core::Clock::current();
    RelayItem item = RelayItem::itemWithText("好听的故事 & more");
    item.URL = "http://img.example.com/p?a=1&b=2";
    // Turns the text item into an image item that has an address but no picture: it goes to
    // upload_url_text.json, and the form shows no attachment.
    item.shareType = RelayItem::kImage;
    auto sharer = signInToSina(item);
    ASSERT_TRUE(sharer);

    // The token is in the keychain; its expiry is now + (86400 - 3600); nothing in the user defaults but
    // the date.
    auto token = RelayCredentials::get("RelaySina", "accessToken");
    ASSERT_TRUE(token);
    EXPECT_DOUBLE_EQ(core::UserDefaults::standard()->doubleValue(kSinaExpirationDateKey),
                     std::floor(start) + 86400 - 3600);
    // The whole dictionary is searched as text, so the token would be found under any key.
    EXPECT_EQ(core::UserDefaults::standard()->dictionaryRepresentation().dump().find(*token),
              std::string::npos);

    auto form = sharer->form();
    EXPECT_EQ(form->textView()->text(), "好听的故事 & more");
    EXPECT_FALSE(form->hasAttachment());
    form->segmentChanged(2); // send, with the follow box on
    // Waits for both, because the status and the follow are separate requests; the announcement
    // alone does not show that the follow has arrived.
    ASSERT_TRUE(
        waitFor([&] { return sharer->announced() && requestsTo("/2/friendships/create.json").size() == 1; }));
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));

    auto posts = requestsTo("/2/statuses/upload_url_text.json");
    ASSERT_EQ(posts.size(), 1u);
    // Compared whole, field order included. The "&" of the text goes out as %26 and its spaces as
    // %20, so the text cannot start a field of its own.
    EXPECT_EQ(posts[0].body,
              "access_token=" + *token +
                  "&status=%E5%A5%BD%E5%90%AC%E7%9A%84%E6%95%85%E4%BA%8B%20%26%20more&url=http%3A%2F%"
                  "2Fimg.example.com%2Fp%3Fa%3D1%26b%3D2");
    EXPECT_EQ(posts[0].status, 200);
    // Two completions (status and follow), one announcement.
    EXPECT_EQ(successes, std::vector<std::string>{"新浪微博"});
    EXPECT_EQ(countReports, 1);

    // A later share finds the stored token, follows silently ("already followed") and announces again.
    ASSERT_TRUE(Relay::shareItem("RelaySina", RelayItem::itemWithText("第二次")));
    auto second = shownSharer<RelaySina>();
    ASSERT_TRUE(second);
    second->form()->segmentChanged(2);
    ASSERT_TRUE(
        waitFor([&] { return requestsTo("/2/friendships/create.json").size() == 2 && second->announced(); }));
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
    // A plain text item takes another path than the image item above; the token is still the one
    // stored by the first share.
    EXPECT_EQ(requestsTo("/2/statuses/update.json").at(0).body,
              "access_token=" + *token + "&status=%E7%AC%AC%E4%BA%8C%E6%AC%A1");
    EXPECT_EQ(successes.size(), 2u);
    EXPECT_EQ(countReports, 2);
}

TEST_F(WeiboShareTest, SinaPostsAPictureWithItsTitleAsPng) {
    auto picture = ui::Image::draw(ui::Size{8, 8}, 1, [](cairo_t*) {});
    auto sharer = signInToSina(RelayItem::itemWithImage(picture, "推荐一个故事应用"));
    ASSERT_TRUE(sharer);
    EXPECT_TRUE(sharer->form()->hasAttachment());
    EXPECT_EQ(sharer->form()->limit(), 115);
    // The form's text wins over the item's title: the status stored below is the edited one.
    sharer->form()->textView()->setText("改过的推荐");
    sharer->form()->clickFollowBtn();
    sharer->form()->segmentChanged(2);
    ASSERT_TRUE(waitFor([&] { return sharer->announced(); }));
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
    auto upload = requestsTo("/2/statuses/upload.json");
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_EQ(upload[0].status, 200);
    // Only the start is compared, as the boundary that follows is not known here.
    EXPECT_EQ(upload[0].contentType.rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_EQ(WeiboApiServer::shared().statuses(), std::vector<std::string>{"改过的推荐"});
    EXPECT_TRUE(requestsTo("/2/friendships/create.json").empty());
}

// An image item without its picture and without a picture address has nothing to post: the failure alert,
// no request, and no "Saving to" indicator left turning behind it.
TEST_F(WeiboShareTest, APictureLessSinaImageFailsWithoutALingeringIndicator) {
    // A stored token together with an expiry in the future lets the share go straight to the form,
    // so any request counted below would come from the share itself.
    RelayCredentials::set("RelaySina", "accessToken", "token-1");
    ASSERT_TRUE(
        core::UserDefaults::standard()->setDouble(kSinaExpirationDateKey, core::Clock::current() + 86400));
    ASSERT_TRUE(Relay::shareItem("RelaySina", RelayItem::itemWithImage("no-such-picture.png", "推荐")));
    auto sharer = shownSharer<RelaySina>();
    ASSERT_TRUE(sharer);
    sharer->form()->clickFollowBtn();
    sharer->form()->segmentChanged(2);
    // Checked without a wait: the sharer finds that there is nothing to post within the send call
    // itself.
    ASSERT_TRUE(sharer->lastError().has_value());
    EXPECT_EQ(RelayActivityIndicator::state(), RelayActivityIndicator::State::Hidden)
        << RelayActivityIndicator::text();
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
    EXPECT_TRUE(WeiboApiServer::shared().requests().empty());
    EXPECT_TRUE(successes.empty());
}

// The form's bar: the cancel, unbind and send segments at its left, the follow box at its right, each
// reached by a tap (none lies under another); cancel hides the sharer and sends nothing.
TEST_F(WeiboShareTest, TheFormsBarItemsLieApartAndAnswerTaps) {
    auto sharer = signInToSina(RelayItem::itemWithText("好听的故事"));
    ASSERT_TRUE(sharer);
    auto form = sharer->form();
    for (const auto& finding : ui::ScreenAudit().run().findings) {
        EXPECT_NE(finding.rule, ui::AuditRule::CoveredControl) << finding.viewPath << ": " << finding.reason;
    }
    ASSERT_TRUE(form->ifFollowUs());
    // A tap on the screen depends on where the button lies, which a direct call of
    // clickFollowBtn() would not show.
    ASSERT_TRUE(ui::TestDriver::tap(form->followButton()));
    EXPECT_FALSE(form->ifFollowUs());
    auto cancel = ui::TestDriver::findButton("取消");
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(ui::TestDriver::tap(cancel));
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
    EXPECT_TRUE(WeiboApiServer::shared().statuses().empty());
}

TEST_F(WeiboShareTest, SinaErrorRepliesNeverCountAsAShare) {
    // A token the service does not know: the reply is a 400 object with "error".
    RelayCredentials::set("RelaySina", "accessToken", "2.00forged");
    (void)core::UserDefaults::standard()->setDouble(kSinaExpirationDateKey, core::Clock::current() + 1000);
    // The stored date is still good, so the token passes for valid on this side; only the
    // service's reply shows that it is not.
    ASSERT_TRUE(Relay::shareItem("RelaySina", RelayItem::itemWithText("hello")));
    auto sharer = shownSharer<RelaySina>();
    ASSERT_TRUE(sharer);
    sharer->form()->clickFollowBtn(); // no follow
    sharer->form()->segmentChanged(2);
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
    EXPECT_EQ(RelayActivityIndicator::text(), "发送失败！");
    EXPECT_TRUE(successes.empty());

    // An error page without JSON, and JSON that is not an object, on a 2xx or not: still not a share.
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
             {502, "<html>Bad gateway</html>"}, {200, "[1,2]"}, {500, "{\"id\":1}"}}) {
        // Takes the place of the service's own route. Neither a good status nor an object is
        // enough alone: the 200 reply holds an array, and the reply with an "id" comes with a 500.
        // The handler gets its own copies through named captures, because structured bindings
        // could not be captured directly before C++20.
        server_->handle("POST", "/2/statuses/update.json",
                        [status = status, body = body](const httplib::Request&, httplib::Response& res) {
                            res.status = status;
                            res.set_content(body, "text/html");
                        });
        ASSERT_TRUE(Relay::shareItem("RelaySina", RelayItem::itemWithText("hello")));
        // The refused share has not removed the token, so no sign-in comes between.
        auto again = shownSharer<RelaySina>();
        ASSERT_TRUE(again);
        again->form()->clickFollowBtn();
        again->form()->segmentChanged(2);
        ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
        EXPECT_EQ(RelayActivityIndicator::text(), "发送失败！") << body;
        EXPECT_TRUE(successes.empty()) << body;
    }
    server_->protocol().reset(); // restores the service's own routes
}

TEST_F(WeiboShareTest, AnOfflineShareIsReportedAsFailedAndNothingIsSent) {
    RelayCredentials::set("RelaySina", "accessToken", "2.00any");
    (void)core::UserDefaults::standard()->setDouble(kSinaExpirationDateKey, core::Clock::current() + 1000);
    ASSERT_TRUE(Relay::shareItem("RelaySina", RelayItem::itemWithText("hello")));
    auto sharer = shownSharer<RelaySina>();
    ASSERT_TRUE(sharer);
    // The network goes only after the form is up, so it is the send that must notice.
    net::Reachability::setNetworkStatus(net::NotReachable);
    sharer->form()->clickFollowBtn();
    sharer->form()->segmentChanged(2);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "You must be online to share to 新浪微博");
    ASSERT_TRUE(sharer->lastError());
    EXPECT_EQ(sharer->lastError()->code, RelaySharer::kOfflineError);
    // Lets work already queued run, so that a request sent by mistake would be recorded before the
    // count is taken.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(WeiboApiServer::shared().requests().empty());
    EXPECT_TRUE(successes.empty());
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
}

TEST_F(WeiboShareTest, HostileOrDamagedRedirectsStoreNothing) {
    const std::string redirect = WeiboApiServer::kSinaRedirect;
    struct Case {
        const char* name;
        std::string url;
    };
    // A redirect of good form would be the registered address followed by
    // #access_token=T&expires_in=86400. Each case departs from it in one respect, and each must
    // leave both token and date unset.
    const Case cases[] = {
        {"another address with a fragment", "https://evil.example.com/#access_token=T&expires_in=86400"},
        {"the redirect as a prefix of another path", redirect + ".evil/#access_token=T&expires_in=86400"},
        {"a repeated token", redirect + "#access_token=T&access_token=U&expires_in=86400"},
        {"a repeated expiry", redirect + "#access_token=T&expires_in=86400&expires_in=5"},
        {"a key that only ends like the token's", redirect + "#xaccess_token=T&expires_in=86400"},
        {"an expiry that is not a number", redirect + "#access_token=T&expires_in=86400x"},
        {"an error without a token", redirect + "#error=access_denied&error_code=21330"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Relay::shareItem("RelaySina", RelayItem::itemWithText("hello")));
        auto page = signInPage();
        ASSERT_TRUE(page);
        // True means that the page keeps the address to itself. That holds for all seven cases,
        // the foreign address included, but taking an address is not accepting it: the checks
        // below find nothing stored.
        EXPECT_TRUE(page->claim(c.url)); // never loaded
        EXPECT_FALSE(RelayCredentials::get("RelaySina", "accessToken"));
        EXPECT_FALSE(core::UserDefaults::standard()->has(kSinaExpirationDateKey));
        EXPECT_EQ(page->delegate() != nullptr, true); // the page stays open
        page->cancelSignIn();
        ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
        // The next round needs a free presenter; otherwise signInPage() could find the page of
        // this one.
        ASSERT_TRUE(settle([&] { return !presenter->presentedViewController(); }));
    }
}

TEST_F(WeiboShareTest, OnlyTheRegisteredCallbackEndsTheTencentSignIn) {
    const std::string callback = WeiboApiServer::kCallback;
    ASSERT_TRUE(Relay::shareItem("RelayTencent", RelayItem::itemWithText("hello")));
    auto page = signInPage();
    ASSERT_TRUE(page);
    // The callback inside another address is an ordinary page (loaded, nothing reported).
    EXPECT_FALSE(page->claim("http://127.0.0.1:1/next?to=" + callback + "?oauth_token=rt1&oauth_verifier=1"));
    // One more character after the callback makes it another address: a match by prefix alone is
    // not enough.
    EXPECT_FALSE(page->claim(callback + "x?oauth_verifier=1"));
    EXPECT_TRUE(page->delegate());
    // The callback with a key given twice ends the sign-in as failed: nothing is stored.
    EXPECT_TRUE(page->claim(callback + "?oauth_token=rt1&oauth_verifier=1&oauth_verifier=2"));
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Authorize Error");
    // An access-token request queued by the bad callback would go out here and so be seen by the
    // next check.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(requestsTo("/cgi-bin/access_token").empty());
    for (const char* key : {"accessKey", "accessSecret", "accessPin"})
        EXPECT_FALSE(RelayCredentials::get("RelayTencent", key)) << key;
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
}

TEST_F(WeiboShareTest, EachFailedTokenStepAlertsWithItsOwnTexts) {
    // The request-token and access-token steps fail alike but each speaks of itself, and only the first
    // announces the failed ticket. A reply of 400 or more carries the step's text; a transfer that fails
    // carries its own error.
    int ticketErrors = 0;
    tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
        kTokenRequestTicketErrorNotification, [&](const core::Notification&) { ++ticketErrors; }));
    RelayCredentials::set("RelayTencent", "accessKey", "at-unknown");
    RelayCredentials::set("RelayTencent", "accessSecret", "x");
    struct Case {
        bool accessStep;
        std::string url;
        const char* title;
        const char* message; // null: the transfer's error
    };
    // Both steps meet both kinds of failure: a path the server does not know, which is answered
    // with an error status, and port 1 on the local machine, where nothing is expected to listen
    // and the transfer itself fails.
    const std::vector<Case> cases = {
        {false, server_->baseUrl() + "/cgi-bin/no_such_step", "Request Error",
         "There was a problem requesting authorization from 腾讯微博"},
        {true, server_->baseUrl() + "/cgi-bin/no_such_step", "Access Error",
         "There was a problem requesting access from 腾讯微博"},
        {false, "http://127.0.0.1:1/cgi-bin/request_token", "Request Error", nullptr},
        {true, "http://127.0.0.1:1/cgi-bin/access_token", "Access Error", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ticketErrors = 0;
        // Alerts from earlier rounds are not dismissed, so a round waits for the number to grow,
        // not for an alert to exist.
        const size_t alertsBefore = ui::Application::shared().visibleAlerts().size();
        auto sharer = RelayTencent::create();
        // The access step needs a stored token in the sharer before it can refresh; the request
        // step starts without one. Either way the address is replaced on this sharer before the
        // call that uses it.
        if (c.accessStep) {
            ASSERT_TRUE(sharer->restoreAccessToken());
            sharer->accessURL_ = c.url;
            sharer->refreshToken();
        } else {
            sharer->requestURL_ = c.url;
            sharer->tokenRequest();
        }
        ASSERT_TRUE(waitFor([&] { return ui::Application::shared().visibleAlerts().size() > alertsBefore; }));
        auto alert = ui::Application::shared().topAlert();
        EXPECT_EQ(alert->title(), c.title);
        if (c.message) {
            EXPECT_EQ(alert->message(), c.message);
        } else {
            EXPECT_FALSE(alert->message().empty());
        }
        EXPECT_EQ(ticketErrors, c.accessStep ? 0 : 1);
    }
}

TEST_F(WeiboShareTest, ShortLivedTokensKeepTheirExpiry) {
    // expires_in of 3600 or less: now + n (an hour's margin would leave nothing); more: now + n - 3600.
    for (const auto& [expiresIn, lifetime] : std::vector<std::pair<std::string, double>>{
             {"3600", 3600}, {"600", 600}, {"3601", 1}, {"86400", 82800}}) {
        SCOPED_TRACE(expiresIn);
        // Without this the token of the round before would be found and no sign-in page would
        // open.
        RelayCredentials::remove("RelaySina", "accessToken");
        (void)core::UserDefaults::standard()->remove(kSinaExpirationDateKey);
        // Set before the sign-in whose reply carries it. The values 3600 and 3601 mark the edge:
        // 3600 is kept whole, while 3601 leaves 3601 - 3600 = 1 second.
        WeiboApiServer::shared().setSinaExpiresIn(expiresIn);
        const double now = std::floor(core::Clock::current());
        auto sharer = signInToSina(RelayItem::itemWithText("hello"));
        ASSERT_TRUE(sharer);
        EXPECT_DOUBLE_EQ(core::UserDefaults::standard()->doubleValue(kSinaExpirationDateKey), now + lifetime);
        // Until then the next share needs no sign-in.
        EXPECT_TRUE(RelaySina::create()->isAuthorized());
        sharer->form()->segmentChanged(0);
        ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
    }
    // Past the date the token and the date are gone and the next share signs in again.
    ui::TestDriver::advance(82801, 1000);
    // The last round set the date 82800 seconds ahead, and 82801 have now passed. A new sharer is
    // asked, so the answer has to come from what is stored.
    auto later = RelaySina::create();
    EXPECT_FALSE(later->isAuthorized());
    EXPECT_FALSE(RelayCredentials::get("RelaySina", "accessToken"));
    EXPECT_FALSE(core::UserDefaults::standard()->has(kSinaExpirationDateKey));
}

TEST_F(WeiboShareTest, TencentSignsInWithOAuth1AndPostsEachKindSigned) {
    // The music address has a query of its own, whose "?" and "=" must come out as %3F and %3D in
    // the body.
    RelayItem music =
        RelayItem::itemWithMusicURL("http://a.example.com/r/1.mp3?x=1", "小兔子乖乖", "豆豆", "听听我的录音");
    ASSERT_TRUE(Relay::shareItem("RelayTencent", music));
    auto page = signInPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageTitle(), "腾讯微博授权");
    ASSERT_TRUE(page->submitForm()); // redirect to the callback with the verifier, then the access token
    auto sharer = shownSharer<RelayTencent>();
    ASSERT_TRUE(sharer);
    EXPECT_TRUE(RelayCredentials::get("RelayTencent", "accessKey"));
    EXPECT_TRUE(RelayCredentials::get("RelayTencent", "accessSecret"));
    EXPECT_TRUE(RelayCredentials::get("RelayTencent", "accessPin"));

    sharer->form()->segmentChanged(2); // music and follow, both checked byte for byte by the server
    ASSERT_TRUE(waitFor([&] { return requestsTo("/api/friends/add").size() == 1 && sharer->announced(); }));
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
    auto multi = requestsTo("/api/t/add_multi");
    ASSERT_EQ(multi.size(), 1u);
    EXPECT_EQ(multi[0].status, 200) << multi[0].body;
    // The fields travel in another order than they are signed in: format comes first here, while
    // the base string is sorted. The comparison stops at oauth_nonce=, because the nonce, the time
    // and the signature change from run to run.
    EXPECT_EQ(multi[0].body.rfind(
                  "format=json&content=%E5%90%AC%E5%90%AC%E6%88%91%E7%9A%84%E5%BD%95%E9%9F%B3&"
                  "clientip=127.0.0.1&music_url=http%3A%2F%2Fa.example.com%2Fr%2F1.mp3%3Fx%3D1&"
                  "music_title=%E5%B0%8F%E5%85%94%E5%AD%90%E4%B9%96%E4%B9%96&music_author=%E8%B1%86%"
                  "E8%B1%86&oauth_consumer_key=801372645&oauth_nonce=",
                  0),
              0u)
        << multi[0].body;
    EXPECT_EQ(requestsTo("/api/friends/add").at(0).status, 200);
    EXPECT_EQ(successes, std::vector<std::string>{"腾讯微博"});

    // A text item completes its share too; a link item posts its address; both signed with fresh nonces.
    for (RelayItem item :
         {RelayItem::itemWithText("纯文字"), RelayItem::itemWithURL("http://img.example.com/1.png")}) {
        // The link factory is given only an address, so the text to post is added here. That works
        // because item is a copy; the elements of a braced list are const.
        if (item.shareType == RelayItem::kLink) item.text = "带图片地址";
        ASSERT_TRUE(Relay::shareItem("RelayTencent", item));
        auto next = shownSharer<RelayTencent>();
        ASSERT_TRUE(next);
        next->form()->clickFollowBtn();
        next->form()->segmentChanged(2);
        ASSERT_TRUE(waitFor([&] { return next->announced(); }));
        ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
    }
    // The kind of item chooses the path: text goes to add, an address to add_pic_url, and the
    // music above went to add_multi.
    EXPECT_EQ(requestsTo("/api/t/add").at(0).status, 200);
    EXPECT_EQ(requestsTo("/api/t/add_pic_url").at(0).status, 200);
    EXPECT_EQ(WeiboApiServer::shared().statuses(),
              (std::vector<std::string>{"听听我的录音", "纯文字", "带图片地址"}));
    EXPECT_EQ(successes.size(), 3u);
}

TEST_F(WeiboShareTest, TencentPictureUploadsAndPictureLessImagesFail) {
    RelayCredentials::set("RelayTencent", "accessKey", "at-unknown");
    RelayCredentials::set("RelayTencent", "accessSecret", "x");
    RelayCredentials::set("RelayTencent", "accessPin", "100001");
    // An image item whose picture is missing: it fails before anything is sent.
    ASSERT_TRUE(Relay::shareItem("RelayTencent", RelayItem::itemWithImage("no-such-picture.png", "推荐")));
    auto sharer = shownSharer<RelayTencent>();
    ASSERT_TRUE(sharer);
    sharer->form()->clickFollowBtn();
    sharer->form()->segmentChanged(2);
    ASSERT_TRUE(sharer->lastError().has_value());
    EXPECT_EQ(RelayActivityIndicator::state(), RelayActivityIndicator::State::Hidden)
        << "no \"Saving to\" left after the failure: " << RelayActivityIndicator::text();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(WeiboApiServer::shared().requests().empty());
    EXPECT_TRUE(successes.empty());
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));

    // An unknown token: the server's error text reaches the alert.
    ASSERT_TRUE(Relay::shareItem("RelayTencent", RelayItem::itemWithText("hello")));
    auto second = shownSharer<RelayTencent>();
    ASSERT_TRUE(second);
    second->form()->clickFollowBtn();
    second->form()->segmentChanged(2);
    // This failure comes with the server's reply, so unlike the one above it has to be waited for.
    ASSERT_TRUE(waitFor([&] { return second->lastError().has_value(); }));
    EXPECT_EQ(second->lastError()->domain, "Tencent");
    EXPECT_EQ(second->lastError()->message, "Invalid token");
    EXPECT_EQ(RelayTencent::errorTextOf("{\"ret\":3}"), "Unknown Error");
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));

    // Signed in for real, a picture uploads as JPEG (multipart, the picture unsigned) and the address in
    // the reply goes out in a second status.
    RelayOAuthSharer::logout("RelayTencent");
    // The made-up credentials must be gone, or the share would use them instead of opening the
    // sign-in page.
    RelayCredentials::remove("RelayTencent", "accessPin");
    auto picture = ui::Image::draw(ui::Size{8, 8}, 1, [](cairo_t*) {});
    ASSERT_TRUE(Relay::shareItem("RelayTencent", RelayItem::itemWithImage(picture, "推荐给你")));
    auto page = signInPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->submitForm());
    auto third = shownSharer<RelayTencent>();
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->form()->hasAttachment());
    third->form()->clickFollowBtn();
    third->form()->segmentChanged(2);
    // The refused "hello" above was the first request to this path; the second is the status with
    // the uploaded picture's address.
    ASSERT_TRUE(waitFor([&] { return requestsTo("/api/t/add").size() == 2; }));
    ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
    auto upload = requestsTo("/api/t/add_pic");
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_EQ(upload[0].status, 200) << upload[0].body.substr(0, 400);
    EXPECT_EQ(requestsTo("/api/t/add").back().status, 200);
    // One picture share leaves two statuses, the upload's and the one with the address, yet makes
    // one announcement; the refused text leaves none.
    EXPECT_EQ(WeiboApiServer::shared().statuses(),
              (std::vector<std::string>{"推荐给你", "推荐给你 http://app.qpic.cn/mblogpic/sample/460"}));
    EXPECT_EQ(successes, std::vector<std::string>{"腾讯微博"});
}

// The sign-in page's bar shows a white spinner as its right item from each load's start to its end.
TEST_F(WeiboShareTest, TheSignInPagesSpinnerTurnsFromEachLoadsStartToItsEnd) {
    // Asks for everything at once, so a spinner that turns while hidden, or that is not in the
    // bar, counts as not spinning.
    const auto spins = [](RelayOAuthView& page) {
        auto item = page.navigationItem()->rightBarButtonItem();
        auto spinner = page.spinner();
        return item && spinner && item->customView() == spinner && spinner->isAnimating() &&
               !spinner->isHidden();
    };
    // A share without a token opens the sign-in page, whose first load has started.
    ASSERT_TRUE(Relay::shareItem("RelaySina", RelayItem::itemWithText("晚安")));
    // Looked up directly, as signInPage() would wait until the load is over and miss the turning
    // spinner.
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presenter->presentedViewController());
    auto page = nav ? std::dynamic_pointer_cast<RelayOAuthView>(nav->topViewController()) : nullptr;
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->isLoading());
    EXPECT_TRUE(spins(*page));
    EXPECT_EQ(page->spinner()->activityIndicatorViewStyle(), ui::ActivityIndicatorStyle::White);
    // The bar is taken as 320 wide, so the spinner has to begin past 160 and end by 320.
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
    alert->dismissWithClickedButtonIndex(0, false);
}

// A sign-in page that redirects without end stops its spinner, shows the failure text instead of a blank
// page and ends the sign-in as failed, as a load that fails does.
TEST_F(WeiboShareTest, ASignInPageThatRedirectsWithoutEndFailsTheSignIn) {
    ASSERT_TRUE(Relay::shareItem("RelaySina", RelayItem::itemWithText("晚安")));
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presenter->presentedViewController());
    auto page = nav ? std::dynamic_pointer_cast<RelayOAuthView>(nav->topViewController()) : nullptr;
    ASSERT_TRUE(page);
    // The first load has to be over, or its end could be taken for the end of the redirecting one.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    page->loadURL(server_->baseUrl() + "/web/loop");
    // Comes true only if the page gives up on the redirects by itself; otherwise the wait runs out
    // after ten seconds.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    EXPECT_FALSE(page->spinner()->isAnimating());
    EXPECT_EQ(page->pageText(), WebViewController::kLoadFailedText);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Authorize Error");
    alert->dismissWithClickedButtonIndex(0, false);
}

// The sign-in page and its sharer hold each other only one way (the sharer its page): however the page
// ends, approved and sent, cancelled, or still open when the presenter lets go of its sharer, both are
// freed.
TEST_F(WeiboShareTest, TheSharerAndItsSignInPageAreFreedHoweverThePageEnds) {
    enum class End { ApprovedAndSent, Cancelled, LetGoWhileOpen };
    const std::pair<End, const char*> ends[] = {{End::ApprovedAndSent, "approved and sent"},
                                                {End::Cancelled, "cancelled"},
                                                {End::LetGoWhileOpen, "let go while open"}};
    for (const auto& [end, name] : ends) {
        SCOPED_TRACE(name);
        // The approved round stores a token; with it the next share would skip the sign-in page
        // that each round needs.
        RelayOAuthSharer::deleteStoredAccessToken("RelayTencent");
        // Weak pointers watch both objects without keeping them alive. The strong ones are
        // confined to the inner block, since one still in scope would make the check at the end
        // fail.
        std::weak_ptr<RelayOAuthView> weakPage;
        std::weak_ptr<RelayOAuthSharer> weakSharer;
        {
            ASSERT_TRUE(Relay::shareItem("RelayTencent", RelayItem::itemWithText("晚安")));
            auto page = signInPage();
            ASSERT_TRUE(page);
            auto sharer = page->delegate();
            ASSERT_TRUE(sharer);
            EXPECT_EQ(sharer->authorizeView(), page);
            weakPage = page;
            weakSharer = sharer;
            switch (end) {
            case End::ApprovedAndSent: {
                ASSERT_TRUE(page->submitForm());
                auto shown = shownSharer<RelayTencent>();
                ASSERT_EQ(shown, sharer);
                shown->form()->segmentChanged(2);
                ASSERT_TRUE(waitFor([&] { return shown->announced(); }));
                break;
            }
            case End::Cancelled:
                page->cancelSignIn();
                break;
            case End::LetGoWhileOpen:
                presenter->dismissViewController(false);
                // Clears the list as well, so that neither the presenter nor the list can be what
                // still holds the sharer.
                RelaySharer::resetLiveSharers();
                break;
            }
        }
        ASSERT_TRUE(settle([&] { return RelaySharer::liveSharers().empty(); }));
        ASSERT_TRUE(settle([&] { return !presenter->presentedViewController(); }));
        // Still a wait, since work queued on the main loop may hold a last reference for a moment;
        // a failure prints the counts that remain.
        EXPECT_TRUE(settle([&] { return weakSharer.expired() && weakPage.expired(); }))
            << "sharer " << weakSharer.use_count() << ", page " << weakPage.use_count();
    }
}

} // namespace
