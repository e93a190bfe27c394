/*
 * Runs the screen of stories still being downloaded on two parallel lists, the full one in the
 * base class and one without videos here; items() picks between them by the "videoEnable" setting.
 * Each appearance rebuilds both from the engine, lays out the view and registers for the engine's
 * news, and disappearing undoes the registration. The engine's finish call, its notification and
 * the row's delete button meet in deleteStory, which keeps lists and table rows in step. Start all
 * and delete all go through the work queue, and a held operation pointer marks each as pending.
 */
#include "app/library/MWDownloadingController.h"

#include <algorithm>

#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/Window.h"

namespace {

constexpr int32_t kDeletedStoryStatType = 3;

std::shared_ptr<MWAStory> storyOf(const MWCacheValue& value) {
    return value.as<MWAStory>();
}

// Compares by ID and not by pointer, so another object for the same story still matches; an entry
// that yields no story matches nothing.
bool sameStory(const MWCacheValue& value, const MWAStory& story) {
    auto s = storyOf(value);
    return s && s->storyID() == story.storyID();
}

// An audio story for the statistics: its isVideo present and false.
bool isAudioStory(const MWAStory& story) {
    return story.isVideo().has_value() && !*story.isVideo();
}

} // namespace

MWDownloadingController::MWDownloadingController() {
    setHidesBottomBarWhenPushed(true);
}

MWDownloadingController::~MWDownloadingController() = default;

// Needs a shared_ptr that already owns the controller, because shared_from_this throws without
// one; so it can't be called from the constructor or the destructor.
std::shared_ptr<MWDownloadingController> MWDownloadingController::selfPtr() {
    return std::static_pointer_cast<MWDownloadingController>(shared_from_this());
}

void MWDownloadingController::viewDidLoad() {
    MWMyStoryBaseController::viewDidLoad();
    const ui::Color background = ui::Color::rgb(244, 243, 237);
    view()->setBackgroundColor(background);
    tableView()->setBackgroundColor(background);
}

void MWDownloadingController::viewWillAppear(bool animated) {
    MWMyStoryBaseController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    // The list comes before the layout: checkUIState chooses the table's frame by whether items()
    // is empty.
    generateDataSource();
    checkUIState();
    MWDownLoadManager::sharedInstance()->setProgressDelegate(
        std::weak_ptr<MWStroyProgressDelegate>(std::static_pointer_cast<MWStroyProgressDelegate>(selfPtr())));
    // The observer holds the controller weakly, so the registration alone never keeps a closed
    // screen alive.
    std::weak_ptr<MWDownloadingController> weak = selfPtr();
    refreshToken_ = core::NotificationCenter::defaultCenter().addObserver(
        MWDownLoadManager::kRefreshMystoryViewNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->refreshView(n);
        });
}

void MWDownloadingController::viewWillDisappear(bool animated) {
    MWMyStoryBaseController::viewWillDisappear(animated);
    auto engine = MWDownLoadManager::sharedInstance();
    // Gives up the delegate role only while it is still this controller's. If another screen has
    // registered in the meantime, clearing blindly would cut that screen off. The cast yields the
    // address of the delegate base, the same one that was handed over in viewWillAppear.
    if (engine->progressDelegate().get() == static_cast<MWStroyProgressDelegate*>(this)) {
        engine->setProgressDelegate({});
    }
    refreshToken_.reset();
}

// ---- Rows ----

MWCacheArray& MWDownloadingController::items() {
    // The setting is read on each call, so two calls can return different lists if it changes in
    // between. With two audio stories and one video loaded, this is a list of three when the
    // setting is on and of two when it is off.
    return MWUserDefaults::boolForKey("videoEnable") ? MWMyStoryBaseController::items()
                                                     : itemExceptVideoArray_;
}

const MWCacheArray& MWDownloadingController::items() const {
    return MWUserDefaults::boolForKey("videoEnable") ? MWMyStoryBaseController::items()
                                                     : itemExceptVideoArray_;
}

