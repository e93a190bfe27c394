#include "app/contest/entry/MWEntryShare.h"

#include "app/community/MWShareView.h"
#include "app/courses/MWSharePanelTargets.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/MessageComposer.h"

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

// The record sharer's payload of an entry: its icon picture as the picture address, and the picture the
// image cache holds for it as the WeChat thumbnail's source (so every screen shares an entry alike).
MWShareData MWEntryShare::convertData(const MWParticipatedData& entry) {
    return MWRecordSharer::convertData(entry);
}

std::string MWEntryShare::smsBody(const MWShareData& data) {
    return "来听听“" + data.author + "”在#蓝豆豆呀#里的录音《" + data.recordName +
           "》,真是太棒了!快来赞一下吧!" + data.webShareUrl;
}

bool MWEntryShare::share(int tag, const MWParticipatedData& entry,
                         const std::shared_ptr<ui::ViewController>& screen) {
    const MWShareData data = convertData(entry);
    const char* label = nullptr;
    if (tag == kMWShareTagQRCode) {
        MWRecordSharer::shareApplicationWithQuickMark();
        label = "QCCode";
    } else {
        label = MWSharePanelTargets::share(tag, data, screen, smsBody(data), entryShareComposeDelegate());
        if (!label) return false;
        // The entry page counts a WeChat friend share under a label of its own.
        if (tag == kMWShareTagWeChatFriend) label = "BWeiChat";
    }
    MWStatHelper::reportEvent(kShareEvent, label);
    return true;
}
