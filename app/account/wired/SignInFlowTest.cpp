// The sign-in against the local content server: the authorisation page, its redirect, the server login,
// the profile and photo requests, the alerts and their retries, and what a sign-in leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/MWAccountProgressOverlay.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/AccountServant.h"
#include "testing/content-server/PhotoWallServant.h"

namespace account_test {
namespace {

using content_server::AccountServant;

// Runs a QQ sign-in from the authorisation page to the signed-in state against the content server,
// and checks the account state, alerts, notifications and files it leaves. The usual path is
// startSignIn, which loads the page, then submitForm, whose redirect brings a code that goes out
// in command 423; commands 702 and 524 then fetch the profile and photos, and the login
// notification raises logins_. Tests replace a command's answer through server_->protocol(), and
// reset() brings the server's own back. Progress needs the main run loop, which wait turns.
// Manager, servant and configuration are shared, so changes must be undone before the next test.
class SignInFlowTest : public CommandServerTest {
protected:
    // The base fixture goes first because the next line already uses server_. The observer is
    // added after launchLater, so logins_ counts notifications posted from that point on.
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        launchLater();
        // The callback writes through this, so its token is kept in tokens_, which TearDown
        // empties while the fixture still exists.
        tokens_.push_back(core::NotificationCenter::defaultCenter().addObserver(
            kMWAccountLoginNotification, [this](const core::Notification&) { ++logins_; }));
    }
    // Clears what a test may leave behind even when an assertion stopped it halfway: a form
    // factory whose lambda refers to that test's locals, an open page, and replaced command
    // answers. The base teardown comes last because server_ is still used before it.
    void TearDown() override {
        GWSignUpManager::setProfileFormFactory({});
        GWSignUpManager::sharedInstance()->closePage();
        server_->protocol().reset();
        tokens_.clear();
        CommandServerTest::TearDown();
    }
    // Starts a sign-in on platform 1 and returns once the page titled "QQ登录" has loaded. A macro
    // that returns from the function cannot be used in one that returns a value, so a timeout is
    // recorded with EXPECT and the manager is returned all the same.
    static std::shared_ptr<GWSignUpManager> startSignIn() {
        GWSIgnUpItem item;
        item.setPlatform(1);
        GWSignUpManager::signWithItem(item);
        auto manager = GWSignUpManager::sharedInstance();
        EXPECT_TRUE(wait([&] { return manager->page() && manager->page()->pageTitle() == "QQ登录"; }))
            << "the authorisation page did not load";
        return manager;
    }
    // Turns the main run loop until done returns true or ten seconds have passed, and gives false
    // on a timeout, so callers assert the result. The predicate runs repeatedly while work is half
    // finished and has to cope with objects that do not exist yet.
    template <typename F> static bool wait(F done) {
        return core::RunLoop::main()->runUntil(done, std::chrono::milliseconds(10000));
    }
    // Looks at the topmost alert alone: an alert with this tag under another one gives nullptr,
    // just as no alert does. That makes it usable directly as a wait condition.
    static std::shared_ptr<ui::AlertView> alertWithTag(int tag) {
        auto alert = ui::Application::shared().topAlert();
        return alert && alert->tag() == tag ? alert : nullptr;
    }
    // How often the analytics SDK was told of a sign-in completed with the server's profile.
    static int loginSuccessEvents() {
        int events = 0;
        for (const auto& call : sdk::TapLog::log().calls()) {
            // value() needs a JSON object, so calls logged with another shape of arguments are
            // ruled out first. An object without "event" reads as an empty string and is not
            // counted.
            if (call.name == "event" && call.args.is_object() &&
                call.args.value("event", "") == "MWStat_4_3_MyLoginSuccessClicked")
                ++events;
        }
        return events;
    }
    // Counts login notifications. Tests compare it with exactly 1, so a second notification would
    // show too; a test that signs in more than once has to set it back to 0.
    int logins_ = 0;
    std::vector<core::ObserverToken> tokens_;
};

TEST_F(SignInFlowTest, TheRedirectIsCaughtAndTheServerLoginSignsInWithTheServerProfile) {
    auto manager = startSignIn();
    EXPECT_NE(manager->page()->pageText().find("授权并登录"), std::string::npos);
    ASSERT_TRUE(manager->page()->submitForm());
    ASSERT_TRUE(wait([] { return MWAccountCommonMethod::isLogin(); }));
    // The signed-in state and the notification are waited for separately, so the test does not
    // depend on both appearing in the same turn of the run loop. The analytics event gets its own
    // wait for the same reason.
    ASSERT_TRUE(wait([this] { return logins_ == 1; }));
    EXPECT_TRUE(wait([] { return loginSuccessEvents() == 1; })) << "the sign-in is reported once";

    auto& servant = AccountServant::shared();
    EXPECT_EQ(servant.loginCount(), 1u);
    // Exactly one ticket is asserted before begin() is dereferenced below: the set is then known
    // not to be empty, and its first element is the ticket of this sign-in.
    ASSERT_EQ(servant.issuedTickets().size(), 1u);
    EXPECT_EQ(MWAccountCommonMethod::tencentAccessToken(), *servant.issuedTickets().begin());
    EXPECT_EQ(MWAccountCommonMethod::tencentOpenID(), *servant.issuedOpenIDs().begin());
    EXPECT_EQ(MWAccountCommonMethod::userBabyName(), "小星星");
    EXPECT_EQ(MWAccountCommonMethod::userBabySex(), 2);
    auto region = MWAccountCommonMethod::userBabyRegion();
    ASSERT_TRUE(region);
    EXPECT_EQ(region->city(), "深圳市");
    EXPECT_EQ(MWAccountCommonMethod::QQnum(), std::nullopt) << "the web flow gives no QQ number";
    EXPECT_TRUE(GWLoginKeyChainHelper::getAuthValueForKey("expiryTime", "Tencent"));
    EXPECT_FALSE(MWAccountProgressOverlay::isShown(GWSignUpManager::kWaitingTag));
    EXPECT_EQ(server_->protocol().requestCount("/story/"), 1u) << "one server login";

    // No ticket, open id or code is anywhere in the home folder in clear.
    const auto tickets = servant.issuedTickets();
    const auto openIDs = servant.issuedOpenIDs();
    // Tickets and open ids go into one list, so that every regular file under the home folder is
    // searched once for each value.
    std::vector<std::string> secrets(tickets.begin(), tickets.end());
    secrets.insert(secrets.end(), openIDs.begin(), openIDs.end());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(core::AppFolders::home())) {
        if (!entry.is_regular_file()) continue;
        // Files are read whole and in binary mode, so a value inside a property list or another
        // non-text file is found as well. The search is for the plain bytes; an encrypted copy
        // does not match.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        for (const auto& secret : secrets) {
            EXPECT_EQ(bytes.str().find(secret), std::string::npos) << secret << " in " << entry.path();
        }
    }
}

