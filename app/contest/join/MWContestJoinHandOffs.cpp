#include "app/contest/join/MWContestJoinHandOffs.h"

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/contest/join/MWActivityChooseView.h"
#include "app/contest/join/MWPopActivityListView.h"
#include "app/contest/join/MWSaveAndActivityObject.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"

namespace MWContestJoinHandOffs {

namespace {

DetailPageOpener& contestJoinDetailOpener() {
    static DetailPageOpener opener;
    return opener;
}

void contestJoinSignIn(const std::shared_ptr<ui::ViewController>& over) {
    GWSignUpManager::signInWithQQ(over);
}

// The local record page's popup and what it was opened for. One at a time: a new popup replaces it.
class LocalPageJoinSession : public MWPopActivityListDelegate,
                             public std::enable_shared_from_this<LocalPageJoinSession> {
public:
    std::weak_ptr<MWNewRecordLocalPlayView> page;
    store::ObjectID recordID;
    std::shared_ptr<MWPopActivityListView> popup;
    core::ObserverToken loginToken;

    void enableJoin(bool on) {
        auto p = page.lock();
        if (p && p->joinButton()) p->joinButton()->setEnabled(on);
    }

    void popoverListViewDidSelectRowForActivityData(MWPopActivityListView&,
                                                    const std::shared_ptr<MWMatchData>& data) override;
    void
    popoverListViewDidSelectInforButtonForActivityData(MWPopActivityListView&,
                                                       const std::shared_ptr<MWMatchData>& data) override {
        auto keep = shared_from_this();
        popup.reset();
        enableJoin(true);
        if (data && contestJoinDetailOpener()) contestJoinDetailOpener()(page.lock(), data->activityId);
    }
    void popoverListTouchBgView() override {
        auto keep = shared_from_this();
        popup.reset();
        enableJoin(true);
    }
};

std::shared_ptr<LocalPageJoinSession>& localPageJoinSession() {
    static std::shared_ptr<LocalPageJoinSession> session;
    return session;
}

void LocalPageJoinSession::popoverListViewDidSelectRowForActivityData(
    MWPopActivityListView&, const std::shared_ptr<MWMatchData>& data) {
    auto keep = shared_from_this();
    popup.reset();
    if (!data || !MWUtilityClass::checkNetWorkAndShowAlert()) {
        enableJoin(true);
        return;
    }
    auto record = CDRecord::getCurrentThreadRecordWithID(recordID);
    if (!record) {
        enableJoin(true);
        return;
    }
    const int32_t gameID = data->ID;
    if (MWAccountCommonMethod::isLogin()) {
        // The page queues the upload with the contest id and shows its upload panel; the queue's answer
        // finishes the entry.
        if (auto p = page.lock()) {
            p->joinChosenContest(record, gameID);
        } else {
            joinContest(record, gameID);
        }
        return;
    }
    // Signed out meanwhile: the join goes on once the sign-in succeeds.
    record->setGameID(gameID);
    record->setIsActivity(true);
    const store::ObjectID id = recordID;
    loginToken = core::NotificationCenter::defaultCenter().addObserver(
        "MWAccountLoginNotification", [id, gameID](const core::Notification&) {
            auto session = localPageJoinSession();
            if (session) session->loginToken = {};
            if (!MWAccountCommonMethod::isLogin()) return;
            if (auto waiting = CDRecord::getCurrentThreadRecordWithID(id)) joinContest(waiting, gameID);
        });
    contestJoinSignIn(page.lock());
}

// The recordings page's chooser and its recording.
class ChooserJoinSession : public MWActivityChooseViewDelegate {
public:
    store::ObjectID recordID;
    std::weak_ptr<MWPersonalViewController> page;
    void joinMatchClick(const std::shared_ptr<MWMatchData>& data) override {
        if (!data) return;
        auto record = CDRecord::getCurrentThreadRecordWithID(recordID);
        if (auto p = page.lock()) {
            // The page checks the network, closes its chooser state and starts a sign-in when needed.
            if (!record || !p->activityChooserJoin(record, data->ID)) return;
            joinContest(record, data->ID);
            return;
        }
        if (!MWUtilityClass::checkNetWorkAndShowAlert() || !record) return;
        if (!MWAccountCommonMethod::isLogin()) {
            auto window = MWHelper::window();
            contestJoinSignIn(window ? window->rootViewController() : nullptr);
            return;
        }
        joinContest(record, data->ID);
    }
    void checkMatchDetail(const std::shared_ptr<MWMatchData>& data) override {
        if (!data || !contestJoinDetailOpener()) return;
        std::shared_ptr<ui::ViewController> host = page.lock();
        if (!host) {
            auto window = MWHelper::window();
            host = window ? window->rootViewController() : nullptr;
        }
        contestJoinDetailOpener()(host, data->activityId);
    }
    void cancelClick() override {
        if (auto p = page.lock()) p->activityChooserCancelled();
    }
};

std::shared_ptr<ChooserJoinSession>& chooserJoinSession() {
    static std::shared_ptr<ChooserJoinSession> session;
    return session;
}

void contestJoinUploadWithoutContest(const std::shared_ptr<CDRecord>& record,
                                     const std::shared_ptr<ui::ViewController>& page) {
    if (!MWAccountCommonMethod::isLogin()) {
        contestJoinSignIn(page);
        return;
    }
    record->setGameID(0);
    MWUploadManager::sharedInstance()->addOneUploadActionToQueue(record);
}

} // namespace

void joinContest(const std::shared_ptr<CDRecord>& record, int32_t gameID) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!record || gameID < 1) return;
    record->setGameID(gameID);
    record->setCloudSyncType(MWRecordRows::cloudSyncType(*record));
    MWSaveAndActivityObject::shareInstance()->shareOneRecord(record);
}

