// Recommending the application from the settings root: what each target hands on, the event reported for
// each (reached or not), and the text message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/community/MWApplicationShare.h"
#include "app/community/MWQuickMarkView.h"
#include "app/community/MWRecordSharer.h"
#include "app/community/Relay.h"
#include "app/foundation/MWSettingAddresses.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/WeChat.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

class MWApplicationShareTest : public ui::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->makeKeyAndVisible();
        resetClients();
        presenter = std::make_shared<ui::ViewController>();
    }
    void TearDown() override {
        Relay::registerSharer("RelaySina", nullptr);
        Relay::registerSharer("RelayTencent", nullptr);
        resetClients();
        UiTest::TearDown();
    }
    void resetClients() {
        sdk::WXApi::reset();
        sdk::WXApi::registerApp("wxtest");
        sdk::QQApiInterface::reset();
        sdk::MessageComposer::reset();
        sdk::TapLog::log().clear();
    }
    static std::vector<std::string> labels() {
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::string> out;
        for (auto& c : sdk::TapLog::log().callsNamed("event")) {
            EXPECT_EQ(c.args.value("event", ""), MWApplicationShare::kEvent);
            out.push_back(c.args.value("label", ""));
        }
        return out;
    }
    std::shared_ptr<ui::ViewController> presenter;
};

// The recommendation's link is the download page the QR card encodes, not a store page with no product id.
TEST_F(MWApplicationShareTest, TheRecommendationLinksTheDownloadPageOfTheQrCard) {
    EXPECT_EQ(MWRecordSharer::applicationLink(), MWSettingAddresses::downloadPage());
    EXPECT_EQ(MWRecordSharer::applicationLink().find("itunes"), std::string::npos);
}

TEST_F(MWApplicationShareTest, EveryTargetHandsOnTheRecommendationAndReportsItsLabel) {
    auto oauth = sdk::TencentOAuth::create("100371282", {});
    std::vector<RelayItem> sina, tencent;
    Relay::registerSharer("RelaySina", [&sina](const RelayItem& item) { sina.push_back(item); });
    Relay::registerSharer("RelayTencent", [&tencent](const RelayItem& item) { tencent.push_back(item); });
    for (int tag = 889; tag <= 897; ++tag)
        MWApplicationShare::shareItemClick(tag, presenter);

    EXPECT_EQ(labels(), (std::vector<std::string>{"WeiChat", "WeiFriend", "QQ", "QQZEONE", "SinaWB",
                                                  "TencentWB", "SMS", "QCCode"}));
    const std::string text = MWRecordSharer::recommendationText() + MWRecordSharer::applicationLink();
    auto wx = sdk::WXApi::sentRequests();
    ASSERT_EQ(wx.size(), 2u);
    EXPECT_EQ(wx[0].scene, sdk::WXSceneSession);
    EXPECT_EQ(wx[0].message.title, "蓝豆豆呀");
    EXPECT_EQ(wx[0].message.description, text);
    EXPECT_EQ(wx[1].scene, sdk::WXSceneTimeline);
    EXPECT_EQ(wx[1].message.title, text);
    auto qq = sdk::QQApiInterface::sentRequests();
    ASSERT_EQ(qq.size(), 2u);
    EXPECT_EQ(qq[0].request.message.text, text);
    EXPECT_TRUE(qq[1].toQZone);
    EXPECT_EQ(qq[1].request.message.url, MWRecordSharer::applicationLink());
    ASSERT_EQ(sina.size(), 1u);
    EXPECT_EQ(sina[0].imageName, "weiboShare.png");
    EXPECT_EQ(sina[0].shareType, RelayItem::kImage);
    ASSERT_EQ(tencent.size(), 1u);
    EXPECT_EQ(Relay::rootViewController(), presenter);
    auto composer = sdk::MessageComposer::presentedComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), text);
    composer->finish(sdk::MessageComposeResult::Cancelled);
    EXPECT_FALSE(sdk::MessageComposer::presentedComposer());
    bool cardShown = false;
    for (const auto& v : window->subviews())
        cardShown = cardShown || std::dynamic_pointer_cast<MWQuickMarkView>(v) != nullptr;
    EXPECT_TRUE(cardShown);
}

TEST_F(MWApplicationShareTest, UnreachableTargetsAreExplainedAndStillReported) {
    sdk::WXApi::setInstalled(false);
    MWApplicationShare::shareItemClick(889, presenter);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "暂未安装微信");
    alert->clickButtonAtIndex(0);
    advance(0.5);

    sdk::MessageComposer::setAvailable(true, false);
    MWApplicationShare::shareItemClick(895, presenter);
    alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "设备没有短信功能");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "我知道了");

    EXPECT_EQ(labels(), (std::vector<std::string>{"WeiChat", "SMS"}));
    EXPECT_TRUE(sdk::WXApi::sentRequests().empty());
}

} // namespace
