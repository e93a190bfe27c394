/*
 * Keeps one flat array of entries, dataArray_, drawn three to a row and filled first from the
 * contest cache, then from the server. A header or footer pull stores refreshMode_ and leads
 * through refreshData to one MWRanklistAction; starting another cancels the one before. The answer
 * reaches one of the two onAction methods, which drops the action and, for a page with entries,
 * replaces or extends the array by that mode, stores the result and decides on the footer. While
 * showLoadingOrErrorView_ is set, the table reports no rows, so nothing shows behind the waiting
 * or error view.
 */
#include "app/contest/screens/MWRankListController.h"

#include <algorithm>
#include <cmath>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/contest/screens/MWRankClassEvents.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/player/MWPlayerManager.h"
#include "platform/ui/NavigationController.h"

MWRankListController::MWRankListController() {
    setHidesBottomBarWhenPushed(true);
}

MWRankListController::~MWRankListController() {
    // Detaches a running request from the screen before the members go. cancelAction does not use
    // shared_from_this, which would fail during destruction.
    cancelAction();
}

// Works out the page size and start for a class. With lastID 900, ctype 1 and type 2 give {51, 0},
// ctype 1 and type 1 give {21, 900}, ctype 2 gives {21, 900} for any type, and another ctype gives
// {21, 0}. Where lastid is fixed at 0, the request starts from the beginning whatever is already
// shown.
MWRankListController::PageRequest MWRankListController::pageRequest(int32_t ctype, int32_t type,
                                                                    int32_t lastID) {
    if (ctype == 1) {
        if (type == 2 || type == 3) {
            return {51, 0};
        }
        return {21, lastID};
    }
    if (ctype == 2) {
        return {21, lastID};
    }
    return {21, 0};
}

// Depends on the class alone, not on its entries, so the first row is tall even while the array is
// empty.
bool MWRankListController::hasTopRow() const {
    return rankClass_ && (rankClass_->type == 2 || rankClass_->type == 3);
}

void MWRankListController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    auto self = std::dynamic_pointer_cast<MWRankListController>(shared_from_this());
    const ui::Rect b = view()->bounds();
    listView_ = BGVBaseListView::create(ui::Rect(0, 0, b.width(), b.height()),
                                        std::static_pointer_cast<ui::TableViewDataSource>(self),
                                        std::static_pointer_cast<ui::TableViewDelegate>(self));
    listView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    listView_->setRefreshDelegate(std::static_pointer_cast<BGVRefreshHeaderAndFooterDelegate>(self));
    listView_->setUseHeaderRefreshView(true);
    view()->addSubview(listView_);
    if (rankClass_) {
        // The cached page fills the array before the first reload. The cast drops items that are
        // not MWGVMetaData, because the rest of the screen relies on that type. The footer is not
        // decided here but after an answer with data.
        if (auto cached = BGVCacheHelper::getRankDataByID(rankClass_->baseID)) {
            cachedTotal_ = cached->total;
            for (const auto& item : cached->itemList) {
                if (auto entry = std::dynamic_pointer_cast<MWGVMetaData>(item)) {
                    dataArray_.push_back(entry);
                }
            }
        }
    }
    listView_->reloadData();
    autoRefresh_ = true;
}

void MWRankListController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    // Cleared before the reload below, otherwise the table would still report no rows after an
    // error view was taken down in viewWillDisappear.
    showLoadingOrErrorView_ = false;
    setNavBarTitle(rankClass_ && rankClass_->title ? *rankClass_->title : std::string());
    // A list hidden while its first page ran (see viewWillDisappear) shows again on return.
    listView_->setHidden(false);
    listView_->reloadData();
    if (autoRefresh_) {
        // viewDidLoad sets the flag once, so coming back from a pushed page reloads the rows but
        // does not fetch again.
        autoRefresh_ = false;
        listView_->refresh();
    }
}

void MWRankListController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    removeEmptyView();
    // The request is not cancelled here and may still answer while the screen is away. The list is
    // hidden just when there is nothing to show yet; with entries loaded it stays as it is.
    if (dataArray_.empty() && action_) {
        listView_->setHidden(true);
    }
}

