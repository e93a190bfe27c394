#include "app/recording/page/MWNewRecordChooseView.h"

#include <cstdio>

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/CDRecord.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/screens/MWNewRecordComfirmPlayView.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/ui/NavigationController.h"

namespace {

MWNewRecordChooseView::OpenContestsProvider& contestsProvider() {
    static MWNewRecordChooseView::OpenContestsProvider provider;
    return provider;
}

MWNewRecordChooseView::SignInHandOff& signInHandOff() {
    static MWNewRecordChooseView::SignInHandOff handOff;
    return handOff;
}

const std::shared_ptr<CDRecord>* recordOf(const core::Notification& n) {
    return n.userObjectAs<std::shared_ptr<CDRecord>>();
}

} // namespace

void MWNewRecordChooseView::setOpenContestsProvider(OpenContestsProvider provider) {
    contestsProvider() = std::move(provider);
}

void MWNewRecordChooseView::setSignInHandOff(SignInHandOff handOff) {
    signInHandOff() = std::move(handOff);
}

void MWNewRecordChooseView::installAsAfterSaveScreen() {
    MWNewRecordComfirmPlayView::setAfterSaveScreenMaker(
        [](const std::shared_ptr<CDRecord>& record,
           int32_t bgMusicID) -> std::shared_ptr<ui::ViewController> {
            return std::make_shared<MWNewRecordChooseView>(record, bgMusicID);
        });
}

MWNewRecordChooseView::MWNewRecordChooseView(std::shared_ptr<CDRecord> record, int32_t bgMusicID)
    : currentRecord_(std::move(record)), bgMusicID_(bgMusicID) {}

MWNewRecordChooseView::~MWNewRecordChooseView() {
    if (auto alert = waitingAlert_.lock()) alert->dismissWithClickedButtonIndex(-1, false);
}

void MWNewRecordChooseView::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // Computed once: a contest that ends while the screen is open stays listed.
    if (contestsProvider()) items_ = contestsProvider()();
}

void MWNewRecordChooseView::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    setTitle(kTitle);
    std::weak_ptr<MWNewRecordChooseView> weak =
        std::static_pointer_cast<MWNewRecordChooseView>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    shownObservers_.clear();
    shownObservers_.push_back(
        center.addObserver(kUploadProgressFromRequest, [weak](const core::Notification& n) {
            auto self = weak.lock();
            if (!self) return;
            self->progress_ = static_cast<float>(n.userInfo.value("newProgress", 0.0));
            if (auto alert = self->waitingAlert_.lock()) {
                char text[16];
                std::snprintf(text, sizeof text, "%d%%", static_cast<int>(self->progress_ * 100.0f));
                alert->setMessage(text);
            }
        }));
    shownObservers_.push_back(
        center.addObserver("MWAccountLoginNotification", [weak](const core::Notification&) {
            auto self = weak.lock();
            if (self && MWAccountCommonMethod::isLogin()) self->upload();
        }));
}

void MWNewRecordChooseView::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    shownObservers_.clear();
    resultObservers_.clear();
}

void MWNewRecordChooseView::finishPressed() {
    auto page = std::make_shared<MWPersonalViewController>();
    page->setIsFromRecord(true);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void MWNewRecordChooseView::uploadToBabyShow() {
    if (!currentRecord_) return;
    currentRecord_->setGameID(0);
    upload();
}

void MWNewRecordChooseView::joinActicityBtnPressedWithData(const Contest& contest) {
    if (!currentRecord_) return;
    currentRecord_->setGameID(contest.ID);
    if (currentRecord_->audio_duration().value_or(0) > 9) {
        upload();
        return;
    }
    auto alert = std::make_shared<ui::AlertView>(
        kTooShortTitle, "参赛作品不能少于10秒，您可以将该作品上传“我的宝贝秀”",
        std::weak_ptr<ui::AlertViewDelegate>{}, "取消", std::vector<std::string>{"上传"});
    std::weak_ptr<MWNewRecordChooseView> weak =
        std::static_pointer_cast<MWNewRecordChooseView>(shared_from_this());
    alert->setClickHandler([weak](ui::AlertView& a, int index) {
        auto self = weak.lock();
        if (self && index != a.cancelButtonIndex() && index >= 0) self->uploadToBabyShow();
    });
    alert->show();
}

void MWNewRecordChooseView::upload() {
    if (!currentRecord_) return;
    if (!MWAccountCommonMethod::isLogin()) {
        if (signInHandOff()) signInHandOff()(*this);
        return;
    }
    watchResults();
    progress_ = 0;
    if (auto old = waitingAlert_.lock()) old->dismissWithClickedButtonIndex(-1, false);
    auto alert =
        std::make_shared<ui::AlertView>("上传中", "0%", std::weak_ptr<ui::AlertViewDelegate>{}, "取消");
    std::weak_ptr<MWNewRecordChooseView> weak =
        std::static_pointer_cast<MWNewRecordChooseView>(shared_from_this());
    alert->setClickHandler([weak](ui::AlertView&, int index) {
        auto self = weak.lock();
        // At 100 % the upload is no longer cancellable: the server has all of it.
        if (self && index >= 0 && self->progress_ < 1.0f)
            MWUploadManager::sharedInstance()->pauseUploadAction(self->currentRecord_);
    });
    alert->show();
    waitingAlert_ = alert;
    MWUploadManager::sharedInstance()->addOneUploadActionToQueue(currentRecord_);
}

void MWNewRecordChooseView::watchResults() {
    std::weak_ptr<MWNewRecordChooseView> weak =
        std::static_pointer_cast<MWNewRecordChooseView>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    resultObservers_.clear(); // registered once
    resultObservers_.push_back(
        center.addObserver(kMWRecordUploadActionSuccess, [weak](const core::Notification& n) {
            auto self = weak.lock();
            const auto* record = recordOf(n);
            if (!self || !record || !*record || (*record)->objectID() != self->currentRecord_->objectID())
                return;
            self->closeWaitingAlert();
            MWNewRecordComfirmPlayView::showToast("上传成功");
        }));
    resultObservers_.push_back(
        center.addObserver(kMWRecordUploadActionFailed, [weak](const core::Notification& n) {
            auto self = weak.lock();
            if (!self) return;
            self->closeWaitingAlert();
            const auto* record = recordOf(n);
            if (record && *record == self->currentRecord_)
                MWNewRecordComfirmPlayView::showToast(self->currentRecord_->gameID() < 1 ? "上传失败"
                                                                                         : "参赛失败");
        }));
}

void MWNewRecordChooseView::closeWaitingAlert() {
    if (auto alert = waitingAlert_.lock()) alert->dismissWithClickedButtonIndex(-1, true);
    waitingAlert_.reset();
}
