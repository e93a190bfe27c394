#pragma once
// MWMyHomePageController: the signed-in user's own baby-show page, "我的宝贝秀": the profile and
// photo-wall strip (MWSomebodyHeaderView), the totals over all the user's works, an invitation row ("点击讲个
// 故事") and the user's uploaded works (command 508, 99 a page, pull-up footer). Each work has a menu whose
// items depend on its review state and contest entry: review or contest information, share, delete.
//
//   auto page = MWMyHomePageController::initWithUserId(own);   // own = the account's server id
//   page->setIsFromRecord(true);                                 // opened after a recording was uploaded
//   navigation->pushViewController(page, true);
//
// The first page is requested when the page comes on screen with an empty list; nothing is requested and
// nothing deleted without a login. At most one page request and one delete run at a time. A failed delete
// removes the "删除中" panel, tells the user ("删除失败") and lets a new delete start; a failed pull-up tells
// the footer that loading finished, so it can be pulled again. Sharing a work by text message presents the
// platform's composer (the app shows it on its compose screen) and lets it go when it finishes; without
// one, an alert's title says why.
//
// Playing a work and the recording screen belong to other subsystems: they come in through playEntries()
// and recordScreenMaker() (nothing happens without them). So do the contest list that names a work's
// contest (matchListProvider()) and the recording flow's screens that the back button returns to
// (recordFlowBackTarget()); the root sets those at launch (installRecordingHooks in app/shell/wiring).
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "app/account/MWHomePageData.h"
#include "app/account/MWMyParticipatedCell.h"
#include "app/account/MWSomebodyHeaderView.h"
#include "app/catalogue/MWOneBookNavBarView.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/base/MWLoadMoreFooterView.h"
#include "app/kit/common/MWMessageComposeController.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/TableView.h"

class MWMyParticipatedAction;
class MWMCRemoveOneAction;
class MWMatchData;
class MWNewLoadingView;
class MWParticipatedData;

class MWShareViewDelegate;
struct MWShareData;