// The child's birthday the parent set on this device before signing in survives the sign-in: the
// account's birthday (the server's profile, 2010-01-01) does not replace it.
TEST_F(SignInFlowTest, TheChildsStoredBirthdayWinsOverTheAccountsAtSignIn) {
    const std::string folder = core::AppFolders::documents() + "/ageDate";
    ASSERT_TRUE(core::files::createFolders(folder));
    // The stored date has to be in place before the sign-in starts. 1400000000 falls in May 2014,
    // far from the server's 2010-01-01, so the checks below can tell which of the two birthdays
    // was kept.
    ASSERT_TRUE(core::PropertyList::write(folder + "/ageDate.plist",
                                          core::Json::array({core::PropertyList::makeDate(1400000000.0)}))
                    .ok());
    auto manager = startSignIn();
    ASSERT_TRUE(manager->page()->submitForm());
    ASSERT_TRUE(wait([this] { return logins_ == 1; }));
    EXPECT_EQ(MWGetActionUserInfo::storedBirthday(), 1400000000);
    EXPECT_EQ(MWAccountCommonMethod::userBabyBirthDay(), 1400000000);
    EXPECT_EQ(MWAccountCommonMethod::userBabyName(), "小星星") << "the rest is the account's";
}

TEST_F(SignInFlowTest, AProfileWithoutNicknameOpensTheFormAndLeavesTheUserSignedOut) {
    // An empty nickname and an absent one must both count as no nickname, so the whole sign-in
    // runs once for each.
    for (const std::optional<std::string>& name :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        AccountServant::shared().setNewUserProfile({name, std::nullopt, 0, 0, std::nullopt});
        int forms = 0;
        // Starts as true, the opposite of what the item asks for, so the later check proves that
        // the factory was called with the item's false.
        bool animated = true;
        GWSignUpManager::setProfileFormFactory([&](bool isAnimation) {
            ++forms;
            animated = isAnimation;
            return std::make_shared<ui::ViewController>();
        });
        // The item is built here instead of through startSignIn because its animation flag has to
        // be off before signWithItem takes it.
        GWSIgnUpItem item;
        item.setPlatform(1);
        item.setIsAnimation(false);
        GWSignUpManager::signWithItem(item);
        auto manager = GWSignUpManager::sharedInstance();
        ASSERT_TRUE(wait([&] { return manager->page()->pageTitle() == "QQ登录"; }));
        manager->page()->submitForm();
        ASSERT_TRUE(wait([&] { return forms == 1; }));
        EXPECT_FALSE(animated);
        // The in-between state: the server login has succeeded and its ticket is stored, yet the
        // app counts as signed out and no login notification has been posted.
        EXPECT_FALSE(MWAccountCommonMethod::isLogin());
        EXPECT_TRUE(MWAccountCommonMethod::tencentAccessToken());
        EXPECT_EQ(logins_, 0);
        EXPECT_FALSE(MWAccountProgressOverlay::isShown(GWSignUpManager::kWaitingTag));
    }
}

