// Sharing a recording from a screen: the share upload first for a recording without share addresses (once),
// every failure shown on the waiting panel, and each target of the panel reached with the recording's
// payload.
#include "app/recording/share/MWRecordShareFlow.h"

#include "app/community/MWQuickMarkView.h"
#include "app/community/MWRecordSharer.h"
#include "app/community/MWSharePreparingView.h"
#include "app/community/MWShareView.h"
#include "app/community/Relay.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/WeChat.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using upload_test::bytesOf;

class MWRecordShareFlowTest : public UploadTestHome {
protected:
    void SetUp() override {
        UploadTestHome::SetUp();
        window_ = std::make_shared<ui::Window>();
        screen_ = std::make_shared<ui::ViewController>();
        window_->setRootViewController(ui::NavigationController::create(screen_));
        window_->makeKeyAndVisible();
        sdk::WXApi::reset();
        sdk::WXApi::registerApp("wxtest");
        sdk::QQApiInterface::reset();
        sdk::MessageComposer::reset();
        oauth_ = sdk::TencentOAuth::create("100371282", {});
        flow_ = std::make_shared<MWRecordShareFlow>(screen_);
    }
    void TearDown() override {
        flow_.reset();
        oauth_.reset();
        Relay::registerSharer("RelaySina", nullptr);
        Relay::registerSharer("RelayTencent", nullptr);
        sdk::WXApi::reset();
        sdk::QQApiInterface::reset();
        sdk::MessageComposer::reset();
        MWSharePreparingView::destroyInstance();
        MWShareView::destroyInstance();
        window_.reset();
        screen_.reset();
        ui::TestDriver::advance(3.0);
        UploadTestHome::TearDown();
    }
    static bool onScreen(const std::shared_ptr<ui::View>& view) { return view->superview() != nullptr; }
    static std::shared_ptr<MWSharePreparingView> preparing() {
        return MWSharePreparingView::sharedInstance();
    }
    static std::shared_ptr<MWShareView> panel() { return MWShareView::sharedInstance(); }
    // Taps the panel's target with `tag` as a person would (the panel is up).
    static void tapTarget(int tag) {
        for (const auto& button : panel()->itemButtons()) {
            if (button->tag() == tag) {
                panel()->shareClick(*button);
                return;
            }
        }
        ADD_FAILURE() << "no target " << tag;
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ViewController> screen_;
    std::shared_ptr<sdk::TencentOAuth> oauth_;
    std::shared_ptr<MWRecordShareFlow> flow_;
};

TEST_F(MWRecordShareFlowTest, TheRecordingIsUploadedOnceThenEveryTargetGetsItsAddresses) {
    auto record = makeRecord("小红帽", bytesOf(30000, 4));
    ASSERT_TRUE(flow_->shareRecord(record));
    EXPECT_TRUE(onScreen(preparing())) << "no share addresses yet: the upload comes first";
    ASSERT_TRUE(waitFor([&] { return onScreen(panel()); }));
    EXPECT_FALSE(onScreen(preparing()));
    ASSERT_EQ(uploads().shares().size(), 1u);
    const std::string audio = server().baseUrl() + "/share/1.mp3";
    const std::string web = server().baseUrl() + "/share/1.html";
    EXPECT_EQ(record->localShareAudioUrl(), audio);
    EXPECT_EQ(record->localShareWebUrl(), web);

    std::vector<RelayItem> sina, tencent;
    Relay::registerSharer("RelaySina", [&sina](const RelayItem& item) { sina.push_back(item); });
    Relay::registerSharer("RelayTencent", [&tencent](const RelayItem& item) { tencent.push_back(item); });
    sdk::MessageComposer::setAvailable(true, true);
    for (int tag = kMWShareTagWeChatFriend; tag <= kMWShareTagQRCode; ++tag) {
        SCOPED_TRACE(tag);
        ASSERT_TRUE(flow_->shareRecord(record));
        ASSERT_TRUE(onScreen(panel())) << "shared before: the panel at once";
        tapTarget(tag);
        ui::TestDriver::advance(1.0); // the panel slides away
    }
    EXPECT_EQ(uploads().shares().size(), 1u) << "never uploaded twice";

    auto wx = sdk::WXApi::sentRequests();
    ASSERT_EQ(wx.size(), 2u);
    EXPECT_EQ(wx[0].scene, sdk::WXSceneSession);
    EXPECT_EQ(wx[1].scene, sdk::WXSceneTimeline);
    auto music = std::get_if<sdk::WXMusicObject>(&wx[0].message.mediaObject);
    ASSERT_TRUE(music);
    EXPECT_EQ(music->musicUrl, web);
    EXPECT_EQ(music->musicDataUrl, audio);
    EXPECT_EQ(wx[0].message.description, "来听听我家宝宝在#蓝豆豆呀#里的录音《小红帽》吧!" + web);
    auto qq = sdk::QQApiInterface::sentRequests();
    ASSERT_EQ(qq.size(), 2u);
    EXPECT_FALSE(qq[0].toQZone);
    EXPECT_TRUE(qq[1].toQZone);
    EXPECT_EQ(qq[0].request.message.url, web);
    ASSERT_EQ(sina.size(), 1u);
    EXPECT_EQ(sina[0].text, "来听听我家宝宝在#蓝豆豆呀#里的录音《小红帽》,真是太棒了!" + web);
    ASSERT_EQ(tencent.size(), 1u);
    EXPECT_EQ(tencent[0].musicURL, audio);
    EXPECT_EQ(MWRecordSharer::sharePresenter(), screen_);
    auto composer = sdk::MessageComposer::presentedComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), sina[0].text);
    composer->finish(sdk::MessageComposeResult::Sent);
    bool card = false;
    for (const auto& view : window_->subviews())
        card = card || std::dynamic_pointer_cast<MWQuickMarkView>(view) != nullptr;
    EXPECT_TRUE(card) << "the application's QR card";
}

