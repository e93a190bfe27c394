/*
 * Shows the logged-in user's own page: a profile header, a row of totals, a row that opens the
 * recording screen, and the works uploaded so far. Pages of works are fetched by one action at a
 * time and appended to uploads_, from which the rows, the paging cursor and the load-more footer
 * are worked out. A cell's menu leads to information, sharing or deletion, and the chosen work
 * waits in operatingRecord_ until the share panel or the alert answers. Action results are matched
 * by pointer, so a dropped action's late answer is ignored. Screens and checks of other modules
 * come in through static hooks.
 */
#include "app/recording/page/MWMyHomePageController.h"

#include <algorithm>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountProgressOverlay.h"
#include "app/account/MWGetActionUserInfo.h"
#include "app/account/MWMyParticipatedAction.h"
#include "app/account/MWOtherPersonalHeaderCell.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/account/photowall/MWPhotoWallViewController.h"
#include "app/community/MWRecordSharer.h"
#include "app/community/MWShareView.h"
#include "app/community/messages/MWMessageCenterController.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/kit/common/MWMessageComposeController.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/player/MWPlayerHelper.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/upload/MWMCModifyAction.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Log.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr const char* kMyHomePageTag = "account.myshow";
const ui::Color kMyHomePageListColor = ui::Color::rgb(247, 247, 245);
constexpr double kMyHomePageHeaderHeight = 167;
constexpr double kMyHomePageNavBarHeight = 64;
// Scrolling past this offset turns on the bar's background; the test is strict, so 102 itself
// still leaves it off and 102.5 turns it on.
constexpr double kMyHomePageNavBarShowOffset = 102;
constexpr double kMyHomePageWaitingTop = 124;

// The share payload of one's own uploaded work (always a local share, which picks the SMS text).
MWShareData myHomePageShareData(const MWParticipatedData& work) {
    // The baby's name wins over the user's name, and an absent field becomes an empty string. With
    // babyName unset and userName "Ann" the author is "Ann".
    MWShareData data;
    data.author = work.babyName.value_or(work.userName.value_or(""));
    data.recordName = work.recordName.value_or("");
    data.audioUrl = work.audioUrl.value_or("");
    data.imageUrl = work.picUrl.value_or("");
    data.webShareUrl = work.shareURL.value_or("");
    data.isLocalShare = true;
    return data;
}

} // namespace

MWMyHomePageController::PlayEntries& MWMyHomePageController::playEntries() {
    // Returned by reference so that other code can install the function. The object is allocated
    // once and not freed, so it remains usable while other statics are destroyed at exit. It
    // starts out empty, which is why callers test a hook before calling it.
    static auto* hook = new PlayEntries();
    return *hook;
}

MWMyHomePageController::ScreenMaker& MWMyHomePageController::recordScreenMaker() {
    // While this is empty, or when it answers null, tapping the record row still pauses playback
    // but pushes no screen.
    static auto* hook = new ScreenMaker();
    return *hook;
}

MWMyHomePageController::MatchListProvider& MWMyHomePageController::matchListProvider() {
    // Read once, in viewDidLoad, so a provider installed later does not reach a page already
    // loaded.
    static auto* hook = new MatchListProvider();
    return *hook;
}

MWMyHomePageController::BackTargetFinder& MWMyHomePageController::recordFlowBackTarget() {
    // Given the navigation stack, answers the controller to go back to; null makes the page fall
    // back to a plain pop.
    static auto* hook = new BackTargetFinder();
    return *hook;
}

MWMyHomePageController::UploadedListCheck& MWMyHomePageController::uploadedListCheck() {
    // Run from viewWillAppear while the list is empty and the user is logged in.
    static auto* hook = new UploadedListCheck();
    return *hook;
}

// userData_ is made here and then shared with the totals cell, so later changes to it are seen by
// that cell at its next update. Delegates are not set here: self() needs an owning shared_ptr,
// which does not exist until construction is over.
MWMyHomePageController::MWMyHomePageController(uint32_t userId)
    : userId_(userId), userData_(std::make_shared<MWHomePageData>()) {
    setHidesBottomBarWhenPushed(true);
    setHideNavigationBarWhenPush(true);
}

