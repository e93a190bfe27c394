/*
 * Provides the ranking pages of a contest: a base view with loading and error overlays, the row
 * cell, and a list page specialised as hot, new and total. A page first shows what
 * MWMatchRankDataManager has cached, then requests data through action_ (first page) or
 * moreAction_ (next page), and the answers update items_, the cache and the list. One flag shared
 * by both overlays empties the list while either is up. The pages must be created through
 * initWithFrame, because the list is built only after construction and nearly every later call
 * uses it.
 */
#include "app/contest/page/MWGVBaseView.h"

#include <algorithm>

#include "app/contest/MWMatchRankAction.h"
#include "app/contest/MWMatchRankDataManager.h"
#include "app/home/discover/MWRankStoryCell.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

// ---- MWGVBaseView ----

MWGVBaseView::MWGVBaseView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
}

void MWGVBaseView::didDisappear() {
    observations_.clear();
}

void MWGVBaseView::showLoadingView() {
    // Runs first because it also clears the flag; a repeated call therefore leaves one loading
    // view, and the flag set below stays set.
    hideLoadingView();
    loadingView_ = MWNewLoadingView::create();
    loadingView_->setFrame(ui::Rect(0, 0, bounds().width(), bounds().height()));
    // Touches pass through the loading view to what lies beneath it.
    loadingView_->setUserInteractionEnabled(false);
    addSubview(loadingView_);
    showLoadingOrErrorView_ = true;
    reloadList();
}

void MWGVBaseView::hideLoadingView() {
    if (loadingView_) {
        loadingView_->removeFromSuperview();
        loadingView_.reset();
    }
    // Cleared even when no loading view exists. The error view uses the same flag, so a caller
    // that wants an error view must hide the loading view before showing it.
    showLoadingOrErrorView_ = false;
    reloadList();
}

std::shared_ptr<MWEmptyView> MWGVBaseView::errorView() {
    return std::dynamic_pointer_cast<MWEmptyView>(viewWithTag(kErrorViewTag));
}

void MWGVBaseView::showErrorView(const std::string& text, bool canTap) {
    // Removes an earlier error view and clears the flag, which is why the flag is set only further
    // down.
    removeEmptyView();
    auto view = MWEmptyView::initWithContent(text, canTap);
    view->setImageName("default_normal.png");
    view->update();
    view->setEmptyViewTouchDelegate(std::dynamic_pointer_cast<MWEmptyViewTouchDelegate>(shared_from_this()));
    view->setTag(kErrorViewTag);
    view->setFrame(ui::Rect(0, 0, bounds().width(), bounds().height()));
    addSubview(view);
    showLoadingOrErrorView_ = true;
    reloadList();
}

void MWGVBaseView::removeEmptyView() {
    while (auto view = viewWithTag(kErrorViewTag))
        view->removeFromSuperview();
    // The list is not reloaded here, so its rows return only with the next reload.
    showLoadingOrErrorView_ = false;
}

// ---- Rows ----

BGVAllListCellView::BGVAllListCellView(ui::Rect frame) : MWGVBaseCellView(frame) {}

void BGVAllListCellView::initCoverView() {
    imageView_->setFrame(ui::Rect(55, 2.5, 65, 65));
    recordNameLabel_ = ui::make<ui::Label>(ui::Rect(128, 10, 180, 18));
    recordNameLabel_->setFont(ui::Font::boldSystem(14));
    addSubview(recordNameLabel_);
    // Both names point to the same label, so a text set through either one shows in the row.
    titleLabel_ = recordNameLabel_;
    authorLabel_ = ui::make<ui::Label>(ui::Rect(128, 32, 120, 14));
    authorLabel_->setFont(ui::Font::system(12));
    addSubview(authorLabel_);
    ageLabel_ = ui::make<ui::Label>(ui::Rect(250, 32, 40, 14));
    ageLabel_->setFont(ui::Font::system(12));
    addSubview(ageLabel_);
    praiseLabel_ = ui::make<ui::Label>(ui::Rect(128, 50, 120, 14));
    praiseLabel_->setFont(ui::Font::system(12));
    addSubview(praiseLabel_);
    // As with the title, this is a second name for the same label, not another view.
    goodCountLabel_ = praiseLabel_;
    // The count is a praise count: the praise picture and word stand before it (placed with the count).
    goodTextLabel_ = ui::make<ui::Label>(ui::Rect(230, 50, 14, 14));
    goodTextLabel_->setFont(ui::Font::system(11));
    goodTextLabel_->setText(kPraiseWord);
    addSubview(goodTextLabel_);
    goodIcon_ = ui::make<ui::ImageView>(ui::Rect(216, 50.5, 13, 13));
    goodIcon_->setImageNamed("gv_zan");
    addSubview(goodIcon_);
}

