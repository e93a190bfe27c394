// The share item and the sharer base: the offline form of an item, which kinds pass, the completion
// hook that announces a finished Weibo share once per sharer, the class shortcuts, auto-share, the kit's
// sign-in form with its credentials, the kit's notifications, and the page reader of the verifier.
#include <gtest/gtest.h>

#include "app/community/relay/RelayFieldsForm.h"
#include "app/community/relay/RelayWeiboSharers.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Keychain.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Sends an item through dictionaryRepresentation and itemFromDictionary, the two halves of the
// offline form. The music item is used because it fills URL, title, author and text together, so
// one round trip shows which of them survive.
TEST(RelayItemTest, TheOfflineFormKeepsTextFieldsAndCustomValuesOnly) {
    RelayItem item = RelayItem::itemWithMusicURL("http://a.example.com/1.mp3", "标题", "作者", "正文");
    item.tags = "t1";
    item.setCustomValue("改过的", "status");
    // Stored as the string "1" and read back below through customBoolForSwitchKey, so a switch has
    // to survive the dictionary as text and still read as on.
    item.setCustomValue("1", "followMe");
    item.data = "bytes";
    const RelayItem back = RelayItem::itemFromDictionary(item.dictionaryRepresentation());
    EXPECT_EQ(back.shareType, RelayItem::kMusic);
    EXPECT_EQ(back.URL, "http://a.example.com/1.mp3");
    EXPECT_EQ(back.title, "标题");
    EXPECT_EQ(back.text, "正文");
    EXPECT_EQ(back.tags, "t1");
    EXPECT_EQ(back.customValueForKey("status"), "改过的");
    EXPECT_TRUE(back.customBoolForSwitchKey("followMe"));
    // Author and data were both filled before the round trip, so their being empty here shows that
    // the dictionary drops them. An item rebuilt this way lacks the author's name and the file
    // bytes.
    EXPECT_TRUE(back.author.empty());
    EXPECT_TRUE(back.data.empty());
    // An empty value removes the key.
    item.setCustomValue("", "status");
    EXPECT_FALSE(item.hasCustomValue("status"));
    // Damaged dictionaries give an undefined item, never a crash.
    EXPECT_EQ(RelayItem::itemFromDictionary(core::Json::array()).shareType, 0);
    // An unknown kind, 99, gives type 0 just as a dictionary that is not an object does. The
    // number under "URL" also checks that a field of the wrong type is tolerated rather than
    // throwing.
    EXPECT_EQ(RelayItem::itemFromDictionary({{"shareType", 99}, {"URL", 5}}).shareType, 0);
}

// A sharer starts with an empty item: of no kind, so nothing passes and no share form would open for it.
TEST(RelayItemTest, ASharerStartsWithAnUndefinedItem) {
    EXPECT_EQ(RelayItem().shareType, RelayItem::kUndefined);
    // The pointers are converted to the base type by hand because a braced list in a range-for
    // needs a single element type, and the two create() calls answer different sharer classes.
    for (const std::shared_ptr<RelaySharer>& sharer :
         {std::shared_ptr<RelaySharer>(RelaySina::create()),
          std::shared_ptr<RelaySharer>(RelayTencent::create())}) {
        EXPECT_EQ(sharer->item().shareType, RelayItem::kUndefined) << sharer->sharerId();
        EXPECT_FALSE(sharer->validateItem()) << sharer->sharerId();
        EXPECT_TRUE(sharer->shareFormFieldsForType(sharer->item().shareType).empty()) << sharer->sharerId();
    }
}