void localRecordPageJoin(const std::shared_ptr<CDRecord>& record, MWNewRecordLocalPlayView& page) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!record || !MWUtilityClass::checkNetWorkAndShowAlert()) return;
    auto pagePtr = std::static_pointer_cast<MWNewRecordLocalPlayView>(page.shared_from_this());
    if (record->audio_duration().value_or(0) < kMinSeconds) {
        auto alert = std::make_shared<ui::AlertView>(kShortTitle, kShortMessage,
                                                     std::weak_ptr<ui::AlertViewDelegate>{}, "取消",
                                                     std::vector<std::string>{"上传"});
        alert->setTag(kShortAlertTag);
        std::weak_ptr<MWNewRecordLocalPlayView> weakPage = pagePtr;
        const store::ObjectID id = record->objectID();
        alert->setClickHandler([weakPage, id](ui::AlertView& a, int index) {
            if (index < 0 || index == a.cancelButtonIndex()) return;
            auto again = CDRecord::getCurrentThreadRecordWithID(id);
            if (again) contestJoinUploadWithoutContest(again, weakPage.lock());
        });
        alert->show();
        return;
    }
    if (!MWAccountCommonMethod::isLogin()) {
        contestJoinSignIn(pagePtr);
        return;
    }
    auto& session = localPageJoinSession();
    if (session && session->popup) session->popup->removeSelf();
    session = std::make_shared<LocalPageJoinSession>();
    session->page = pagePtr;
    session->recordID = record->objectID();
    auto window = MWHelper::window();
    if (!window) return;
    const ui::Rect frame = window->bounds();
    session->popup = MWPopActivityListView::initWithFrame(frame);
    session->popup->setDelegate(session);
    window->addSubview(session->popup);
    if (page.joinButton()) page.joinButton()->setEnabled(false);
}

std::shared_ptr<MWPopActivityListView> currentPopup() {
    auto& session = localPageJoinSession();
    if (!session || !session->popup || !session->popup->superview()) return nullptr;
    return session->popup;
}

std::shared_ptr<MWActivityChooseView>
chooseContestAndJoin(const std::shared_ptr<CDRecord>& record,
                     const std::shared_ptr<MWPersonalViewController>& page) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!record) return nullptr;
    auto& session = chooserJoinSession();
    session = std::make_shared<ChooserJoinSession>();
    session->recordID = record->objectID();
    session->page = page;
    auto chooser = MWActivityChooseView::create();
    chooser->setActivityDelegate(session);
    chooser->show();
    return chooser;
}

void setDetailPageOpener(DetailPageOpener opener) {
    contestJoinDetailOpener() = std::move(opener);
}

} // namespace MWContestJoinHandOffs
