/*
 * Maps a share panel tag to the call that sends the payload and to the label the caller reports. A
 * null answer means there is nothing to report. The labels are string literals, so they stay valid
 * and must not be freed.
 */
#include "app/courses/MWSharePanelTargets.h"

#include "app/community/MWRecordSharer.h"
#include "app/community/MWShareView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"

const char* MWSharePanelTargets::share(int tag, const MWShareData& data,
                                       const std::shared_ptr<ui::ViewController>& screen,
                                       const std::string& smsBody,
                                       const std::weak_ptr<sdk::MessageComposeDelegate>& composeDelegate) {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (tag) {
    case kMWShareTagWeChatFriend:
        // Tested before sending, so a refusal returns null and the caller's event is skipped.
        if (!MWRecordSharer::isAllowShareByWeiXin()) return nullptr;
        MWRecordSharer::shareToWeixinFriends(data);
        return "WeiChat";
    case kMWShareTagWeChatMoments:
        if (!MWRecordSharer::isAllowShareByWeiXin()) return nullptr;
        MWRecordSharer::shareToWeixinCircleOfFriends(data);
        return "WeiFriend";
    case kMWShareTagQQ:
        if (!MWRecordSharer::isAllowShareByQQ()) return nullptr;
        MWRecordSharer::shareToQQ(data);
        return "QQ";
    case kMWShareTagQzone:
        MWRecordSharer::shareToQzone(data);
        return "QQZEONE";
    case kMWShareTagSinaWeibo:
        // The presenter is set before the share call, so that `screen` is already in place when
        // sharing starts.
        MWRecordSharer::setSharePresenter(screen);
        MWRecordSharer::shareToSina(data);
        return "SinaWB";
    case kMWShareTagTencentWeibo:
        MWRecordSharer::setSharePresenter(screen);
        MWRecordSharer::shareToTencent(data);
        return "TencentWB";
    case kMWShareTagSms:
        composeTextMessage(smsBody, composeDelegate);
        return "SMS";
    default:
        return nullptr;
    }
}

void MWSharePanelTargets::composeTextMessage(
    const std::string& body, const std::weak_ptr<sdk::MessageComposeDelegate>& composeDelegate) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Availability is tested first, and the && keeps canSendText() from being called when the
    // composer is not available.
    if (sdk::MessageComposer::isAvailable() && sdk::MessageComposer::canSendText()) {
        if (auto composer = sdk::MessageComposer::create()) {
            composer->setBody(body);
            composer->setDelegate(composeDelegate);
            composer->present();
            return;
        }
    }
    // Reached in three cases: no composer support, a device that cannot send text, or create()
    // returning null. The first gets the system version text, the other two the text about the
    // device.
    const char* title = sdk::MessageComposer::isAvailable() ? "设备没有短信功能"
                                                            : "iOS版本过低,iOS4.0以上才支持程序内发送短信";
    // The empty delegate means nobody is told when the alert is closed.
    auto alert =
        std::make_shared<ui::AlertView>(title, "", std::weak_ptr<ui::AlertViewDelegate>(), "我知道了");
    alert->show();
}