void MWDownloadingController::setItems(MWCacheArray list) {
    // The parameter is a copy, so clearing the member can't empty the argument. The filtered list
    // has to be filled before the move into the base class at the end, which leaves the parameter
    // without its entries.
    itemExceptVideoArray_.clear();
    for (const auto& value : list) {
        if (auto s = storyOf(value); s && !s->isVideoItem()) itemExceptVideoArray_.push_back(value);
    }
    MWMyStoryBaseController::setItems(std::move(list));
}

// Returns owning pointers in row order, so a caller can go on using a story after the lists
// change. An entry that yields no story is skipped; positions here equal table rows as long as the
// lists hold stories only, which is how generateDataSource fills them.
std::vector<std::shared_ptr<MWAStory>> MWDownloadingController::shownStories() const {
    std::vector<std::shared_ptr<MWAStory>> out;
    for (const auto& value : items()) {
        if (auto s = storyOf(value)) out.push_back(std::move(s));
    }
    return out;
}

// Asked again at each use, so a network change after the list was built counts at the next tap or
// start.
bool MWDownloadingController::downloadAllowedNow() const {
    return MWUtilityClass::isNetworkMatchWifiDownloadOnly();
}

void MWDownloadingController::generateDataSource() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWCacheArray list;
    for (auto& story : MWDownLoadManager::sharedInstance()->downLoadingStorys()) {
        // A finished story stays in the engine's list until the work queue has moved it; its row has gone.
        if (story->state() != MWDownLoadManager::kStateFinished) list.emplace_back(std::move(story));
    }
    // Has to precede the pausing below, which reaches the stories through items().
    setItems(std::move(list));
    if (!downloadAllowedNow()) {
        for (const auto& story : shownStories())
            story->setState(MWDownLoadManager::kStatePaused);
    }
    // Comes last so that the reloaded cells already see the paused states set above.
    checkAndUpdateIsPlayingStatus(); // reloads the table
}

void MWDownloadingController::checkUIState() {
    STORYAPP_DCHECK_MAIN_THREAD();
    checkIfShowTopRopeView();
    const ui::Rect b = view()->bounds();
    // Decides by the shown list: with videos switched off, a full list holding nothing but videos
    // still gets the empty layout. On a view 480 high that layout makes the table 436 high,
    // starting at the top.
    if (!items().empty()) {
        tableView()->setFrame(ui::Rect(0, kHeaderViewHeight, b.width(), b.height() - kHeaderViewHeight));
    } else {
        if (headerView()) headerView()->removeFromSuperview();
        tableView()->setFrame(ui::Rect(0, 0, b.width(), b.height() - 44));
    }
    checkIfShowHeaderView(kToolbarLayout);
}

// May be called twice for one story, for example by the delete button and then by a notification:
// the second call finds no row and returns without touching lists, table or badge.
void MWDownloadingController::deleteStory(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) return;
    auto& shown = items();
    const auto found =
        std::find_if(shown.begin(), shown.end(), [&](const MWCacheValue& v) { return sameStory(v, *story); });
    if (found == shown.end()) return;
    // Row and count are fixed before the erasures, which invalidate the iterator and shrink the
    // list. Each ID should occur once in a list, since the erasures take out every match while the
    // table is told of one row.
    const int row = static_cast<int>(found - shown.begin());
    const int countBefore = static_cast<int>(shown.size());
    // The update opens before the lists change: the table takes the row count it starts from then (it
    // asks the lists again when it was reloaded since its last layout, as after viewWillAppear), and a
    // count taken after the removal would make the deletion one row too many.
    auto table = tableView();
    table->beginUpdates();
    // Out of both lists, whichever is shown: a list left holding it would bring the row back.
    std::erase_if(MWMyStoryBaseController::items(),
                  [&](const MWCacheValue& v) { return sameStory(v, *story); });
    std::erase_if(itemExceptVideoArray_, [&](const MWCacheValue& v) { return sameStory(v, *story); });
    table->deleteRowsAtIndexPaths({ui::IndexPath{0, row}}, ui::TableViewRowAnimation::Fade);
    // With three rows and row 2 deleted, 2 == 3 - 1 holds and row 1 is reloaded; deleting row 0 or
    // 1 reloads nothing. When the sole row goes, row is 0 and there is no row above. The index row
    // - 1 lies above the deletion, so it means the same row before and after the update.
    if (row == countBefore - 1 && row != 0) {
        // The row above becomes the last one (its cell is tagged by position).
        table->reloadRowsAtIndexPaths({ui::IndexPath{0, row - 1}}, ui::TableViewRowAnimation::None);
    }
    table->endUpdates();
    if (items().empty()) MWMyStoryBadgeHelper::recordDownloadingCounts(0);
    // Follows endUpdates, so the table's frame changes after the row animation has been handed
    // over and not inside the open update.
    checkUIState();
}