// Two separate questions are asked of every row. validateItem looks at the content of the item,
// while canShareType looks at its type number and the sharer's capabilities. They can disagree
// both ways: a link with an empty address is invalid though Sina takes links, and a complete file
// item is valid though Sina takes no files.
TEST(RelayItemTest, EachKindNeedsItsField) {
    auto picture = ui::Image::draw(ui::Size{4, 4}, 1, [](cairo_t*) {});
    struct Case {
        const char* name;
        RelayItem item;
        bool valid;
        bool sinaCanShare;
    };
    RelayItem undefined;
    undefined.shareType = 0;
    const Case cases[] = {
        {"link", RelayItem::itemWithURL("http://a.example.com"), true, true},
        {"link without address", RelayItem::itemWithURL(""), false, true},
        {"text", RelayItem::itemWithText("x"), true, true},
        {"image", RelayItem::itemWithImage(picture, "t"), true, true},
        {"image without picture", RelayItem::itemWithImage("missing-picture.png", "t"), false, true},
        {"file", RelayItem::itemWithFile("d", "f.txt", "text/plain", "t"), true, false},
        {"music", RelayItem::itemWithMusicURL("http://a.example.com/1.mp3", "t", "a", "x"), false, false},
        {"undefined", undefined, false, false},
    };
    // One sharer serves all rows, since canShareType gets the type as an argument and the sharer's
    // own item stays untouched.
    auto sina = RelaySina::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.validateItem(), c.valid);
        EXPECT_EQ(sina->canShareType(c.item.shareType), c.sinaCanShare);
    }
}

// Records what a completion announces. The tests call the sending callbacks directly on a sharer,
// so no share, form or request is involved, and what gets recorded comes from the callbacks alone.
class RelayCompletionTest : public ui::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RelayActivityIndicator::resetHistory();
        // The token keeps the observer registered, so it has to be stored for the length of the
        // test. A notification without "weiboType" is recorded as an empty string and then fails
        // the comparison with the expected titles.
        tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
            kWeiboShareSuccessNotification,
            [this](const core::Notification& n) { announced.push_back(n.userInfo.value("weiboType", "")); }));
        tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
            kShareCountReportNotification, [this](const core::Notification&) { ++countReports; }));
    }
    void TearDown() override {
        // The observers capture this fixture, so they are dropped before the rest of the teardown
        // runs and cannot be called on a fixture that is going away.
        tokens.clear();
        RelayActivityIndicator::resetHistory();
        UiTest::TearDown();
    }
    std::vector<core::ObserverToken> tokens;
    std::vector<std::string> announced;
    int countReports = 0;
};

// The first completion sets a flag on the sharer and posts both notifications; the second finds
// the flag set and shows its text without posting. Two completions therefore give one title, one
// count report and two indicator texts.
TEST_F(RelayCompletionTest, EachSharerAnnouncesItsFirstCompletionOnly) {
    auto sharer = RelaySina::create();
    sharer->sendDidFinish();
    sharer->sendDidFinish(); // the follow request completes too
    EXPECT_EQ(announced, std::vector<std::string>{"新浪微博"});
    EXPECT_EQ(countReports, 1);
    // The texts go through RelayLocalized, so "Saved!" appears here in its Chinese form from the
    // localisation table. Texts without an entry stay English, as the sign-in caption in a later
    // test does.
    EXPECT_EQ(RelayActivityIndicator::history(), (std::vector<std::string>{"分享成功", "分享成功"}));

    // A sharer made for a later share announces its own first completion.
    auto later = RelayTencent::create();
    // The flag belongs to the instance, not to the class or the process, so a new sharer raises
    // the report count from 1 to 2.
    later->sendDidFinish();
    EXPECT_EQ(announced, (std::vector<std::string>{"新浪微博", "腾讯微博"}));
    EXPECT_EQ(countReports, 2);
}

