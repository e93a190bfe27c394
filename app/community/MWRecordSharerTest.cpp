// What each share target hands to the client stand-ins and the Weibo sharers for a course payload, the
// alerts when a client cannot share, and the share-count notification only for shares that went out.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/community/MWRecordSharer.h"
#include "app/community/Relay.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/protocol/transport/MWGVData.h"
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

// A course with its audio plays from its page like a recording (music on WeChat, audio on QQ and Qzone);
// one without audio (a video course) has nothing to play there and goes as its web page.
TEST_F(MWRecordSharerTest, WeChatAndQQPlayACoursesAudioAndGetAVideoCourseAsAWebPage) {
    auto oauth = sdk::TencentOAuth::create("100371282", {}); // the QQ client shares for a live sign-in object
    const MWShareData audio = coursePayload();
    MWRecordSharer::shareToWeixinFriends(audio);
    MWRecordSharer::shareToWeixinCircleOfFriends(audio);
    MWRecordSharer::shareToQQ(audio);
    MWRecordSharer::shareToQzone(audio);
    auto wx = sdk::WXApi::sentRequests();
    ASSERT_EQ(wx.size(), 2u);
    EXPECT_EQ(wx[0].scene, sdk::WXSceneSession);
    EXPECT_EQ(wx[1].scene, sdk::WXSceneTimeline);
    EXPECT_FALSE(wx[0].bText);
    EXPECT_EQ(wx[0].message.title, "第一课");
    auto music = std::get_if<sdk::WXMusicObject>(&wx[0].message.mediaObject);
    ASSERT_TRUE(music);
    EXPECT_EQ(music->musicUrl, "http://share/1");
    EXPECT_EQ(music->musicDataUrl, "http://media/1.mp3");
    auto qq = sdk::QQApiInterface::sentRequests();
    ASSERT_EQ(qq.size(), 2u);
    EXPECT_FALSE(qq[0].toQZone);
    EXPECT_TRUE(qq[1].toQZone);
    for (const auto& sent : qq) {
        EXPECT_EQ(sent.request.message.kind, sdk::QQApiObject::Audio);
        EXPECT_EQ(sent.request.message.url, "http://share/1");
        EXPECT_EQ(sent.request.message.flashURL, "http://share/1");
        EXPECT_EQ(sent.request.message.title, "第一课");
        EXPECT_EQ(sent.request.message.previewImageURL, "http://pic/1.png");
    }
    EXPECT_EQ(shareCounts, 4);

    MWShareData video = coursePayload();
    video.audioUrl.clear();
    MWRecordSharer::shareToWeixinFriends(video);
    MWRecordSharer::shareToQQ(video);
    wx = sdk::WXApi::sentRequests();
    ASSERT_EQ(wx.size(), 3u);
    auto page = std::get_if<sdk::WXWebpageObject>(&wx[2].message.mediaObject);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webpageUrl, "http://share/1");
    qq = sdk::QQApiInterface::sentRequests();
    ASSERT_EQ(qq.size(), 3u);
    EXPECT_EQ(qq[2].request.message.kind, sdk::QQApiObject::News);
    EXPECT_EQ(qq[2].request.message.url, "http://share/1");
}

// The application's own shares answer NO only when the client check fails (its alert is up): a client
// that then does not take the message still answers YES. WeChat gets the application icon as thumbnail.
TEST_F(MWRecordSharerTest, ApplicationSharesCarryTheIconAndAnswerYesOnceTheClientChecksPass) {
    sdk::WXApi::reset(); // installed, but the application is not registered: the client takes nothing
    EXPECT_TRUE(MWRecordSharer::shareApplicationToWeiChat());
    EXPECT_TRUE(MWRecordSharer::shareApplicationToWeiChatOfFriends());
    EXPECT_TRUE(sdk::WXApi::sentRequests().empty());
    EXPECT_TRUE(MWRecordSharer::shareApplicationToQQ()); // no QQ sign-in object: QQ takes nothing
    EXPECT_TRUE(MWRecordSharer::shareApplicationToQzone());
    EXPECT_TRUE(sdk::QQApiInterface::sentRequests().empty());

    sdk::WXApi::registerApp("wxtest");
    ASSERT_TRUE(MWRecordSharer::shareApplicationToWeiChat());
    ASSERT_TRUE(MWRecordSharer::shareApplicationToWeiChatOfFriends());
    auto wx = sdk::WXApi::sentRequests();
    ASSERT_EQ(wx.size(), 2u);
    auto icon = ui::Image::named("Icon.png");
    ASSERT_TRUE(icon);
    for (const auto& sent : wx) {
        EXPECT_EQ(sent.message.thumbData, icon->pngData());
        auto page = std::get_if<sdk::WXWebpageObject>(&sent.message.mediaObject);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->webpageUrl, MWRecordSharer::applicationLink());
    }
    EXPECT_EQ(wx[0].message.title, "蓝豆豆呀");
    EXPECT_EQ(wx[0].scene, sdk::WXSceneSession);
    EXPECT_EQ(wx[1].scene, sdk::WXSceneTimeline);
    EXPECT_EQ(wx[1].message.title, wx[1].message.description);

    sdk::WXApi::setInstalled(false);
    EXPECT_FALSE(MWRecordSharer::shareApplicationToWeiChat());
    EXPECT_EQ(alertTitle(), "暂未安装微信|安装后才能分享喔~|我知道了");
    EXPECT_EQ(shareCounts, 0) << "application shares are not counted";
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

