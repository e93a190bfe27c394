#include "app/library/MWLocalStoryController.h"

#include <algorithm>

#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWLocalStoryPager.h"
#include "app/library/MWMyPageStoryCell.h"
#include "app/library/MWMyStoriesManager+Private.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/player/MWPlayerHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"

namespace {

constexpr int kSortOrderCount = 3;
constexpr double kEditBarHeight = MWMyStoryBaseController::kHeaderViewHeight;
// The ground under the rows, as on the custom list's stories: a list of one story leaves most of the screen
// to it, so it is a light grey and not the mid grey of 170 the rows would sit on like a void.
const ui::Color kLocalListGround = ui::Color::rgb(240, 240, 240);

MWLocalStoryController::BatchChooserMaker& batchChooserMaker() {
    static auto* maker = new MWLocalStoryController::BatchChooserMaker;
    return *maker;
}

// The story row that holds a view of its subtree.
MWMyPageStoryCell* enclosingStoryCell(ui::View& view) {
    for (auto v = view.superview(); v; v = v->superview()) {
        if (auto* cell = dynamic_cast<MWMyPageStoryCell*>(v.get())) {
            return cell;
        }
    }
    return nullptr;
}

const char* tickImage(bool ticked) {
    return ticked ? MWMyStoryHeaderView::kSelectedImage : MWMyStoryHeaderView::kUnselectedImage;
}

} // namespace

MWLocalStoryController::MWLocalStoryController() {
    setHidesBottomBarWhenPushed(true);
}

MWLocalStoryController::~MWLocalStoryController() {
    if (dropMenu_) {
        dropMenu_->setMenuDelegate({});
    }
    if (editorView_) {
        editorView_->setDelegate({});
    }
}

std::shared_ptr<MWLocalStoryController> MWLocalStoryController::localSelf() {
    return std::static_pointer_cast<MWLocalStoryController>(shared_from_this());
}

void MWLocalStoryController::setBatchChooserMaker(BatchChooserMaker maker) {
    batchChooserMaker() = std::move(maker);
}

// ---- Life cycle ----

void MWLocalStoryController::viewDidLoad() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWMyStoryBaseController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(kLocalListGround);
    if (auto table = tableView()) {
        table->setFrame(root->bounds());
        table->setBackgroundColor(ui::Color::clear());
    }

    const int64_t stored = MWUserDefaults::localSortIndex();
    // A stored value outside the three orders (a damaged settings file) reads as the first order.
    selectedSortIndex_ = stored >= 0 && stored < kSortOrderCount ? static_cast<int>(stored) : 0;
    dropMenu_ = MWDorpDownMenu::initWithIndex(selectedSortIndex_);
    dropMenu_->setMenuDelegate(std::weak_ptr<MWDorpDownMenuDelegate>(localSelf()));

    editorView_ = MWMyStoryHeaderView::initWithFrame(ui::Rect(0, -kEditBarHeight, 320, kEditBarHeight));
    editorView_->setDelegate(std::weak_ptr<MWMyStoryHeaderViewDelegate>(localSelf()));
    editorView_->showControlButtons(localType() == 0 ? MWMyStoryHeaderView::kLayoutLocalAudioEdit
                                                     : MWMyStoryHeaderView::kLayoutLocalVideoEdit);
    editorView_->setHidden(true);
    root->addSubview(editorView_);
}

void MWLocalStoryController::viewWillAppear(bool animated) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isEditing() || (editorView_ && !editorView_->isHidden())) {
        // Back on a screen left in edit mode (the audio kind keeps the tab bar, so the user may switch tabs
        // and return): settle fully out of edit mode rather than keep a half-edited state.
        leaveEditMode(false);
    }
    MWMyStoryBaseController::viewWillAppear(animated);
    if (auto table = tableView()) {
        table->setFrame(view()->bounds());
        tableRestFrame_ = table->frame();
    }
    if (!titleView_) {
        buildTitleView();
    }
    setCustomTitleView(titleView_);
    // Opened from the My tab, the screen goes back with the bar's arrow (the title view is ours, so no
    // title setter adds it).
    if (!isRootController() && !hideBackButton()) {
        setBackIconButtonWithImage(stretchedImageNamed(kBackArrowImage, 20, 2), kBackArrowImage);
    }
    buildEditButton();
    generateDataSource();
    checkIfShowTopRopeView();

    observers_.clear();
    std::weak_ptr<MWLocalStoryController> weak = localSelf();
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kPlayStoryNotification, [weak](const core::Notification&) {
        if (auto screen = weak.lock()) {
            screen->modifyPlayStoryPlayingStatus();
        }
    }));
    for (const char* name : {MWDownLoadManager::kRefreshMystoryViewNotification,
                             ui::kApplicationWillEnterForegroundNotification}) {
        observers_.push_back(center.addObserver(name, [weak](const core::Notification&) {
            if (auto screen = weak.lock()) {
                screen->refreshView();
            }
        }));
    }
}

