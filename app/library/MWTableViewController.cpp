/*
 * Runs table screens in two layers. The lower one owns the table, its load-more footer and the
 * borrowed navigation buttons, and holds back image loading while the user scrolls. The upper one
 * fills the rows through a single action: appearing, a retry or the footer starts it, the answer
 * replaces itemArray_ or brings up an error view, and either way the action is released.
 * actionState_ decides whether the next appearance asks again, and reloading_ marks a request for
 * a further page. A story row's pop-up menu lives inside the table, which cannot scroll until
 * removePopMenu has run.
 */
#include "app/library/MWTableViewController.h"

#include <utility>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/base/MWBaseCell.h"
#include "app/kit/common/MWCustomAlertView.h"
#include "app/kit/common/ParabolaView.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {
// The queue is shared by the process, so pausing it holds back images outside this table too.
// Whoever suspends it must make sure that a later scroll event resumes it.
void suspendListImages(bool suspended) {
    net::ImageRequestQueue::shared()->setSuspended(suspended);
}

const char* kNoContentText = "抱歉\n没有相关信息\n\n";
const char* kNoNetworkText = "当前无网络\n请点击屏幕刷新\n  或者去听听本地故事吧！";
const char* kReadFailedText = "网络信息读取失败\n请点击屏幕重试\n  或者去听听本地故事吧！";
const char* kAllDownloadImage = "allDownloadBtn.png";
const char* kAllHasDownloadImage = "allHasDownloadBtn.png";

// A static inside the function is made on first use, so the factory can be set at any point of
// startup. It is empty until then, and popMenuAddTo checks for that.
MWListViewController::ListChooserFactory& listChooserFactory() {
    static MWListViewController::ListChooserFactory factory;
    return factory;
}
} // namespace

// ---- MWTableViewController ----

MWTableViewController::MWTableViewController() = default;

// The table is shared and may outlive the screen, so it is told to forget it.
MWTableViewController::~MWTableViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void MWTableViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    std::weak_ptr<MWTableViewController> weak =
        std::static_pointer_cast<MWTableViewController>(shared_from_this());
    // The callback holds the screen weakly. A strong pointer would keep the screen alive through
    // its own observer, and its destructor would never run.
    giftEggsObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        "gift_eggs_show_notification", [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->showGiftEggsWebView(n);
            }
        });
    auto self = weak.lock();
    // A table handed over through adoptTableView before loading is used with the settings it came
    // with; this block is for a screen that has none.
    if (!tableView_) {
        ui::Rect b = view()->bounds();
        tableView_ = ui::make<ui::TableView>(ui::Rect(b.x(), b.y(), b.width(), b.height() - 7));
        tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
        tableView_->setSeparatorColor(ui::Color::clear());
        tableView_->setShowsVerticalScrollIndicator(false);
        tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        view()->addSubview(tableView_);
    }
    if (!footer_) {
        tableView_->numberOfSections();
        ui::Rect tb = tableView_->bounds();
        // Starts where the content ends, below the last row, and is as large as the visible table.
        footer_ = std::make_shared<MWLoadMoreFooterView>(
            ui::Rect(0, tableView_->contentSize().height, tb.width(), tb.height()));
        footer_->setDelegate(std::weak_ptr<MWLoadMoreFooterDelegate>(self));
        footer_->setHidden(true);
        footer_->setBackgroundColor(ui::Color::clear());
        footer_->setTag(kFooterTag);
        tableView_->addSubview(footer_);
    }
    // The hooks come last because they use the table made above.
    initListUI();
    initChildUI();
}