// Covers a nested exchange: the first completion posts the success notification, the observer here
// replies from inside that post, and the sharer's own observer notes the reply before
// sendDidFinish returns.
TEST_F(RelayCompletionTest, TheCampaignPopUpSilencesLaterCompletions) {
    // The campaign's owner answers the announcement at once, as the player's share handler does.
    auto answer = core::NotificationCenter::defaultCenter().addObserver(
        kWeiboShareSuccessNotification, [](const core::Notification&) {
            core::NotificationCenter::defaultCenter().post(kWeiboShareAlertSuccessNotification);
        });
    auto sharer = RelaySina::create();
    sharer->sendDidFinish();
    // No time is advanced before this check, so it holds only while notifications are delivered
    // synchronously. Queued delivery would leave the flag unset here and could let the second
    // completion show its text.
    EXPECT_TRUE(sharer->showAlert());
    sharer->sendDidFinish();
    EXPECT_EQ(RelayActivityIndicator::history(), std::vector<std::string>{"分享成功"});
    EXPECT_EQ(countReports, 1);
}

// A sharer of the base's own kind: it records what the base asks of it; sign-in and network needs are set
// per test.
class ProbeSharer : public RelaySharer {
public:
    // The class shortcuts and isServiceAuthorized build their sharer through S::create(), so a
    // kind used with them needs this function.
    static std::shared_ptr<ProbeSharer> create() { return std::make_shared<ProbeSharer>(); }
    std::string sharerTitle() const override { return "探针"; }
    std::string sharerId() const override { return "ProbeSharer"; }
    bool canShareText() const override { return true; }
    bool canShareURL() const override { return true; }
    bool canShareImage() const override { return true; }
    bool canShareFile() const override { return true; }
    bool requiresAuthentication() const override { return needsSignIn; }
    bool shareRequiresInternetConnection() const override { return needsNetwork; }
    // Counts instead of presenting, so a share that reaches the form stage leaves nothing on
    // screen. Tests that need the real form call the base's version again.
    void show() override { ++shown; }
    // Answering true matters: tryToSend shows the sharer again when send answers false, which
    // would also raise the shown count. No request is started here, so nothing in flight keeps the
    // sharer held.
    bool send() override {
        ++sent;
        return true;
    }

    // These are static because the shortcuts create the sharer and share at once, leaving a test
    // no moment to configure the instance. The values outlive a test, so SetUp puts both back.
    static inline bool needsSignIn = false;
    static inline bool needsNetwork = true;
    int shown = 0;
    int sent = 0;
};

class RelaySharerBaseTest : public ui::UiTest {
protected:
    // home_ is built from the path of homeDir_, which works because homeDir_ is declared first and
    // so is constructed first. It is also destroyed last, so the folder outlives the scope that
    // points to it. Keep the two declarations in this order.
    RelaySharerBaseTest() : home_(homeDir_.str()) {}
    void SetUp() override {
        UiTest::SetUp();
        // Credentials, settings and network status are shared by the whole process. Without these
        // resets, a stored password, auto-share switch or favourites list from an earlier test
        // would change which path a share takes.
        core::Keychain::resetShared();
        core::UserDefaults::resetStandard();
        ProbeSharer::needsSignIn = false;
        ProbeSharer::needsNetwork = true;
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        presenter = std::make_shared<ui::ViewController>();
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        // The presenter shows sharers over Relay's root controller, so this one is registered with
        // the kit as well as being set on the window. The tests read its presentedViewController
        // to see whether a sharer is up.
        Relay::setRootViewController(presenter);
        RelayActivityIndicator::resetHistory();
    }
    void TearDown() override {
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        // A test that stops at a failed assertion may leave a sharer held; dropping it here keeps
        // it out of the next test's liveSharers() checks.
        RelaySharer::resetLiveSharers();
        Relay::setRootViewController(nullptr);
        RelayActivityIndicator::resetHistory();
        UiTest::TearDown();
    }
    // Answers the first visible alert with that title, or null. An alert stays visible until
    // something dismisses it, so a match can come from an earlier step of the same test.
    std::shared_ptr<ui::AlertView> alertTitled(const std::string& title) {
        for (const auto& alert : ui::Application::shared().visibleAlerts())
            if (alert->title() == title) return alert;
        return nullptr;
    }