// Delegates are cleared before the actions are cancelled, so that whatever a cancel sets off is
// not addressed to a page being destroyed. The views taken down here have other owners, such as
// the table or the parent view, and would not go just because this page drops its pointers.
MWMyHomePageController::~MWMyHomePageController() {
    if (participatedAction_) {
        participatedAction_->setActionDelegate({});
        participatedAction_->cancel();
    }
    if (deleteAction_) {
        deleteAction_->setActionDelegate({});
        deleteAction_->cancel();
    }
    if (menuView_) menuView_->setDelegate({});
    if (loadMoreFooterView_) loadMoreFooterView_->removeFromSuperview();
    if (deleteHud_) deleteHud_->removeFromSuperview();
    if (composer_) composer_->setDelegate({});
}

std::shared_ptr<MWMyHomePageController> MWMyHomePageController::initWithUserId(uint32_t userId) {
    // The page has to be owned by a shared_ptr, since self() rests on shared_from_this().
    return std::make_shared<MWMyHomePageController>(userId);
}

std::shared_ptr<MWMyHomePageController> MWMyHomePageController::self() {
    return std::static_pointer_cast<MWMyHomePageController>(shared_from_this());
}

void MWMyHomePageController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::whiteColor());
    // informationText looks up match titles in this list; without a provider it stays empty and
    // the texts carry the counts alone.
    if (auto& matches = matchListProvider()) matchList_ = matches();

    const ui::Rect bounds = view()->bounds();
    tableView_ = std::make_shared<ui::TableView>(bounds, ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setBackgroundColor(kMyHomePageListColor);
    tableView_->setDataSource(self());
    tableView_->setDelegate(self());

    header_ = MWSomebodyHeaderView::create(ui::Rect{0, 0, 320, kMyHomePageHeaderHeight});
    header_->setHeaderDelegate(self());
    header_->setIsSelf(true);
    header_->setBackgroundColor(ui::Color::whiteColor());
    // The profile comes from the local copy, so the header can be filled before a request has been
    // answered.
    const auto profile = MWGetActionUserInfo::getInfoFromLocal();
    userData_->userName = profile->userName;
    userData_->birthday = static_cast<int32_t>(profile->birthday);
    userData_->gender = static_cast<int32_t>(profile->gender);
    userData_->figureURL = profile->figureURL;
    if (profile->district && profile->district->code()) {
        // Codes are decimal digits; anything else reads as no region.
        const std::string& code = *profile->district->code();
        int64_t value = 0;
        // Nine digits at most keep the result within int32_t: 999999999 is below 2147483647. A
        // code of "4403" is built up as 4, 44, 440, 4403, while "44a3" or an empty code gives 0.
        bool digits = !code.empty() && code.size() <= 9;
        for (char c : code) {
            if (c < '0' || c > '9')
                digits = false;
            else
                value = value * 10 + (c - '0');
        }
        userData_->districtCode = digits ? static_cast<int32_t>(value) : 0;
    }
    userData_->photos = MWPhotoWallHelper::getAllPhotoData();
    header_->updateUserInfo(*userData_);
    tableView_->setTableHeaderView(header_);
    view()->addSubview(tableView_);

    // Added after the table, so the bar lies above it and the list scrolls underneath.
    customNavBarView_ =
        MWOneBookNavBarView::initWithFrame(ui::Rect{0, 0, 320, kMyHomePageNavBarHeight}, kTitle);
    customNavBarView_->setDelegate(self());
    customNavBarView_->addMsgView();
    // The stored count is 64-bit and the badge takes 32 bits, hence the cap before the cast. A
    // logged-out user gets no badge, though the stored number is left alone.
    const int64_t unread = MWUserDefaults::integerForKey(kMessageCountKey);
    if (unread > 0 && MWAccountCommonMethod::isLogin())
        customNavBarView_->addUpdateTagWithCount(static_cast<int32_t>(std::min<int64_t>(unread, INT32_MAX)));
    view()->addSubview(customNavBarView_);
}