// Swaps in another table. The old one is taken off the screen and cut from its callbacks; the new
// one is only stored, so placing it and setting its data source and delegate are left to the
// caller. Passing null or the current table changes nothing.
void MWTableViewController::adoptTableView(std::shared_ptr<ui::TableView> table) {
    if (!table || table == tableView_) {
        return;
    }
    if (tableView_) {
        tableView_->removeFromSuperview();
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
    // The footer sits inside the old table, so it goes too. With footer_ empty, viewDidLoad or the
    // next result can build one for the new table.
    if (footer_) {
        footer_->removeFromSuperview();
        footer_.reset();
    }
    tableView_ = std::move(table);
}

void MWTableViewController::initListUI() {
    // The table is see-through so that the rope view inserted behind it by the list screen stays
    // visible. The empty header leaves 61 points free, the height the rope view is created with.
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setTableHeaderView(ui::make<ui::View>(ui::Rect(0, 0, view()->bounds().width(), 61)));
}

void MWTableViewController::initChildUI() {
    if (auto back = backButton_.lock()) {
        back->setHidden(false);
    }
}

void MWTableViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    if (clearsSelectionOnViewWillAppear_ && tableView_) {
        if (auto selected = tableView_->indexPathForSelectedRow()) {
            tableView_->deselectRowAtIndexPath(*selected, animated);
        }
    }
    willAppearDid();
}

// Applies the action to pictures now on screen: those of the visible rows that are MWBaseCell, and
// the one found by tag in the table header. Rows scrolled out of sight are not reached.
void MWTableViewController::forEachPicture(const std::function<void(MWNetImageView&)>& action) {
    if (!tableView_) {
        return;
    }
    for (auto& cell : tableView_->visibleCells()) {
        if (auto base = std::dynamic_pointer_cast<MWBaseCell>(cell)) {
            if (auto picture = base->baseNetImageView()) {
                action(*picture);
            }
        }
    }
    if (auto header = tableView_->tableHeaderView()) {
        if (auto picture =
                std::dynamic_pointer_cast<MWNetImageView>(header->viewWithTag(kHeaderPictureTag))) {
            action(*picture);
        }
    }
}

void MWTableViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    // Pictures load only while the screen is shown.
    forEachPicture([](MWNetImageView& picture) { picture.stopLoading(); });
}

// Undoes what viewWillDisappear stopped and takes over the navigation buttons for this screen.
void MWTableViewController::willAppearDid() {
    forEachPicture([](MWNetImageView& picture) { picture.reload(); });
    // True means that the next tap on a row may still be passed on. The list screen clears it
    // after one tap, so without this line rows would stay dead after coming back.
    cellSelected_ = true;
    auto self = std::static_pointer_cast<MWTableViewController>(shared_from_this());
    if (auto back = backButton_.lock()) {
        // The button is held weakly and can carry targets from an earlier appearance or another
        // screen. They are dropped first, so that a tap is answered by this screen alone.
        back->remoteAllTargetAndActionsForControlEvents(ui::ControlEventTouchUpInside);
        back->addTarget(self, &MWTableViewController::backButtonPress, ui::ControlEventTouchUpInside);
    }
    auto playing = playingButton_.lock();
    if (playing) {
        playing->remoteAllTargetAndActionsForControlEvents(ui::ControlEventTouchUpInside);
        playing->addTarget(self, &MWTableViewController::playingButtonPressed, ui::ControlEventTouchUpInside);
    }
    if (auto label = viewTitle_.lock()) {
        // The title is that of the controller on top of the stack, which need not be this one when
        // it is embedded in another.
        if (auto nav = navigationController(); nav && nav->topViewController()) {
            label->setText(nav->topViewController()->title());
        }
    }
    if (playing &&
        MWPlayerManager::sharedInstance()->controler_play_mode() != MWPlayerManager::PlayModeNone) {
        playing->setHidden(false);
    }
}

void MWTableViewController::backButtonPress() {
    // The root of the stack has nothing below it to return to, so it stays.
    if (auto nav = navigationController(); nav && nav->viewControllers().size() > 1) {
        nav->popViewController(true);
    }
}

void MWTableViewController::playingButtonPressed() {
    MWPlayerManager::sharedInstance()->enterPlayingViewButtonPressed(navigationController());
}