// The form that a sign-in without a nickname opens is the one the real start-up installs: the profile form
// without a back button on the caller's navigation stack, closing as the item asks; its save completes the
// sign-in.
TEST_F(SignInFlowTest, ThroughTheRealStartUpANicknamelessSignInOpensTheProfileFormWhoseSaveSignsIn) {
    AccountServant::shared().setNewUserProfile({std::nullopt, std::nullopt, 0, 0, std::nullopt});
    auto navigation = MWHelper::selectedNavigationController();
    ASSERT_TRUE(navigation);
    // Kept for the last check: once the form is saved, this same controller must be on top of the
    // stack again.
    auto caller = navigation->topViewController();
    GWSignUpHelper::setRootViewController(caller);
    GWSIgnUpItem item;
    item.setPlatform(1);
    item.setIsAnimation(false);
    GWSignUpManager::signWithItem(item);
    auto manager = GWSignUpManager::sharedInstance();
    ASSERT_TRUE(wait([&] { return manager->page() && manager->page()->pageTitle() == "QQ登录"; }));
    manager->page()->submitForm();

    std::shared_ptr<MWLoginUserModifyController> form;
    ASSERT_TRUE(wait([&] {
        // The cast gives null for a controller of another type, so the wait goes on while the
        // caller is still on top and ends when the profile form has been pushed.
        form = std::dynamic_pointer_cast<MWLoginUserModifyController>(navigation->topViewController());
        return form != nullptr;
    })) << "no profile form on the caller's stack";
    EXPECT_FALSE(form->needBackButton());
    EXPECT_FALSE(form->isAnimation());
    // The view is asked for before the button check, so the missing left button is observed on a
    // form that has its view.
    ASSERT_TRUE(form->view());
    EXPECT_FALSE(form->leftItemButton()) << "the form that completes a sign-in has no way back";
    EXPECT_FALSE(MWAccountCommonMethod::isLogin());

    // The new profile has no avatar address, and such a form cannot be saved without a picture, so
    // one is supplied before the nickname and the save.
    form->takePicture(ui::Image::draw(ui::Size{174, 174}, 1.0, [](auto) {}));
    ASSERT_TRUE(form->takeNickname("豆豆"));
    form->confirmUserInfo();
    ASSERT_TRUE(wait([&] { return logins_ == 1; })) << "the save did not complete the sign-in";
    EXPECT_TRUE(MWAccountCommonMethod::isLogin());
    EXPECT_EQ(MWAccountCommonMethod::userBabyName(), "豆豆");
    EXPECT_EQ(navigation->topViewController(), caller);
}