void MWLocalStoryController::viewWillDisappear(bool animated) {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWMyStoryBaseController::viewWillDisappear(animated);
    // The base removed the bar's buttons; the screen forgets its edit button too.
    editor_.reset();
    observers_.clear();
}

void MWLocalStoryController::buildTitleView() {
    // Centred in the bar, clear of the back arrow on its left and the edit button on its right.
    titleView_ = ui::make<ui::View>(ui::Rect(80, 0, 160, 44));
    titleView_->setBackgroundColor(ui::Color::clear());
    auto label = ui::make<ui::Label>(ui::Rect(0, 0, 126, 44));
    label->setText(localType() == 0 ? kAudioTitle : kVideoTitle);
    label->setFont(ui::Font::boldSystem(17));
    label->setTextAlignment(ui::TextAlignment::Right);
    label->setBackgroundColor(ui::Color::clear());
    titleView_->addSubview(label);
    arrow_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(126, 0, 34, 44));
    arrow_->setImageNamed(kSortArrowImage);
    arrow_->setAccessibilityLabel(kSortArrowLabel);
    arrow_->addTarget(localSelf(), &MWLocalStoryController::sortArrowClick, ui::ControlEventTouchUpInside);
    titleView_->addSubview(arrow_);
}

void MWLocalStoryController::buildEditButton() {
    setRightButtonWithTitle(kEditTitle, localSelf(), &MWLocalStoryController::editorItemPress);
    editor_ = rightItemButton();
    editor_->setTitle(kDoneTitle, ui::ControlStateSelected);
    editor_->setSelected(isEditing());
}

void MWLocalStoryController::updateBarButtonsVisibility() {
    const bool empty = items().empty();
    if (editor_) {
        editor_->setHidden(empty);
    }
    if (arrow_) {
        arrow_->setHidden(empty);
    }
}

// ---- Loading ----

MWLocalStoryController::Stories MWLocalStoryController::sortedStories(Stories stories, int sortIndex) {
    return MWHelper::sortedLocalStories(std::move(stories), sortIndex);
}

MWLocalStoryController::Folder MWLocalStoryController::localFolder() const {
    return localType() == 1 ? MWLocalStoryHelper::getLocalVideoFolder()
                            : MWLocalStoryHelper::getLocalFolder();
}

void MWLocalStoryController::generateDataSource() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const Folder folder = localFolder();
    // The length the table shows now: rows the screen took out itself (a row deleted from its menu) are
    // not counted, though the stored folder may still hold them until the deletion has run.
    const size_t totalBefore = rowCount();
    Stories stories = MWLocalStoryPager::read(folder, selectedSortIndex_, 0, MWLocalStoryPager::kPageSize);
    storedRead_ = stories.size();
    storedTotal_ = storedRead_;
    // A full page may have more behind it: the folder is counted on the work queue's thread while the first
    // rows are on the screen (counting costs a look at every story of the folder, tens of milliseconds in a
    // long library), and the table grows when the count comes back. A screen read again meanwhile (another
    // order, a change of the library) waits for its own count.
    countPending_ = stories.size() == MWLocalStoryPager::kPageSize;
    if (countPending_) {
        // Meanwhile the list keeps its last length, so that a list read again while scrolled down (a
        // download finishing, a row deleted) keeps its place; rows past the first page are read as they come
        // into view, and a folder that has shrunk ends where its stories end.
        storedTotal_ = std::max(storedRead_, totalBefore);
        std::weak_ptr<MWLocalStoryController> weak = localSelf();
        const store::ObjectID folderID = folder ? folder->objectID() : store::ObjectID{};
        auto counted = std::make_shared<size_t>(0);
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [folderID, counted] { *counted = MWLocalStoryPager::count(folderID); },
            [weak, generation = ++countGeneration_, counted] {
                auto screen = weak.lock();
                if (screen && screen->countGeneration_ == generation) {
                    screen->takeCount(*counted);
                }
            }));
    }
    // A ticked story that is no longer on the device (deleted elsewhere meanwhile) loses its tick: a batch
    // action only ever acts on rows the user sees ticked. (After select all, the ticks are the folder's
    // stories themselves.)
    if (allTicked_) {
        selectedItemArray_.clear();
    } else {
        std::erase_if(selectedItemArray_, [&](const Story& ticked) {
            return !folder || !MWLocalStoryHandler::hasStory(ticked->storyID(), folder);
        });
    }
    markReadStories(stories);
    setStoryItems(stories);
    checkAndUpdateIsPlayingStatus();
    updateBarButtonsVisibility();
}