void MWMyHomePageController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    // The page owns the observer token, so the callback holds the page weakly; a strong capture
    // would make a cycle as long as the token lives.
    std::weak_ptr<MWMyHomePageController> weak = self();
    messageObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMessageCenterNotification, [weak](const core::Notification& notification) {
            if (auto page = weak.lock()) page->messageCenterNotified(notification);
        });
    // The first page is requested on each appearance until there are works to show, which also
    // retries a first load that failed. Once the list has entries, returning from a pushed screen
    // keeps them and sends no request.
    if (uploads_.empty()) {
        createFooterAction();
        if (MWAccountCommonMethod::isLogin()) {
            if (const auto& check = uploadedListCheck()) check();
        }
        // A waiting view left from an earlier appearance is reused, so two are not stacked.
        if (!waitingView_) {
            waitingView_ = MWNewLoadingView::create();
            const ui::Rect bounds = view()->bounds();
            waitingView_->setFrame(ui::Rect{0, kMyHomePageWaitingTop, bounds.size.width,
                                            bounds.size.height - kMyHomePageWaitingTop});
            view()->addSubview(waitingView_);
        }
    }
    header_->setHidden(false);
    // Photos are read again because the photo wall, pushed from this page, may have changed them.
    userData_->photos = MWPhotoWallHelper::getAllPhotoData();
    header_->refreshPhotoWall(*userData_);
}

void MWMyHomePageController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    // Dropping the token ends the observation, so message notifications are handled between
    // appearing and disappearing. viewWillAppear registers a new one.
    messageObserver_.reset();
    header_->setHidden(true);
}

// ---- Pages ----

void MWMyHomePageController::dropPageAction() {
    // The delegate is cleared before the cancel, so the abandoned request cannot append its works
    // to a list that a newer request is filling. The footer is reset too, as no answer will come
    // to do it.
    if (!participatedAction_) return;
    footerFinishedLoading();
    participatedAction_->setActionDelegate({});
    participatedAction_->cancel();
    participatedAction_.reset();
}

void MWMyHomePageController::createFooterAction() {
    dropPageAction();
    if (!MWAccountCommonMethod::isLogin()) return;
    // The paging cursor is the recordID of the last loaded work, or 0 for the first page. If the
    // list ends with record 80, the next request is made with 80. Deleting the last work therefore
    // moves the cursor to the one before it.
    const int32_t lastID = uploads_.empty() ? 0 : uploads_.back()->recordID;
    participatedAction_ = std::make_shared<MWMyParticipatedAction>(lastID);
    participatedAction_->setActionDelegate(self());
    participatedAction_->start();
}

void MWMyHomePageController::loadMoreTableFooterDidTriggerRefresh() {
    reloading_ = true;
    // With no works there is no cursor to continue from, so the footer is just put back to rest;
    // the first page is viewWillAppear's job.
    if (uploads_.empty()) {
        footerFinishedLoading();
        return;
    }
    createFooterAction();
}

