#include "app/community/MWRecordSharer.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/community/MWQuickMarkView.h"
#include "app/community/Relay.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWSettingAddresses.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/ImageCache.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/WeChat.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Screen.h"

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

// A recording or a course as a WeChat media message: it plays as music from its page; an item without audio
// (a video course) has nothing to play there and goes as its web page.
sdk::WXMediaMessage sharerWeixinMessage(const MWShareData& data) {
    sdk::WXMediaMessage message;
    message.title = data.recordName;
    message.description = MWRecordSharer::shareContentForShot(data);
    message.thumbData = MWRecordSharer::weixinThumbData(data.recordImage);
    if (data.audioUrl.empty()) {
        message.mediaObject = sdk::WXWebpageObject{data.webShareUrl};
    } else {
        sdk::WXMusicObject music;
        music.musicUrl = data.webShareUrl;
        music.musicDataUrl = data.audioUrl;
        message.mediaObject = music;
    }
    return message;
}

bool sharerSendToWeixin(const MWShareData& data, int scene) {
    if (!MWRecordSharer::isAllowShareByWeiXin()) return false;
    sdk::SendMessageToWXReq request;
    request.bText = false;
    request.message = sharerWeixinMessage(data);
    request.scene = scene;
    if (sdk::WXApi::sendReq(request)) {
        sharerPostCount();
    }
    return true;
}

// A recording or a course plays from its page on QQ and Qzone; an item without audio is an article.
sdk::SendMessageToQQReq sharerQQRequest(const MWShareData& data) {
    sdk::SendMessageToQQReq request;
    request.message.kind = data.audioUrl.empty() ? sdk::QQApiObject::News : sdk::QQApiObject::Audio;
    request.message.title = data.recordName;
    request.message.description = MWRecordSharer::shareContentForShot(data);
    request.message.url = data.webShareUrl;
    if (request.message.kind == sdk::QQApiObject::Audio) request.message.flashURL = data.webShareUrl;
    request.message.previewImageURL =
        data.imageUrl.empty() ? MWRecordSharer::defaultSharePictureAddress() : data.imageUrl;
    return request;
}

ui::ImagePtr sharerImageFromFile(const std::string& path) {
    auto image = ui::Image::fromFile(path);
    return image ? std::move(image).value() : nullptr;
}

} // namespace

MWShareData MWRecordSharer::localEducationConvertData(const MWCourse& course) {
    MWShareData data;
    data.recordName = course.strName().value_or("");
    data.author = "我家宝宝";
    data.audioUrl = course.strAudio().value_or("");
    data.imageUrl = course.strPic().value_or("");
    data.webShareUrl = course.strShareUrl().value_or("");
    data.isLocalShare = false;
    data.isEducationShare = true;
    return data;
}

MWShareData MWRecordSharer::localRecordConvertData(CDRecord& record) {
    MWShareData data;
    data.recordName = record.display_name().value_or("");
    data.author = "我家宝宝";
    data.audioUrl = record.localShareAudioUrl().value_or("");
    data.webShareUrl = record.localShareWebUrl().value_or("");
    data.isLocalShare = true;
    data.recordImage = photoWallCover();
    return data;
}

MWShareData MWRecordSharer::convertData(const MWParticipatedData& entry) {
    MWShareData data;
    data.recordName = entry.recordName.value_or("");
    data.author = entry.author.value_or("");
    data.audioUrl = entry.audioUrl.value_or("");
    data.imageUrl = entry.iconPicUrl.value_or("");
    data.webShareUrl = entry.shareURL.value_or("");
    data.isLocalShare = false;
    // Only the picture the image cache already holds: a share never waits on a download.
    const std::string cached =
        data.imageUrl.empty() ? std::string{} : net::ImageCache::shared()->cachePathForURL(data.imageUrl);
    if (!cached.empty() && core::files::exists(cached)) {
        data.recordImage = sharerImageFromFile(cached);
        if (!data.recordImage) data.recordImage = ui::Image::named("Icon.png");
    } else {
        data.recordImage = photoWallCover();
    }
    return data;
}

