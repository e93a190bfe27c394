#include "app/community/MWApplicationShare.h"

#include "app/community/MWRecordSharer.h"
#include "app/community/MWShareView.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Alert.h"

namespace {

// Holds the composer on screen and lets it go when it finishes.
class ApplicationSmsHolder : public sdk::MessageComposeDelegate {
public:
    void messageComposeDidFinish(sdk::MessageComposer& composer, sdk::MessageComposeResult) override {
        composer.setDelegate({});
        composer_.reset();
    }
    std::shared_ptr<sdk::MessageComposer> composer_;
};

// The delegate of the text-message composer on screen (the composer does not retain it).
core::SharedSlot<ApplicationSmsHolder>& smsHolderSlot() {
    static auto* slot = new core::SharedSlot<ApplicationSmsHolder>();
    return *slot;
}

} // namespace

std::string MWApplicationShare::labelForTag(int tag) {
    switch (tag) {
    case kMWShareTagWeChatFriend:
        return "WeiChat";
    case kMWShareTagWeChatMoments:
        return "WeiFriend";
    case kMWShareTagQQ:
        return "QQ";
    case kMWShareTagQzone:
        return "QQZEONE";
    case kMWShareTagSinaWeibo:
        return "SinaWB";
    case kMWShareTagTencentWeibo:
        return "TencentWB";
    case kMWShareTagSms:
        return "SMS";
    case kMWShareTagQRCode:
        return "QCCode";
    default:
        return {};
    }
}

void MWApplicationShare::shareItemClick(int tag, const std::shared_ptr<ui::ViewController>& presenter) {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (tag) {
    case kMWShareTagWeChatFriend:
        MWRecordSharer::shareApplicationToWeiChat();
        break;
    case kMWShareTagWeChatMoments:
        MWRecordSharer::shareApplicationToWeiChatOfFriends();
        break;
    case kMWShareTagQQ:
        MWRecordSharer::shareApplicationToQQ();
        break;
    case kMWShareTagQzone:
        MWRecordSharer::shareApplicationToQzone();
        break;
    case kMWShareTagSinaWeibo:
        MWRecordSharer::shareApplicationToMicroOfSina(presenter);
        break;
    case kMWShareTagTencentWeibo:
        MWRecordSharer::shareApplicationToMicroOfTencent(presenter);
        break;
    case kMWShareTagSms:
        shareApplicationToSMS();
        break;
    case kMWShareTagQRCode:
        MWRecordSharer::shareApplicationWithQuickMark();
        break;
    default:
        return;
    }
    MWStatHelper::reportEvent(kEvent, labelForTag(tag));
}

void MWApplicationShare::shareApplicationToSMS() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (sdk::MessageComposer::isAvailable() && sdk::MessageComposer::canSendText()) {
        if (auto composer = sdk::MessageComposer::create()) {
            auto holder = smsHolderSlot().get();
            holder->composer_ = composer;
            composer->setDelegate(holder);
            composer->setBody(MWRecordSharer::recommendationText() + MWRecordSharer::applicationLink());
            composer->present();
            return;
        }
    }
    const char* message = sdk::MessageComposer::isAvailable() ? "设备没有短信功能"
                                                              : "iOS版本过低,iOS4.0以上才支持程序内发送短信";
    auto alert =
        std::make_shared<ui::AlertView>("", message, std::weak_ptr<ui::AlertViewDelegate>{}, "我知道了");
    alert->show();
}