// A QQ account the app has not seen has no profile on the server: chosen on the page with a tap, it ends on
// the profile form on the caller's stack, signed in to the server but not to the app, and nothing reports a
// completed sign-in yet.
TEST_F(SignInFlowTest, ATappedNewQQAccountEndsOnTheProfileFormThroughTheRealStartUp) {
    auto navigation = MWHelper::selectedNavigationController();
    ASSERT_TRUE(navigation);
    auto caller = navigation->topViewController();
    GWSignUpHelper::setRootViewController(caller);
    auto manager = startSignIn();
    // Lets one second of interface time pass so that the page is in place before the tap, which
    // goes to a visible button and not straight to the manager.
    ui::TestDriver::advance(1.0);
    ASSERT_TRUE(ui::TestDriver::tapButton("使用其他QQ号登录")) << manager->page()->pageText();

    std::shared_ptr<MWLoginUserModifyController> form;
    ASSERT_TRUE(wait([&] {
        form = std::dynamic_pointer_cast<MWLoginUserModifyController>(navigation->topViewController());
        return form != nullptr;
    })) << "no profile form on the caller's stack";
    EXPECT_FALSE(form->needBackButton());
    EXPECT_FALSE(manager->page()) << "the page is closed";
    EXPECT_TRUE(MWAccountCommonMethod::tencentAccessToken());
    EXPECT_FALSE(MWAccountCommonMethod::isLogin());
    EXPECT_EQ(MWAccountCommonMethod::userBabyName(), std::nullopt) << "the empty server profile is not saved";
    EXPECT_FALSE(MWAccountProgressOverlay::isShown(GWSignUpManager::kWaitingTag));
    // Work already queued is run before the two zero checks. Without this, a login notification
    // still waiting in the loop would go unnoticed and the test would pass wrongly.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(logins_, 0);
    EXPECT_EQ(loginSuccessEvents(), 0);
    const auto user = std::stoll(*MWAccountCommonMethod::tencentGarrowUser());
    EXPECT_EQ(AccountServant::shared().profileOf(user).name, std::nullopt);
}

// With no root given, the page goes over the app's own window even while an overlay window above the normal
// level is key.
TEST_F(SignInFlowTest, WithoutARootThePageIsShownOverTheNormalWindowNotAKeyOverlay) {
    auto& app = ui::Application::shared();
    // Taken before the overlay becomes key, since afterwards keyWindow() would give the overlay.
    auto appWindow = app.keyWindow();
    ASSERT_TRUE(appWindow && appWindow->rootViewController());
    auto overlay = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    overlay->setWindowLevel(static_cast<double>(ui::WindowLevel::Alert));
    app.addWindow(overlay);
    app.setKeyWindow(overlay);
    GWSignUpHelper::setRootViewController(nullptr);

    auto manager = startSignIn();
    auto presenter = appWindow->rootViewController();
    // Walks up the chain of presented controllers from the app window's root and stops at the one
    // presenting the sign-in navigation, or at the end of the chain. Had the page gone over the
    // overlay, the walk would end on a controller that presents nothing, and the comparison below
    // would fail.
    while (presenter->presentedViewController() &&
           presenter->presentedViewController() != GWSignUpHelper::currentView())
        presenter = presenter->presentedViewController();
    EXPECT_EQ(presenter->presentedViewController(), GWSignUpHelper::currentView());
    EXPECT_EQ(manager->page()->navigationController(), GWSignUpHelper::currentView());
    // The app's own window is made key again before the overlay is removed, so later code does not
    // find a removed window as key.
    app.setKeyWindow(appWindow);
    app.removeWindow(overlay.get());
}

// The page's Cancel ends the sign-in without a request; a later sign-in still goes through.
TEST_F(SignInFlowTest, CancelOnThePageSendsNothingAndALaterSignInSucceeds) {
    int cancels = 0;
    tokens_.push_back(core::NotificationCenter::defaultCenter().addObserver(
        kMWAccountLoginCancelNotification, [&cancels](const core::Notification&) { ++cancels; }));
    GWSignUpHelper::setRootViewController(MWHelper::selectedNavigationController()->topViewController());
    auto manager = startSignIn();
    ui::TestDriver::advance(1.0);
    // Held in a local so that it can still be asked for its presenter after Cancel; a null
    // presenter then means it was dismissed.
    const auto pageNavigation = GWSignUpHelper::currentView();
    ASSERT_TRUE(pageNavigation && pageNavigation->presentingViewController());
    ASSERT_TRUE(ui::TestDriver::tapButton("取消"));
    ui::TestDriver::advance(1.0);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(pageNavigation->presentingViewController()) << "the page is dismissed";
    EXPECT_FALSE(MWAccountProgressOverlay::isShown(GWSignUpManager::kWaitingTag));
    // Loading the authorisation page does not count under this path, so zero means that no server
    // login was sent.
    EXPECT_EQ(server_->protocol().requestCount("/story/"), 0u);

    manager = startSignIn();
    ASSERT_TRUE(manager->page()->submitForm());
    ASSERT_TRUE(wait([this] { return logins_ == 1; }));
    EXPECT_EQ(AccountServant::shared().loginCount(), 1u);
}

