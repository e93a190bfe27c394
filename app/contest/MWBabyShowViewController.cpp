/*
 * Runs the baby-show home screen: a table of rank classes under a header with three buttons. Rows
 * come from dataArray_, which is filled from BGVCacheHelper on each appearance and from the
 * server's answer when one arrives with classes. fetchData() is the single way to the server, and
 * action_ doubles as its busy flag, so every path that ends a request must clear it. Appearing
 * registers the observers and starts the refresh timer; disappearing stops the timer, drops the
 * request and releases the login and logout observers. Taps on the header, a row or an entry lead
 * to other screens, either pushed directly or through MWContestScreenHooks.
 */
#include "app/contest/MWBabyShowViewController.h"

#include <algorithm>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountNotifications.h"
#include "app/community/MWMessageCenterManage.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/contest/screens/MWMatchViewController.h"
#include "app/contest/screens/MWRankClassEvents.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"

namespace {

// Gives nullopt when no user text exists, when it is empty, or when std::stoul throws because it
// finds no number or one too large for it. Callers then skip opening the page.
std::optional<uint32_t> babyShowSignedInUser() {
    auto text = MWAccountCommonMethod::tencentGarrowUser();
    if (!text || text->empty()) {
        return std::nullopt;
    }
    try {
        return static_cast<uint32_t>(std::stoul(*text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

MWBabyShowViewController::MWBabyShowViewController() {
    setTabBarStyle(TabBarStyleTabButtons);
}

// Covers a release without a preceding viewWillDisappear(), for instance while the request from
// viewDidLoad() is still running.
MWBabyShowViewController::~MWBabyShowViewController() {
    requestTimer_.invalidate();
    if (action_) {
        action_->cancel();
    }
}

// Typed form of shared_from_this(), used to hand this object out as a delegate or weak reference.
// It needs a shared_ptr that already owns the controller, so it cannot be called from the
// constructor; the delegates are therefore wired in viewDidLoad().
std::shared_ptr<MWBabyShowViewController> MWBabyShowViewController::self() {
    return std::dynamic_pointer_cast<MWBabyShowViewController>(shared_from_this());
}

void MWBabyShowViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    const ui::Rect b = view()->bounds();
    tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, b.width(), b.height()));
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    headerView_ = MWBabyShowPlayView::create();
    headerView_->setDelegate(std::static_pointer_cast<MWBabyShowDelegate>(self()));
    tableView_->setTableHeaderView(headerView_);
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    view()->addSubview(tableView_);
    // Asks the server even when the cache has classes. While this request runs, the fetchData() in
    // initData() does nothing and only the waiting view is added.
    fetchData();
}

void MWBabyShowViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    initData();
    auto cached = BGVCacheHelper::getRankList();
    dataArray_ = cached ? cached->classList : std::vector<std::shared_ptr<MWRankClassMetaData>>();
    // The offset is saved and put back so that reloading the table does not lose the user's scroll
    // position.
    const ui::Point offset = tableView_->contentOffset();
    tableView_->reloadData();
    tableView_->setContentOffset(offset);
    // Counterpart of the stopLoading() calls in viewWillDisappear(): rows that are on screen are
    // told to load again.
    for (const auto& cell : tableView_->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<MWBabyshowHomeCell>(cell)) {
            row->reload();
        }
    }
    // The notification centre keeps these callbacks, so they hold the controller weakly; a strong
    // capture would keep the screen alive for as long as it is registered.
    auto weak = std::weak_ptr<MWBabyShowViewController>(self());
    auto& center = core::NotificationCenter::defaultCenter();
    loginObserver_ = center.addObserver(kMWAccountLoginNotification, [weak](const core::Notification&) {
        if (auto s = weak.lock()) s->loginSuccess();
    });
    logoutObserver_ = center.addObserver(kMWAccountLogoutNotification, [weak](const core::Notification&) {
        if (auto s = weak.lock()) s->userLogout();
    });
    observeMessages();
    setNavBarTitle(kTitle);
    // The count may have changed, or the user signed in or out, while the screen was away, so the
    // badge is set afresh from the stored sum.
    const int64_t count = core::UserDefaults::standard()->integer(kMessageCountKey);
    if (count > 0 && MWAccountCommonMethod::isLogin()) {
        addMessageBadgeIcon(count);
    } else {
        removeMessageBadgeIcon();
    }
    startTimer();
}

