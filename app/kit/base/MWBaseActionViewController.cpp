/*
 * Drives a list screen from a single held request. Appearing, retrying or a footer pull starts an
 * action, and its answer returns through one of the two onAction() overloads, which release the
 * action and then bring the rows, waiting view, error view and footer into line. A non-null
 * baseAction_ doubles as the "request in flight" state, and nextPageFrom_ carries the item count
 * from before a next-page request to the answer measured against it. The second class keeps two
 * readings of one list: rows come from the filtered itemArray(), while paging counts
 * receivedItems().
 */
#include "app/kit/base/MWBaseActionViewController.h"

#include <algorithm>
#include <iterator>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"

MWBaseActionViewController::MWBaseActionViewController() = default;

MWBaseActionViewController::~MWBaseActionViewController() {
    if (baseAction_) {
        baseAction_->setActionDelegate({});
        baseAction_->cancel();
    }
}

void MWBaseActionViewController::viewDidLoad() {
    MWBaseTableViewController::viewDidLoad();
    // A setIsGetAll(true) made before the view loads is lost here, so get-all mode has to be
    // switched on afterwards.
    isGetAll_ = false;
}

void MWBaseActionViewController::viewWillAppear(bool animated) {
    MWBaseTableViewController::viewWillAppear(animated);
    removeError();
    // itemArray() is virtual, so this tests the rows on show and not the received items: a list of
    // two videos hidden by the setting counts as empty and is asked for again on each appearance.
    if (itemArray().empty() || forceRequestWhenAppear_) {
        showWaiting();
        // cancelAction() leaves this count behind when a next-page request is dropped. Without the
        // reset, a page request begun at 20 items and then cancelled would make a forced request
        // that returns the same 20 look like a page with nothing new, and paging would end.
        nextPageFrom_.reset();
        startAction();
    }
}

void MWBaseActionViewController::viewWillDisappear(bool animated) {
    MWBaseTableViewController::viewWillDisappear(animated);
    cancelAction();
}

std::shared_ptr<MWBaseAction> MWBaseActionViewController::baseAction() {
    if (!baseAction_) {
        baseAction_ = std::make_shared<MWBaseAction>();
        // shared_from_this() needs the screen to be owned by a shared_ptr already, so this cannot
        // run from a constructor. The weak pointer avoids a cycle, since the screen owns the
        // action.
        baseAction_->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWBaseActionViewController>(shared_from_this())));
    }
    return baseAction_;
}

void MWBaseActionViewController::startAction() {
    // Held here too: the action may answer (and be released by the answer) before start() returns.
    auto action = baseAction();
    action->start();
}

void MWBaseActionViewController::cancelAction() {
    // The member is emptied before cancel() runs, so code reached from the cancellation sees no
    // request in flight and a nested call finds nothing to cancel. The local keeps the action
    // alive until cancel() has returned.
    if (auto action = std::exchange(baseAction_, nullptr)) {
        action->setActionDelegate({});
        action->cancel();
    }
    removeWaiting();
}

void MWBaseActionViewController::retryAction() {
    removeError();
    showWaiting();
    nextPageFrom_.reset();
    startAction();
}

void MWBaseActionViewController::reloadTableViewDataSource() {
    // Must be set before the start, because an action may answer inside start() and onAction()
    // reads the count there. It counts received items, hidden videos included, to match the
    // server's total.
    nextPageFrom_ = receivedItems().size();
    startAction();
}

void MWBaseActionViewController::doneLoadingTableViewData() {
    if (footer_ && tableView()) {
        footer_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView());
    }
}

