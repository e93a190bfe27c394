/*
 * Builds share messages for a recording or a course and sends them to WeChat, QQ, Qzone and two
 * Relay targets. A caller fills an MWShareData, for a course through localEducationConvertData(),
 * and passes it to one of the shareTo methods, which all take their text from shareContent(). The
 * isAllowShareBy checks alert the user when the app is absent or too old; the send methods do not
 * run them, so the caller asks first. WeChat, QQ and Qzone sends post the share count notification
 * once the request is accepted, while the Relay ones post nothing here.
 */
#include "app/recording/MWRecordSharer.h"

#include "app/community/Relay.h"
#include "app/courses/MWCourse.h"
#include "platform/core/Config.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/WeChat.h"
#include "platform/ui/Alert.h"

namespace {

void sharerAlert(const std::string& title, const std::string& message) {
    auto alert =
        std::make_shared<ui::AlertView>(title, message, std::weak_ptr<ui::AlertViewDelegate>{}, "我知道了");
    alert->show();
}

void sharerPostCount() {
    core::NotificationCenter::defaultCenter().post(kMWShareCountReportNotification);
}

bool sharerIsWebAddress(const std::string& address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

// A course or a recording as a WeChat media message: a course is a web page, a recording plays as music
// from its page.
sdk::WXMediaMessage sharerWeixinMessage(const MWShareData& data) {
    sdk::WXMediaMessage message;
    message.title = data.recordName;
    message.description = MWRecordSharer::shareContent(data);
    // A course stays a web page even when it has audio, and a recording without audio becomes one
    // too.
    if (data.isEducationShare || data.audioUrl.empty()) {
        message.mediaObject = sdk::WXWebpageObject{data.webShareUrl};
    } else {
        sdk::WXMusicObject music;
        // The page opens from musicUrl, while the sound itself is fetched from musicDataUrl.
        music.musicUrl = data.webShareUrl;
        music.musicDataUrl = data.audioUrl;
        message.mediaObject = music;
    }
    return message;
}

void sharerSendToWeixin(const MWShareData& data, int scene) {
    sdk::SendMessageToWXReq request;
    request.bText = false;
    request.message = sharerWeixinMessage(data);
    request.scene = scene;
    // Success means that WeChat took the request, not that the user went through with the share,
    // so the count is of requests handed over.
    if (sdk::WXApi::sendReq(request)) {
        sharerPostCount();
    }
}

} // namespace

MWShareData MWRecordSharer::localEducationConvertData(const MWCourse& course) {
    MWShareData data;
    // Fields missing from the course become empty strings, so the senders need no check for absent
    // values.
    data.recordName = course.strName().value_or("");
    data.author = "我家宝宝";
    data.audioUrl = course.strAudio().value_or("");
    data.imageUrl = course.strPic().value_or("");
    data.webShareUrl = course.strShareUrl().value_or("");
    data.isLocalShare = false;
    // Selects the course wording in shareContent() and the web page form for WeChat and QQ,
    // although audioUrl is filled as well.
    data.isEducationShare = true;
    return data;
}

bool MWRecordSharer::isAllowShareByWeiXin() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Asked before the version check, so a user without the app is told to install it rather than
    // to update it.
    if (!sdk::WXApi::isWXAppInstalled()) {
        sharerAlert("暂未安装微信", "安装后才能分享喔~");
        return false;
    }
    if (!sdk::WXApi::isWXAppSupportApi()) {
        sharerAlert("当前微信版本不支持", "更新到最新版才能分享喔~");
        return false;
    }
    return true;
}

bool MWRecordSharer::isAllowShareByQQ() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!sdk::TencentOAuth::iphoneQQInstalled()) {
        sharerAlert("暂未安装QQ", "安装后才能分享喔~");
        return false;
    }
    if (!sdk::TencentOAuth::iphoneQQSupportSSOLogin()) {
        sharerAlert("当前QQ版本不支持", "更新到最新版才能分享喔~");
        return false;
    }
    return true;
}

std::string MWRecordSharer::shareContent(const MWShareData& data) {
    if (data.isEducationShare) {
        return "我正在听蓝豆豆呀里的【“" + data.recordName + "”】,受益匪浅!" + data.webShareUrl;
    }
    // With author "A", recording "B" and address "u" this gives "A录制了【B】,快来听听吧!u". The course
    // wording above leaves the author out.
    return data.author + "录制了【" + data.recordName + "】,快来听听吧!" + data.webShareUrl;
}

void MWRecordSharer::shareToWeixinFriends(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    sharerSendToWeixin(data, sdk::WXSceneSession);
}

void MWRecordSharer::shareToWeixinCircleOfFriends(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    sharerSendToWeixin(data, sdk::WXSceneTimeline);
}

void MWRecordSharer::shareToQQ(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    sdk::SendMessageToQQReq request;
    request.message.kind =
        data.isEducationShare || data.audioUrl.empty() ? sdk::QQApiObject::News : sdk::QQApiObject::Audio;
    request.message.title = data.recordName;
    request.message.description = shareContent(data);
    request.message.url = data.webShareUrl;
    // Filled for the news kind too; kind is what tells a page from a sound.
    request.message.flashURL = data.audioUrl;
    request.message.previewImageURL = data.imageUrl;
    if (sdk::QQApiInterface::sendReq(request) == sdk::EQQAPISENDSUCESS) {
        sharerPostCount();
    }
}

void MWRecordSharer::shareToQzone(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    sdk::SendMessageToQQReq request;
    // A recording also goes to Qzone as news, so its audio address is not sent and listeners reach
    // it through the page.
    request.message.kind = sdk::QQApiObject::News;
    request.message.title = data.recordName;
    request.message.description = shareContent(data);
    request.message.url = data.webShareUrl;
    request.message.previewImageURL = data.imageUrl;
    if (sdk::QQApiInterface::SendReqToQZone(request) == sdk::EQQAPISENDSUCESS) {
        sharerPostCount();
    }
}

void MWRecordSharer::shareToSina(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    RelayItem item = RelayItem::itemWithText(shareContent(data));
    // A local path or an empty picture address is replaced by the default, which is used as
    // configured and may itself be a bundle address.
    item.URL = sharerIsWebAddress(data.imageUrl) ? data.imageUrl : defaultSharePictureAddress();
    item.shareType = RelayItem::kImage;
    Relay::shareItem("RelaySina", item);
}

void MWRecordSharer::shareToTencent(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    RelayItem item =
        RelayItem::itemWithMusicURL(data.audioUrl, data.recordName, data.author, shareContent(data));
    Relay::shareItem("RelayTencent", item);
}

void MWRecordSharer::setSharePresenter(const std::shared_ptr<ui::ViewController>& screen) {
    // The screen is kept by Relay, so setting it here changes it for other users of Relay as well.
    Relay::setRootViewController(screen);
}

std::shared_ptr<ui::ViewController> MWRecordSharer::sharePresenter() {
    return Relay::rootViewController();
}

std::string MWRecordSharer::defaultSharePictureAddress() {
    return core::Config::shared().string("url.share_default_picture", "bundle://weiboShare.png");
}