MWShareData MWRecordSharer::localMyRecordConvertData(const MWParticipatedData& entry) {
    MWShareData data;
    data.recordName = entry.recordName.value_or("");
    data.author = "我家宝宝";
    data.audioUrl = entry.shareURL.value_or("");
    data.isLocalShare = true;
    data.recordImage = photoWallCover();
    return data;
}

ui::ImagePtr MWRecordSharer::photoWallCover() {
    if (!MWAccountCommonMethod::isLogin() || !MWPhotoWallHelper::isDefaultPhotoLegal()) return nullptr;
    const auto path = MWPhotoWallHelper::defaultPhotoPath();
    return path ? sharerImageFromFile(*path) : nullptr;
}

std::vector<uint8_t> MWRecordSharer::weixinThumbData(const ui::ImagePtr& image) {
    auto icon = [] {
        auto picture = ui::Image::named("Icon.png");
        return picture ? picture->pngData() : std::vector<uint8_t>{};
    };
    if (!image) return icon();
    auto first = image->jpegData(1.0);
    if (!first) return icon();
    if (first->size() <= kWeixinThumbLimit) return std::move(first).value();
    auto second = image->jpegData(32768.0 / static_cast<double>(first->size()));
    if (!second || second->size() > kWeixinThumbLimit) return icon();
    return std::move(second).value();
}

bool MWRecordSharer::isAllowShareByWeiXin() {
    STORYAPP_DCHECK_MAIN_THREAD();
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
    if (data.isLocalShare) {
        return "来听听我家宝宝在#蓝豆豆呀#里的录音《" + data.recordName + "》,真是太棒了!" + data.webShareUrl;
    }
    if (data.isEducationShare) {
        return "我正在听蓝豆豆呀里的【“" + data.recordName + "”】,受益匪浅!" + data.webShareUrl;
    }
    return "来听听“" + data.author + "”在#蓝豆豆呀#里的录音《" + data.recordName +
           "》,真是太棒了!快来赞一下吧!" + data.webShareUrl;
}

std::string MWRecordSharer::shareContentForShot(const MWShareData& data) {
    if (data.isLocalShare) {
        return "来听听我家宝宝在#蓝豆豆呀#里的录音《" + data.recordName + "》吧!" + data.webShareUrl;
    }
    if (data.isEducationShare) return shareContent(data);
    return "来听听“" + data.author + "”在蓝豆豆呀录的《" + data.recordName + "》,快来赞一个!" +
           data.webShareUrl;
}

bool MWRecordSharer::shareToWeixinFriends(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    return sharerSendToWeixin(data, sdk::WXSceneSession);
}

bool MWRecordSharer::shareToWeixinCircleOfFriends(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    return sharerSendToWeixin(data, sdk::WXSceneTimeline);
}

bool MWRecordSharer::shareToQQ(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isAllowShareByQQ()) return false;
    if (sdk::QQApiInterface::sendReq(sharerQQRequest(data)) == sdk::EQQAPISENDSUCESS) {
        sharerPostCount();
    }
    return true;
}

bool MWRecordSharer::shareToQzone(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isAllowShareByQQ()) return false;
    if (sdk::QQApiInterface::SendReqToQZone(sharerQQRequest(data)) == sdk::EQQAPISENDSUCESS) {
        sharerPostCount();
    }
    return true;
}

void MWRecordSharer::shareToSina(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    RelayItem item = RelayItem::itemWithText(shareContent(data));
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
    Relay::setRootViewController(screen);
}

std::shared_ptr<ui::ViewController> MWRecordSharer::sharePresenter() {
    return Relay::rootViewController();
}

std::string MWRecordSharer::defaultSharePictureAddress() {
    return core::Config::shared().string("url.share_default_picture", "bundle://weiboShare.png");
}

