// The Qzone editor against the QQ SDK stand-in on the manual clock: the prefilled texts, the 140-character
// limit, sending with and without a picture, a refused send, the sign-in and signing out.
#include "app/community/qzone/MWQzoneShareController.h"

#include <gtest/gtest.h>

#include "app/foundation/MWSettingAddresses.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Keychain.h"
#include "platform/core/Text.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using ui::TestDriver;

// Neither kind flag is set, so this is somebody else's recording, the default case of
// shareContent.
MWShareData recording() {
    MWShareData d;
    d.author = "小明妈妈";
    d.recordName = "小兔子乖乖";
    d.webShareUrl = "https://share.example/r/9";
    d.imageUrl = "https://img.example/r/9.jpg";
    return d;
}

// Presents the real editor over a plain root controller and drives it by button titles and the
// manual clock. Tests that need a stored sign-in call signedIn() before present(), because the
// editor looks for one as it appears.
class MWQzoneShareControllerTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        // The SDK's record of shares and calls is shared between tests, so it is cleared before
        // and after each; the counts below rely on starting from zero.
        sdk::TencentOAuth::reset();
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        advance(0.1);
    }
    void TearDown() override {
        editor.reset();
        root.reset();
        ui::UiTest::TearDown();
        sdk::TencentOAuth::reset();
    }
    void signedIn() {
        MWUserDefaults::setQzoneShareAccessToken("QZ-TOKEN");
        MWUserDefaults::setQzoneShareOpenId("QZ-OPEN");
        // Ninety days ahead, 90 * 86400 = 7,776,000 seconds, so the session is still valid when
        // userLogin asks.
        MWUserDefaults::setQzoneShareExpirationDate(core::Clock::current() + 90 * 86400.0);
    }
    // Data and kind are set before presenting because the text is filled in once, when the view
    // loads.
    void present(const MWShareData& data, bool application = false) {
        editor = std::make_shared<MWQzoneShareController>();
        editor->setShareData(data);
        editor->setIsApplicationShare(application);
        root->presentViewController(ui::NavigationController::create(editor), false);
        advance(0.5);
    }
    // Replacing the text from code does not notify the delegate, so the counter is updated
    // explicitly, as typing would do.
    void setText(const std::string& text) {
        editor->textView()->setText(text);
        editor->updateCounter();
    }
    bool closed() const { return !root->presentedViewController(); }

    // Declared before appHome, which is built from its path; members are destroyed in reverse, so
    // the folder outlives the scope that uses it.
    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<MWQzoneShareController> editor;
};

TEST_F(MWQzoneShareControllerTest, ThePrefilledTextFollowsTheKindOfItem) {
    signedIn();
    MWShareData local = recording();
    local.isLocalShare = true;
    MWShareData course = recording();
    course.isEducationShare = true;
    struct Case {
        MWShareData data;
        bool application;
        std::string text;
    };
    // The last case passes the same recording as the first but sets the application flag, showing
    // that the flag overrides the item's data.
    const Case cases[] = {
        {recording(), false,
         "来听听“小明妈妈”在#蓝豆豆呀#里的录音《小兔子乖乖》,真是太棒了!快来赞一下吧!https://share.example/r/"
         "9"},
        {local, false,
         "来听听我家宝宝在#蓝豆豆呀#里的录音《小兔子乖乖》,真是太棒了!https://share.example/r/9"},
        {course, false, "我正在听蓝豆豆呀里的【“小兔子乖乖”】,受益匪浅!https://share.example/r/9"},
        {recording(), true,
         "我最近用了一个叫‘蓝豆豆呀’的免费软件，故事、童话特别多，还有儿歌、国学和古诗朗诵，每周都会更新，"
         "这下不用愁给孩子每天讲故事了，推荐你也用用吧~" +
             MWSettingAddresses::downloadPage()},
    };
    for (const auto& c : cases) {
        present(c.data, c.application);
        EXPECT_EQ(editor->textView()->text(), c.text);
        root->dismissViewController(false);
        advance(0.1);
    }
}

TEST_F(MWQzoneShareControllerTest, TheLimitIsOneHundredFortyCharactersAndOnlyEmptyTextIsRefused) {
    signedIn();
    present(recording());
    struct Case {
        std::string text;
        std::string counter;
        bool red;
        bool sent;
        std::string alertTitle;
    };
    // The limit seen from both sides: 141 characters leave -1 and are refused, 140 leave 0 and are
    // sent. Three spaces leave 137 and count as text.
    const Case cases[] = {
        {core::fromUtf16(std::u16string(141, u'字')), "还能输入-1 字", true, false, "信息过长."},
        {"", "还能输入140 字", false, false, ""},
        {"   ", "还能输入137 字", false, true, ""},
        {core::fromUtf16(std::u16string(140, u'字')), "还能输入0 字", false, true, ""},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        // Refused texts leave the editor open for the next case, while a send closes it. Here the
        // first three cases share one editor and the fourth needs a new one.
        if (closed()) present(recording());
        setText(c.text);
        EXPECT_EQ(editor->textCounter()->text(), c.counter);
        EXPECT_EQ(editor->textCounter()->textColor() == ui::Color::redColor(), c.red) << c.counter;
        ASSERT_TRUE(TestDriver::tapButton("发送"));
        // A running total, since the SDK keeps all shares of this test: 0, 0, 1, 2 over the four
        // cases.
        sent += c.sent ? 1 : 0;
        EXPECT_EQ(sdk::TencentOAuth::addedShares().size(), sent) << c.counter;
        auto alert = ui::Application::shared().topAlert();
        EXPECT_EQ(alert ? alert->title() : "", c.alertTitle) << c.counter;
        if (alert) {
            EXPECT_TRUE(TestDriver::clickAlertButton("关闭"));
        }
        if (c.text.empty()) {
            EXPECT_TRUE(TestDriver::findView("信息不能为空"));
        }
        // Outlasts the one-second notice and close timers, so the next case starts with neither
        // pending.
        advance(1.6);
    }
}