std::optional<std::string> BGVAllListCellView::imageURL() const {
    return data_ ? data_->basepicurl : std::nullopt;
}

void BGVAllListCellView::refresh() {
    // Built anew on each refresh, because a reused cell can receive another rank; the result may
    // be null, in which case the row shows no number.
    if (rankView_) rankView_->removeFromSuperview();
    rankView_ = MWGetRankNumView::rankViewFrame(ui::Rect(0, 0, 50, 70), rankNum_);
    if (rankView_) addSubview(rankView_);
    // A row past the end of the ranking has no record or one with id 0, and shows one wide picture
    // instead of texts.
    const bool placeholder = !data_ || data_->recordID == 0;
    // Hidden state is set in both directions, so a reused cell neither keeps old texts on a
    // placeholder nor stays blank on a real entry.
    for (const auto& label : {recordNameLabel_, authorLabel_, ageLabel_, praiseLabel_, goodTextLabel_})
        label->setHidden(placeholder);
    goodIcon_->setHidden(placeholder);
    if (placeholder) {
        // The picture now spans x 55 to 315, covering the space of the texts.
        imageView_->setFrame(ui::Rect(55, 2.5, 260, 65));
        showPicture(noneImageName_, std::nullopt);
        return;
    }
    // Restores the square, since this cell may have served as a placeholder before.
    imageView_->setFrame(ui::Rect(55, 2.5, 65, 65));
    showPicture(defaultImageName_, imageURL());
    MWGVBaseCellView::refresh();
    // The age follows the author, 5 points after its text.
    auto size = authorLabel_->sizeThatFits(ui::Size{120, 14});
    ui::Rect author = authorLabel_->frame();
    // The width is capped at 120. A name 60 wide ends at 128 + 60 = 188 and puts the age at 193;
    // the longest puts it at 253.
    author.size.width = std::min(120.0, size.width);
    authorLabel_->setFrame(author);
    ui::Rect age = ageLabel_->frame();
    age.origin.x = author.maxX() + 5;
    ageLabel_->setFrame(age);
}

BGVAllListCell::BGVAllListCell(std::weak_ptr<BGVCellClickedDelegate> delegate, const std::string& reuseID)
    : BGVBaseCell(std::move(delegate), reuseID) {}

std::shared_ptr<BGVAllListCellView> BGVAllListCell::tile() const {
    return std::dynamic_pointer_cast<BGVAllListCellView>(leftCellView_);
}

void BGVAllListCell::initCellViews() {
    auto tile = MWGVBaseCellView::create<BGVAllListCellView>(ui::Rect(0, 0, 320, 70));
    // The row has a single tile, stored in the base's left slot, from which tile() casts it back.
    leftCellView_ = tile;
    addTile(tile);
}

void BGVAllListCell::resetCellViews() {
    if (auto t = tile()) {
        // Copies the cell's rank to the tile, so setRankNum must be called on the cell beforehand.
        t->setRankNum(rankNum_);
        t->setDefaultImageName("gv_tower_top_cell_default");
        t->setNoneImageName("waitingforyou_bg_view.png");
    }
}

void BGVAllListCell::tapImageView(const std::shared_ptr<ui::View>& tapped) {
    auto t = std::dynamic_pointer_cast<MWGVBaseCellView>(tapped);
    // A placeholder has nothing to play, so its tap ends here and does not reach the base handler.
    if (!t || !t->data() || t->data()->recordID == 0) return;
    BGVBaseCell::tapImageView(tapped);
}

// ---- MWMatchRankPageView ----

MWMatchRankPageView::MWMatchRankPageView(ui::Rect frame, std::shared_ptr<MWMatchData> data,
                                         int32_t clientType, double offset)
    : MWGVBaseView(frame), businessdata_(std::move(data)), clientType_(clientType), offset_(offset) {}