// Message polls are still observed after this, so they go on being added to the stored count while
// another screen is in front, unless matchClickButton() has released that observer.
void MWBabyShowViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    stopTimer();
    for (const auto& cell : tableView_->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<MWBabyshowHomeCell>(cell)) {
            row->stopLoading();
        }
    }
    // The waiting view goes together with the request, whose answer would otherwise have removed
    // it. With classes in the cache, the next appearance does not repeat the dropped request; the
    // timer does so later.
    cancelAction();
    removeWaiting();
    loginObserver_.reset();
    logoutObserver_.reset();
}

void MWBabyShowViewController::observeMessages() {
    auto weak = std::weak_ptr<MWBabyShowViewController>(self());
    messageObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWMessageCenterNotification, [weak](const core::Notification& note) {
            if (auto s = weak.lock()) s->messageCenterChange(note);
        });
}

// An empty cache triggers a request, but the waiting view appears only when there are no rows
// either, so it never covers classes already shown.
void MWBabyShowViewController::initData() {
    auto cached = BGVCacheHelper::getRankList();
    if (!cached || cached->classList.empty()) {
        if (dataArray_.empty()) {
            showWaiting();
        }
        fetchData();
    }
}

void MWBabyShowViewController::startTimer() {
    // Ends an earlier run first, so the full interval counts from the latest appearance.
    stopTimer();
    auto weak = std::weak_ptr<MWBabyShowViewController>(self());
    requestTimer_.start(kRefreshInterval, true, [weak] {
        if (auto s = weak.lock()) s->fetchData();
    });
}

void MWBabyShowViewController::stopTimer() {
    requestTimer_.invalidate();
}

void MWBabyShowViewController::cancelAction() {
    if (action_) {
        action_->cancel();
        // Clearing the pointer matters as much as cancelling: fetchData() returns early while
        // action_ is set, so a stale one would block the timer and retry alike.
        action_.reset();
    }
}

// Safe to call at any time from the timer, the retry view or an appearance, as a call during a
// running request returns at once.
void MWBabyShowViewController::fetchData() {
    if (action_) {
        return;
    }
    // The stamp of the cached list goes with the request, or 0 when nothing is cached. The
    // delegate and the stamp must be set before start().
    uint32_t stamp = 0;
    if (auto cached = BGVCacheHelper::getRankList()) {
        stamp = cached->stamp;
    }
    action_ = std::make_shared<MWRankClassListAction>(kPageSize, 0);
    action_->setActionDelegate(std::static_pointer_cast<MWBaseActionDelegate>(self()));
    action_->setStamp(stamp);
    action_->start();
}

void MWBabyShowViewController::onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) {
    // Cleared before anything else, so the screen counts as idle and a new request can start.
    action_.reset();
    auto page = data.as<MWGVData>();
    // An empty or unreadable page changes neither the rows nor the cache, so the next request
    // carries the same stamp as before.
    if (page && !page->classList.empty()) {
        dataArray_ = page->classList;
        BGVCacheHelper::setRankList(page);
        tableView_->reloadData();
    }
    removeWaiting();
    removeErrorView();
}

void MWBabyShowViewController::onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) {
    action_.reset();
    removeWaiting();
    // A failed refresh must not hide usable rows: the retry view is only for an empty table, and
    // otherwise a toast is enough.
    if (dataArray_.empty()) {
        showError(error);
    } else {
        MWDownLoadAlertView::sharedAlertView()->showDownLoadCompleteAlertWithString(kToastText);
        MWDownLoadAlertView::showAlert();
    }
}

void MWBabyShowViewController::showError(const core::Error& error) {
    // Removes an earlier error view first, so that repeated failures do not stack views.
    removeErrorView();
    std::weak_ptr<MWBabyShowViewController> weak = self();
    // The controller owns the error view and the view keeps this callback, so a strong capture
    // would make a cycle.
    errorView_ = MWNewErrorView::create(error, [weak] {
        if (auto s = weak.lock()) s->retryAction();
    });
    const ui::Rect b = view()->bounds();
    // Starts below the header, whose buttons therefore stay usable. The height is held at 0 or
    // more for a view shorter than the header.
    errorView_->setFrame(ui::Rect(0, MWBabyShowPlayView::kHeight, b.width(),
                                  std::max(0.0, b.height() - MWBabyShowPlayView::kHeight)));
    view()->addSubview(errorView_);
}