// A login the server rejects (12) asks for a new authorisation: the retry shows a new page with a new
// state, and its code signs in.
TEST_F(SignInFlowTest, TheRetryAfterARejectedLoginShowsANewPageWhoseCodeSignsIn) {
    int attempts = 0;
    // Stands in for the server's login and answers 12 every time. attempts grows while this answer
    // is installed, which later shows whether the retry came here or went to the real login.
    server_->protocol().handleCommand(423, [&attempts](const core::Json&) {
        ++attempts;
        return core::Json{{"ret", 12}};
    });
    auto manager = startSignIn();
    const auto firstPage = manager->page();
    const std::string firstURL = firstPage->currentURL();
    ASSERT_TRUE(firstPage->submitForm());
    ASSERT_TRUE(wait([] { return alertWithTag(GWSignUpManager::kAlertRejectedTag) != nullptr; }));
    EXPECT_EQ(attempts, 1);
    // This has to come before the retry button is clicked; otherwise the second login would be
    // answered with 12 again and no sign-in would follow.
    server_->protocol().reset(); // the server's own login again

    alertWithTag(GWSignUpManager::kAlertRejectedTag)->clickButtonAtIndex(1);
    ASSERT_TRUE(wait([&] { return manager->page() && manager->page()->pageTitle() == "QQ登录"; }));
    EXPECT_NE(manager->page(), firstPage);
    // Takes everything after the last "state=", so it relies on the state being the final
    // parameter: "...&state=ab12" gives "ab12".
    const auto stateOf = [](const std::string& url) { return url.substr(url.rfind("state=") + 6); };
    EXPECT_NE(stateOf(manager->page()->currentURL()), stateOf(firstURL));
    ASSERT_TRUE(manager->page()->submitForm());
    ASSERT_TRUE(wait([this] { return logins_ == 1; }));
    EXPECT_EQ(attempts, 1) << "the retry went to the server's own login";
}

// The profile (702) and the photo list (524) go out together and may come back in either order: the one
// that comes first decides nothing; the sign-in completes when the second is in.
TEST_F(SignInFlowTest, TheSignInWaitsForBothProfileAndPhotoAnswersInEitherOrder) {
    for (const int64_t held : {int64_t{702}, int64_t{524}}) {
        SCOPED_TRACE(held);
        server_->protocol().reset();
        // Both rounds wait for logins_ to be 1, so the count of the first must not carry over into
        // the second.
        logins_ = 0;
        auto release = std::make_shared<std::promise<void>>();
        // A shared future can be copied into the handler and waited on more than once, so a
        // repeated request for the held command does not break it.
        std::shared_future<void> released = release->get_future().share();
        const std::string base = server_->baseUrl();
        server_->protocol().handleCommand(held, [held, released, base](const core::Json& envelope) {
            // Bounded: a test that fails before releasing the answer does not hold the server.
            released.wait_for(std::chrono::seconds(10));
            // The replacement has to give a full answer once it is released. The photo list comes
            // from the real servant, while the profile gets the name 豆豆 instead of the server's
            // 小星星, so the name check further down shows which profile was used.
            if (held == 524) {
                return content_server::PhotoWallServant::shared().list(envelope.value("user", int64_t{0}),
                                                                       base);
            }
            return core::Json{{"ret", 0}, {"response", {{"name", "豆豆"}, {"gender", 1}}}};
        });
        auto manager = startSignIn();
        ASSERT_TRUE(manager->page()->submitForm());
        ASSERT_TRUE(wait([&] {
            // Waits for the answer that is not held: with 702 held the photos must be in, with 524
            // held the profile. The checks that follow then look at a sign-in with exactly one
            // answer missing.
            return held == 702 ? manager->photosActionHasFinished() : manager->hasProfileAnswer();
        })) << "the other answer did not come";
        EXPECT_FALSE(MWAccountCommonMethod::isLogin());
        EXPECT_EQ(logins_, 0);
        EXPECT_TRUE(MWAccountProgressOverlay::isShown(GWSignUpManager::kWaitingTag)) << "still signing in";

        release->set_value();
        ASSERT_TRUE(wait([this] { return logins_ == 1; }));
        EXPECT_EQ(MWAccountCommonMethod::userBabyName(), held == 702 ? "豆豆" : "小星星");
        EXPECT_FALSE(MWAccountProgressOverlay::isShown(GWSignUpManager::kWaitingTag));
        // The next round expects to find the user signed out while its answer is held, so this
        // round's account has to go first.
        GWSignUpManager::logOutTencent();
    }
}