std::string MWRecordSharer::recommendationText() {
    return "我最近用了一个叫‘蓝豆豆呀’的免费软件，故事、童话特别多，还有儿歌、国学和古诗朗诵，每周都会更新，"
           "这下不用愁给孩子每天讲故事了，推荐你也用用吧~";
}

// The application's short download address: the download page the QR card shows, unless a shorter one is set.
std::string MWRecordSharer::applicationLink() {
    return core::Config::shared().string("url.app_short_link", MWSettingAddresses::downloadPage());
}

namespace {

// The WeChat message of the application's own share: the icon as thumbnail and the download page.
sdk::SendMessageToWXReq applicationWeixinRequest(int scene) {
    sdk::SendMessageToWXReq request;
    request.bText = false;
    request.message.title = "蓝豆豆呀";
    request.message.description = MWRecordSharer::recommendationText() + MWRecordSharer::applicationLink();
    request.message.thumbData = MWRecordSharer::weixinThumbData(nullptr);
    request.message.mediaObject = sdk::WXWebpageObject{MWRecordSharer::applicationLink()};
    request.scene = scene;
    return request;
}

} // namespace

// The application shares answer NO only when the client check failed (its alert is showing); a client that
// does not take the message still answers YES, as the record shares do.
bool MWRecordSharer::shareApplicationToWeiChat() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isAllowShareByWeiXin()) return false;
    (void)sdk::WXApi::sendReq(applicationWeixinRequest(sdk::WXSceneSession));
    return true;
}

bool MWRecordSharer::shareApplicationToWeiChatOfFriends() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isAllowShareByWeiXin()) return false;
    auto request = applicationWeixinRequest(sdk::WXSceneTimeline);
    request.message.title = request.message.description; // moments show the title only
    (void)sdk::WXApi::sendReq(request);
    return true;
}

bool MWRecordSharer::shareApplicationToQQ() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isAllowShareByQQ()) return false;
    sdk::SendMessageToQQReq request;
    request.message.kind = sdk::QQApiObject::Text;
    request.message.text = recommendationText() + applicationLink();
    (void)sdk::QQApiInterface::sendReq(request);
    return true;
}

bool MWRecordSharer::shareApplicationToQzone() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isAllowShareByQQ()) return false;
    sdk::SendMessageToQQReq request;
    request.message.kind = sdk::QQApiObject::News;
    request.message.url = applicationLink();
    request.message.title = "蓝豆豆呀";
    request.message.description = recommendationText() + applicationLink();
    request.message.previewImageURL = "bundle://weiboShare.png";
    (void)sdk::QQApiInterface::SendReqToQZone(request);
    return true;
}

void MWRecordSharer::shareApplicationToMicroOfSina(const std::shared_ptr<ui::ViewController>& presenter) {
    STORYAPP_DCHECK_MAIN_THREAD();
    Relay::setRootViewController(presenter);
    Relay::shareItem("RelaySina",
                     RelayItem::itemWithImage(
                         "weiboShare.png",
                         "我最近用了一个叫@蓝豆豆呀官方微博 的免费软件，故事、童话特别多，还有儿歌、国学和"
                         "古诗朗诵，每周都会更新，这下不用愁给孩子每天讲故事了，推荐你们也用用吧~" +
                             applicationLink()));
}

void MWRecordSharer::shareApplicationToMicroOfTencent(const std::shared_ptr<ui::ViewController>& presenter) {
    STORYAPP_DCHECK_MAIN_THREAD();
    Relay::setRootViewController(presenter);
    Relay::shareItem("RelayTencent",
                     RelayItem::itemWithImage(
                         "weiboShare.png",
                         "我最近用了一个叫@蓝豆豆呀 的免费软件，故事、童话特别多，还有儿歌、国学和古诗朗诵，"
                         "每周都会更新，这下不用愁给孩子每天讲故事了，推荐你们也用用吧~" +
                             applicationLink()));
}

void MWRecordSharer::shareApplicationWithQuickMark() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWHelper::addSubviewToWindowFront(std::make_shared<MWQuickMarkView>(ui::Screen::main().bounds()));
}