void MWLocalStoryController::countRows() {
    if (countPending_) {
        takeCount(MWLocalStoryPager::count(localFolder()));
    }
}

void MWLocalStoryController::takeCount(size_t counted) {
    if (!countPending_) {
        return;
    }
    countPending_ = false;
    storedTotal_ = std::max(storedRead_, counted);
    // The table may hold the last length still, or rows read past it while the count was away.
    if (auto table = tableView(); table && size_t(table->numberOfRowsInSection(0)) != rowCount()) {
        table->reloadData();
    }
}

void MWLocalStoryController::markReadStories(const Stories& stories) const {
    const auto current = MWPlayerHelper::currentStoryData();
    for (const auto& story : stories) {
        if (isTicked(story->storyID())) {
            story->setIsSelected(true);
        }
        if (current) {
            story->setIsPlaying(story->storyID() == current->storyID());
        }
    }
}

void MWLocalStoryController::readRowsThrough(size_t row) {
    if (row < items().size() || unreadCount() == 0) {
        return;
    }
    const size_t limit = row + 1 - items().size() + MWLocalStoryPager::kPageSize;
    Stories more = MWLocalStoryPager::read(localFolder(), selectedSortIndex_, storedRead_, limit);
    storedRead_ += more.size();
    if (more.size() < limit) {
        // The folder ends sooner than it was counted (stories left it since): the list ends here.
        storedTotal_ = storedRead_;
    }
    markReadStories(more);
    auto& rows = items();
    rows.reserve(rows.size() + more.size());
    for (auto& story : more) {
        rows.emplace_back(std::move(story));
    }
}

void MWLocalStoryController::readAllRows() {
    countRows();
    if (unreadCount() > 0) {
        readRowsThrough(rowCount() - 1);
    }
    if (unreadCount() > 0) {
        // Stories joined the folder since it was counted: the rest, whatever its length.
        Stories more = MWLocalStoryPager::read(localFolder(), selectedSortIndex_, storedRead_, 0);
        storedRead_ += more.size();
        storedTotal_ = storedRead_;
        markReadStories(more);
        for (auto& story : more) {
            items().emplace_back(std::move(story));
        }
    }
}

// ---- The sort drop-down ----

void MWLocalStoryController::sortArrowClick() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!dropMenu_) {
        return;
    }
    if (isDropMenuShowing_) {
        // The flag goes down with the menu, so that the next press opens it again.
        isDropMenuShowing_ = false;
        dropMenu_->hideMenu();
        return;
    }
    isDropMenuShowing_ = true;
    view()->addSubview(dropMenu_);
    dropMenu_->showMenu();
}

void MWLocalStoryController::menuItemClick(int row) {
    STORYAPP_DCHECK_MAIN_THREAD();
    isDropMenuShowing_ = false;
    if (row == selectedSortIndex_ || row < 0 || row >= kSortOrderCount) {
        return;
    }
    selectedSortIndex_ = row;
    MWUserDefaults::setLocalSortIndex(row);
    generateDataSource();
}

void MWLocalStoryController::menuCancelClick() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isDropMenuShowing_ = false;
}

// ---- Edit mode ----