void MWTableViewController::labelPress() {
    if (tableView_) {
        tableView_->setContentOffset(ui::Point{0, 0}, true);
    }
}

std::shared_ptr<ui::TableViewCell>
MWTableViewController::tableViewCellForRowAtIndexPath(const ui::IndexPath&, const std::string& identifier) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
}

std::shared_ptr<ui::TableViewCell> MWTableViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCell("Cell");
    if (!cell) {
        cell = tableViewCellForRowAtIndexPath(ip, "Cell");
    }
    // New and reused cells both pass through here, so the update has to set everything a previous
    // row may have left.
    updateTableViewCell(*cell, ip);
    return cell;
}

ui::ViewPtr MWTableViewController::viewForFooterInSection(ui::TableView& table, int) {
    auto v = ui::make<ui::View>(ui::Rect(0, 0, table.bounds().width(), 5));
    v->setBackgroundColor(ui::Color::clear());
    return v;
}

void MWTableViewController::setEditing(bool editing, bool animated) {
    MWBaseViewController::setEditing(editing, animated);
    if (tableView_) {
        tableView_->setEditing(editing, animated);
    }
}

// Images wait while the finger moves the list. The pause ends in one of two places: when the drag
// ends without momentum, or when the momentum runs out.
void MWTableViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    suspendListImages(true);
}
void MWTableViewController::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
    // If the list goes on rolling, loading stays paused and scrollViewDidEndDecelerating resumes
    // it.
    if (!willDecelerate) {
        suspendListImages(false);
    }
}
void MWTableViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
    suspendListImages(false);
}
// The jump to the top is also a scroll, but without a drag, so it has its own pair of pause and
// resume.
bool MWTableViewController::scrollViewShouldScrollToTop(ui::ScrollView&) {
    suspendListImages(true);
    return true;
}
void MWTableViewController::scrollViewDidScrollToTop(ui::ScrollView&) {
    suspendListImages(false);
}

MWTableViewController::GiftEggs& MWTableViewController::giftEggs() {
    // Set once at launch and kept for the whole run.
    static auto* giftEggs = new GiftEggs();
    return *giftEggs;
}

void MWTableViewController::showGiftEggsWebView(const core::Notification& notification) {
    // Only the screen on top of the selected tab of the engine's older tab bar offers it.
    const auto& selected = giftEggs().selectedNavigation;
    // Each loaded screen of this kind hears the notification. Comparing with the visible
    // controller keeps them from putting up one alert each; with no function set, none is shown.
    auto nav = selected ? selected() : nullptr;
    if (!nav || nav->visibleViewController().get() != this) {
        return;
    }
    auto alert = std::make_shared<MWAlertView>(
        "恭喜你获得一次抽奖机会！", "大奖等你拿！",
        std::weak_ptr<ui::AlertViewDelegate>(
            std::static_pointer_cast<MWTableViewController>(shared_from_this())),
        "取消", std::vector<std::string>{"去看看"});
    // The alert carries the notification's data, because the answer arrives later in
    // alertViewClickedButtonAtIndex, which reads the address from it.
    alert->setUserInfo(notification.userInfo);
    alert->setTag(kGiftEggsAlertTag);
    alert->show();
}

void MWTableViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // One handler serves several alerts, told apart by tag. In the others the second button means
    // try again, and null is passed because there is no error view to take away.
    if (alert.tag() != kGiftEggsAlertTag) {
        if (buttonIndex == 1) {
            retryAction(nullptr);
        }
        return;
    }
    if (buttonIndex == 0) {
        return;
    }
    // The lookup by key needs an object, so the shape is checked first; other data or a missing
    // key gives an empty address, which still goes to the page maker.
    std::string runUrl = alert.userInfo().is_object() ? alert.userInfo().value("run_url", "") : "";
    const auto& maker = giftEggs().pageMaker;
    auto web = maker ? maker(runUrl) : nullptr;
    if (!web) {
        return; // a page that is not ours is never opened
    }
    titleStr_ = "活动";
    if (auto label = viewTitle_.lock()) {
        label->setHidden(false);
    }
    core::NotificationCenter::defaultCenter().post("notification_eggView");
    if (auto nav = navigationController()) {
        nav->pushViewController(web, true);
    }
}