// The login record's expiry is the moment of sign-in plus the reply's "expiry" seconds, six decimals; an
// expiry that is no finite number counts as none.
TEST_F(SignInFlowTest, TheRecordsExpiryIsTheSignInTimePlusTheReplysFiniteSeconds) {
    struct Case {
        const char* expiry;
        double seconds;
    };
    // "86400.5s" shows that text after the number is ignored. "abc" holds no number, "nan" and
    // "inf" are not finite, and "1e400" is beyond the range of a double, so those four add 0
    // seconds.
    const Case cases[] = {{"7776000", 7776000}, {"86400.5s", 86400.5}, {"abc", 0}, {"nan", 0},
                          {"inf", 0},           {"1e400", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expiry);
        server_->protocol().handleCommand(423, [&c](const core::Json&) {
            return core::Json{
                {"ret", 0},
                {"response", {{"expiry", c.expiry}, {"openid", "OPEN1"}, {"ticket", "TK1"}, {"user", 4100}}}};
        });
        auto manager = startSignIn();
        // Read before the callback is handed in. The exact comparison below needs the clock to
        // give this same value when the record is written.
        const double now = core::Clock::current();
        const std::string authorize = manager->authorizeURL();
        const std::string state = authorize.substr(authorize.rfind("state=") + 6);
        // Hands the redirect to the manager directly, without the page's form. It must carry the
        // manager's current state, or the login would be refused before any request.
        manager->getCallbackURL(manager->item().callBackURL + "?code=c1&state=" + state, std::nullopt);
        ASSERT_TRUE(wait(
            [] { return GWLoginKeyChainHelper::getAuthValueForKey("expiryTime", "Tencent").has_value(); }));
        char expected[64];
        // With now at 1400000000 and 86400.5 seconds the expected text is "1400086400.500000". The
        // stored value is a string, so the number of decimals has to match as well.
        std::snprintf(expected, sizeof expected, "%f", now + c.seconds);
        EXPECT_EQ(GWLoginKeyChainHelper::getAuthValueForKey("expiryTime", "Tencent"), std::string(expected));
        // The next round waits for an expiry to appear. A record left from this round would end
        // that wait at once and be compared with the wrong number.
        GWSignUpManager::logOutTencent();
        server_->protocol().reset();
    }
}

// Without a configured address the page is asked for over HTTPS, whatever the host.
TEST_F(SignInFlowTest, TheAuthorisationPageIsAskedForOverHttpsUnlessAnAddressIsConfigured) {
    auto& config = core::Config::shared();
    // Both values are kept because the loop overwrites the shared configuration; they are put back
    // at the end so that later tests reach the local server again.
    const std::string configured = config.string("url.qq_oauth_authorize");
    const std::string host = config.string("host.json");
    ASSERT_EQ(configured.rfind("http://", 0), 0u) << "the local server is configured explicitly";
    auto manager = GWSignUpManager::sharedInstance();
    struct Case {
        std::string configured;
        std::string host;
        std::string expectedStart;
    };
    // With no address configured the scheme is https for a name, a numeric host with a port, a
    // loopback host and a name that merely begins like one. In the last row the configured address
    // is used as it stands and the host plays no part.
    const Case cases[] = {
        {"", "story.example.com", "https://story.example.com/oauth2.0/authorize?client_id="},
        {"", "203.0.113.7:8080", "https://203.0.113.7:8080/oauth2.0/authorize?client_id="},
        {"", "127.0.0.1.example.com", "https://127.0.0.1.example.com/oauth2.0/authorize?client_id="},
        {"", "127.0.0.1:8080", "https://127.0.0.1:8080/oauth2.0/authorize?client_id="},
        {configured, "story.example.com", configured + "?client_id="},
    };
    for (const auto& c : cases) {
        config.set("url.qq_oauth_authorize", c.configured);
        config.set("host.json", c.host);
        EXPECT_EQ(manager->authorizeURL().rfind(c.expectedStart, 0), 0u) << manager->authorizeURL();
    }
    config.set("url.qq_oauth_authorize", configured);
    config.set("host.json", host);
}