void MWLocalStoryController::editorItemPress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isAnimating_) {
        return;
    }
    if (editor_ && editor_->isSelected()) {
        leaveEditMode(true);
    } else {
        enterEditMode();
    }
}

void MWLocalStoryController::enterEditMode() {
    if (editor_) {
        editor_->setSelected(true);
    }
    auto table = tableView();
    if (table) {
        tableRestFrame_ = table->frame();
    }
    editorView_->setHidden(false);
    editorView_->setEditing(true);
    view()->bringSubviewToFront(editorView_);
    isAnimating_ = true;
    std::weak_ptr<MWLocalStoryController> weak = localSelf();
    const ui::Rect rest = tableRestFrame_;
    ui::View::animate(
        kSlideSeconds,
        [this, table, rest] {
            editorView_->setFrame(ui::Rect(0, 0, 320, kEditBarHeight));
            if (table) {
                table->setFrame(ui::Rect(rest.x(), rest.y() + kEditBarHeight, rest.width(),
                                         rest.height() - kEditBarHeight));
            }
        },
        [weak](bool) {
            if (auto screen = weak.lock()) {
                screen->isAnimating_ = false;
            }
        });
    setEditing(true, true);
    if (table) {
        table->reloadData();
    }
}

void MWLocalStoryController::leaveEditMode(bool animated) {
    if (editor_) {
        editor_->setSelected(false);
    }
    selectAll(false);
    auto table = tableView();
    const ui::Rect rest = tableRestFrame_;
    auto slide = [this, table, rest] {
        editorView_->setFrame(ui::Rect(0, -kEditBarHeight, 320, kEditBarHeight));
        if (table && rest.width() > 0) {
            table->setFrame(rest);
        }
    };
    auto settle = [](MWLocalStoryController& screen) {
        screen.editorView_->setHidden(true);
        screen.editorView_->retStatus();
    };
    if (animated) {
        isAnimating_ = true;
        std::weak_ptr<MWLocalStoryController> weak = localSelf();
        ui::View::animate(kSlideSeconds, slide, [weak, settle](bool) {
            if (auto screen = weak.lock()) {
                settle(*screen);
                screen->isAnimating_ = false;
            }
        });
    } else {
        ui::View::performWithoutAnimation(slide);
        settle(*this);
        isAnimating_ = false;
    }
    setEditing(false, animated);
    if (table) {
        table->reloadData();
    }
}

bool MWLocalStoryController::isTicked(int64_t storyID) const {
    if (allTicked_) {
        return untickedIDs_.count(storyID) == 0;
    }
    return std::any_of(selectedItemArray_.begin(), selectedItemArray_.end(),
                       [&](const Story& s) { return s->storyID() == storyID; });
}

void MWLocalStoryController::setTicked(const Story& story, bool ticked) {
    story->setIsSelected(ticked);
    if (allTicked_) {
        if (ticked) {
            untickedIDs_.erase(story->storyID());
        } else {
            untickedIDs_.insert(story->storyID());
        }
        return;
    }
    std::erase_if(selectedItemArray_, [&](const Story& s) { return s->storyID() == story->storyID(); });
    if (ticked) {
        selectedItemArray_.push_back(story);
    }
}

size_t MWLocalStoryController::tickedCount() {
    if (!allTicked_) {
        return selectedItemArray_.size();
    }
    countRows();
    // The exceptions are rows the user unticked, so read rows.
    size_t unticked = 0;
    for (const auto& story : storyItems()) {
        if (untickedIDs_.count(story->storyID()) != 0) {
            ++unticked;
        }
    }
    return rowCount() - unticked;
}

const MWLocalStoryController::Stories& MWLocalStoryController::selectedItemArray() {
    if (allTicked_) {
        readAllRows();
        selectedItemArray_.clear();
        for (const auto& story : storyItems()) {
            if (isTicked(story->storyID())) {
                selectedItemArray_.push_back(story);
            }
        }
    }
    return selectedItemArray_;
}

void MWLocalStoryController::selectAll(bool all) {
    selectedItemArray_.clear();
    untickedIDs_.clear();
    allTicked_ = all;
    for (const auto& story : storyItems()) {
        story->setIsSelected(all);
    }
    if (auto table = tableView()) {
        table->reloadData();
    }
}