// ---- MWListViewController ----

MWListViewController::MWListViewController()
    : ropeView_(std::make_shared<MWRopeView>(ui::Rect(0, 0, 320, 61))) {}

MWListViewController::~MWListViewController() {
    // The delegate is cleared before cancelling, so that a cancel that reports back finds nobody
    // instead of a half-destroyed screen.
    if (action_) {
        action_->setActionDelegate({});
        action_->cancel();
    }
}

// Made on demand and kept until releaseAction, so the type set by one caller and the start that
// follows concern the same object.
std::shared_ptr<MWBaseAction> MWListViewController::action() {
    if (!action_) {
        action_ = std::make_shared<MWBaseAction>();
        action_->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWListViewController>(shared_from_this())));
    }
    return action_;
}

void MWListViewController::releaseAction() {
    // The member is emptied before the action is cancelled, so the next call of action() makes a
    // new one.
    if (auto a = std::exchange(action_, nullptr)) {
        a->setActionDelegate({});
        a->cancel();
    }
    if (loadingView_) {
        loadingView_->hidden();
    }
    // A request cut off midway goes back to idle, which lets the next appearance ask again.
    // Results and errors set their own state before calling this, so that state survives.
    if (actionState_ == StateRequesting) {
        actionState_ = StateIdle;
    }
}

void MWListViewController::showLoadingView() {
    // The view is made once and reused until loadingHidden drops it.
    if (!loadingView_) {
        loadingView_ = MWLoadingView::create(view()->bounds());
    }
    loadingView_->setBackgroundColor(ui::Color::clear());
    view()->addSubview(loadingView_);
    loadingView_->setDelegate(
        std::weak_ptr<MWLoadingDelegate>(std::static_pointer_cast<MWListViewController>(shared_from_this())));
    loadingView_->startAnimation();
}

void MWListViewController::loadingHidden() {
    if (loadingView_) {
        loadingView_->removeFromSuperview();
        loadingView_.reset();
    }
}

// v is the view that asked for the retry and is removed; it may be null, as when the request comes
// from an alert.
void MWListViewController::retryAction(const ui::ViewPtr& v) {
    if (v) {
        v->removeFromSuperview();
    }
    removeErrTips();
    showLoadingView();
    auto a = action();
    // Set before start, so that an answer arriving during the call is not overwritten by the
    // requesting state.
    actionState_ = StateRequesting;
    a->start();
}

void MWListViewController::reloadTableViewDataSource() {
    auto a = action();
    a->setActionType(kNextPageType);
    // onAction reads this to tell a further page from a first load, so it must be set before the
    // request starts.
    reloading_ = true;
    a->start();
}

void MWListViewController::doneLoadingTableViewData() {
    reloading_ = false;
    if (footer_ && tableView()) {
        footer_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView());
    }
}

void MWListViewController::removeErrTips() {
    for (int tag : {kErrorTag, 102, 103}) {
        // Several views may carry the same tag, hence the loop. The search can also find the view
        // itself, and since removing that would not end the loop, it breaks off there.
        while (auto v = view()->viewWithTag(tag)) {
            if (v == view()) break;
            v->removeFromSuperview();
        }
    }
}

void MWListViewController::showErrorView(const std::string& text, bool canTap) {
    auto empty = MWEmptyView::initWithContent(text, canTap);
    ui::Rect f = view()->frame();
    // The origin is zero because the frame of the view is given in its parent's coordinates, while
    // the empty view lies inside it.
    empty->setFrame(ui::Rect(0, 0, f.width(), f.height()));
    empty->setEmptyViewTouchDelegate(std::weak_ptr<MWEmptyViewTouchDelegate>(
        std::static_pointer_cast<MWListViewController>(shared_from_this())));
    empty->setTag(kErrorTag);
    view()->addSubview(empty);
}