    testing_support::TempDir homeDir_;
    core::AppHomeScope home_;
    std::shared_ptr<ui::ViewController> presenter;
};

TEST_F(RelaySharerBaseTest, ShortcutsFillTheItemOfTheirKindAndShare) {
    auto picture = ui::Image::draw(ui::Size{4, 4}, 1, [](cairo_t*) {});
    struct Case {
        const char* name;
        // The share is wrapped in a function so that it runs inside the loop, under the trace of
        // its own row, and not while the table is being built.
        std::function<std::shared_ptr<ProbeSharer>()> share;
        int type;
        std::string URL, title, text, data, filename, mimeType;
        bool hasPicture;
    };
    const Case cases[] = {
        {"link", [] { return RelaySharer::shareURL<ProbeSharer>("https://a.example/s"); }, RelayItem::kLink,
         "https://a.example/s", "", "", "", "", "", false},
        {"link with title", [] { return RelaySharer::shareURL<ProbeSharer>("https://a.example/s", "故事"); },
         RelayItem::kLink, "https://a.example/s", "故事", "", "", "", "", false},
        {"image", [&] { return RelaySharer::shareImage<ProbeSharer>(picture, "图"); }, RelayItem::kImage, "",
         "图", "", "", "", "", true},
        {"text", [] { return RelaySharer::shareText<ProbeSharer>("晚安"); }, RelayItem::kText, "", "", "晚安",
         "", "", "", false},
        {"file", [] { return RelaySharer::shareFile<ProbeSharer>("bytes", "a.txt", "text/plain", "文件"); },
         RelayItem::kFile, "", "文件", "", "bytes", "a.txt", "text/plain", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sharer = c.share();
        ASSERT_TRUE(sharer);
        const RelayItem& item = sharer->item();
        EXPECT_EQ(item.shareType, c.type);
        EXPECT_EQ(item.URL, c.URL);
        EXPECT_EQ(item.title, c.title);
        EXPECT_EQ(item.text, c.text);
        EXPECT_EQ(item.data, c.data);
        EXPECT_EQ(item.filename, c.filename);
        EXPECT_EQ(item.mimeType, c.mimeType);
        EXPECT_EQ(item.picture() != nullptr, c.hasPicture);
        EXPECT_TRUE(sharer->validateItem());
        // Not signed in needs no sign-in here, and without auto-share the share form comes up.
        EXPECT_EQ(sharer->shown, 1);
        EXPECT_EQ(sharer->sent, 0);
    }
}

TEST_F(RelaySharerBaseTest, AutoShareSendsAtOnceAndOfflineOnlyWhenNoConnectionIsNeeded) {
    auto probe = ProbeSharer::create();
    EXPECT_FALSE(probe->shouldAutoShare());
    // The switch is stored under the sharer id, giving "ProbeSharer_shouldAutoShare", so setting
    // it on this probe also governs the separate instances that the shortcuts create below.
    probe->setShouldAutoShare(true);
    EXPECT_TRUE(core::UserDefaults::standard()->boolean("ProbeSharer_shouldAutoShare"));
    auto sharer = RelaySharer::shareText<ProbeSharer>("x");
    EXPECT_EQ(sharer->sent, 1);
    EXPECT_EQ(sharer->shown, 0);

    // Offline: a sharer that needs the network reports the share as failed; one that does not sends.
    net::Reachability::setNetworkStatus(net::NotReachable);
    // No sign-in is needed, so the share passes authorize and auto-share leads it to tryToSend.
    // That is where the missing network stops it: send is not called, the error is kept on the
    // sharer and the alert comes up.
    auto offline = RelaySharer::shareText<ProbeSharer>("x");
    EXPECT_EQ(offline->sent, 0);
    ASSERT_TRUE(offline->lastError());
    EXPECT_EQ(offline->lastError()->code, RelaySharer::kOfflineError);
    EXPECT_TRUE(alertTitled("Error"));
    ProbeSharer::needsNetwork = false;
    EXPECT_EQ(RelaySharer::shareText<ProbeSharer>("x")->sent, 1);

    // The Weibo sharers always show their compose form first, whatever was stored.
    auto sina = RelaySina::create();
    sina->setShouldAutoShare(true);
    EXPECT_TRUE(core::UserDefaults::standard()->boolean("RelaySina_shouldAutoShare"));
    // The stored value is true, yet the answer is false: the Weibo kind overrides the getter, so
    // the setting has no effect on it.
    EXPECT_FALSE(sina->shouldAutoShare());
}

// Follows one share through sign-in: authorize fails, pendingAction becomes 1 and the form opens;
// a complete form stores the credentials and tryPendingAction resumes the same share on the same
// sharer.
TEST_F(RelaySharerBaseTest, TheSignInFormKeepsItsFieldsAndTheShareGoesOn) {
    ProbeSharer::needsSignIn = true;
    EXPECT_FALSE(RelaySharer::isServiceAuthorized<ProbeSharer>());

    auto sharer = RelaySharer::shareText<ProbeSharer>("晚安");
    advance(1);
    EXPECT_EQ(sharer->pendingAction(), 1);
    EXPECT_EQ(sharer->shown, 0);
    ASSERT_EQ(presenter->presentedViewController(), sharer) << "the sharer shows its sign-in form";
    auto form = std::dynamic_pointer_cast<RelayFieldsForm>(sharer->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form, sharer->pendingForm());
    EXPECT_EQ(form->caption(), "Login to 探针");
    ASSERT_TRUE(form->fieldNamed("username") && form->fieldNamed("password"));
    EXPECT_TRUE(form->fieldNamed("password")->isSecureTextEntry());
    EXPECT_EQ(RelaySharer::liveSharers().size(), 1u) << "held while its form is open";

    // A field left empty keeps nothing and keeps the form.
    form->fieldNamed("username")->setText("小明");
    // The check covers the whole form before anything is stored. The user name is filled in here,
    // but the empty password makes the form fail, so not even the user name reaches the credential
    // store.
    form->submit();
    EXPECT_TRUE(alertTitled("Login Error"));
    EXPECT_FALSE(sharer->getAuthValueForKey("username"));
    EXPECT_EQ(sharer->shown, 0);

    form->fieldNamed("password")->setText("secret");
    form->submit();
    EXPECT_EQ(sharer->getAuthValueForKey("username"), "小明");
    EXPECT_EQ(sharer->getAuthValueForKey("password"), "secret");
    EXPECT_EQ(sharer->shown, 1) << "the pending share goes on";
    EXPECT_FALSE(sharer->pendingForm());
    // Asked of a fresh sharer, so the answer comes from the credential store under the shared
    // sharer id and not from the instance that signed in.
    EXPECT_TRUE(RelaySharer::isServiceAuthorized<ProbeSharer>());
    // Nothing of the sign-in is in the plain settings.
    EXPECT_EQ(core::UserDefaults::standard()->dictionaryRepresentation().dump().find("secret"),
              std::string::npos);
    // Hiding the form takes time, and the presenter lets go of the sharer once nothing is shown,
    // in flight or waiting for sign-in. The local pointer still keeps the object itself alive.
    advance(1);
    EXPECT_TRUE(RelaySharer::liveSharers().empty());

    RelaySharer::logout("ProbeSharer");
    EXPECT_FALSE(RelaySharer::isServiceAuthorized<ProbeSharer>());
    ProbeSharer::needsSignIn = false;
    EXPECT_TRUE(RelaySharer::isServiceAuthorized<ProbeSharer>()) << "no sign-in needed";
}

TEST_F(RelaySharerBaseTest, ACancelledOrOfflineSignInSharesNothing) {
    ProbeSharer::needsSignIn = true;
    auto sharer = RelaySharer::shareText<ProbeSharer>("x");
    advance(1);
    ASSERT_TRUE(sharer->pendingForm());
    sharer->pendingForm()->cancel();
    advance(1);
    EXPECT_EQ(sharer->pendingAction(), 0);
    EXPECT_FALSE(presenter->presentedViewController());
    EXPECT_TRUE(RelaySharer::liveSharers().empty());
    // Neither counter can be negative, so a sum of 0 proves that both are 0.
    EXPECT_EQ(sharer->shown + sharer->sent, 0);

    net::Reachability::setNetworkStatus(net::NotReachable);
    auto offline = RelaySharer::shareText<ProbeSharer>("x");
    advance(1);
    EXPECT_FALSE(offline->pendingForm());
    auto alert = alertTitled("Offline");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "You must be online to login to 探针");
}