// The page spins while it waits for its server, and stops once the page or the failure page is shown.
// The page's title is known only once the page has loaded, after the page came on top of its navigation:
// its bar shows it then, beside the Cancel button (the bar kept the empty title it was first shown with).
TEST_F(SignInFlowTest, TheLoadedPagesTitleShowsInItsBar) {
    auto manager = startSignIn();
    auto nav = manager->page()->navigationController();
    ASSERT_TRUE(nav);
    std::vector<std::string> texts;
    // Collects label and button texts in the order of the subviews and skips other kinds of view,
    // so the comparison fixes both the texts and their order: the title, then Cancel.
    for (const auto& view : nav->navigationBar()->subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) texts.push_back(label->text());
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view))
            texts.push_back(button->titleForState(ui::ControlStateNormal));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"QQ登录", "取消"}));
}

TEST_F(SignInFlowTest, ThePageSpinsWhileItLoadsAndStopsWhenShownOrFailed) {
    auto& config = core::Config::shared();
    const std::string configured = config.string("url.qq_oauth_authorize");
    struct Case {
        const char* what;
        std::string address;
        std::string shows;
    };
    // The two ways a load can end: a page from the local server, and an address where nothing
    // listens, so that the connection fails and the failure text is shown.
    const Case cases[] = {
        {"the server's page", configured, "授权并登录"},
        {"a closed port", "http://127.0.0.1:1/oauth2.0/authorize", WebViewController::kLoadFailedText},
    };
    auto manager = GWSignUpManager::sharedInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        config.set("url.qq_oauth_authorize", c.address);
        // startSignIn would return after the page has loaded. Here the sign-in is started by hand,
        // so that the spinner can be checked before the run loop has turned.
        GWSIgnUpItem item;
        item.setPlatform(1);
        GWSignUpManager::signWithItem(item);
        auto page = manager->page();
        ASSERT_TRUE(page && page->isViewLoaded());
        auto spinner = page->loadingIndicator();
        ASSERT_TRUE(spinner);
        EXPECT_TRUE(page->isLoading());
        EXPECT_TRUE(spinner->isAnimating());
        EXPECT_FALSE(spinner->isHidden());
        EXPECT_TRUE(spinner->isDescendantOf(*page->view()));
        EXPECT_TRUE(wait([&] { return !page->isLoading(); }));
        // isLoading() turns false after a success and after a failure alike, so the text decides
        // whether the expected one of the two happened.
        EXPECT_NE(page->pageText().find(c.shows), std::string::npos) << page->pageText();
        EXPECT_FALSE(spinner->isAnimating());
        EXPECT_TRUE(spinner->isHidden());
    }
    config.set("url.qq_oauth_authorize", configured);
}