void MWLocalStoryController::cellSelectedBtnPressed(ui::Button& button) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto* cell = enclosingStoryCell(button);
    if (!cell || !cell->story()) {
        return;
    }
    const Story& story = cell->story();
    setTicked(story, !story->isSelected());
    button.setImageNamed(tickImage(story->isSelected()));
}

void MWLocalStoryController::myStoryHeaderViewAllSelected() {
    STORYAPP_DCHECK_MAIN_THREAD();
    selectAll(true);
}

void MWLocalStoryController::myStoryHeaderViewCancelAllSelected() {
    STORYAPP_DCHECK_MAIN_THREAD();
    selectAll(false);
}

void MWLocalStoryController::myStoryHeaderViewBatchDelete() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (tickedCount() == 0) {
        mystories::showToast(kNoDeleteTickToast);
        return;
    }
    auto alert = std::make_shared<ui::AlertView>(
        kDeleteConfirmTitle, kDeleteConfirmMessage, std::weak_ptr<ui::AlertViewDelegate>(localSelf()),
        kDeleteConfirmCancel, std::vector<std::string>{kDeleteConfirmOK});
    alert->setTag(kDeleteConfirmAlertTag);
    alert->show();
}

void MWLocalStoryController::myStoryHeaderViewBatchAdd() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (tickedCount() == 0) {
        mystories::showToast(kNoAddTickToast);
        return;
    }
    Stories chosen;
    for (const auto& story : selectedItemArray()) {
        chosen.push_back(std::make_shared<MWAStory>(*story));
    }
    std::shared_ptr<ui::ViewController> chooser;
    if (const auto& maker = batchChooserMaker()) {
        chooser = maker(chosen);
    }
    if (chooser) {
        if (auto nav = navigationController()) {
            nav->pushViewController(chooser, true);
        }
    }
    leaveEditMode(true);
}

void MWLocalStoryController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (alert.tag() != kDeleteConfirmAlertTag) {
        MWMyStoryBaseController::alertViewClickedButtonAtIndex(alert, buttonIndex);
        return;
    }
    if (alert.buttonTitleAtIndex(buttonIndex) == kDeleteConfirmOK) {
        deleteTickedStories();
    }
}

void MWLocalStoryController::deleteTickedStories() {
    if (tickedCount() == 0) {
        return;
    }
    showProgressCover();
    auto engine = MWDownLoadManager::sharedInstance();
    std::function<void()> work;
    if (allTicked_) {
        // Every story of the folder but the exceptions, read by the work queue itself (the screen may have
        // read only its first rows).
        work = [engine, folder = localFolder(), order = selectedSortIndex_, keep = untickedIDs_] {
            Stories doomed = MWLocalStoryPager::read(folder, order, 0, 0);
            std::erase_if(doomed, [&](const Story& s) { return keep.count(s->storyID()) != 0; });
            engine->removeStoryArrayFromLocal(doomed);
        };
    } else {
        // The work queue gets copies: the screen's story objects stay on the main thread.
        Stories doomed;
        for (const auto& story : selectedItemArray_) {
            doomed.push_back(std::make_shared<MWAStory>(*story));
        }
        work = [engine, doomed] { engine->removeStoryArrayFromLocal(doomed); };
    }
    std::weak_ptr<MWLocalStoryController> weak = localSelf();
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(std::move(work), [weak] {
        auto screen = weak.lock();
        if (!screen) {
            return;
        }
        // The rows are read again: the stories below the deleted ones moved up in the folder.
        screen->selectedItemArray_.clear();
        screen->untickedIDs_.clear();
        screen->allTicked_ = false;
        screen->generateDataSource();
        screen->checkIfShowTopRopeView();
        // The downloading badge counts stories still downloading, which a deletion of local stories
        // does not change: it is left as it is.
        screen->hideProgressCover();
        if (screen->items().empty()) {
            if (screen->localType() == 1) {
                MWMyStoryBadgeHelper::recordLocalVideoBadgeCounts(0);
            } else {
                MWMyStoryBadgeHelper::recordLocalBadgeCounts(0);
            }
        }
        screen->leaveEditMode(true);
        screen->updateBarButtonsVisibility();
    }));
}