TEST_F(RelaySharerBaseTest, TheGenericShareFormSendsTheEditedItemOrCancels) {
    // A sharer of the base's own share form.
    class FormProbeSharer : public ProbeSharer {
    public:
        // Goes past the counting override to the base's form, while send is still the counting
        // one, so the form is real and the sending is not.
        void show() override { RelaySharer::show(); }
    };
    // Built with make_shared because the inherited create() would make a plain ProbeSharer, whose
    // show only counts. The shortcuts would do the same, so this test shares through shareItem.
    auto sharer = std::make_shared<FormProbeSharer>();
    RelaySharer::shareItem(sharer, RelayItem::itemWithText("晚安"));
    advance(1);
    ASSERT_EQ(presenter->presentedViewController(), sharer);
    auto form = std::dynamic_pointer_cast<RelayFieldsForm>(sharer->topViewController());
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->fieldNamed("text"));
    EXPECT_EQ(form->fieldNamed("text")->text(), "晚安");

    // An emptied text is refused; an edited one is kept on the item and sent.
    form->fieldNamed("text")->setText("");
    form->submit();
    EXPECT_TRUE(alertTitled("Error"));
    EXPECT_EQ(sharer->sent, 0);
    form->fieldNamed("text")->setText("早安");
    form->submit();
    EXPECT_EQ(sharer->sent, 1);
    EXPECT_EQ(sharer->item().text, "早安");
    advance(1);
    EXPECT_FALSE(presenter->presentedViewController());
    EXPECT_TRUE(RelaySharer::liveSharers().empty());

    // Cancel hides the sharer, sends nothing and reports the cancel.
    int cancels = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kRelaySendDidCancelNotification, [&cancels](const core::Notification&) { ++cancels; });
    auto other = std::make_shared<FormProbeSharer>();
    RelaySharer::shareItem(other, RelayItem::itemWithURL("https://a.example", "标题"));
    advance(1);
    auto linkForm = std::dynamic_pointer_cast<RelayFieldsForm>(other->topViewController());
    ASSERT_TRUE(linkForm && linkForm->fieldNamed("title"));
    EXPECT_EQ(linkForm->fieldNamed("title")->text(), "标题");
    linkForm->cancel();
    advance(1);
    EXPECT_EQ(other->sent, 0);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(presenter->presentedViewController());

    // Nothing is shown for a kind the generic form does not know.
    auto music = std::make_shared<FormProbeSharer>();
    // The form's fields depend on the item type and there are none for music, so show has nothing
    // to present and the root screen stays free.
    RelaySharer::shareItem(music, RelayItem::itemWithMusicURL("https://a.example/1.mp3", "t", "a", "x"));
    advance(1);
    EXPECT_FALSE(presenter->presentedViewController());
}