void MWListViewController::viewWillAppear(bool animated) {
    MWTableViewController::viewWillAppear(animated);
    std::weak_ptr<MWListViewController> weak =
        std::static_pointer_cast<MWListViewController>(shared_from_this());
    // Listens only while on screen: viewWillDisappear drops the token, and each appearance
    // registers anew.
    downloadObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        MWDownLoadManager::kDidAddedNewDownloadTaskFinishedNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) {
                self->forceRefreshLocalFlag();
            }
        });
    // A loaded list, or one the screen supplies itself, is not requested again. After a failure
    // the request is repeated, unless rows are still visible.
    if (actionState_ == StateLoaded || actionState_ == StateOwnList) {
        return;
    }
    if (tableView() && !tableView()->visibleCells().empty()) {
        return;
    }
    showLoadingView();
    actionState_ = StateRequesting;
    auto a = action();
    a->setActionType(kFirstRequestType);
    a->start();
}

void MWListViewController::viewWillDisappear(bool animated) {
    MWTableViewController::viewWillDisappear(animated);
    downloadObserver_.reset();
    // Finished states are kept; anything else becomes idle, because the request behind it is
    // cancelled a few steps below.
    if (actionState_ != StateLoaded && actionState_ != StateFailed && actionState_ != StateOwnList) {
        actionState_ = StateIdle;
    }
    removeErrTips();
    releaseAction();
    doneLoadingTableViewData();
    // Also lets the table scroll again, which an open menu had switched off.
    removePopMenu();
}

void MWListViewController::onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) {
    actionState_ = StateLoaded;
    // The old size and the paging mark are taken now, since the rows are replaced just below and
    // doneLoadingTableViewData clears reloading_.
    size_t before = itemArray_.size();
    bool wasNextPage = reloading_;
    itemDictionary_.clear();
    // The answer may be a list object, a plain array or a dictionary, tried in that order; any
    // other kind counts as no rows.
    if (auto list = data.as<MWListInfo>()) {
        // A const read: entries that another screen shares are copied once here, not twice.
        itemArray_ = list->isUseFilter() ? list->filteredResult() : list->result();
        countInNet_ = list->countInNet();
    } else if (auto array = data.as<MWCacheArray>()) {
        itemArray_ = *array;
    } else if (auto dictionary = data.as<MWCacheDictionary>()) {
        itemDictionary_ = *dictionary;
        // The dictionary is kept whole, and the rows come from its "ArrayList" entry. If that
        // entry is missing or is not an array, the list is empty.
        auto it = dictionary->find("ArrayList");
        auto inner = it == dictionary->end() ? nullptr : it->second.as<MWCacheArray>();
        itemArray_ = inner ? *inner : MWBaseTableViewController::Items{};
    } else {
        itemArray_.clear();
    }
    auto table = tableView();
    // Without rows, requestNullData takes over and the paging steps below are skipped.
    if (itemArray_.empty()) {
        releaseAction();
        doneLoadingTableViewData();
        requestNullData();
        return;
    }
    // The rope view is put behind the table when the first rows arrive and left there by later
    // results.
    if (table && ropeView_->superview() != view()) {
        view()->insertSubviewBelow(ropeView_, table);
    }
    doneLoadingTableViewData();
    if (table) {
        table->reloadData();
    }
    releaseAction();
    // A next page that brings nothing ends paging whatever the total says.
    bool ended = static_cast<int64_t>(itemArray_.size()) >= countInNet_ ||
                 (wasNextPage && itemArray_.size() <= before);
    // Each result replaces the rows, so a further page must come with those already held. With a
    // total of 50, going from 20 to 40 rows keeps the footer, reaching 50 ends paging, and staying
    // at 20 ends it as well.
    if (ended) {
        if (footer_) {
            footer_->removeFromSuperview();
        }
        // Must run before the footer is let go, as it reports the end of loading to it.
        doneLoadingTableViewData();
        footer_.reset();
    } else if (!footer_ && table) {
        // More rows are to come but no footer exists, so one is placed under the content. The
        // table was reloaded above, so its size belongs to the new rows.
        table->numberOfSections();
        ui::Rect tb = table->bounds();
        footer_ = std::make_shared<MWLoadMoreFooterView>(
            ui::Rect(0, table->contentSize().height, tb.width(), tb.height()));
        footer_->setDelegate(std::weak_ptr<MWLoadMoreFooterDelegate>(
            std::static_pointer_cast<MWListViewController>(shared_from_this())));
        footer_->setBackgroundColor(ui::Color::clear());
        footer_->setTag(kFooterTag);
        table->addSubview(footer_);
    }
}