void MWDownloadingController::deleteStoryAction(ui::Button& button) {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::shared_ptr<MWMyStoryDownloadCell> cell;
    // The button sits in the cell's content view, not directly in the cell, so the search climbs
    // until it meets a download cell or runs out of parents. Taking the story from the cell avoids
    // a stored row number, which would go stale as rows above are deleted.
    for (auto v = button.superview(); v && !cell; v = v->superview()) {
        cell = std::dynamic_pointer_cast<MWMyStoryDownloadCell>(v);
    }
    if (!cell || !cell->story()) return;
    auto story = cell->story();
    // A story whose isVideo is unset counts as neither kind here and sends no statistic.
    if (isAudioStory(*story)) {
        MWStatHelper::indRecommWithStoryID(static_cast<int32_t>(story->storyID()), kDeletedStoryStatType);
    }
    // The engine lets go of the story first, then the row goes; should the removal itself have led
    // to deleteStory, the next call does nothing.
    MWDownLoadManager::sharedInstance()->removeRequestFromQueue(story);
    deleteStory(story);
}

void MWDownloadingController::showWifiDownloadOnlyAlert() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto alert = std::make_shared<ui::AlertView>(kWifiOnlyAlertTitle, "",
                                                 std::weak_ptr<ui::AlertViewDelegate>(selfPtr()), "取消",
                                                 std::vector<std::string>{"设置"});
    // The tag is what alertViewClickedButtonAtIndex uses to tell this alert from the delete-all
    // one.
    alert->setTag(kWifiOnlyAlertTag);
    alert->show();
}

void MWDownloadingController::storyDownloadFinished(const std::shared_ptr<MWAStory>& story) {
    deleteStory(story);
}

void MWDownloadingController::refreshView(const core::Notification& notification) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A notification without a story object deletes nothing and just refreshes the two views
    // below.
    if (auto story = notification.objectAs<MWAStory>()) deleteStory(story);
    checkIfShowTopRopeView();
    checkIfShowHeaderView(kToolbarLayout);
}

// ---- Toolbar ----

void MWDownloadingController::myStoryHeaderViewAllStart() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!downloadAllowedNow()) {
        showWifiDownloadOnlyAlert();
        return;
    }
    // The pointer stays set from here until the completion block resets it, so a second tap in
    // that time queues nothing.
    if (operation_) return;
    const auto stories = shownStories();
    // One paused or failed story is enough to go on; with all of them waiting or downloading there
    // is nothing to start.
    const bool anyStopped = std::any_of(stories.begin(), stories.end(), [](const auto& s) {
        return s->state() == MWDownLoadManager::kStatePaused || s->state() == MWDownLoadManager::kStateFailed;
    });
    if (!anyStopped) return;
    // Every shown story is set to waiting, not just the stopped ones: {downloading, paused}
    // becomes {waiting, waiting}. This happens before queueing, so the screen needn't wait for the
    // work queue.
    for (const auto& story : stories)
        story->setState(MWDownLoadManager::kStateWaiting);
    std::weak_ptr<MWDownloadingController> weak = selfPtr();
    // Stored before it is queued, so the completion block can't reset the pointer ahead of this
    // assignment. The weak capture lets the screen close while the engine is still starting.
    operation_ =
        MWSingleOperationQueue::operationWithBlock([] { MWDownLoadManager::sharedInstance()->startAll(); },
                                                   [weak] {
                                                       if (auto self = weak.lock()) self->operation_.reset();
                                                   });
    MWSingleOperationQueue::addOperation(operation_);
}