TEST_F(MWRecordShareFlowTest, AFailedUploadSaysSoAndCancelStopsIt) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"the endpoint refuses", [] { uploads().setShareReturnCode(3); }},
        {"an answer without a body", [] { uploads().setShareEmptyBody(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uploads().setShareReturnCode(0);
        uploads().setShareEmptyBody(false);
        c.arrange();
        auto record = makeRecord(std::string("失败") + c.name, bytesOf(5000, 7));
        ASSERT_TRUE(flow_->shareRecord(record));
        ASSERT_TRUE(
            waitFor([] { return preparing()->waitLabel()->text() == MWSharePreparingView::kFailText; }));
        EXPECT_TRUE(onScreen(preparing())) << "the panel stays with its failure text";
        EXPECT_FALSE(onScreen(panel()));
        EXPECT_FALSE(record->localShareWebUrl());
        preparing()->cancelPressed();
        EXPECT_FALSE(onScreen(preparing()));
    }

    uploads().setShareReturnCode(0);
    uploads().setShareEmptyBody(false);
    auto record = makeRecord("取消", bytesOf(5000, 8));
    ASSERT_TRUE(flow_->shareRecord(record));
    preparing()->cancelPressed();
    EXPECT_FALSE(MWShareUploadManager::sharedInstance()->isUploading());
    EXPECT_FALSE(onScreen(preparing()));
    ui::TestDriver::advance(1.0);
    EXPECT_FALSE(onScreen(panel()));
}

TEST_F(MWRecordShareFlowTest, OnlyAFinishedMp3IsShared) {
    auto record = makeRecord("保存中", bytesOf(5000, 9));
    record->setHasConvertMp3(false);
    EXPECT_FALSE(flow_->shareRecord(record));
    record->setHasConvertMp3(true);
    record->setIsConvertingMp3(true);
    EXPECT_FALSE(flow_->shareRecord(record));
    EXPECT_FALSE(onScreen(preparing()));
    EXPECT_TRUE(uploads().shares().empty());
}

TEST_F(MWRecordShareFlowTest, ATextMessageNeedsAComposerThatCanSend) {
    auto record = makeRecord("短信", bytesOf(5000, 10));
    record->setLocalShareAudioUrl("http://a/1.mp3");
    record->setLocalShareWebUrl("http://a/1.html");
    struct Case {
        bool available, canSend;
        const char* alert;
    };
    for (const Case c : {Case{true, false, "设备没有短信功能"},
                         Case{false, false, "iOS版本过低,iOS4.0以上才支持程序内发送短信"}}) {
        SCOPED_TRACE(c.alert);
        sdk::MessageComposer::setAvailable(c.available, c.canSend);
        ASSERT_TRUE(flow_->shareRecord(record));
        flow_->shareItemClick(kMWShareTagSms);
        auto alert = ui::Application::shared().topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.alert);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "我知道了");
        alert->dismissWithClickedButtonIndex(0, false);
        EXPECT_FALSE(sdk::MessageComposer::presentedComposer());
    }
}

} // namespace