void MWBaseActionViewController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                          const MWActionData& data) {
    SharedItems items = tableViewArrayWithObj(data);
    uint32_t count = tableViewCountWithObj(data);
    ui::ViewPtr header = headerViewWithObj(data);
    ui::ViewPtr footer = footerViewWithObj(data);
    // Takes the count and clears it in one step, so that the get-all request started further down
    // can store its own and a later first-page answer is not compared with an old one.
    auto nextFrom = std::exchange(nextPageFrom_, std::nullopt);

    setItemArray(std::move(items));
    if (tableView()) {
        tableView()->setTableHeaderView(header);
        tableView()->setTableFooterView(footer);
    }
    netCount_ = count;

    removeWaiting();
    removeError();
    // Releases the answered action before anything below can ask for more. If it stayed,
    // baseAction() would hand the same action out again for the next page, and the footer would
    // still be told that a load is running.
    cancelAction();
    if (tableView()) {
        tableView()->reloadData();
    }
    doneLoadingTableViewData();

    // A page that brings nothing new ends paging whatever the total says.
    size_t received = receivedItems().size();
    bool addedNothing = nextFrom ? received <= *nextFrom : received == 0;
    // With 1 item held and a total of 9, a next page that still leaves 1 item gives 1 <= 1, so
    // there is no more to fetch although 1 < 9. Had it brought a second item, 2 <= 1 fails and
    // paging goes on.
    bool more = received < netCount_ && !addedNothing;
    // The switch governs the footer alone; get-all below looks only at "more" and pages on without
    // a footer.
    if (needPullAndrefresh_ && more) {
        showFooter();
    } else {
        removeFooter();
    }

    // Runs once the views are settled but before the get-all flag is read, so a subclass that
    // changes the flag in this hook affects this very answer.
    actionDidSuccess(action, data);

    if (isGetAll_) {
        updateProgress();
        if (more) {
            // When actions answer inside start(), these calls nest one level per page. The chain
            // ends because each further round needs an answer that added items.
            reloadTableViewDataSource();
        } else {
            hasGetAllInfo();
        }
    }
}

// Leaves the items, the total and the footer as they were, so a failed next page can be pulled for
// again. A failure also halts get-all: no further page is requested, hasGetAllInfo() is not called
// and the flag stays set.
void MWBaseActionViewController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                          const core::Error& error) {
    nextPageFrom_.reset();
    removeWaiting();
    cancelAction();
    doneLoadingTableViewData();
    showError(error);
    actionDidFail(action, error);
}

void MWBaseActionViewController::showFooter() {
    auto table = tableView();
    if (!table) {
        return;
    }
    table->numberOfSections(); // lays out the rows so that the content height is current
    if (!footer_) {
        footer_ = std::make_shared<MWLoadMoreFooterView>(
            ui::Rect(0, table->contentSize().height, table->bounds().width(), table->bounds().height()));
        footer_->setDelegate(std::weak_ptr<MWLoadMoreFooterDelegate>(
            std::static_pointer_cast<MWBaseActionViewController>(shared_from_this())));
        footer_->setBackgroundColor(ui::Color::clear());
        table->addSubview(footer_);
    } else {
        // Keeps the footer below the last row as the list grows.
        ui::Rect f = footer_->frame();
        footer_->setFrame(ui::Rect(f.x(), table->contentSize().height, f.width(), f.height()));
    }
    footer_->setHidden(false);
}

void MWBaseActionViewController::removeFooter() {
    if (footer_) {
        footer_->removeFromSuperview();
        footer_.reset();
    }
}

void MWBaseActionViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    MWBaseTableViewController::scrollViewDidScroll(scrollView);
    if (footer_) {
        footer_->loadMoreScrollViewDidScroll(scrollView);
    }
}

void MWBaseActionViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) {
    MWBaseTableViewController::scrollViewDidEndDragging(scrollView, willDecelerate);
    if (footer_) {
        footer_->loadMoreScrollViewDidEndDragging(scrollView);
    }
}

void MWBaseActionViewController::showWaiting() {
    removeWaiting();
    auto waiting = MWNewLoadingView::create();
    waiting->setFrame(view()->bounds());
    // waitingView_ is weak, so it is this insertion that keeps the view alive after the local goes
    // out of scope.
    view()->addSubview(waiting);
    waitingView_ = waiting;
}

void MWBaseActionViewController::removeWaiting() {
    if (auto waiting = waitingView_.lock()) {
        waiting->removeFromSuperview();
    }
    waitingView_.reset();
}

void MWBaseActionViewController::showError(const core::Error& error) {
    removeError();
    // Tests the received items and not the visible rows, so a list whose items are all hidden
    // videos gets no error view either.
    if (!receivedItems().empty()) {
        return;
    }
    showItemError(error);
}