// Kept out of the constructor because shared_from_this() works only once a shared_ptr owns the
// page.
void MWMatchRankPageView::buildListView() {
    auto self = std::static_pointer_cast<MWMatchRankPageView>(shared_from_this());
    listView_ = BGVBaseListView::create(ui::Rect(0, 0, bounds().width(), bounds().height()),
                                        std::static_pointer_cast<ui::TableViewDataSource>(self),
                                        std::static_pointer_cast<ui::TableViewDelegate>(self));
    listView_->setRefreshDelegate(std::static_pointer_cast<BGVRefreshHeaderAndFooterDelegate>(self));
    listView_->setUseHeaderRefreshView(true);
    // Off until updatePullUp finds that more entries remain.
    listView_->setUseFooterRefreshView(false);
    listView_->setTopOffset(offset_);
    listView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(listView_);
    // The pull-down header's backdrop, behind the header and the rows, from its top to the content's top.
    auto table = listView_->tableView();
    auto backdrop = ui::make<ui::View>(ui::Rect(0, 0, table->bounds().width(), 0));
    backdrop->setTag(kHeaderBackdropTag);
    backdrop->setBackgroundColor(ui::Color::rgb(238, 238, 238)); // light: the header's grey texts read on it
    backdrop->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    backdrop->setUserInteractionEnabled(false);
    // Index 0 places the backdrop under every other subview of the table.
    table->insertSubview(backdrop, 0);
    placeHeaderBackdrop(*table);
}

std::shared_ptr<ui::View> MWMatchRankPageView::headerBackdrop() const {
    return listView_ ? listView_->tableView()->viewWithTag(kHeaderBackdropTag) : nullptr;
}

void MWMatchRankPageView::placeHeaderBackdrop(ui::ScrollView& table) {
    auto backdrop = table.viewWithTag(kHeaderBackdropTag);
    if (!backdrop) return;
    // At rest it fills the kHeaderBackdropRest points above the content (and the top offset); pulled
    // further, its top follows the content offset so that no gap opens above it.
    const double top = std::min(table.contentOffset().y, -kHeaderBackdropRest - offset_);
    // The height is -top, so the lower edge stays at y 0, where the content begins, however far
    // the list is pulled.
    backdrop->setFrame(ui::Rect(0, top, table.bounds().width(), -top));
}

void MWMatchRankPageView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    placeHeaderBackdrop(scrollView);
}

static int32_t matchRankPageGameID(const std::shared_ptr<MWMatchData>& data) {
    // Without a contest record the id 0 is used for both requests and cache.
    return data ? data->ID : 0;
}

std::shared_ptr<MWBaseAction> MWMatchRankPageView::makeFirstPageAction(uint32_t stamp) {
    const int32_t game = matchRankPageGameID(businessdata_);
    switch (clientType_) {
    case kMatchRankHot:
        return std::make_shared<MWMatchRankHotAction>(game, stamp);
    case kMatchRankNew:
        return std::make_shared<MWMatchRankNewRefreshAction>(game, stamp);
    // Any type other than hot and new is treated as the total ranking.
    default:
        return std::make_shared<MWMatchRankTotalAction>(game, stamp);
    }
}

void MWMatchRankPageView::startFirstPage(uint32_t stamp) {
    // While a first page is loading, further calls do nothing; callers that want a fresh request
    // must cancel first.
    if (action_) return;
    action_ = makeFirstPageAction(stamp);
    action_->setActionDelegate(std::dynamic_pointer_cast<MWBaseActionDelegate>(shared_from_this()));
    // A second owner for the duration of start(), since an answer during the call would reset
    // action_.
    auto running = action_;
    running->start();
}

void MWMatchRankPageView::showEntries(const std::vector<std::shared_ptr<MWParticipatedData>>& entries) {
    items_.clear();
    for (const auto& entry : entries) {
        auto meta = std::dynamic_pointer_cast<MWGVMetaData>(entry);
        if (!meta) continue;
        // This changes the entry itself, which is shared with the list it came from, so the cached
        // entry changes too.
        if (clientType_ == kMatchRankTotal) meta->isActivity = false;
        items_.push_back(std::move(meta));
    }
}

void MWMatchRankPageView::updatePullUp() {
    // With 20 of 45 entries the footer is on; with 45 of 45 it is off. Pages that do not load by
    // pull-up keep their footer unchanged.
    if (pagesByPullUp()) listView_->setUseFooterRefreshView(items_.size() < total_);
}

void MWMatchRankPageView::didAppear() {
    removeEmptyView();
    auto cached = MWMatchRankDataManager::sharedInstance()->getInfoWithMatchID(
        matchRankPageGameID(businessdata_), clientType_);
    // Cached entries are shown at once without a loading view, and the server is asked only if the
    // cache says so. With no cache the page starts from stamp 0.
    if (cached) {
        showEntries(cached->itemList);
        stamp_ = cached->stamp;
        total_ = cached->total;
        listView_->resetHeaderRefreshView();
        listView_->resetFooterRefreshView();
        // The cache holds every page loaded so far: the newest page offers the next one while it holds
        // fewer entries than the contest has.
        updatePullUp();
        if (cached->isNeedRequest) listView_->refresh();
    } else {
        showLoadingView();
        startFirstPage(0);
    }
    listView_->imagesStartLoading();
}