std::shared_ptr<MWEmptyView> MWRankListController::emptyView() {
    if (!isViewLoaded()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<MWEmptyView>(view()->viewWithTag(kEmptyViewTag));
}

// Clearing the delegate after cancel() keeps a late answer of the old request from reaching
// onAction, where it would reset the newer action_ and mix its entries in. Does nothing when no
// request is running.
void MWRankListController::cancelAction() {
    if (action_) {
        action_->cancel();
        action_->setActionDelegate({});
        action_.reset();
    }
}

void MWRankListController::didStartHeaderRefresh() {
    cancelAction();
    listView_->resetFooterRefreshView();
    // refresh() does not store the mode itself, so it has to be set here first: onAction reads it
    // to choose between replacing (2) and appending (1).
    refreshMode_ = 2;
    refresh(2);
}

void MWRankListController::didStartFooterRefresh() {
    cancelAction();
    listView_->resetHeaderRefreshView();
    refreshMode_ = 1;
    refresh(1);
}

void MWRankListController::refresh(int mode) {
    if (mode == 1) {
        // Load-more continues after the recordID of the last loaded entry. With no entries it
        // falls back to 0, the same as a first page.
        refreshData(dataArray_.empty() ? 0 : dataArray_.back()->recordID);
    } else {
        refreshData(0);
    }
}

void MWRankListController::refreshData(int32_t lastID) {
    cancelAction();
    if (!rankClass_) {
        return;
    }
    const PageRequest page = pageRequest(rankClass_->ctype, rankClass_->type, lastID);
    action_ = std::make_shared<MWRanklistAction>(rankClass_->baseID, page.percount, page.lastid);
    // The delegate is set and action_ is stored before start(), so an answer that comes at once
    // would still find both in place.
    action_->setActionDelegate(std::static_pointer_cast<MWBaseActionDelegate>(
        std::dynamic_pointer_cast<MWRankListController>(shared_from_this())));
    action_->setStamp(0);
    action_->start();
}

void MWRankListController::onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) {
    action_.reset();
    removeWaiting();
    removeEmptyView();
    showLoadingOrErrorView_ = false;
    auto page = data.as<MWGVData>();
    // A page without entries changes nothing that is shown or stored, even on a refresh: old
    // entries are cleared only once there are new ones to take their place.
    if (page && !page->itemList.empty()) {
        if (refreshMode_ == 2) {
            dataArray_.clear();
        }
        refreshMode_ = 0;
        for (const auto& item : page->itemList) {
            if (auto entry = std::dynamic_pointer_cast<MWGVMetaData>(item)) {
                dataArray_.push_back(entry);
            }
        }
        // Must follow the append, because it stores the whole of dataArray_ and not just this
        // page. With 21 entries shown and a load-more of 21, 42 are stored.
        storeLoadedEntries(page);
    } else {
        refreshMode_ = 0;
    }
    listView_->resetHeaderRefreshView();
    listView_->resetFooterRefreshView();
    decideFooter();
}

void MWRankListController::storeLoadedEntries(const std::shared_ptr<MWGVData>& page) {
    if (!rankClass_) {
        return;
    }
    // The store writes on its queue; the footer rule reads the total of what was just stored from here.
    cachedTotal_ = page->total;
    // The answer is copied before its item list is swapped for the full array, so the page object
    // that was delivered keeps its own items. Its other fields go into the cache with the longer
    // list.
    auto stored = std::make_shared<MWGVData>(*page);
    stored->itemList.assign(dataArray_.begin(), dataArray_.end());
    BGVCacheHelper::setRankData(stored, rankClass_->baseID);

    // Capped by the array's size so that the end iterator stays in range: 7 entries give 7
    // children, 42 give 10.
    const size_t first = std::min<size_t>(dataArray_.size(), kFirstEntriesOfClass);
    std::vector<std::shared_ptr<MWGVMetaData>> children(
        dataArray_.begin(), dataArray_.begin() + static_cast<std::ptrdiff_t>(first));
    rankClass_->storyChildren = children;

    // The cached class list is a shared memory copy: never change it in place, store a changed copy.
    if (auto cachedList = BGVCacheHelper::getRankList()) {
        auto copy = std::make_shared<MWGVData>(*cachedList);
        bool found = false;
        for (auto it = copy->classList.rbegin(); it != copy->classList.rend(); ++it) {
            if (*it && (*it)->baseID == rankClass_->baseID) {
                // Copying the list duplicates just the pointers to its classes, so the class
                // itself is cloned as well before its children change. The search runs from the
                // back and stops at the first match, so of several classes with one baseID the
                // last is replaced.
                auto changed = std::make_shared<MWRankClassMetaData>(**it);
                changed->storyChildren = children;
                *it = changed;
                found = true;
                break;
            }
        }
        // A class that is not in the cached list leaves that list unwritten.
        if (found) {
            BGVCacheHelper::setRankList(copy);
        }
    }
}