TEST_F(SignInFlowTest, ForgedMissingOrForeignCallbacksSendNothing) {
    auto manager = startSignIn();
    const std::string callback = manager->item().callBackURL;
    struct Case {
        const char* what;
        std::string url; // "%s" stands for the page's state
        bool caught;     // the page refuses to load it
    };
    // A repeated parameter is refused whatever its order, even when both values are the good
    // state. "st%61te" decodes to "state", so an encoded name counts as a repeat too. The last two
    // rows are not caught, because the address has another host even where it contains the
    // callback's text.
    const std::vector<Case> cases = {
        {"forged state", callback + "?code=abc&state=forged", true},
        {"missing state", callback + "?code=abc", true},
        {"missing code", callback + "?state=%s", true},
        {"a bad state first, the good one last", callback + "?code=abc&state=forged&state=%s", true},
        {"the good state first, a bad one last", callback + "?code=abc&state=%s&state=forged", true},
        {"the good state twice", callback + "?code=abc&state=%s&state=%s", true},
        {"the good state plain and percent-encoded", callback + "?code=abc&state=%s&st%61te=forged", true},
        {"two codes", callback + "?code=abc&code=def&state=%s", true},
        {"callback text inside another address", "http://evil.example/?next=" + callback + "&code=abc",
         false},
        {"callback on another host", "http://evil.example/qqlogin/?code=abc&state=%s", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string authorize = manager->authorizeURL();
        const std::string state = authorize.substr(authorize.rfind("state=") + 6);
        std::string url = c.url;
        // Replaces each "%s", since some rows carry two. The search resumes after the inserted
        // state, so the inserted text is not scanned again.
        for (auto at = url.find("%s"); at != std::string::npos; at = url.find("%s", at + state.size()))
            url.replace(at, 2, state);
        EXPECT_EQ(manager->isCallbackURL(url), c.caught);
        // Addresses that are not the callback are handed in as well, so the manager itself has to
        // ignore them, apart from what isCallbackURL answers for the page.
        manager->getCallbackURL(url, std::nullopt);
        core::RunLoop::main()->runUntilIdle();
        EXPECT_FALSE(manager->isLoginInFlight());
        if (c.caught) {
            auto alert = alertWithTag(GWSignUpManager::kAlertRejectedTag);
            ASSERT_TRUE(alert);
            // The alert is closed without animation through button 0, which does not retry. Left
            // open, it would satisfy the check of the next round even if that round raised none.
            alert->dismissWithClickedButtonIndex(0, false);
        }
    }
    EXPECT_EQ(AccountServant::shared().loginCount(), 0u);
    EXPECT_EQ(server_->protocol().requestCount("/story/"), 0u);
}

TEST_F(SignInFlowTest, ThePercentEncodedCodeAndStateAreDecodedBeforeUse) {
    auto manager = startSignIn();
    // Stays without a value if no login request arrives, so the comparison at the end also fails
    // when nothing was sent.
    std::optional<std::string> sentCode;
    server_->protocol().handleCommand(423, [&sentCode](const core::Json& envelope) {
        sentCode = envelope["request"].value("code", "");
        return core::Json{{"ret", 12}};
    });
    const std::string authorize = manager->authorizeURL();
    const std::string state = authorize.substr(authorize.rfind("state=") + 6);
    // "a%2Bb%3D" has to reach the server as "a+b=": %2B is a plus sign and %3D an equals sign.
    manager->getCallbackURL(manager->item().callBackURL + "?code=a%2Bb%3D&state=" + state, std::nullopt);
    ASSERT_TRUE(wait([] { return alertWithTag(GWSignUpManager::kAlertRejectedTag) != nullptr; }));
    EXPECT_EQ(sentCode, "a+b=");
}

TEST_F(SignInFlowTest, AFailedProfileRequestIsRetriedFromTheAlert) {
    int profileCalls = 0;
    server_->protocol().handleCommand(702, [&profileCalls](const core::Json& envelope) {
        // The first request fails with 5 and later ones succeed, so the sign-in can finish only
        // through the retry.
        if (++profileCalls == 1) return core::Json{{"ret", 5}};
        (void)envelope;
        return core::Json{{"ret", 0}, {"response", {{"name", "豆豆"}, {"gender", 1}}}};
    });
    auto manager = startSignIn();
    manager->page()->submitForm();
    ASSERT_TRUE(wait([] { return alertWithTag(GWSignUpManager::kAlertProfileTag) != nullptr; }));
    EXPECT_FALSE(MWAccountProgressOverlay::isShown(GWSignUpManager::kWaitingTag));
    EXPECT_FALSE(MWAccountCommonMethod::isLogin());
    alertWithTag(GWSignUpManager::kAlertProfileTag)->clickButtonAtIndex(1);
    ASSERT_TRUE(wait([this] { return logins_ == 1; }));
    EXPECT_EQ(profileCalls, 2);
    EXPECT_EQ(MWAccountCommonMethod::userBabyName(), "豆豆");
    // The ticket from the first login is still good for the profile request, so 702 alone is sent
    // again.
    EXPECT_EQ(AccountServant::shared().loginCount(), 1u) << "the retry does not log in again";
}

TEST_F(SignInFlowTest, ALoginErrorOtherThanRejectionRetriesWithTheStoredCode) {
    int attempts = 0;
    std::vector<std::string> codes;
    server_->protocol().handleCommand(423, [&](const core::Json& envelope) {
        // A request without a code is recorded as an empty string; the last check needs that,
        // because two missing codes would also compare equal.
        codes.push_back(envelope["request"].value("code", ""));
        ++attempts;
        return core::Json{{"ret", 3}};
    });
    auto manager = startSignIn();
    manager->page()->submitForm();
    ASSERT_TRUE(wait([] { return alertWithTag(GWSignUpManager::kAlertLoginTag) != nullptr; }));
    alertWithTag(GWSignUpManager::kAlertLoginTag)->clickButtonAtIndex(1);
    // Both conditions are needed: the alert alone could still be the first one, and the count
    // alone could be reached before the second answer has been handled.
    ASSERT_TRUE(wait([&] { return attempts == 2 && alertWithTag(GWSignUpManager::kAlertLoginTag); }));
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], codes[1]);
    EXPECT_FALSE(codes[0].empty());
}

} // namespace
} // namespace account_test