TEST_F(MWQzoneShareControllerTest, ASendCarriesThePictureOnlyWhenItCanBeOpenedAndReportsTheShare) {
    signedIn();
    int reported = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "shareCountReport", [&reported](const core::Notification&) { ++reported; });
    MWShareData noPicture = recording();
    // Fails canOpenURL, so the share must go out with an empty picture list instead of being
    // refused.
    noPicture.imageUrl = "not an address";
    for (const auto& data : {recording(), noPicture}) {
        present(data);
        ASSERT_TRUE(TestDriver::tapButton("发送"));
        EXPECT_TRUE(TestDriver::findView("分享成功"));
        advance(1.6);
        EXPECT_TRUE(closed());
    }
    auto shares = sdk::TencentOAuth::addedShares();
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].title, "小兔子乖乖");
    EXPECT_EQ(shares[0].url, "https://share.example/r/9");
    EXPECT_EQ(shares[0].images, std::vector<std::string>{"https://img.example/r/9.jpg"});
    EXPECT_EQ(shares[0].nswb, "1");
    EXPECT_TRUE(shares[1].images.empty());
    EXPECT_EQ(reported, 2);

    // From here the SDK turns shares down: the failure notice appears and the count stays at 2,
    // yet the editor still closes.
    sdk::TencentOAuth::setAddShareAccepted(false);
    present(recording());
    ASSERT_TRUE(TestDriver::tapButton("发送"));
    EXPECT_TRUE(TestDriver::findView("分享失败"));
    EXPECT_EQ(reported, 2) << "a refused share is not counted";
    advance(1.6);
    EXPECT_TRUE(closed());
}

// Nothing is stored beforehand, so presenting the editor is enough to start the authorization.
TEST_F(MWQzoneShareControllerTest, WithoutASignInQqIsAskedAndItsTokenGoesToTheKeychain) {
    present(recording());
    EXPECT_TRUE(editor->isInOauthing());
    EXPECT_EQ(sdk::TencentOAuth::log().count("authorize"), 1u);
    // The answer reaches tencentDidLogin within this call, so the checks follow without advancing
    // the clock. The last argument is ninety days in seconds.
    editor->oauth()->completeLogin("NEW-TOKEN", "NEW-OPEN", 7776000);
    EXPECT_FALSE(editor->isInOauthing());
    EXPECT_EQ(MWUserDefaults::qZoneShareAccessToken(), "NEW-TOKEN");
    EXPECT_EQ(MWUserDefaults::qZoneShareOpenId(), "NEW-OPEN");
    EXPECT_TRUE(MWUserDefaults::valueForKey("qZoneShareAccessToken").is_null()) << "not in the settings file";

    ASSERT_TRUE(TestDriver::tapButton("解除绑定"));
    EXPECT_TRUE(TestDriver::findView("解除绑定成功"));
    // The stored values are gone as soon as the button is tapped, before the one-second close.
    EXPECT_FALSE(MWUserDefaults::qZoneShareAccessToken());
    EXPECT_FALSE(MWUserDefaults::qZoneShareOpenId());
    EXPECT_FALSE(MWUserDefaults::qZoneShareExpirationDate());
    advance(1.6);
    EXPECT_TRUE(closed());
}

TEST_F(MWQzoneShareControllerTest, AFailedOrCancelledSignInClosesTheEditor) {
    present(recording());
    editor->oauth()->failNetwork();
    EXPECT_TRUE(TestDriver::findView("网络不给力哦！"));
    // Longer than any close delay the editor uses, so still being open shows that no close was
    // scheduled.
    advance(1.6);
    EXPECT_FALSE(closed()) << "no network keeps the editor";

    // A second answer to the same editor: this one closes it after 0.2 seconds, well within the
    // 0.8 allowed.
    editor->oauth()->failLogin(false);
    advance(0.8);
    EXPECT_TRUE(closed());

    present(recording());
    // Reaches loginCancel through the observer, without an answer from QQ. The fixture's own
    // pointer keeps the closed editor alive so its flag can be read.
    core::NotificationCenter::defaultCenter().post(MWQzoneShareController::kLoginCancelNotification);
    advance(0.8);
    EXPECT_TRUE(editor->isLoginCancel());
    EXPECT_TRUE(closed());
}

} // namespace