// A picture of `side` points whose pixels are noise of `amplitude` (0..255) over a grey gradient: the more
// noise, the larger its JPEG.
ui::ImagePtr sharerTestPicture(int side, int amplitude) {
    return ui::Image::draw(ui::Size{double(side), double(side)}, 1.0, [side, amplitude](cairo_t* cr) {
        cairo_surface_t* surface = cairo_get_target(cr);
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        uint32_t x = 2463534242u;
        for (int row = 0; row < side; ++row) {
            for (int col = 0; col < side; ++col) {
                uint8_t px[4];
                for (int c = 0; c < 3; ++c) {
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    const int base = (row + col) * 255 / (2 * side);
                    px[c] =
                        uint8_t(std::clamp(base + int(x % uint32_t(amplitude + 1)) - amplitude / 2, 0, 255));
                }
                px[3] = 255;
                std::memcpy(data + row * stride + col * 4, px, 4);
            }
        }
        cairo_surface_mark_dirty(surface);
    });
}

TEST_F(MWRecordSharerTest, TextsFollowThePayloadKind) {
    MWShareData local;
    local.recordName = "小红帽";
    local.author = "我家宝宝";
    local.webShareUrl = "http://share/9";
    local.isLocalShare = true;
    MWShareData online = local;
    online.author = "豆豆";
    online.isLocalShare = false;
    MWShareData noPage = local;
    noPage.webShareUrl = "";
    struct Case {
        const char* name;
        MWShareData data;
        std::string longText, shortText;
    };
    const Case cases[] = {
        {"local", local, "来听听我家宝宝在#蓝豆豆呀#里的录音《小红帽》,真是太棒了!http://share/9",
         "来听听我家宝宝在#蓝豆豆呀#里的录音《小红帽》吧!http://share/9"},
        {"online", online,
         "来听听“豆豆”在#蓝豆豆呀#里的录音《小红帽》,真是太棒了!快来赞一下吧!http://share/9",
         "来听听“豆豆”在蓝豆豆呀录的《小红帽》,快来赞一个!http://share/9"},
        {"local without a page", noPage, "来听听我家宝宝在#蓝豆豆呀#里的录音《小红帽》,真是太棒了!",
         "来听听我家宝宝在#蓝豆豆呀#里的录音《小红帽》吧!"},
        {"course", coursePayload(), "我正在听蓝豆豆呀里的【“第一课”】,受益匪浅!http://share/1",
         "我正在听蓝豆豆呀里的【“第一课”】,受益匪浅!http://share/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MWRecordSharer::shareContent(c.data), c.longText);
        EXPECT_EQ(MWRecordSharer::shareContentForShot(c.data), c.shortText);
    }
}

TEST_F(MWRecordSharerTest, ARecordingPlaysFromItsPageOnWeChatAndQQ) {
    MWShareData data;
    data.recordName = "小红帽";
    data.author = "我家宝宝";
    data.audioUrl = "http://media/9.mp3";
    data.webShareUrl = "http://share/9";
    data.isLocalShare = true;
    EXPECT_TRUE(MWRecordSharer::shareToWeixinCircleOfFriends(data));
    auto wx = sdk::WXApi::sentRequests();
    ASSERT_EQ(wx.size(), 1u);
    EXPECT_EQ(wx[0].scene, sdk::WXSceneTimeline);
    EXPECT_EQ(wx[0].message.title, "小红帽");
    EXPECT_EQ(wx[0].message.description, MWRecordSharer::shareContentForShot(data));
    auto music = std::get_if<sdk::WXMusicObject>(&wx[0].message.mediaObject);
    ASSERT_TRUE(music);
    EXPECT_EQ(music->musicUrl, "http://share/9");
    EXPECT_EQ(music->musicDataUrl, "http://media/9.mp3");
    EXPECT_EQ(wx[0].message.thumbData, ui::Image::named("Icon.png")->pngData()) << "no picture: the icon";

    auto oauth = sdk::TencentOAuth::create("100371282", {});
    EXPECT_TRUE(MWRecordSharer::shareToQQ(data));
    EXPECT_TRUE(MWRecordSharer::shareToQzone(data));
    auto qq = sdk::QQApiInterface::sentRequests();
    ASSERT_EQ(qq.size(), 2u);
    for (const auto& sent : qq) {
        EXPECT_EQ(sent.request.message.kind, sdk::QQApiObject::Audio);
        EXPECT_EQ(sent.request.message.url, "http://share/9");
        EXPECT_EQ(sent.request.message.flashURL, "http://share/9");
        EXPECT_EQ(sent.request.message.description, MWRecordSharer::shareContentForShot(data));
        EXPECT_EQ(sent.request.message.previewImageURL, MWRecordSharer::defaultSharePictureAddress());
    }
    EXPECT_EQ(shareCounts, 3);

    // A client that cannot take it: false, its alert, nothing sent or counted.
    sdk::TencentOAuth::setInstalled(false);
    EXPECT_FALSE(MWRecordSharer::shareToQzone(data));
    EXPECT_EQ(alertTitle(), "暂未安装QQ|安装后才能分享喔~|我知道了");
    sdk::WXApi::setInstalled(false);
    EXPECT_FALSE(MWRecordSharer::shareToWeixinFriends(data));
    EXPECT_EQ(sdk::QQApiInterface::sentRequests().size(), 2u);
    EXPECT_EQ(sdk::WXApi::sentRequests().size(), 1u);
    EXPECT_EQ(shareCounts, 3);
}

TEST_F(MWRecordSharerTest, TheWeChatThumbnailStaysUnder32KiBOrBecomesTheIcon) {
    const auto icon = ui::Image::named("Icon.png")->pngData();
    auto isJpeg = [](const std::vector<uint8_t>& b) { return b.size() > 2 && b[0] == 0xFF && b[1] == 0xD8; };

    auto small = sharerTestPicture(60, 40);
    auto thumb = MWRecordSharer::weixinThumbData(small);
    EXPECT_EQ(thumb, *small->jpegData(1.0)) << "small enough at quality 1.0";

    // Too large at 1.0, small enough at the quality 32768 / first size.
    auto medium = sharerTestPicture(150, 255);
    const size_t first = medium->jpegData(1.0)->size();
    ASSERT_GT(first, MWRecordSharer::kWeixinThumbLimit);
    const auto second = *medium->jpegData(32768.0 / double(first));
    ASSERT_LE(second.size(), MWRecordSharer::kWeixinThumbLimit);
    thumb = MWRecordSharer::weixinThumbData(medium);
    EXPECT_TRUE(isJpeg(thumb));
    EXPECT_EQ(thumb, second);

    // Still too large after the second try: the icon.
    auto huge = sharerTestPicture(1400, 255);
    const size_t hugeFirst = huge->jpegData(1.0)->size();
    ASSERT_GT(huge->jpegData(32768.0 / double(hugeFirst))->size(), MWRecordSharer::kWeixinThumbLimit);
    EXPECT_EQ(MWRecordSharer::weixinThumbData(huge), icon);
}

TEST_F(MWRecordSharerTest, AnEntryPayloadNeverDownloadsItsPicture) {
    MWParticipatedData entry;
    entry.recordName = "小熊";
    entry.author = "豆豆";
    entry.audioUrl = "http://media/3.mp3";
    entry.iconPicUrl = "http://pic/not-cached.png";
    const MWShareData online = MWRecordSharer::convertData(entry);
    EXPECT_EQ(online.recordName, "小熊");
    EXPECT_EQ(online.author, "豆豆");
    EXPECT_EQ(online.imageUrl, "http://pic/not-cached.png");
    EXPECT_EQ(online.webShareUrl, "");
    EXPECT_FALSE(online.isLocalShare);
    EXPECT_FALSE(online.recordImage) << "not cached, signed out: no picture and no download";

    entry.shareURL = "http://share/3";
    const MWShareData mine = MWRecordSharer::localMyRecordConvertData(entry);
    EXPECT_EQ(mine.author, "我家宝宝");
    EXPECT_EQ(mine.audioUrl, "http://share/3");
    EXPECT_EQ(mine.webShareUrl, "");
    EXPECT_TRUE(mine.isLocalShare);
}

} // namespace