// Success of either action. The pointer comparison tells the delete from the page request and
// drops an answer from an action no longer held.
void MWMyHomePageController::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    if (deleteAction_ && action == deleteAction_) {
        deleteAction_.reset();
        // The busy box stays for one more second with the success text. The timer holds the page
        // weakly, so it does not keep a closed page alive.
        showDeleteHud("删除成功");
        std::weak_ptr<MWMyHomePageController> weak = self();
        hudTimer_.start(1.0, false, [weak] {
            if (auto page = weak.lock()) page->removeDeleteHud();
        });
        // The work whose delete ran: operatingRecord may have moved on to another work meanwhile.
        auto deleted = std::move(deletingRecord_);
        // Compares pointers, not record numbers, so it finds the very object the row showed. If it
        // is no longer in the list, both the list and the total stay as they are.
        auto gone = std::find(uploads_.begin(), uploads_.end(), deleted);
        if (deleted && gone != uploads_.end()) {
            uploads_.erase(gone);
            // total has to shrink together with the list, because comparing the two decides
            // whether more pages exist. With 20 of 45 loaded, a delete leaves 19 of 44; the floor
            // at 0 keeps the count from going negative.
            userData_->total = std::max(0, userData_->total - 1);
        }
        operatingRecord_.reset();
        tableView_->reloadData();
        return;
    }
    if (!participatedAction_ || action != participatedAction_) return;
    // Taken before the reset below, since the list is reached through the action.
    auto listInfo = participatedAction_->listInfo();
    participatedAction_.reset();
    (void)data;
    // Without a list the totals and works keep their former values, and the steps below still run
    // to settle the footer and remove the waiting view.
    if (listInfo) {
        userData_->totalCount = listInfo->totalPlayCount();
        userData_->totalpraise = listInfo->totalPraiseCount();
        userData_->totalComment = listInfo->totalComment();
        userData_->totalShare = listInfo->totalShare();
        userData_->total = listInfo->countInNet();
        for (const auto& entry : listInfo->result()) {
            // Entries that are not works are skipped rather than stored as null, so the rows can
            // rely on what uploads_ holds.
            if (auto work = entry.as<MWParticipatedData>()) uploads_.push_back(work);
        }
    }
    tableView_->reloadData();
    // More pages are expected while fewer works are loaded than the server counts: 20 of 45 keeps
    // the footer, 45 of 45 removes it. The reload comes first because the footer's position
    // depends on the new content height.
    if (int64_t(uploads_.size()) < int64_t(userData_->total)) {
        canAddMore_ = true;
        placeFooter();
        reloading_ = false;
    } else {
        canAddMore_ = false;
        removeFooter();
    }
    footerFinishedLoading();
    removeWaitingView();
}

void MWMyHomePageController::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    if (deleteAction_ && action == deleteAction_) {
        // The delete may have lost the login on the way; either way the panel goes and a new delete can
        // start.
        LOG_WARN(kMyHomePageTag, "delete failed: " << error.message);
        // Both are cleared because deleteUpLoad refuses to start while deleteAction_ is set. The
        // list is untouched, so the work keeps its row.
        deleteAction_.reset();
        deletingRecord_.reset();
        // Stopped so that a timer left from an earlier successful delete does not fire after the
        // box has gone.
        hudTimer_.invalidate();
        removeDeleteHud();
        ui::Toast::show("删除失败", 1.0);
        return;
    }
    if (!participatedAction_ || action != participatedAction_) return;
    // A failed page leaves uploads_ and the footer in place, so pulling again asks with the same
    // cursor.
    participatedAction_.reset();
    footerFinishedLoading();
    removeWaitingView();
}

void MWMyHomePageController::placeFooter() {
    // Forces the pending layout so that contentSize covers rows just reloaded. The footer starts
    // where the content ends: with 900 points of content its top is at y = 900. A stale height
    // would put it over the new rows.
    tableView_->layoutIfNeeded();
    const ui::Rect bounds = tableView_->bounds();
    const ui::Rect frame{0, tableView_->contentSize().height, bounds.size.width, bounds.size.height};
    if (!loadMoreFooterView_) {
        loadMoreFooterView_ = std::make_shared<MWLoadMoreFooterView>(frame);
        loadMoreFooterView_->setDelegate(std::weak_ptr<MWLoadMoreFooterDelegate>(self()));
        loadMoreFooterView_->setBackgroundColor(ui::Color::clear());
        tableView_->addSubview(loadMoreFooterView_);
    } else {
        loadMoreFooterView_->setFrame(frame);
    }
}

void MWMyHomePageController::removeFooter() {
    if (!loadMoreFooterView_) return;
    loadMoreFooterView_->removeFromSuperview();
    loadMoreFooterView_.reset();
    // The inset is animated back to zero so that no gap for the footer remains below the list. The
    // closure holds the table itself, not the page, and so stays valid if the page goes first.
    ui::View::animate(0.3, [table = tableView_] { table->setContentInset(ui::EdgeInsets{}); });
}

void MWMyHomePageController::footerFinishedLoading() {
    reloading_ = false;
    if (loadMoreFooterView_) {
        // The footer leaves its loading state first and is then moved, since the content may have
        // grown or shrunk since it was last placed.
        loadMoreFooterView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
        placeFooter();
    }
}