// With a total of 60, 42 loaded entries keep the footer and 60 remove it; without a total there is
// no footer. Types 2 and 3 never get one: for ctype 1 their requests start at lastid 0, so a
// load-more would append the first page again.
void MWRankListController::decideFooter() {
    bool more = false;
    if (rankClass_ && rankClass_->type == 1 && cachedTotal_) {
        more = dataArray_.size() < *cachedTotal_;
    }
    listView_->setUseFooterRefreshView(more);
}

void MWRankListController::onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) {
    action_.reset();
    if (error.code == 41) {
        listView_->setUseFooterRefreshView(false);
    }
    listView_->resetHeaderRefreshView();
    listView_->resetFooterRefreshView();
    removeWaiting();
    // The failed pull's mode is forgotten and dataArray_ is left alone, so what was loaded stays
    // on screen.
    refreshMode_ = 0;
    const bool offline = error.domain == "com.garrow.service" && error.code == -4;
    if (dataArray_.empty()) {
        showErrorView(offline ? kNoNetworkText : kLoadFailedText, true);
    } else {
        MWDownLoadAlertView::sharedAlertView()->showDownLoadCompleteAlertWithString(kToastText);
        MWDownLoadAlertView::showAlert();
    }
}

void MWRankListController::showErrorView(const std::string& text, bool canTap) {
    // Taking down an earlier empty view first keeps a single one under the tag when failures
    // follow each other.
    removeEmptyView();
    auto empty = MWEmptyView::initWithContent(text, canTap);
    empty->setImageName("zirudazijianying_brown.png");
    empty->update();
    empty->setEmptyViewTouchDelegate(std::static_pointer_cast<MWEmptyViewTouchDelegate>(
        std::dynamic_pointer_cast<MWRankListController>(shared_from_this())));
    empty->setTag(kEmptyViewTag);
    const ui::Rect b = view()->bounds();
    empty->setFrame(ui::Rect(0, 0, b.width(), b.height()));
    view()->addSubview(empty);
    showLoadingOrErrorView_ = true;
    listView_->reloadData();
}

void MWRankListController::removeEmptyView() {
    if (!isViewLoaded()) {
        return;
    }
    // Loops because viewWithTag returns one view at a time; each removal lets the next lookup find
    // another one or end the loop.
    while (auto v = view()->viewWithTag(kEmptyViewTag)) {
        v->removeFromSuperview();
    }
}

void MWRankListController::showWaiting() {
    removeWaiting();
    waitingView_ = MWNewLoadingView::create();
    const ui::Rect b = view()->bounds();
    waitingView_->setFrame(ui::Rect(0, 0, b.width(), b.height()));
    view()->addSubview(waitingView_);
    showLoadingOrErrorView_ = true;
    listView_->reloadData();
}

void MWRankListController::removeWaiting() {
    if (waitingView_) {
        waitingView_->removeFromSuperview();
        waitingView_.reset();
    }
}

void MWRankListController::touchEmptyView() {
    removeEmptyView();
    showWaiting();
    // No refreshMode_ is set. onAction puts the empty view up only while dataArray_ is empty, so
    // appending the new page gives the same result as replacing.
    refreshData(0);
}

int MWRankListController::numberOfRowsInSection(ui::TableView& table, int) {
    if (showLoadingOrErrorView_) {
        return 0;
    }
    // Rounds up to whole rows, then pads to a screenful. With 7 entries and a table 568 high,
    // filled is 3 and screenful is 5, so 5 rows are shown and the last two hold blank tiles.
    const int filled = static_cast<int>((dataArray_.size() + 2) / 3);
    const int screenful = static_cast<int>(std::floor(table.bounds().height() / kRowHeight));
    return std::max(filled, screenful);
}

double MWRankListController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return ip.row == 0 && hasTopRow() ? kTopRowHeight : kRowHeight;
}