void MWListViewController::onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) {
    // Set before releaseAction, which would otherwise turn the requesting state into idle.
    actionState_ = StateFailed;
    releaseAction();
    loadingHidden();
    doneLoadingTableViewData();
    auto table = tableView();
    if (table) {
        table->reloadData();
    }
    doneLoadingTableViewData();
    bool serviceDomain = error.domain == "com.garrow.service";
    // This answer means that there is nothing to show, so the view cannot be tapped for a retry,
    // and it appears even if rows are visible.
    if (serviceDomain && error.code == -7) {
        if (table) {
            table->setTableHeaderView(nullptr);
        }
        showErrorView(kNoContentText, false);
        return;
    }
    // Rows already on screen are worth more than an error text, so a failed further page leaves
    // them alone.
    if (table && !table->visibleCells().empty()) {
        return;
    }
    showErrorView(serviceDomain && error.code == -4 ? kNoNetworkText : kReadFailedText, true);
}

// A row outside the list gives an empty value, so callers need no range check of their own.
MWCacheValue MWListViewController::objectAtRow(int row) const {
    return row >= 0 && static_cast<size_t>(row) < itemArray_.size() ? itemArray_[static_cast<size_t>(row)]
                                                                    : MWCacheValue{};
}

std::shared_ptr<ui::TableViewCell> MWListViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCell("Cell");
    if (!cell) {
        cell = tableViewCellForRowAtIndexPath(ip, "Cell");
    }
    // The tag depends on the row's place and the length of the list, so a reused cell gets it
    // anew. A negative row is raised to 0 first; converted directly, -1 would become a huge index.
    cell->setTag(
        MWBaseTableViewController::positionTag(static_cast<size_t>(std::max(0, ip.row)), itemArray_.size()));
    updateTableViewCell(*cell, objectAtRow(ip.row));
    return cell;
}

void MWListViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    // Passes on one tap per appearance, so a quick second tap cannot open the same page twice.
    // doCell is outside this gate and runs for each tap on a cell that is present.
    if (cellSelected_) {
        didSelectedAtObject(objectAtRow(ip.row));
        cellSelected_ = false;
    }
    if (auto cell = table.cellForRowAtIndexPath(ip)) {
        doCell(cell);
    }
}

void MWListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    MWTableViewController::scrollViewDidScroll(scrollView);
    double y = scrollView.contentOffset().y;
    // The rope grows and shrinks by the distance scrolled since the last call: pulling the table
    // from y 0 to -30 makes it 30 points longer, and scrolling back takes them off again.
    ropeViewHeight_ -= y - lastScrollOffsetY_;
    lastScrollOffsetY_ = y;
    ropeView_->setFrame(ui::Rect(0, 0, ropeView_->frame().width(), ropeViewHeight_));
    // Movement of a scroll view other than the table must not drive the load-more footer.
    if (footer_ && &scrollView == tableView().get()) {
        footer_->loadMoreScrollViewDidScroll(scrollView);
    }
}

void MWListViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) {
    MWTableViewController::scrollViewDidEndDragging(scrollView, willDecelerate);
    if (footer_ && &scrollView == tableView().get()) {
        footer_->loadMoreScrollViewDidEndDragging(scrollView);
    }
}

// ---- Downloads and the library ----

void MWListViewController::setListChooserFactory(ListChooserFactory factory) {
    listChooserFactory() = std::move(factory);
}

// One story that is not in the library is enough to enable the button, so the search stops there.
// Reaching the end means nothing is left to download; an empty list ends there too and disables
// the button.
void MWListViewController::checkAllDownLoadButtonEnable() {
    auto table = tableView();
    auto header = table ? table->tableHeaderView() : nullptr;
    auto button =
        header ? std::dynamic_pointer_cast<ui::Button>(header->viewWithTag(kAllDownloadButtonTag)) : nullptr;
    if (!button) {
        return;
    }
    auto engine = MWDownLoadManager::sharedInstance();
    for (const auto& item : itemArray_) {
        auto story = item.as<MWAStory>();
        if (!story) {
            return; // a list that is not only stories leaves the button as it is
        }
        if (!engine->isInMyStoryList(story)) {
            button->setImageNamed(kAllDownloadImage);
            button->setEnabled(true);
            return;
        }
    }
    button->setImageNamed(kAllHasDownloadImage);
    button->setEnabled(false);
}

void MWListViewController::showDownloadProgressAlert() {
    auto alert = MWShowAllDownloaAlert::sharedInstance();
    alert->setDelegate(std::weak_ptr<allDownloadDelegate>(
        std::static_pointer_cast<MWListViewController>(shared_from_this())));
    alert->showAlert();
    // The alert is shared, so progress left by an earlier batch is set back to zero.
    alert->setDownloadProgress(0);
}

void MWListViewController::updateLocalFlag() {
    auto table = tableView();
    if (!table) {
        return;
    }
    // Rows off screen are skipped; they are filled again when they scroll in.
    for (const auto& cell : table->visibleCells()) {
        if (auto storyCell = std::dynamic_pointer_cast<MWStoryCell>(cell)) {
            storyCell->updateLocalFlag();
        }
    }
}

void MWListViewController::forceRefreshLocalFlag() {
    checkAllDownLoadButtonEnable();
    updateLocalFlag();
    if (auto table = tableView()) {
        table->reloadData();
    }
}

void MWListViewController::storyCell(const std::shared_ptr<MWStoryCell>& cell, const ui::ImagePtr& image) {
    // Any open menu is closed first, so there is at most one, and the scroll lock belongs to it.
    removePopMenu();
    addPopMenuToStoryCell(cell, image);
}

void MWListViewController::addPopMenuToStoryCell(const std::shared_ptr<MWStoryCell>& cell,
                                                 const ui::ImagePtr& image) {
    auto table = tableView();
    if (!table || !cell) {
        return;
    }
    const double screenHeight = ui::Screen::main().bounds().height();
    const double offsetY = table->contentOffset().y;
    const double cellTop = cell->frame().y();
    // Row positions count from the top of the content, so the scroll offset is added back: a row
    // at 400 in a list scrolled by 100 stands 300 down the screen, leaving 180 of 480 before the
    // two constants are taken off. If less than kHeaderHeight remains, the menu opens upwards.
    const double spaceBelow = screenHeight - cellTop + offsetY - kRowHeight - kHeaderHeight;
    const bool above = spaceBelow < kHeaderHeight;
    // The menu starts 50 points above or below the top of the row: for a row at 400 that is 350 or
    // 450.
    auto menu = MWPopUpMenuView::initWithFrame(ui::Rect(0, above ? cellTop - 50 : cellTop + 50, 320, 58));
    menu->setIsShowUP(above);

    auto self = std::static_pointer_cast<MWListViewController>(shared_from_this());
    // An invisible button over the visible part closes the menu when touched outside it. It starts
    // at the scroll offset because it lies inside the table, and scrolling is locked so that it
    // keeps covering the screen. The menu is added after it and so stays on top.
    auto closer = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, offsetY, 320, screenHeight - 70));
    closer->setBackgroundColor(ui::Color::clear());
    closer->setTag(kPopMenuCloseButtonTag);
    closer->addTarget(self, &MWListViewController::removePopMenu, ui::ControlEventTouchDown);
    table->addSubview(closer);
    table->setScrollEnabled(false);

    menu->setStory(cell->storyData());
    menu->setStoryImage(image);
    menu->setDelegate(std::weak_ptr<MWPopMenuDelegate>(self));
    menu->setTag(kPopMenuTag);
    menu->setAlpha(1);
    table->addSubview(menu);
    menu->popMenuShow();
}