void MWMyHomePageController::removeWaitingView() {
    if (!waitingView_) return;
    waitingView_->removeFromSuperview();
    waitingView_.reset();
}

// ---- Table ----

int MWMyHomePageController::numberOfRowsInSection(ui::TableView&, int section) {
    // Section 0 is the totals row. Section 1 has the record row first and then the works, so three
    // works give four rows and row 3 shows uploads_[2]. The same shift by one is used when filling
    // cells and handling taps.
    if (section == 0) return 1;
    return section == 1 ? int(uploads_.size()) + 1 : 0;
}

double MWMyHomePageController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return ip.section == 0 ? kTotalsHeight : kRowHeight;
}

std::shared_ptr<ui::TableViewCell> MWMyHomePageController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& ip) {
    if (ip.section == 0) {
        auto cell = std::dynamic_pointer_cast<MWOtherPersonalHeaderCell>(
            table.dequeueReusableCell(MWOtherPersonalHeaderCell::kIdentifier));
        if (!cell) cell = MWOtherPersonalHeaderCell::create();
        // The totals only display numbers, so touches are switched off.
        cell->setUserInteractionEnabled(false);
        cell->setBackgroundColor(ui::Color::whiteColor());
        cell->setCellData(userData_);
        cell->update();
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MWMyParticipatedCell>(
        table.dequeueReusableCell(MWMyParticipatedCell::kIdentifier));
    if (!cell) cell = MWMyParticipatedCell::create();
    cell->setBackgroundColor(kMyHomePageListColor);
    const size_t row = size_t(ip.row);
    // Row 0 gets null, which marks it as the record row. The values are set for every row, null
    // included, because a reused cell would otherwise keep the work of its former row.
    cell->setParticipatedData(row >= 1 && row - 1 < uploads_.size() ? uploads_[row - 1] : nullptr);
    // The work one row above, for a cell that depends on its predecessor. Row 1 has the record row
    // above it and so gets null; row 3 gets uploads_[1].
    cell->setPreivousPartData(row >= 2 && row - 2 < uploads_.size() ? uploads_[row - 2] : nullptr);
    cell->setDelegate(self());
    // Row n holds work n - 1, so the last row's number equals the number of works; with no works,
    // row 0 is the last. Its vertical line gets the table's full height instead of 73. The frame
    // is set both ways because cells are reused.
    const bool last = row == uploads_.size();
    cell->verticalView()->setFrame(ui::Rect{50, 0, 2, last ? tableView_->bounds().size.height : 73});
    cell->update();
    return cell;
}

void MWMyHomePageController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (ip.section != 1 || ip.row < 0) return;
    if (ip.row == 0) {
        // Playback is paused before the recording screen opens, and this happens even if no screen
        // can be made.
        MWPlayerHelper::pause();
        if (auto& maker = recordScreenMaker()) {
            if (auto nav = navigationController()) {
                if (auto screen = maker()) nav->pushViewController(screen, true);
            }
        }
        MWStatHelper::reportEvent("MWStat_4_3_MyBabyRecordClicked");
        return;
    }
    // Row 1 is work 0. The whole list is handed over with the index, not just the tapped work.
    const size_t index = size_t(ip.row) - 1;
    if (index >= uploads_.size()) return;
    if (auto& play = playEntries()) play(self(), uploads_, int(index));
    MWStatHelper::reportEvent("MWStat_4_3_MyBabyPlayMusicClicked");
}

void MWMyHomePageController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (loadMoreFooterView_) loadMoreFooterView_->loadMoreScrollViewDidScroll(scrollView);
    // Checked because viewDidLoad makes this page the table's delegate before it creates the bar.
    if (customNavBarView_)
        customNavBarView_->showNavBarBackground(scrollView.contentOffset().y > kMyHomePageNavBarShowOffset);
}

void MWMyHomePageController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    if (loadMoreFooterView_) loadMoreFooterView_->loadMoreScrollViewDidEndDragging(scrollView);
}

// ---- Menus ----