void MWLocalStoryController::showProgressCover() {
    auto root = view();
    progressCover_ = ui::make<ui::View>(root->bounds());
    progressCover_->setBackgroundColor(ui::Color::white(0, 0.3));
    auto spinner = ui::make<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
    spinner->setCenter(ui::Point{root->bounds().midX(), root->bounds().midY()});
    spinner->startAnimating();
    progressCover_->addSubview(spinner);
    root->addSubview(progressCover_);
}

void MWLocalStoryController::hideProgressCover() {
    if (progressCover_) {
        progressCover_->removeFromSuperview();
        progressCover_.reset();
    }
}

// ---- The row menu ----

void MWLocalStoryController::popMenuDelete(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The base takes an empty row list for an empty folder: read the row below first when it is unread.
    countRows();
    if (items().size() <= 1 && unreadCount() > 0) {
        readRowsThrough(items().size());
    }
    MWMyStoryBaseController::popMenuDelete(story);
    if (unreadCount() == 0) {
        return;
    }
    // The rows still to read are counted from the stored folder, which loses the story when the deletion
    // queued above has run: then read the list again.
    std::weak_ptr<MWLocalStoryController> weak = localSelf();
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock({}, [weak] {
        if (auto screen = weak.lock()) {
            screen->refreshView();
        }
    }));
}

void MWLocalStoryController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Local stories are downloaded already: their menus offer no download.
    if (functionType == kFunctionDownload) {
        return;
    }
    runStoryMenuFunction(storyOfMenu(menu), functionType);
    if (functionType == kFunctionDelete) {
        updateBarButtonsVisibility();
    }
}

// ---- Notifications ----

void MWLocalStoryController::refreshView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    generateDataSource();
    checkIfShowTopRopeView();
}

void MWLocalStoryController::modifyPlayStoryPlayingStatus() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto table = tableView()) {
        table->reloadData();
    }
}

// ---- Table ----

int MWLocalStoryController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(std::min<size_t>(rowCount(), INT32_MAX));
}

std::shared_ptr<ui::TableViewCell>
MWLocalStoryController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MWMyPageStoryCell>(
        table.dequeueReusableCell(MWMyPageStoryCell::kIdentifier));
    if (!cell) {
        cell = std::make_shared<MWMyPageStoryCell>(ui::TableViewCellStyle::Default,
                                                   MWMyPageStoryCell::kIdentifier);
    }
    const size_t row = static_cast<size_t>(std::max(0, indexPath.row));
    readRowsThrough(row);
    const Story story = storyAtIndex(row);
    cell->setShowLocalFlag(false);
    cell->setOneDelegate(std::weak_ptr<MWOneStoryPressDelegate>(localSelf()));
    cell->drawCell(story);
    configureEditControls(*cell, story);
    return cell;
}

void MWLocalStoryController::configureEditControls(MWMyPageStoryCell& cell, const Story& story) {
    auto tick = std::dynamic_pointer_cast<ui::Button>(cell.contentView()->viewWithTag(kTickButtonTag));
    if (!tick) {
        tick = ui::Button::create(ui::ButtonType::Custom, ui::Rect(280, 19, 31, 31));
        tick->setTag(kTickButtonTag);
        tick->setAccessibilityLabel(kTickLabel);
        tick->addTarget(localSelf(), &MWLocalStoryController::cellSelectedBtnPressed,
                        ui::ControlEventTouchUpInside);
        cell.contentView()->addSubview(tick);
    }
    const bool editing = isEditing();
    tick->setHidden(!editing);
    tick->setImageNamed(tickImage(story && story->isSelected()));
    cell.setMoreButtonHide(editing);
}

void MWLocalStoryController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    STORYAPP_DCHECK_MAIN_THREAD();
    table.deselectRowAtIndexPath(indexPath, true);
    if (isEditing()) {
        return;
    }
    const Story story = storyAtIndex(static_cast<size_t>(std::max(0, indexPath.row)));
    if (!story) {
        return;
    }
    // The player gets the whole list, as the screen orders it.
    readAllRows();
    MWPlayerHelper::playStories(storyItems(), story, kPlayStoryType, localSelf());
    MWStatHelper::reportEvent(story->isVideoItem() ? kStatVideoPlay : kStatAudioPlay);
}