void MWListViewController::removePopMenu() {
    auto table = tableView();
    if (!table) {
        return;
    }
    for (int tag : {kPopMenuCloseButtonTag, kPopMenuTag}) {
        while (auto v = table->viewWithTag(tag)) {
            if (v == table) break;
            v->removeFromSuperview();
        }
    }
    // Runs even when no menu was found, so the lock cannot outlast the menu.
    table->setScrollEnabled(true);
}

void MWListViewController::popMenuDownload(const std::shared_ptr<MWAStory>& story,
                                           const ui::ImagePtr& image) {
    if (!story) {
        return;
    }
    auto engine = MWDownLoadManager::sharedInstance();
    // The engine's own alert can stop the download of an audio story. For a video the engine is
    // not asked at all.
    if (!story->isVideoItem() && engine->showDownloadAlert()) {
        return;
    }
    // A story already in the library is not queued or counted again; the menu just closes.
    if (!engine->isInMyStoryList(story)) {
        story->setBIsInLocal(true);
        engine->addNewDownLoadTask(story);
        MWUtilityClass::setTabBarBadgeNumber(1);
        stroyDownloadAnimation(story, image);
        MWMyStoryBadgeHelper::addDownloadingBadgeCounts(1);
        // A video raises two counters, the general one above and its own.
        if (story->isVideoItem()) {
            MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(1);
        }
        if (auto table = tableView()) {
            table->reloadData();
        }
    }
    removePopMenu();
}

void MWListViewController::popMenuFavorite(const std::shared_ptr<MWAStory>&) {
    removePopMenu();
}

void MWListViewController::popMenuAddTo(const std::shared_ptr<MWAStory>& story) {
    const auto& factory = listChooserFactory();
    // The factory is called only if both the story and the factory exist. If either is missing, or
    // no chooser comes back, the menu closes without opening a page.
    if (auto chooser = story && factory ? factory(story) : nullptr) {
        if (auto nav = navigationController()) {
            nav->pushViewController(chooser, true);
        }
    }
    removePopMenu();
}

void MWListViewController::stroyDownloadAnimation(const std::shared_ptr<MWAStory>& story,
                                                  const ui::ImagePtr& image) {
    auto table = tableView();
    if (!image || !story || !table) {
        return;
    }
    // Matches by isEqual and not by pointer, since the menu's story may be another object than the
    // one in the list.
    auto it = std::find_if(itemArray_.begin(), itemArray_.end(), [&](const MWCacheValue& item) {
        auto s = item.as<MWAStory>();
        return s && s->isEqual(story.get());
    });
    if (it == itemArray_.end()) {
        return;
    }
    // The picture flies over the view and not inside the table, so the scroll offset is
    // subtracted: for index 2 and an offset of 40 the start is two row heights plus 45.
    const double index = static_cast<double>(it - itemArray_.begin());
    auto flight = ParabolaView::initWithImg(
        image, ui::Size{41, 41}, ui::Point{52, index * kRowHeight - table->contentOffset().y + 85});
    view()->addSubview(flight);
    flight->startRuning();
}