void MWMatchRankPageView::cancelActions() {
    // Goes through the addresses of the members, so that moving from a slot empties the member
    // itself before cancel() runs.
    for (auto* slot : {&action_, &moreAction_}) {
        if (!*slot) continue;
        auto action = std::move(*slot);
        action->setActionDelegate({});
        action->cancel();
    }
}

void MWMatchRankPageView::didDisappear() {
    listView_->imagesStopLoading();
    hideLoadingView();
    listView_->resetHeaderRefreshView();
    listView_->resetFooterRefreshView();
    // Also frees action_, without which the next didAppear could not start a first page.
    cancelActions();
}

void MWMatchRankPageView::didStartHeaderRefresh() {
    if (pagesByPullUp()) {
        // A refresh replaces the whole list, so a next page still on its way must not be appended
        // to it. A running first page is dropped as well, otherwise startFirstPage would return at
        // once.
        cancelActions();
        listView_->resetFooterRefreshView();
    }
    startFirstPage(stamp_);
}

void MWMatchRankPageView::didStartFooterRefresh() {
    if (!pagesByPullUp()) return;
    cancelActions();
    listView_->resetHeaderRefreshView();
    // The next page is asked for by the id of the last entry shown, or 0 when the list is empty.
    const int32_t last = items_.empty() ? 0 : items_.back()->recordID;
    moreAction_ = std::make_shared<MWMatchRankNewLoadMoreAction>(matchRankPageGameID(businessdata_), last);
    moreAction_->setActionDelegate(std::dynamic_pointer_cast<MWBaseActionDelegate>(shared_from_this()));
    auto running = moreAction_;
    running->start();
}

void MWMatchRankPageView::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    const int32_t game = matchRankPageGameID(businessdata_);
    auto manager = MWMatchRankDataManager::sharedInstance();
    if (action && action == moreAction_) {
        // Freed before the reply is examined, so that the next pull can start whatever the reply
        // holds.
        moreAction_.reset();
        auto page = data.as<MWGVData>();
        if (!page) {
            listView_->resetFooterRefreshView();
            return;
        }
        for (const auto& entry : page->itemList)
            if (auto meta = std::dynamic_pointer_cast<MWGVMetaData>(entry)) items_.push_back(meta);
        stamp_ = page->stamp;
        // The reply holds only the new entries; it is given the full list before saving, so the
        // cache covers all pages. With 20 shown and 20 new, 40 are saved.
        page->itemList.assign(items_.begin(), items_.end());
        // A total of 0 is taken as not given and leaves the known total in place.
        if (page->total != 0) total_ = page->total;
        manager->saveInfo(page, game, clientType_);
        listView_->resetFooterRefreshView();
        if (items_.size() >= total_) listView_->setUseFooterRefreshView(false);
        return;
    }
    hideLoadingView();
    if (!action || action != action_) return;
    action_.reset();
    auto page = data.as<MWGVData>();
    if (page && !page->itemList.empty()) {
        manager->saveInfo(page, game, clientType_);
        showEntries(page->itemList);
    } else {
        // An empty or unreadable page keeps the rows on screen and does not overwrite the cached
        // list.
        manager->modifyStampWithMatchID(game, clientType_);
    }
    if (page) {
        if (page->total != 0) total_ = page->total;
        stamp_ = page->stamp;
    }
    updatePullUp();
    listView_->resetHeaderRefreshView();
}

void MWMatchRankPageView::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    // Comes before showErrorView below, because hiding clears the flag that the error view needs.
    hideLoadingView();
    listView_->resetHeaderRefreshView();
    if (pagesByPullUp()) listView_->resetFooterRefreshView();
    const bool wasMore = action && action == moreAction_;
    if (action && action == action_) action_.reset();
    if (wasMore) {
        moreAction_.reset();
        // Code 41 on a next page ends the paging: the footer is switched off and no further page
        // is offered.
        if (error.code == 41) listView_->setUseFooterRefreshView(false);
    }
    // With nothing to show, the error fills the page; code 41 shows no error view, so the
    // placeholder rows remain. If entries are present they stay, and only a short notice appears.
    if (items_.empty()) {
        if (error.domain == kMWServiceErrorDomain && error.code == -4) {
            showErrorView(kNoNetworkText, true);
        } else if (error.code != 41) {
            showErrorView(kLoadFailedText, true);
        }
        return;
    }
    MWDownLoadAlertView::sharedAlertView()->showDownLoadCompleteAlertWithString(kToastText);
    MWDownLoadAlertView::showAlert();
}

