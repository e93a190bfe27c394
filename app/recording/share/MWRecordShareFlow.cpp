#include "app/recording/share/MWRecordShareFlow.h"

#include "app/community/MWRecordSharer.h"
#include "app/community/MWSharePreparingView.h"
#include "app/community/MWShareView.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/recording/upload/MWShareUploadManager.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Alert.h"

class MWRecordShareFlow::Impl : public MWSharePrepareDelegate,
                                public MWSharePreparingViewDelegate,
                                public MWShareViewDelegate,
                                public sdk::MessageComposeDelegate,
                                public std::enable_shared_from_this<MWRecordShareFlow::Impl> {
public:
    explicit Impl(std::weak_ptr<ui::ViewController> screen) : screen_(std::move(screen)) {}
    ~Impl() override {
        if (composer_) composer_->setDelegate({});
    }

    bool shareRecord(const std::shared_ptr<CDRecord>& record);
    void sharePrepareWorkFinish() override;
    void sharePrepareWorkFailed() override;
    void cancelDidClick() override;
    void shareItemClick(int tag) override;
    void messageComposeDidFinish(sdk::MessageComposer& composer, sdk::MessageComposeResult result) override;
    void showSharePanel();
    void shareBySms();

    std::weak_ptr<ui::ViewController> screen_;
    std::shared_ptr<CDRecord> record_;
    std::shared_ptr<sdk::MessageComposer> composer_;
    std::string finishedEvent_;
};

MWRecordShareFlow::MWRecordShareFlow(std::weak_ptr<ui::ViewController> screen)
    : impl_(std::make_shared<Impl>(std::move(screen))) {}

MWRecordShareFlow::~MWRecordShareFlow() = default;

bool MWRecordShareFlow::shareRecord(const std::shared_ptr<CDRecord>& record) {
    return impl_->shareRecord(record);
}

std::shared_ptr<CDRecord> MWRecordShareFlow::record() const {
    return impl_->record_;
}

void MWRecordShareFlow::shareItemClick(int tag) {
    impl_->shareItemClick(tag);
}

void MWRecordShareFlow::setShareUploadFinishedEvent(std::string event) {
    impl_->finishedEvent_ = std::move(event);
}

bool MWRecordShareFlow::Impl::shareRecord(const std::shared_ptr<CDRecord>& record) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Only a complete MP3 leaves the phone.
    if (!record || !record->hasConvertMp3().value_or(false) || record->isConvertingMp3()) return false;
    record_ = record;
    const auto audio = record->localShareAudioUrl();
    const auto web = record->localShareWebUrl();
    if (audio && !audio->empty() && web && !web->empty()) {
        showSharePanel();
        return true;
    }
    auto panel = MWSharePreparingView::sharedInstance();
    panel->setDelegate(weak_from_this());
    panel->showView();
    auto manager = MWShareUploadManager::sharedInstance();
    manager->setShareDelegate(weak_from_this());
    manager->uploadShareAudioWithFilePath(record->audio_path().value_or(""));
    return true;
}

void MWRecordShareFlow::Impl::sharePrepareWorkFinish() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWSharePreparingView::sharedInstance()->hideView();
    auto manager = MWShareUploadManager::sharedInstance();
    if (!record_) return;
    const std::string audio = manager->shareAudioUrl().value_or("");
    const std::string web = manager->shareWebUrl().value_or("");
    record_->setLocalShareAudioUrl(audio);
    record_->setLocalShareWebUrl(web);
    if (!finishedEvent_.empty()) MWStatHelper::reportEvent(finishedEvent_);
    const store::ObjectID id = record_->objectID();
    auto save = [id, audio, web] {
        auto mine = CDRecord::getCurrentThreadRecordWithID(id);
        if (!mine) return;
        mine->setLocalShareAudioUrl(audio);
        mine->setLocalShareWebUrl(web);
        (void)CDRecord::saveCurrentContext();
    };
    std::weak_ptr<Impl> weak = weak_from_this();
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(save, [weak] {
        if (auto self = weak.lock()) self->showSharePanel();
    }));
}

void MWRecordShareFlow::Impl::sharePrepareWorkFailed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWSharePreparingView::sharedInstance()->showFail();
}

void MWRecordShareFlow::Impl::cancelDidClick() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWSharePreparingView::sharedInstance()->hideView();
    MWShareUploadManager::sharedInstance()->cancelAllRequst();
}

void MWRecordShareFlow::Impl::showSharePanel() {
    auto panel = MWShareView::sharedInstance();
    panel->setShareDelegate(weak_from_this());
    panel->show();
}

void MWRecordShareFlow::Impl::shareItemClick(int tag) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!record_) return;
    const MWShareData data = MWRecordSharer::localRecordConvertData(*record_);
    switch (tag) {
    case kMWShareTagWeChatFriend:
        if (MWRecordSharer::isAllowShareByWeiXin()) MWRecordSharer::shareToWeixinFriends(data);
        break;
    case kMWShareTagWeChatMoments:
        if (MWRecordSharer::isAllowShareByWeiXin()) MWRecordSharer::shareToWeixinCircleOfFriends(data);
        break;
    case kMWShareTagQQ:
        if (MWRecordSharer::isAllowShareByQQ()) MWRecordSharer::shareToQQ(data);
        break;
    case kMWShareTagQzone:
        MWRecordSharer::shareToQzone(data);
        break;
    case kMWShareTagSinaWeibo:
        MWRecordSharer::setSharePresenter(screen_.lock());
        MWRecordSharer::shareToSina(data);
        break;
    case kMWShareTagTencentWeibo:
        MWRecordSharer::setSharePresenter(screen_.lock());
        MWRecordSharer::shareToTencent(data);
        break;
    case kMWShareTagSms:
        shareBySms();
        break;
    case kMWShareTagQRCode:
        MWRecordSharer::shareApplicationWithQuickMark();
        break;
    default:
        break;
    }
}

void MWRecordShareFlow::Impl::shareBySms() {
    if (sdk::MessageComposer::isAvailable() && sdk::MessageComposer::canSendText()) {
        if (auto composer = sdk::MessageComposer::create()) {
            composer_ = composer;
            composer->setDelegate(weak_from_this());
            composer->setBody(MWRecordSharer::shareContent(MWRecordSharer::localRecordConvertData(*record_)));
            composer->present();
            return;
        }
    }
    const char* title = sdk::MessageComposer::isAvailable() ? "设备没有短信功能"
                                                            : "iOS版本过低,iOS4.0以上才支持程序内发送短信";
    auto alert =
        std::make_shared<ui::AlertView>(title, "", std::weak_ptr<ui::AlertViewDelegate>{}, "我知道了");
    alert->show();
}

void MWRecordShareFlow::Impl::messageComposeDidFinish(sdk::MessageComposer& composer,
                                                      sdk::MessageComposeResult) {
    composer.setDelegate({});
    composer_.reset();
}