// Favourites are kept per item type, newest first and without repeats. The text list grows from
// SecondProbe to ProbeSharer, SecondProbe; the third share then moves SecondProbe back to the
// front instead of adding it again. The link share goes to its own list.
TEST_F(RelaySharerBaseTest, SharingAnItemRemembersTheSharerAmongTheFavouritesOfItsType) {
    class SecondProbeSharer : public ProbeSharer {
    public:
        std::string sharerId() const override { return "SecondProbe"; }
    };
    RelaySharer::shareItem(std::make_shared<SecondProbeSharer>(), RelayItem::itemWithText("x"));
    RelaySharer::shareItem(ProbeSharer::create(), RelayItem::itemWithText("x"));
    RelaySharer::shareItem(std::make_shared<SecondProbeSharer>(), RelayItem::itemWithText("x"));
    RelaySharer::shareItem(ProbeSharer::create(), RelayItem::itemWithURL("https://a.example"));
    EXPECT_EQ(RelaySharer::favoriteSharersForType(RelayItem::kText),
              (std::vector<std::string>{"SecondProbe", "ProbeSharer"}));
    EXPECT_EQ(RelaySharer::favoriteSharersForType(RelayItem::kLink), std::vector<std::string>{"ProbeSharer"});
    EXPECT_TRUE(RelaySharer::favoriteSharersForType(RelayItem::kImage).empty());
}