int MWMyHomePageController::menuTypeForWork(const MWParticipatedData& work) {
    // An approved work gives menu 0 if it belongs to a match and 1 if not: verifyType 0 with
    // gameID 7 gives 0, with gameID 0 it gives 1. verifyType 2, still under review, gives 2, and
    // other values give 3.
    if (work.verifyType == 0) return work.gameID >= 1 ? 0 : 1;
    return work.verifyType == 2 ? 2 : 3;
}

void MWMyHomePageController::popMenuBtnPressed(MWMyParticipatedCell& cell) {
    // Null for the record row, which has no menu.
    auto work = cell.participatedData();
    if (!work) return;
    // The previous menu loses its delegate before being replaced, so a late choice in it cannot
    // act on this page.
    if (menuView_) menuView_->setDelegate({});
    menuView_ = MWNewStoryMenuView::initWithType(menuTypeForWork(*work), work->recordName.value_or(""));
    // The menu carries its own work, so the choice applies to the work it was opened for even if
    // the cell has since been reused for another row.
    menuView_->setUserInfo(work);
    menuView_->setDelegate(self());
    menuView_->showMenuView();
}

std::string MWMyHomePageController::informationText(const MWParticipatedData& work) const {
    if (work.verifyType == 2) return "您的录音已提交，我们会尽快审核";
    if (work.verifyType == 1) {
        // The reviewer's note is preferred; a missing or empty one falls back to the general
        // refusal text.
        return work.reviewNote && !work.reviewNote->empty() ? *work.reviewNote
                                                            : "对不起，您上传的内容不适合展示出来。";
    }
    // An approved work outside a match has no information to show, and selectEvent then opens no
    // alert.
    if (work.verifyType != 0 || work.gameID < 1) return "";
    std::string text;
    for (const auto& match : matchList_) {
        if (match && match->ID == work.gameID) {
            text = "已经参加" + match->title.value_or("") + "比赛\n\n";
            break;
        }
    }
    // Without a matching entry in matchList_ the text is just the counts, for example "赞:3 收听:20
    // 分享:2 评论:1".
    return text + "赞:" + std::to_string(work.gamePraise) + " 收听:" + std::to_string(work.gameCount) +
           " 分享:" + std::to_string(work.sharecount) + " 评论:" + std::to_string(work.commentNum);
}

void MWMyHomePageController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    std::shared_ptr<MWParticipatedData> work;
    // The pointer form of any_cast answers null on a type mismatch instead of throwing. It needs
    // the exact type that popMenuBtnPressed stored, a shared_ptr to a non-const work.
    if (const auto* held = std::any_cast<std::shared_ptr<MWParticipatedData>>(&menu.userInfo())) work = *held;
    if (!work) return;
    switch (functionType) {
    case 1:
    case 10: {
        const std::string text = informationText(*work);
        if (!text.empty()) showAlert(text);
        return;
    }
    case 2:
        share(work);
        return;
    case 5:
        confirmDelete(work);
        return;
    default:
        return;
    }
}

void MWMyHomePageController::showAlert(const std::string& message) {
    auto alert =
        std::make_shared<ui::AlertView>("", message, std::weak_ptr<ui::AlertViewDelegate>{}, "我知道了");
    alert->show();
}

// ---- Share ----

namespace {

// Stands between the shared panel and the page. It holds the page weakly, so a tap that arrives
// after the page has gone does nothing.
class MyHomePageShareForwarder : public MWShareViewDelegate {
public:
    explicit MyHomePageShareForwarder(std::weak_ptr<MWMyHomePageController> page) : page_(std::move(page)) {}
    void shareItemClick(int tag) override {
        if (auto page = page_.lock()) page->shareItemClick(tag);
    }

private:
    std::weak_ptr<MWMyHomePageController> page_;
};

} // namespace

void MWMyHomePageController::share(const std::shared_ptr<MWParticipatedData>& work) {
    // Remembered here because the panel reports just a tag; shareItemClick takes the work from
    // this field.
    operatingRecord_ = work;
    // A work without a web address cannot be shared, so the panel is not shown.
    if (!work->shareURL || work->shareURL->empty()) return;
    auto panel = MWShareView::sharedInstance();
    if (!shareForwarder_) shareForwarder_ = std::make_shared<MyHomePageShareForwarder>(self());
    panel->setShareDelegate(shareForwarder_);
    panel->show();
}