// Calls the engine directly, with no work-queue operation, and leaves the story states to it.
void MWDownloadingController::myStoryHeaderViewAllStop() {
    MWDownLoadManager::sharedInstance()->pauseAll();
}

void MWDownloadingController::myStoryHeaderViewAllDelete() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto alert = std::make_shared<ui::AlertView>("全部删除确认", "是否删除正在下载的故事?",
                                                 std::weak_ptr<ui::AlertViewDelegate>(selfPtr()), "取消",
                                                 std::vector<std::string>{"确认"});
    // Nothing is deleted yet; the work starts in alertViewClickedButtonAtIndex when button 1
    // answers the alert with this tag.
    alert->setTag(kDeleteAllAlertTag);
    alert->show();
}

// Returns a reference so that the caller can assign the function. The object is allocated on first
// use and never destroyed, so the reference stays valid even during exit.
std::function<std::shared_ptr<ui::ViewController>()>& MWDownloadingController::settingsScreenMaker() {
    // Set once at launch and kept for the whole run.
    static auto* maker = new std::function<std::shared_ptr<ui::ViewController>()>();
    return *maker;
}

void MWDownloadingController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (alert.tag() == kWifiOnlyAlertTag) {
        const auto& maker = settingsScreenMaker();
        // An unset maker has to be caught here, since calling an empty std::function throws. The
        // maker may also return null, in which case nothing is pushed.
        if (buttonIndex == 1 && navigationController() && maker) {
            if (auto settings = maker()) navigationController()->pushViewController(settings, true);
        }
        return;
    }
    // Alerts with other tags belong to the base class.
    if (alert.tag() != kDeleteAllAlertTag) {
        MWMyStoryBaseController::alertViewClickedButtonAtIndex(alert, buttonIndex);
        return;
    }
    if (buttonIndex != 1 || allDeleteOperation_) return;

    // A clear cover over the whole window keeps the user out while the work queue deletes.
    auto window = MWHelper::window();
    if (window) {
        auto cover = std::make_shared<ui::View>(window->bounds());
        // The completion block finds the cover again by this tag and so needs no pointer to it.
        // Without a window there is no cover, and the deletion goes ahead all the same.
        cover->setTag(kDeleteAllCoverTag);
        cover->setBackgroundColor(ui::Color::clear());
        // The dimming is a view of its own beside the spinner; an alpha set on the cover would
        // fade the spinner too.
        auto dim = std::make_shared<ui::View>(cover->bounds());
        dim->setBackgroundColor(ui::Color::black());
        dim->setAlpha(0.4);
        cover->addSubview(dim);
        auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
        spinner->setCenter(ui::Point{cover->bounds().width() / 2, cover->bounds().height() / 2});
        spinner->startAnimating();
        cover->addSubview(spinner);
        window->addSubview(cover);
    }
    std::weak_ptr<MWDownloadingController> weak = selfPtr();
    allDeleteOperation_ = MWSingleOperationQueue::operationWithBlock(
        [] { MWDownLoadManager::sharedInstance()->removeAllDownload(true); },
        [weak] {
            // The controller may be gone by now. Its lists and table are then left out, but the
            // badge and the cover are still dealt with, as the cover belongs to the window and
            // would otherwise go on blocking it.
            auto self = weak.lock();
            if (self) {
                // Empties both lists before the reload and the layout, which both read items().
                self->setItems({});
                self->tableView()->reloadData();
                self->checkUIState();
            }
            MWMyStoryBadgeHelper::recordDownloadingCounts(0);
            if (auto w = MWHelper::window()) {
                if (auto cover = w->viewWithTag(kDeleteAllCoverTag)) cover->removeFromSuperview();
            }
            // Released last, so isDeleteAllPending stays true until the screen is up to date.
            if (self) self->allDeleteOperation_.reset();
        });
    MWSingleOperationQueue::addOperation(allDeleteOperation_);
}