void MWBaseActionViewController::showItemError(const core::Error& error) {
    removeError();
    auto self = std::static_pointer_cast<MWBaseActionViewController>(shared_from_this());
    // retryAction() is virtual, and a call through this member pointer reaches a subclass's
    // override.
    auto errorView = MWNewErrorView::create(error, self, &MWBaseActionViewController::retryAction);
    errorView->setFrame(view()->bounds());
    view()->addSubview(errorView);
    errorView_ = errorView;
}

void MWBaseActionViewController::removeError() {
    if (auto e = errorView_.lock()) {
        e->removeFromSuperview();
    }
    errorView_.reset();
}

void MWBaseActionViewController::showErrorView(const std::string& text, bool canTap) {
    ui::Rect b = view()->bounds();
    auto empty = MWEmptyView::initWithContent(text, canTap);
    empty->setImageName("zirudazijianying_brown.png");
    empty->setChangeTextColor(ui::Color::rgb(146, 119, 85));
    empty->update();
    empty->setFrame(ui::Rect(0, 40, b.width(), b.height() - 40));
    empty->setTag(kEmptyViewTag);
    empty->setEmptyViewTouchDelegate(std::weak_ptr<MWEmptyViewTouchDelegate>(
        std::static_pointer_cast<MWBaseActionViewController>(shared_from_this())));
    if (auto panel = empty->emptyBackgroundView()) {
        ui::Rect f = panel->frame();
        // Centres the panel on the screen's height and then lifts it by 30: with a height of 480
        // and a panel of 100, y is 240 - 50 - 30 = 160.
        panel->setFrame(ui::Rect(f.x(), b.height() / 2 - f.height() / 2 - 30, f.width(), f.height()));
    }
    view()->addSubview(empty);
}

void MWBaseActionViewController::removeEmptyView() {
    if (auto v = view()->viewWithTag(kEmptyViewTag)) {
        v->removeFromSuperview();
    }
}

MWBaseTableViewController::SharedItems
MWBaseActionViewController::tableViewArrayWithObj(const MWActionData&) {
    return {};
}
// With a total of 0 the test received < netCount_ cannot hold, so a subclass that does not
// override this gets neither a footer nor further get-all pages.
uint32_t MWBaseActionViewController::tableViewCountWithObj(const MWActionData&) {
    return 0;
}
ui::ViewPtr MWBaseActionViewController::headerViewWithObj(const MWActionData&) {
    return nullptr;
}
ui::ViewPtr MWBaseActionViewController::footerViewWithObj(const MWActionData&) {
    return nullptr;
}
void MWBaseActionViewController::actionDidSuccess(const std::shared_ptr<MWBaseAction>&, const MWActionData&) {
}
void MWBaseActionViewController::actionDidFail(const std::shared_ptr<MWBaseAction>&, const core::Error&) {}

// ---- MWVideoContainBaseActionController ----

const MWBaseTableViewController::Items& MWVideoContainBaseActionController::itemArray() const {
    // A list without videos reads the same either way: no need to ask the setting (a lock) for each row.
    if (!hasVideo_) {
        return receivedItems();
    }
    // The setting is read on each call, so switching it takes effect at the next table reload
    // without a new request.
    return MWUserDefaults::boolForKey("videoEnable") ? receivedItems() : itemExceptVideoArray_;
}

void MWVideoContainBaseActionController::setItemArray(SharedItems items) {
    const auto isVideo = [](const MWCacheValue& item) {
        // An item of another type gives null here and so counts as no video and stays visible.
        const MWAStory* story = item.get<MWAStory>();
        return story && story->isVideoItem();
    };
    // The filtered copy is appended to below, so the previous answer's rows have to go first. For
    // stories 1, 2 and 3 with 2 a video, it ends up holding 1 and 3.
    itemExceptVideoArray_.clear();
    hasVideo_ = std::any_of(items->begin(), items->end(), isVideo);
    if (hasVideo_) {
        std::copy_if(items->begin(), items->end(), std::back_inserter(itemExceptVideoArray_),
                     [&](const MWCacheValue& item) { return !isVideo(item); });
    }
    // Comes last because the move gives the list away, and the filtering above still reads it.
    MWBaseActionViewController::setItemArray(std::move(items));
}