TEST_F(RelayCompletionTest, TheKitNotificationsCarryTheSharerAndACancelDoesNothingElse) {
    std::vector<std::pair<std::string, const void*>> seen;
    for (const char* name : {kRelaySendDidStartNotification, kRelaySendDidFinishNotification,
                             kRelaySendDidCancelNotification, kRelaySendDidFailWithErrorNotification}) {
        // The handlers write into a local vector, and their tokens sit in the fixture, which
        // outlives it. Identity is compared by address, so the test shows that the notification
        // carries this very sharer.
        tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
            name, [&seen](const core::Notification& n) { seen.emplace_back(n.name, n.object.identity()); }));
    }
    auto sharer = RelaySina::create();
    sharer->sendDidCancel();
    EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());
    EXPECT_TRUE(RelayActivityIndicator::history().empty());
    EXPECT_TRUE(announced.empty());

    sharer->sendDidStart();
    sharer->sendDidFinish();
    sharer->sendDidFailWithError(core::Error{"test", 1, "坏了"});
    const void* id = sharer.get();
    // Four calls give four entries in call order, so each callback posts exactly one kit
    // notification. The failure after the finish leaves the announced titles as they were.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, const void*>>{
                        {kRelaySendDidCancelNotification, id},
                        {kRelaySendDidStartNotification, id},
                        {kRelaySendDidFinishNotification, id},
                        {kRelaySendDidFailWithErrorNotification, id}}));
    EXPECT_EQ(announced, std::vector<std::string>{"新浪微博"}) << "the kit's own finish follows the hook";
    tokens.clear(); // `seen` ends with this test
}

TEST(RelaySinaUtilsTest, TheVerifierIsTheFirstRunOfSixDigitsThatTextFollows) {
    struct Case {
        const char* text;
        std::optional<std::string> verifier;
    };
    // A run is judged by the character after it: exactly six digits followed by a non-digit are
    // taken. In "1234567 x 234567 y" the first run has seven digits and is passed over, so the
    // second is answered. A line break or a Chinese full stop counts as following text, while a
    // run at the end of the string has nothing after it to complete the match.
    const Case cases[] = {
        {"", std::nullopt},
        {"授权码：123456。请返回应用", "123456"},
        {"code 123456\n", "123456"},
        {"123456", std::nullopt},           // a run at the very end is not taken
        {"pin 1234567 then", std::nullopt}, // seven digits are not six
        {"12345 x 654321 y", "654321"},     // a short run resets the count
        {"1234567 x 234567 y", "234567"},   // the first six-digit run wins
        {"ab123456cd", "123456"},
        {"１２３４５６ x", std::nullopt}, // full-width digits are not ASCII digits
        {"no digits at all", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelaySinaUtils::verifierInText(c.text), c.verifier) << c.text;
}

} // namespace