class MWMyHomePageController : public MWBaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::AlertViewDelegate,
                               public MWBaseActionDelegate,
                               public MWLoadMoreFooterDelegate,
                               public MWOneBookNavBarDelegate,
                               public MWSomebodyHeaderDelegate,
                               public participatedCellDelegate,
                               public MWNewStoryMenuViewSelectDelegate,
                               public sdk::MessageComposeDelegate {
public:
    static constexpr const char* kTitle = "我的宝贝秀";
    static constexpr const char* kMessageCountKey = "messageCount";
    static constexpr const char* kMessageCenterNotification = "MWMessageCenterNotification";
    static constexpr int kDeleteAlertTag = 4101;
    static constexpr int kDeleteHudTag = 4102;
    static constexpr double kTotalsHeight = 37;
    static constexpr double kRowHeight = 63;
    static constexpr const char* kSmsUnavailableTitle = MWMessageComposeController::kSmsUnavailableTitle;
    static constexpr const char* kSmsUnsupportedTitle = MWMessageComposeController::kSmsUnsupportedTitle;

    // Plays `works` from `index` on the entry play page (reusing one in the navigation stack).
    using PlayEntries =
        std::function<void(const std::shared_ptr<ui::ViewController>& from,
                           const std::vector<std::shared_ptr<MWParticipatedData>>& works, int index)>;
    static PlayEntries& playEntries();
    // A new recording screen, pushed by the invitation row.
    using ScreenMaker = std::function<std::shared_ptr<ui::ViewController>()>;
    static ScreenMaker& recordScreenMaker();
    // The contests as last cached, read when the page loads; a work entered in one of them names it in its
    // information text. Unset, the page knows no contests and names none.
    using MatchListProvider = std::function<std::vector<std::shared_ptr<MWMatchData>>()>;
    static MatchListProvider& matchListProvider();
    // Opened after a recording (setIsFromRecord), the back button returns to the screen of the recording
    // flow that this answers from the navigation stack (bottom first), or pops one screen when it answers
    // null. Unset, the back button pops one screen.
    using BackTargetFinder = std::function<std::shared_ptr<ui::ViewController>(
        const std::vector<std::shared_ptr<ui::ViewController>>& stack)>;
    static BackTargetFinder& recordFlowBackTarget();
    // Run when the page loads its works from the first page, signed in: checks the server's list of the
    // user's uploaded recordings against the recordings kept on the device, so that those the server no
    // longer holds lose their server state. Unset, nothing is checked.
    using UploadedListCheck = std::function<void()>;
    static UploadedListCheck& uploadedListCheck();

    explicit MWMyHomePageController(uint32_t userId);
    ~MWMyHomePageController() override;
    static std::shared_ptr<MWMyHomePageController> initWithUserId(uint32_t userId);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    uint32_t userId() const { return userId_; }
    bool isFromRecord() const { return isFromRecord_; }
    void setIsFromRecord(bool v) { isFromRecord_ = v; }
    const std::shared_ptr<MWHomePageData>& userData() const { return userData_; }
    const std::vector<std::shared_ptr<MWParticipatedData>>& uploads() const { return uploads_; }
    bool canAddMore() const { return canAddMore_; }
    bool reloading() const { return reloading_; }
    bool isWaiting() const { return waitingView_ != nullptr; }
    bool hasPageAction() const { return participatedAction_ != nullptr; }
    bool hasDeleteAction() const { return deleteAction_ != nullptr; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<MWSomebodyHeaderView>& header() const { return header_; }
    const std::shared_ptr<MWLoadMoreFooterView>& loadMoreFooterView() const { return loadMoreFooterView_; }
    const std::shared_ptr<MWOneBookNavBarView>& customNavBarView() const { return customNavBarView_; }
    const std::shared_ptr<MWNewStoryMenuView>& menuView() const { return menuView_; }
    const std::shared_ptr<MWParticipatedData>& operatingRecord() const { return operatingRecord_; }
    // The text-message composer this page put on screen, until it finishes.
    const std::shared_ptr<sdk::MessageComposer>& composer() const { return composer_; }

    // Drops a running page request and asks for the page after the last listed work (signed in only).
    void createFooterAction();
    // The menu type of a work: 0 contest entry, 1 passed, 2 under review, 3 rejected.
    static int menuTypeForWork(const MWParticipatedData& work);
    // The information alert's message for a work ("" when there is none to show).
    std::string informationText(const MWParticipatedData& work) const;
    // Starts deleting operatingRecord (nothing while a delete runs or without a login).
    void deleteUpLoad();

    // ---- Collaborators ----
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void loadMoreTableFooterDidTriggerRefresh() override;
    bool loadMoreTableFooterDataSourceIsLoading() override { return reloading_; }
    void oneBookBackDidClicked() override;
    void msgClicked() override;
    // The header's strip on the own page: the own photo wall page.
    void setPhotoWallClick() override;
    void popMenuBtnPressed(MWMyParticipatedCell& cell) override;
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;
    // The share panel's target with this tag was tapped (the panel answers through a forwarder, so this
    // header needs nothing of the community folder).
    void shareItemClick(int tag);
    void alertViewDidDismiss(ui::AlertView& alert, int buttonIndex) override;
    // The composer finished (sent, cancelled or failed): it has left the screen; the page lets it go.
    void messageComposeDidFinish(sdk::MessageComposer& composer, sdk::MessageComposeResult result) override;

    // ---- Table ----
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

private:
    std::shared_ptr<MWMyHomePageController> self();
    // Hands the share panel's taps to shareItemClick while the page lives.
    std::shared_ptr<MWShareViewDelegate> shareForwarder_;
    void dropPageAction();
    void placeFooter();
    void removeFooter();
    void footerFinishedLoading();
    void removeWaitingView();
    void showAlert(const std::string& message);
    void share(const std::shared_ptr<MWParticipatedData>& work);
    // A composer with the share text when the device can send text, else the alert that says why not.
    void SmsShare(const MWShareData& data);
    void confirmDelete(const std::shared_ptr<MWParticipatedData>& work);
    void showDeleteHud(const std::string& text);
    void removeDeleteHud();
    void messageCenterNotified(const core::Notification& notification);
    void popBackFromRecord();

    uint32_t userId_;
    bool isFromRecord_ = false;
    bool canAddMore_ = false;
    bool reloading_ = false;
    std::shared_ptr<MWHomePageData> userData_;
    std::vector<std::shared_ptr<MWParticipatedData>> uploads_;
    std::vector<std::shared_ptr<MWMatchData>> matchList_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWSomebodyHeaderView> header_;
    std::shared_ptr<MWOneBookNavBarView> customNavBarView_;
    std::shared_ptr<MWLoadMoreFooterView> loadMoreFooterView_;
    std::shared_ptr<MWNewLoadingView> waitingView_;
    std::shared_ptr<MWMyParticipatedAction> participatedAction_;
    std::shared_ptr<MWMCRemoveOneAction> deleteAction_;
    std::shared_ptr<MWParticipatedData> operatingRecord_;
    std::shared_ptr<MWParticipatedData> deletingRecord_;
    std::shared_ptr<MWNewStoryMenuView> menuView_;
    std::shared_ptr<sdk::MessageComposer> composer_;
    std::shared_ptr<ui::View> deleteHud_;
    core::Timer hudTimer_;
    core::ObserverToken messageObserver_;
};