void MWBabyShowViewController::removeErrorView() {
    if (errorView_) {
        errorView_->removeFromSuperview();
        errorView_.reset();
    }
}

// If a request is already running, fetchData() does nothing, and that request's answer removes the
// waiting view shown here.
void MWBabyShowViewController::retryAction() {
    removeErrorView();
    showWaiting();
    fetchData();
}

void MWBabyShowViewController::showWaiting() {
    removeWaiting();
    waitingView_ = MWNewLoadingView::create();
    const ui::Rect b = view()->bounds();
    // Leaves the top 70 points free; a view 50 high gives a height of 0, not -20.
    waitingView_->setFrame(ui::Rect(0, 70, b.width(), std::max(0.0, b.height() - 70)));
    view()->addSubview(waitingView_);
}

void MWBabyShowViewController::removeWaiting() {
    if (waitingView_) {
        waitingView_->removeFromSuperview();
        waitingView_.reset();
    }
}

std::shared_ptr<ui::TableViewCell> MWBabyShowViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   const ui::IndexPath& ip) {
    // A reused cell still carries its former row's content, so the delegate and data are set on
    // new and reused cells alike.
    auto cell = std::dynamic_pointer_cast<MWBabyshowHomeCell>(table.dequeueReusableCell("CELL_ID"));
    if (!cell) {
        cell = MWBabyshowHomeCell::create("CELL_ID");
    }
    cell->setDelegate(std::static_pointer_cast<MWBabyshowHomeCellDelegate>(self()));
    // at() throws for a row outside dataArray_, so the table must be reloaded whenever the array
    // changes, as viewWillAppear() and onAction() do.
    cell->setCellData(dataArray_.at(static_cast<size_t>(ip.row)));
    return cell;
}

void MWBabyShowViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.row >= 0 && ip.row < static_cast<int>(dataArray_.size())) {
        onClickMore(dataArray_[static_cast<size_t>(ip.row)]);
    }
}

void MWBabyShowViewController::onClickMoreButton(MWBabyshowHomeCell& cell) {
    if (cell.cellData()) {
        onClickMore(cell.cellData());
    }
}

// Shared by row taps and the more button. The class is set before the push, so the new screen has
// it from the start. A class whose baseID is 0 still opens but is not reported.
void MWBabyShowViewController::onClickMore(const std::shared_ptr<MWRankClassMetaData>& rankClass) {
    auto nav = navigationController();
    if (!nav || !rankClass) {
        return;
    }
    auto screen = std::make_shared<MWRankListController>();
    screen->setRankClass(rankClass);
    nav->pushViewController(screen, true);
    if (rankClass->baseID > 0) {
        reportRankClassMoreEvent(rankClass->type);
    }
}

// What a tap on an entry does depends on the ctype of its class: 1 plays the entry within the
// class's list, 2 opens its author's page, and other values do nothing.
void MWBabyShowViewController::cell(MWBabyshowHomeCell& cell, const std::shared_ptr<MWGVMetaData>& entry) {
    auto rankClass = cell.cellData();
    auto nav = navigationController();
    if (!rankClass || !entry || !nav) {
        return;
    }
    auto& hooks = MWContestScreenHooks::shared();
    if (rankClass->ctype == 1) {
        const auto& children = rankClass->storyChildren;
        // Matches by recordID rather than by pointer and skips null children. The position becomes
        // the start index: a match on the third child gives 2. With duplicate IDs the first one
        // wins.
        auto it = std::find_if(children.begin(), children.end(), [&](const std::shared_ptr<MWGVMetaData>& e) {
            return e && e->recordID == entry->recordID;
        });
        if (it != children.end() && hooks.playEntries) {
            MWEntryPlayRequest request;
            request.playList = children;
            request.recordIndex = static_cast<int>(it - children.begin());
            request.rankId = rankClass->baseID;
            request.isBabyShowHome = true;
            hooks.playEntries(*nav, request);
            // The entry page plays now: no story of the catalogue is the playing one any more.
            MWPlayerManager::sharedInstance()->setPlayingStoryId(std::nullopt);
        }
        reportRankClassPlayEvent(rankClass->type);
    } else if (rankClass->ctype == 2) {
        if (hooks.openUserPage) {
            hooks.openUserPage(*nav, entry->authorID, true);
        }
        MWStatHelper::reportEvent("MWStat_4_3_MyBabyStartClicked", std::to_string(entry->authorID));
    }
}