void MWMyHomePageController::shareItemClick(int tag) {
    if (!operatingRecord_) return;
    // The payload is built at the tap, from the work as it is then, and not when the panel opens.
    const MWShareData data = myHomePageShareData(*operatingRecord_);
    switch (tag) {
    case 889:
        if (MWRecordSharer::isAllowShareByWeiXin()) MWRecordSharer::shareToWeixinFriends(data);
        return;
    case 890:
        if (MWRecordSharer::isAllowShareByWeiXin()) MWRecordSharer::shareToWeixinCircleOfFriends(data);
        return;
    case 891:
        if (MWRecordSharer::isAllowShareByQQ()) MWRecordSharer::shareToQQ(data);
        return;
    case 892:
        MWRecordSharer::shareToQzone(data);
        return;
    case 893:
        // The presenter is set before the share starts, so that it is in place when the share
        // needs a page to present from.
        MWRecordSharer::setSharePresenter(self());
        MWRecordSharer::shareToSina(data);
        return;
    case 894:
        MWRecordSharer::setSharePresenter(self());
        MWRecordSharer::shareToTencent(data);
        return;
    case 895:
        SmsShare(data);
        return;
    case 896:
        MWRecordSharer::shareApplicationWithQuickMark();
        return;
    default:
        return;
    }
}

void MWMyHomePageController::SmsShare(const MWShareData& data) {
    if (sdk::MessageComposer::isAvailable() && sdk::MessageComposer::canSendText()) {
        if (auto composer = sdk::MessageComposer::create()) {
            // An earlier composer is detached first, so its finish no longer reaches this page.
            // The new one is held in composer_ until it reports back.
            if (composer_) composer_->setDelegate({});
            composer_ = composer;
            composer->setDelegate(std::weak_ptr<sdk::MessageComposeDelegate>(self()));
            // One's own work is always a local share: "来听听我家宝宝…" with its name and address.
            composer->setBody(MWRecordSharer::shareContent(data));
            composer->present();
            return;
        }
    }
    // Reached when messaging is unavailable, when texts cannot be sent, and when no composer could
    // be created.
    MWMessageComposeController::showCannotSendAlert();
}

void MWMyHomePageController::messageComposeDidFinish(sdk::MessageComposer& composer,
                                                     sdk::MessageComposeResult) {
    composer.setDelegate({});
    // The comparison keeps a finishing older composer from dropping the one that replaced it.
    if (composer_.get() == &composer) composer_.reset();
}

// ---- Delete ----

void MWMyHomePageController::confirmDelete(const std::shared_ptr<MWParticipatedData>& work) {
    operatingRecord_ = work;
    auto alert = std::make_shared<ui::AlertView>("录音删除", "确定要删除吗？", self(), "取消",
                                                 std::vector<std::string>{"确定"});
    alert->setTag(kDeleteAlertTag);
    alert->show();
}

void MWMyHomePageController::alertViewDidDismiss(ui::AlertView& alert, int buttonIndex) {
    // Button 0 is the cancel button, so 1 is the confirming one. Other dismissals delete nothing.
    if (alert.tag() != kDeleteAlertTag || buttonIndex != 1) return;
    deleteUpLoad();
    tableView_->reloadData();
}

void MWMyHomePageController::deleteUpLoad() {
    // One delete runs at a time; a second confirmation during it is ignored. The login is checked
    // here because it may have ended while the alert was open.
    if (deleteAction_ || !operatingRecord_ || !MWAccountCommonMethod::isLogin()) return;
    // Kept apart from operatingRecord_, which a share or another delete prompt can change before
    // the answer arrives.
    deletingRecord_ = operatingRecord_;
    deleteAction_ = std::make_shared<MWMCRemoveOneAction>(std::to_string(operatingRecord_->recordID));
    deleteAction_->setActionDelegate(self());
    // Shown before the start, so that an immediate answer finds the box and its text is not
    // overwritten by the busy text.
    showDeleteHud("删除中");
    // If the answer comes during start(), onAction resets deleteAction_; this copy keeps the
    // action alive until start() returns.
    auto action = deleteAction_;
    action->start();
}

