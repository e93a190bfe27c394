// What each share target hands to the client stand-ins and the Weibo sharers for a course payload, the
// alerts when a client cannot share, and the share-count notification only for shares that went out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/community/Relay.h"
#include "app/courses/MWCourse.h"
#include "app/recording/MWRecordSharer.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/WeChat.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

class MWRecordSharerTest : public ui::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->makeKeyAndVisible();
        sdk::WXApi::reset();
        sdk::WXApi::registerApp("wxtest");
        sdk::QQApiInterface::reset();
        countToken = core::NotificationCenter::defaultCenter().addObserver(
            kMWShareCountReportNotification, [this](const core::Notification&) { ++shareCounts; });
    }
    void TearDown() override {
        Relay::registerSharer("RelaySina", nullptr);
        Relay::registerSharer("RelayTencent", nullptr);
        sdk::WXApi::reset();
        sdk::QQApiInterface::reset();
        UiTest::TearDown();
    }
    static MWShareData coursePayload() {
        MWCourse course;
        course.setStrName("第一课");
        course.setStrAudio("http://media/1.mp3");
        course.setStrPic("http://pic/1.png");
        course.setStrShareUrl("http://share/1");
        return MWRecordSharer::localEducationConvertData(course);
    }
    static std::string alertTitle() {
        auto alert = ui::Application::shared().topAlert();
        return alert ? alert->title() + "|" + alert->message() + "|" + alert->buttonTitleAtIndex(0) : "";
    }

    int shareCounts = 0;
    core::ObserverToken countToken;
};

TEST_F(MWRecordSharerTest, CoursePayloadTakesTheCourseFieldsAndEmptyTextsForMissingOnes) {
    MWShareData full = coursePayload();
    EXPECT_EQ(full.recordName, "第一课");
    EXPECT_EQ(full.author, "我家宝宝");
    EXPECT_EQ(full.audioUrl, "http://media/1.mp3");
    EXPECT_EQ(full.imageUrl, "http://pic/1.png");
    EXPECT_EQ(full.webShareUrl, "http://share/1");
    EXPECT_TRUE(full.isEducationShare);
    EXPECT_FALSE(full.isLocalShare);
    EXPECT_EQ(MWRecordSharer::shareContent(full), "我正在听蓝豆豆呀里的【“第一课”】,受益匪浅!http://share/1");

    MWShareData bare = MWRecordSharer::localEducationConvertData(MWCourse());
    EXPECT_EQ(bare.recordName, "");
    EXPECT_EQ(bare.webShareUrl, "");
    EXPECT_EQ(bare.imageUrl, "");
}

TEST_F(MWRecordSharerTest, ClientsThatCannotShareAreExplainedAndRefused) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<bool()> ask;
        std::string alert; // "" when allowed
    };
    const std::vector<Case> cases = {
        {"WeChat ready", [] {}, MWRecordSharer::isAllowShareByWeiXin, ""},
        {"WeChat missing", [] { sdk::WXApi::setInstalled(false); }, MWRecordSharer::isAllowShareByWeiXin,
         "暂未安装微信|安装后才能分享喔~|我知道了"},
        {"WeChat too old", [] { sdk::WXApi::setInstalled(true, false); },
         MWRecordSharer::isAllowShareByWeiXin, "当前微信版本不支持|更新到最新版才能分享喔~|我知道了"},
        {"QQ ready", [] {}, MWRecordSharer::isAllowShareByQQ, ""},
        {"QQ missing", [] { sdk::TencentOAuth::setInstalled(false); }, MWRecordSharer::isAllowShareByQQ,
         "暂未安装QQ|安装后才能分享喔~|我知道了"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        sdk::WXApi::reset();
        sdk::WXApi::registerApp("wxtest");
        sdk::QQApiInterface::reset();
        c.set();
        EXPECT_EQ(c.ask(), c.alert.empty());
        EXPECT_EQ(alertTitle(), c.alert);
    }
}

TEST_F(MWRecordSharerTest, WeChatAndQQReceiveTheCourseAsAWebPage) {
    const MWShareData payload = coursePayload();
    MWRecordSharer::shareToWeixinFriends(payload);
    MWRecordSharer::shareToWeixinCircleOfFriends(payload);
    auto wx = sdk::WXApi::sentRequests();
    ASSERT_EQ(wx.size(), 2u);
    EXPECT_EQ(wx[0].scene, sdk::WXSceneSession);
    EXPECT_EQ(wx[1].scene, sdk::WXSceneTimeline);
    EXPECT_FALSE(wx[0].bText);
    EXPECT_EQ(wx[0].message.title, "第一课");
    auto page = std::get_if<sdk::WXWebpageObject>(&wx[0].message.mediaObject);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webpageUrl, "http://share/1");

    // The QQ client shares for the application's live sign-in object.
    auto oauth = sdk::TencentOAuth::create("100371282", {});
    MWRecordSharer::shareToQQ(payload);
    MWRecordSharer::shareToQzone(payload);
    auto qq = sdk::QQApiInterface::sentRequests();
    ASSERT_EQ(qq.size(), 2u);
    EXPECT_FALSE(qq[0].toQZone);
    EXPECT_TRUE(qq[1].toQZone);
    for (const auto& sent : qq) {
        EXPECT_EQ(sent.request.message.kind, sdk::QQApiObject::News);
        EXPECT_EQ(sent.request.message.url, "http://share/1");
        EXPECT_EQ(sent.request.message.title, "第一课");
        EXPECT_EQ(sent.request.message.previewImageURL, "http://pic/1.png");
    }
    EXPECT_EQ(shareCounts, 4);
}

TEST_F(MWRecordSharerTest, ARefusedShareIsNotCounted) {
    sdk::WXApi::setInstalled(false);
    MWRecordSharer::shareToWeixinFriends(coursePayload());
    sdk::TencentOAuth::setInstalled(false);
    MWRecordSharer::shareToQQ(coursePayload());
    EXPECT_EQ(shareCounts, 0);
}

TEST_F(MWRecordSharerTest, WeiboSharersGetTheirItemsByName) {
    // Nobody registered: the share does not happen, and nothing breaks.
    MWRecordSharer::shareToSina(coursePayload());

    std::vector<RelayItem> sina, tencent;
    Relay::registerSharer("RelaySina", [&sina](const RelayItem& item) { sina.push_back(item); });
    Relay::registerSharer("RelayTencent", [&tencent](const RelayItem& item) { tencent.push_back(item); });
    MWShareData payload = coursePayload();
    MWRecordSharer::shareToSina(payload);
    payload.imageUrl = "file:///etc/passwd"; // not a web address: the default picture goes instead
    MWRecordSharer::shareToSina(payload);
    MWRecordSharer::shareToTencent(payload);

    ASSERT_EQ(sina.size(), 2u);
    EXPECT_EQ(sina[0].shareType, RelayItem::kImage);
    EXPECT_EQ(sina[0].text, MWRecordSharer::shareContent(payload));
    EXPECT_EQ(sina[0].URL, "http://pic/1.png");
    EXPECT_EQ(sina[1].URL, MWRecordSharer::defaultSharePictureAddress());
    ASSERT_EQ(tencent.size(), 1u);
    EXPECT_EQ(tencent[0].shareType, RelayItem::kMusic);
    EXPECT_EQ(tencent[0].musicURL, "http://media/1.mp3");
    EXPECT_EQ(tencent[0].title, "第一课");
    EXPECT_EQ(tencent[0].author, "我家宝宝");
}

} // namespace