void MWMatchRankPageView::onClickCellView(const std::shared_ptr<MWGVBaseCellView>& tile) {
    auto d = delegate();
    if (!d || !tile || !tile->data()) return;
    // Compares addresses rather than ids: the rows hold the very objects in items_, and a
    // placeholder's record is not among them.
    auto it = std::find_if(items_.begin(), items_.end(), [&](const std::shared_ptr<MWGVMetaData>& e) {
        return e.get() == tile->data().get();
    });
    if (it == items_.end()) return;
    d->playStoryIndex(static_cast<int>(it - items_.begin()), items_);
}

void MWMatchRankPageView::touchEmptyView() {
    removeEmptyView();
    showLoadingView();
    sendAction();
}

void MWMatchRankPageView::sendAction() {
    // Pages that load by pull-up start over from stamp 0; the others send the last stamp they
    // received.
    startFirstPage(pagesByPullUp() ? 0 : stamp_);
}

void MWMatchRankPageView::reloadList() {
    // Called by the overlay methods of the base, so the list must already be built when any of
    // those run.
    listView_->reloadData();
}

int MWMatchRankPageView::numberOfRowsInSection(ui::TableView&, int) {
    // No rows while an overlay is up; otherwise the list is filled up to kMinimumRows with
    // placeholders.
    if (showLoadingOrErrorView()) return 0;
    return std::max(kMinimumRows, static_cast<int>(items_.size()));
}

std::shared_ptr<ui::TableViewCell> MWMatchRankPageView::cellForRowAtIndexPath(ui::TableView& table,
                                                                              const ui::IndexPath& ip) {
    static const std::string kIdentifier = "CELL";
    auto cell = std::dynamic_pointer_cast<BGVAllListCell>(table.dequeueReusableCell(kIdentifier));
    if (!cell) {
        cell = BGVBaseCell::create<BGVAllListCell>(
            std::dynamic_pointer_cast<BGVCellClickedDelegate>(shared_from_this()), kIdentifier);
    }
    // Ranks count from 1. The rank has to be set before resetCellViews, which hands it on to the
    // tile.
    cell->setRankNum(ip.row + 1);
    cell->resetCellViews();
    const auto row = static_cast<size_t>(ip.row);
    // Rows beyond the entries get an empty record of their own, so the tile always has data to
    // read.
    std::shared_ptr<MWParticipatedData> entry = row < items_.size()
                                                    ? std::shared_ptr<MWParticipatedData>(items_[row])
                                                    : std::make_shared<MWGVMetaData>();
    cell->tile()->setData(entry);
    cell->tile()->refresh();
    return cell;
}

// ---- The three pages ----

MWMatchHotView::MWMatchHotView(ui::Rect frame, std::shared_ptr<MWMatchData> data)
    : MWMatchRankPageView(frame, std::move(data), kMatchRankHot, 0) {}

std::shared_ptr<MWMatchHotView> MWMatchHotView::initWithFrame(ui::Rect frame,
                                                              std::shared_ptr<MWMatchData> data) {
    auto page = std::make_shared<MWMatchHotView>(frame, std::move(data));
    // The second step of creation: the page is now owned by a shared_ptr, which the list needs for
    // its data source and delegate.
    page->buildListView();
    return page;
}

MWMatchNewView::MWMatchNewView(ui::Rect frame, std::shared_ptr<MWMatchData> data)
    : MWMatchRankPageView(frame, std::move(data), kMatchRankNew, 0) {}

std::shared_ptr<MWMatchNewView> MWMatchNewView::initWithFrame(ui::Rect frame,
                                                              std::shared_ptr<MWMatchData> data) {
    auto page = std::make_shared<MWMatchNewView>(frame, std::move(data));
    page->buildListView();
    return page;
}

MWMatchTotalView::MWMatchTotalView(ui::Rect frame, std::shared_ptr<MWMatchData> data, double offset)
    : MWMatchRankPageView(frame, std::move(data), kMatchRankTotal, offset) {}

std::shared_ptr<MWMatchTotalView>
MWMatchTotalView::initWithFrame(ui::Rect frame, std::shared_ptr<MWMatchData> data, double offset) {
    // Only this page takes an offset from its creator; it becomes the list's top offset and lowers
    // the resting place of the backdrop's top accordingly.
    auto page = std::make_shared<MWMatchTotalView>(frame, std::move(data), offset);
    page->buildListView();
    return page;
}
