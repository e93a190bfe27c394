#include "app/contest/entry/MWEntryShare.h"

#include "app/contest/MWGVData.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Alert.h"

namespace {

// Posts the share count when a composed text message went out. One for the process: composers hold
// their delegate weakly.
class MWEntryShareComposeDelegate : public sdk::MessageComposeDelegate {
public:
    void messageComposeDidFinish(sdk::MessageComposer&, sdk::MessageComposeResult result) override {
        if (result == sdk::MessageComposeResult::Sent)
            core::NotificationCenter::defaultCenter().post(kMWShareCountReportNotification);
    }
};

std::shared_ptr<MWEntryShareComposeDelegate> entryShareComposeDelegate() {
    static const auto d = std::make_shared<MWEntryShareComposeDelegate>();
    return d;
}

} // namespace

MWShareData MWEntryShare::convertData(const MWParticipatedData& entry) {
    MWShareData data;
    data.author = entry.author.value_or("");
    data.recordName = entry.recordName.value_or("");
    data.audioUrl = entry.audioUrl.value_or("");
    data.imageUrl = entry.picUrl.value_or("");
    data.webShareUrl = entry.shareURL.value_or("");
    return data;
}

std::string MWEntryShare::smsBody(const MWShareData& data) {
    return "来听听“" + data.author + "”在#蓝豆豆呀#里的录音《" + data.recordName +
           "》,真是太棒了!快来赞一下吧!" + data.webShareUrl;
}

bool MWEntryShare::share(int tag, const MWParticipatedData& entry,
                         const std::shared_ptr<ui::ViewController>& screen) {
    const MWShareData data = convertData(entry);
    const char* label = nullptr;
    switch (tag) {
    case 889:
        if (!MWRecordSharer::isAllowShareByWeiXin()) return false;
        MWRecordSharer::shareToWeixinFriends(data);
        label = "BWeiChat";
        break;
    case 890:
        if (!MWRecordSharer::isAllowShareByWeiXin()) return false;
        MWRecordSharer::shareToWeixinCircleOfFriends(data);
        label = "WeiFriend";
        break;
    case 891:
        if (!MWRecordSharer::isAllowShareByQQ()) return false;
        MWRecordSharer::shareToQQ(data);
        label = "QQ";
        break;
    case 892:
        MWRecordSharer::shareToQzone(data);
        label = "QQZEONE";
        break;
    case 893:
        MWRecordSharer::setSharePresenter(screen);
        MWRecordSharer::shareToSina(data);
        label = "SinaWB";
        break;
    case 894:
        MWRecordSharer::setSharePresenter(screen);
        MWRecordSharer::shareToTencent(data);
        label = "TencentWB";
        break;
    case 895: {
        label = "SMS";
        if (sdk::MessageComposer::isAvailable() && sdk::MessageComposer::canSendText()) {
            if (auto composer = sdk::MessageComposer::create()) {
                composer->setBody(smsBody(data));
                composer->setDelegate(entryShareComposeDelegate());
                composer->present();
                break;
            }
        }
        const char* title = sdk::MessageComposer::isAvailable()
                                ? "设备没有短信功能"
                                : "iOS版本过低,iOS4.0以上才支持程序内发送短信";
        auto alert =
            std::make_shared<ui::AlertView>(title, "", std::weak_ptr<ui::AlertViewDelegate>(), "我知道了");
        alert->show();
        break;
    }
    case 896:
        MWRecordSharer::shareApplicationWithQuickMark();
        label = "QCCode";
        break;
    default:
        return false;
    }
    MWStatHelper::reportEvent(kShareEvent, label);
    return true;
}