// ---- Table ----

int MWDownloadingController::numberOfRowsInSection(ui::TableView&, int) {
    // Must count the same list that updateDownloadCell indexes, hence items() in both.
    return static_cast<int>(items().size());
}

double MWDownloadingController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return MWMyStoryDownloadCell::kRowHeight;
}

std::shared_ptr<ui::TableViewCell>
MWDownloadingController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MWMyStoryDownloadCell>(table.dequeueReusableCell(kCellIdentifier));
    if (!cell) {
        cell = std::make_shared<MWMyStoryDownloadCell>(kCellIdentifier);
        // Added on creation only; a reused cell already has its button and would otherwise gain
        // another each time it comes back.
        addDeleteButtonToCell(*cell);
    }
    updateDownloadCell(*cell, indexPath);
    return cell;
}

void MWDownloadingController::addDeleteButtonToCell(MWMyStoryDownloadCell& cell) {
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(258, 18, 51, 30));
    button->setTitle("删除");
    button->setTitleColor(ui::Color::whiteColor());
    button->setBackgroundColor(ui::Color::rgb(209, 73, 92));
    button->setTag(kDeleteButtonTag);
    button->setExclusiveTouch(true);
    // The action receives just the button and works out the story from the cell around it, so a
    // reused cell needs no new target.
    button->addTarget(selfPtr(), &MWDownloadingController::deleteStoryAction, ui::ControlEventTouchUpInside);
    cell.contentView()->addSubview(button);
}

void MWDownloadingController::updateDownloadCell(MWMyStoryDownloadCell& cell,
                                                 const ui::IndexPath& indexPath) {
    const auto& shown = items();
    // A row outside the list leaves the cell as it was. The size is cast to int so that the
    // comparison stays signed.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(shown.size())) return;
    cell.setStory(storyOf(shown[static_cast<size_t>(indexPath.row)]));
    cell.setimageViewController(selfPtr());
}

void MWDownloadingController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    STORYAPP_DCHECK_MAIN_THREAD();
    table.deselectRowAtIndexPath(indexPath, true);
    // Holds the stories through the engine calls below, even if one of those leads to the row
    // being removed.
    const auto stories = shownStories();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(stories.size())) return;
    const auto& story = stories[static_cast<size_t>(indexPath.row)];
    auto engine = MWDownLoadManager::sharedInstance();
    if (!downloadAllowedNow()) {
        // Only the story's own state changes here; the engine is not called while the rule forbids
        // downloading.
        story->setState(MWDownLoadManager::kStatePaused);
        showWifiDownloadOnlyAlert();
    } else {
        switch (story->state()) {
        case MWDownLoadManager::kStateWaiting:
        case MWDownLoadManager::kStateDownloading:
            // The state changes before the engine is called, in both directions: a tap turns
            // waiting or downloading into paused, and paused or failed into waiting. Any other
            // state, such as finished, ignores the tap.
            story->setState(MWDownLoadManager::kStatePaused);
            engine->pauseRequestWithStory(story);
            break;
        case MWDownLoadManager::kStatePaused:
        case MWDownLoadManager::kStateFailed:
            story->setState(MWDownLoadManager::kStateWaiting);
            engine->addNewDownLoadTask(story);
            break;
        default:
            break;
        }
    }
    // The table may have no cell for this row, for instance once it has scrolled away, so the
    // result is tested before the redraw.
    if (auto cell =
            std::dynamic_pointer_cast<MWMyStoryDownloadCell>(table.cellForRowAtIndexPath(indexPath))) {
        cell->update();
    }
}