void MWMyHomePageController::showDeleteHud(const std::string& text) {
    if (!deleteHud_) {
        // The ready-made busy box (its spinner and text inside it), 10 points below the page's centre.
        const ui::Rect bounds = view()->bounds();
        constexpr double kWidth = MWAccountProgressOverlay::kPanelWidth;
        constexpr double kHeight = MWAccountProgressOverlay::kPanelHeight;
        deleteHud_ = MWAccountProgressOverlay::makePanel(text);
        deleteHud_->setFrame(ui::Rect{(bounds.size.width - kWidth) / 2,
                                      (bounds.size.height - kHeight) / 2 + 10, kWidth, kHeight});
        deleteHud_->setTag(kDeleteHudTag);
        view()->addSubview(deleteHud_);
        return;
    }
    // An existing box just changes its text, which is how the busy box turns into the success
    // message. This relies on the label being the panel's last subview; if it is not a label, the
    // text stays unchanged.
    if (auto label = std::dynamic_pointer_cast<ui::Label>(deleteHud_->subviews().back()))
        label->setText(text);
}

void MWMyHomePageController::removeDeleteHud() {
    if (!deleteHud_) return;
    deleteHud_->removeFromSuperview();
    deleteHud_.reset();
}

// ---- Message centre and navigation ----

void MWMyHomePageController::messageCenterNotified(const core::Notification& notification) {
    // Without an integer "count" in the notification nothing is added, and the stored number is
    // still used to refresh the badge.
    int64_t added = 0;
    if (notification.userInfo.is_object()) {
        const auto count = notification.userInfo.find("count");
        if (count != notification.userInfo.end() && count->is_number_integer()) added = count->get<int64_t>();
    }
    // The new messages are added to the stored number: 3 stored and 2 arriving give 5. A negative
    // sum becomes 0, and the upper bound makes the cast to the badge's 32 bits lossless.
    const int64_t total =
        std::clamp<int64_t>(added + MWUserDefaults::integerForKey(kMessageCountKey), 0, INT32_MAX);
    MWUserDefaults::setInteger(total, kMessageCountKey);
    if (total > 0 && MWAccountCommonMethod::isLogin())
        customNavBarView_->addUpdateTagWithCount(static_cast<int32_t>(total));
}

void MWMyHomePageController::msgClicked() {
    // A logged-out tap changes nothing, so the unread number is still there after the next login.
    if (!MWAccountCommonMethod::isLogin()) return;
    customNavBarView_->removeUpdateTag();
    // The stored number is cleared along with the badge; otherwise the next notification would add
    // to messages already opened.
    MWUserDefaults::setInteger(0, kMessageCountKey);
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<MWMessageCenterController>(), true);
    MWStatHelper::reportEvent("MWStat_4_3_MyBabyMsgCenterClicked");
}

void MWMyHomePageController::setPhotoWallClick() {
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<MWPhotoWallViewController>(), true);
}

void MWMyHomePageController::oneBookBackDidClicked() {
    auto nav = navigationController();
    if (!nav) return;
    // A page opened after recording has the recording screens beneath it, and a single pop would
    // land on one of them.
    if (!isFromRecord_) {
        nav->popViewController(true);
        return;
    }
    popBackFromRecord();
}

void MWMyHomePageController::popBackFromRecord() {
    // Used without a null check below, so the page must be in a navigation controller;
    // oneBookBackDidClicked makes sure of that before calling.
    auto nav = navigationController();
    std::shared_ptr<ui::ViewController> target;
    if (auto& find = recordFlowBackTarget()) target = find(nav->viewControllers());
    // Nothing of the recording flow under this page: a plain back rather than a dead button.
    if (!target) {
        nav->popViewController(true);
        return;
    }
    nav->popToViewController(target, true);
}