std::shared_ptr<ui::TableViewCell> MWRankListController::cellForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& ip) {
    auto self = std::static_pointer_cast<BGVCellClickedDelegate>(
        std::dynamic_pointer_cast<MWRankListController>(shared_from_this()));
    const int32_t type = rankClass_ ? rankClass_->type : 1;
    std::string identifier;
    std::shared_ptr<BGVBaseCell> cell;
    // Each layout passes its own identifier, so a dequeued cell has the class that the row needs.
    // When none can be reused, or the cast fails, maker builds a new one.
    auto reuse = [&](const char* name, auto maker) {
        identifier = name;
        cell = std::dynamic_pointer_cast<BGVBaseCell>(table.dequeueReusableCell(identifier));
        if (!cell) {
            cell = maker();
        }
    };
    if (type == 3) {
        if (ip.row == 0) {
            reuse("RecoTowerFirst",
                  [&] { return BGVBaseCell::create<BGVRecoTowerTopCell>(self, "RecoTowerFirst"); });
        } else {
            reuse("RecoTowerCommon",
                  [&] { return BGVBaseCell::create<BGVRecoTowerCommonCell>(self, "RecoTowerCommon"); });
        }
    } else if (type == 2) {
        if (ip.row == 0) {
            reuse("HotTowerFirst",
                  [&] { return BGVBaseCell::create<BGVHotTowerTopCell>(self, "HotTowerFirst"); });
        } else {
            reuse("HotTowerCommon",
                  [&] { return BGVBaseCell::create<BGVHotTowerCommonCell>(self, "HotTowerCommon"); });
        }
    } else {
        // Newest classes, and classes of a type without a tower of its own, show plain rows of three.
        reuse("Common", [&] { return BGVBaseCell::create<BGVHotTowerCommonCell>(self, "Common"); });
    }
    cell->setDelegate(self);
    // A reused cell may come from another row, so its views are reset before the new shading and
    // data are applied.
    cell->resetCellViews();
    cell->setIsWhiteNoneImageFirst(ip.row % 2 == 0);
    const std::shared_ptr<MWGVBaseCellView> tiles[] = {cell->leftCellView(), cell->midCellView(),
                                                       cell->rightCellView()};
    for (size_t i = 0; i < 3; ++i) {
        // The top row also holds three entries, so one formula serves all rows: row 0 takes
        // entries 0 to 2, and the middle tile of row 2 takes entry 7.
        const size_t index = static_cast<size_t>(ip.row) * 3 + i;
        std::shared_ptr<MWParticipatedData> entry;
        if (index < dataArray_.size()) {
            entry = dataArray_[index];
        } else {
            // Past the end the tile gets a fresh blank entry in place of a null pointer. It is not
            // in dataArray_, so for ctype 1 a tap on it finds no match in onClickCellView and does
            // nothing.
            entry = std::make_shared<MWGVMetaData>();
        }
        tiles[i]->setData(entry);
        if (type != 2 && type != 3) {
            if (auto common = std::dynamic_pointer_cast<BGVHotCommonCellView>(tiles[i])) {
                common->setShowGoodView(false);
            }
        }
    }
    return cell;
}

void MWRankListController::onClickCellView(const std::shared_ptr<MWGVBaseCellView>& tile) {
    if (!tile || !rankClass_) {
        return;
    }
    auto nav = navigationController();
    if (!nav) {
        return;
    }
    auto& hooks = MWContestScreenHooks::shared();
    if (rankClass_->ctype == 1) {
        // Matches by pointer, not by recordID, so the position is that of the very object the tile
        // shows. It becomes recordIndex, the starting place in playList, which is filled from the
        // same array.
        auto it = std::find_if(dataArray_.begin(), dataArray_.end(),
                               [&](const std::shared_ptr<MWGVMetaData>& e) { return e == tile->data(); });
        if (it == dataArray_.end()) {
            return;
        }
        if (hooks.playEntries) {
            MWEntryPlayRequest request;
            request.playList = dataArray_;
            request.recordIndex = static_cast<int>(it - dataArray_.begin());
            request.rankId = rankClass_->baseID;
            hooks.playEntries(*nav, request);
            // The entry page plays now: no story of the catalogue is the playing one any more.
            MWPlayerManager::sharedInstance()->setPlayingStoryId(std::nullopt);
        }
        reportRankClassPlayEvent(rankClass_->type);
    } else if (rankClass_->ctype == 2) {
        if (hooks.openUserPage) {
            hooks.openUserPage(*nav, tile->data()->authorID, false);
        }
    }
}