// The index is that of the header button: 0 records, 1 opens the contests, 2 opens the user's own
// page. Other values are ignored, and without a navigation controller nothing happens, not even
// the statistics event.
void MWBabyShowViewController::matchClickButton(int index) {
    auto nav = navigationController();
    if (!nav) {
        return;
    }
    auto& hooks = MWContestScreenHooks::shared();
    switch (index) {
    case 0:
        MWPlayerHelper::pause();
        if (hooks.openRecordScreen) {
            hooks.openRecordScreen(*nav);
        }
        // Stops counting message polls here until viewWillAppear() registers the observer again.
        messageObserver_.reset();
        MWStatHelper::reportEvent("MWStat_4_3_MyBabyWantShowButtonClicked");
        break;
    case 1:
        nav->pushViewController(std::make_shared<MWMatchViewController>(), true);
        MWStatHelper::reportEvent("MWStat_4_3_MyBabyMatchClicked");
        break;
    case 2:
        // A signed-out user is sent to sign in and the case ends there, with the observer and
        // badge untouched and no event reported. loginSuccess() then opens the page if the login
        // notification arrives while its observer is registered.
        if (!MWAccountCommonMethod::isLogin()) {
            if (hooks.startLogin) {
                hooks.startLogin(shared_from_this());
            }
            break;
        }
        messageObserver_.reset();
        removeMessageBadgeIcon();
        if (auto user = babyShowSignedInUser(); user && hooks.openMyHomePage) {
            hooks.openMyHomePage(*nav, *user);
        }
        MWStatHelper::reportEvent("MWStat_4_3_MyBabyShowClicked");
        break;
    default:
        break;
    }
}

// Completes the tap on the third button after sign-in, but reacts to any login notification
// received while observing, whoever started the login.
void MWBabyShowViewController::loginSuccess() {
    auto nav = navigationController();
    auto& hooks = MWContestScreenHooks::shared();
    if (!nav || !MWAccountCommonMethod::isLogin() || !hooks.openMyHomePage) {
        return;
    }
    if (auto user = babyShowSignedInUser()) {
        hooks.openMyHomePage(*nav, *user);
    }
}

// Only the badge goes; the stored count stays and shows again at an appearance with a signed-in
// user.
void MWBabyShowViewController::userLogout() {
    removeMessageBadgeIcon();
}

void MWBabyShowViewController::messageCenterChange(const core::Notification& note) {
    // A missing or non-integer "count" adds 0, so a malformed notification leaves the sum as it
    // was.
    int64_t added = 0;
    if (note.userInfo.is_object() && note.userInfo.contains("count") &&
        note.userInfo["count"].is_number_integer()) {
        added = note.userInfo["count"].get<int64_t>();
    }
    auto defaults = core::UserDefaults::standard();
    // Adds to the stored sum instead of replacing it: 3 stored and 2 new give 5. The sum is saved
    // even when signed out, while the badge waits for a signed-in user.
    const int64_t sum = defaults->integer(kMessageCountKey) + added;
    (void)defaults->setInteger(kMessageCountKey, sum);
    (void)defaults->synchronize();
    if (sum > 0 && MWAccountCommonMethod::isLogin()) {
        addMessageBadgeIcon(sum);
    }
}

void MWBabyShowViewController::addMessageBadgeIcon(int64_t count) {
    if (headerView_) {
        headerView_->addUpdateTagWithCount(count);
    }
}

void MWBabyShowViewController::removeMessageBadgeIcon() {
    if (headerView_) {
        headerView_->removeUpdateTag();
    }
}
