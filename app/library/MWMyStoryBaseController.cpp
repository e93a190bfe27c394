/*
 * Shared behaviour of the personal library's list screens: it holds the rows, shows a placeholder
 * when there are none, runs the dialog that creates or renames a custom list, and builds the
 * pop-up menu of a story. What differs between screens is chosen from screenKind() and
 * localType(). Data flows one way: a change goes to the manager, the download engine or the store,
 * items() is refilled or trimmed, and then the table and the placeholder are refreshed from it.
 * The create and rename dialogs share one path, told apart by isTapCreateBtn_, which has to be set
 * before the dialog opens and stay unchanged until the name is saved.
 */
#include "app/library/MWMyStoryBaseController.h"

#include <algorithm>

#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWCustomAlertView.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyPageStoryCell.h"
#include "app/library/MWMyStoriesManager+Private.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

constexpr int32_t kStatLocalStoryDeleted = 3;

// The function object is allocated once and never deleted, so it stays usable while other statics
// are destroyed at exit. It is empty until setCustomListChooserMaker() fills it, and
// popMenuAddTo() does nothing until then.
MWMyStoryBaseController::ChooserMaker& chooserMaker() {
    static auto* maker = new MWMyStoryBaseController::ChooserMaker;
    return *maker;
}

// A null story and a story without a name both give an empty string, so menu titles and toasts
// need no check of their own.
std::string storyName(const MWMyStoryBaseController::Story& story) {
    return story ? story->name().value_or(std::string()) : std::string();
}

} // namespace

MWMyStoryBaseController::MWMyStoryBaseController() = default;

// The delegate is cleared before the reference is dropped, because another owner could keep the
// menu alive after this screen. An empty delegate is passed since self() cannot be used in a
// destructor.
MWMyStoryBaseController::~MWMyStoryBaseController() {
    if (menuView_) {
        menuView_->setDelegate({});
        menuView_.reset();
    }
}

// Relies on shared_from_this(), so the screen must already be owned by a shared_ptr. Calling it
// from the constructor or the destructor throws std::bad_weak_ptr.
std::shared_ptr<MWMyStoryBaseController> MWMyStoryBaseController::self() {
    return std::static_pointer_cast<MWMyStoryBaseController>(shared_from_this());
}

// ---- Life cycle ----

void MWMyStoryBaseController::viewDidLoad() {
    MWPersonalSubViewController::viewDidLoad();
    items_.clear();
    ui::Rect screen = ui::Screen::main().bounds();
    // Takes 64 points off the height: a screen 480 points high leaves bounds_ 416 high.
    screen.size.height -= 20 + 44;
    bounds_ = screen;
    // Registered for every screen that loads its view through here, while the download observer is
    // added separately in setUpStoryListPage().
    playingToken_ = observeNotification(kMWPlayerPlaylistIndexChangedNotification,
                                        &MWMyStoryBaseController::oneStoryStartPlayingNotification);
}

// A separate step from viewDidLoad(), which does not call it. The table view must exist by then,
// as it is used without a check.
void MWMyStoryBaseController::setUpStoryListPage() {
    view()->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    tableView()->setBackgroundColor(ui::Color::clear());
    startDownloadingToken_ = observeNotification(MWDownLoadManager::kStartDownloadingNotification,
                                                 &MWMyStoryBaseController::handleAddLocalNotification);
}

void MWMyStoryBaseController::viewWillAppear(bool animated) {
    MWPersonalSubViewController::viewWillAppear(animated);
}

void MWMyStoryBaseController::viewWillDisappear(bool animated) {
    MWPersonalSubViewController::viewWillDisappear(animated);
}

// ---- What the screen is ----

std::string MWMyStoryBaseController::emptyViewText() const {
    // The local and history screens each have two texts: a localType() of 1 picks the video one,
    // any other value the audio one. ScreenKind::other gets an empty text.
    switch (screenKind()) {
    case ScreenKind::customLists:
        return kEmptyCustomLists;
    case ScreenKind::customDetail:
        return kEmptyCustomDetail;
    case ScreenKind::favorites:
        return kEmptyFavorites;
    case ScreenKind::downloading:
        return kEmptyDownloading;
    case ScreenKind::localStories:
        return localType() == 1 ? kEmptyLocalVideo : kEmptyLocalAudio;
    case ScreenKind::history:
        return localType() == 1 ? kEmptyVideoHistory : kEmptyAudioHistory;
    case ScreenKind::other:
        break;
    }
    return {};
}

// Custom lists are the one kind whose placeholder reacts to a tap, because touchEmptyView()
// answers it by opening the dialog for a new list.
bool MWMyStoryBaseController::emptyViewCanTap() const {
    return screenKind() == ScreenKind::customLists;
}

// ---- Rows ----

MWMyStoryBaseController::Stories MWMyStoryBaseController::storyItems() const {
    // Rows that hold something other than a story are left out, so a position in the result may
    // differ from the table row. With rows story A, a non-story, story B, the result has B at 1
    // while storyAtIndex(2) returns B. Use storyAtIndex() for anything that starts from a row
    // number.
    Stories out;
    for (const auto& item : items()) {
        if (auto story = item.as<MWAStory>()) {
            out.push_back(std::move(story));
        }
    }
    return out;
}

// Null means either an index past the end or a row that is not a story, and callers have to allow
// for both.
MWMyStoryBaseController::Story MWMyStoryBaseController::storyAtIndex(size_t index) const {
    const auto& rows = items();
    return index < rows.size() ? rows[index].as<MWAStory>() : nullptr;
}

// Replaces all the rows but does not touch the table or the placeholder. The caller refreshes both
// afterwards.
void MWMyStoryBaseController::setStoryItems(const Stories& stories) {
    MWCacheArray rows;
    rows.reserve(stories.size());
    for (const auto& story : stories) {
        rows.emplace_back(story);
    }
    setItems(std::move(rows));
}

// ---- Empty state and toolbar ----

std::shared_ptr<MWEmptyView> MWMyStoryBaseController::emptyView() const {
    // Tested before view() is touched, so the search runs only on a view that is already loaded.
    if (!isViewLoaded()) {
        return nullptr;
    }
    auto root = const_cast<MWMyStoryBaseController*>(this)->view();
    for (const auto& sub : root->subviews()) {
        if (sub->tag() == kEmptyViewTag) {
            return std::dynamic_pointer_cast<MWEmptyView>(sub);
        }
    }
    return nullptr;
}

void MWMyStoryBaseController::checkIfShowTopRopeView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Each pass searches the subviews again, so the loop ends when no tagged placeholder is left.
    // The old one is dropped even if the list is still empty, which gives the new one the current
    // text and the current size of the root view.
    while (auto old = emptyView()) {
        old->removeFromSuperview();
    }
    if (items().empty()) {
        creatEmptyView();
    }
}

void MWMyStoryBaseController::creatEmptyView() {
    auto root = view();
    auto empty = MWEmptyView::initWithContent(emptyViewText(), emptyViewCanTap());
    empty->setFrame(ui::Rect(0, 0, root->frame().size.width, root->frame().size.height));
    empty->setBackgroundColor(ui::Color::clear());
    empty->setEmptyViewTouchDelegate(std::weak_ptr<MWEmptyViewTouchDelegate>(self()));
    empty->setTag(kEmptyViewTag);
    // The placeholder goes directly above the table when the table is a direct child of the root
    // view, which leaves views stacked higher, such as a header, on top. Otherwise the table
    // cannot serve as a reference and the placeholder is added last.
    if (tableView() && tableView()->superview() == root) {
        root->insertSubviewAbove(empty, tableView());
    } else {
        root->addSubview(empty);
    }
}

void MWMyStoryBaseController::checkIfShowHeaderView(int layout) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!items().empty()) {
        if (!headerView_) {
            headerView_ = MWMyStoryHeaderView::initWithFrame(ui::Rect(0, 0, 320, kHeaderViewHeight));
            headerView_->setDelegate(std::weak_ptr<MWMyStoryHeaderViewDelegate>(self()));
            headerView_->showControlButtons(layout);
            view()->addSubview(headerView_);
        }
    } else if (headerView_) {
        headerView_->removeFromSuperview();
    }
}

// ---- Data ----

void MWMyStoryBaseController::generateDataSource() {
    // Without a folder the list becomes empty. This fills the rows only: the table and the
    // placeholder have to be refreshed after it, as reloadStoryList() does.
    STORYAPP_DCHECK_MAIN_THREAD();
    setStoryItems(folder_ ? MWLocalStoryHandler::readStorysInFolder(folder_) : Stories{});
}

void MWMyStoryBaseController::checkAndUpdateIsPlayingStatus() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The flag is written on every story row, not just the matching one, so the story that played
    // before loses its mark. With rows 5, 7 and 9 and story 7 playing, only 7 ends up true. With
    // no current story the flags keep their values, and the table is reloaded all the same.
    if (auto current = MWPlayerHelper::currentStoryData()) {
        for (const auto& item : items()) {
            if (auto story = item.as<MWAStory>()) {
                story->setIsPlaying(story->storyID() == current->storyID());
            }
        }
    }
    if (tableView()) {
        tableView()->reloadData();
    }
}

void MWMyStoryBaseController::oneStoryStartPlayingNotification() {
    checkAndUpdateIsPlayingStatus();
}

void MWMyStoryBaseController::reloadStoryList() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The rows must be refilled first, because checkIfShowTopRopeView() decides from items()
    // whether the placeholder is needed.
    generateDataSource();
    checkIfShowTopRopeView();
    tableView()->reloadData();
}

void MWMyStoryBaseController::handleAddLocalNotification() {
    STORYAPP_DCHECK_MAIN_THREAD();
    tableView()->reloadData();
}

void MWMyStoryBaseController::myStoryHeaderViewCreate() {
    createOneNewCustomList();
}

// ---- The list dialog ----

void MWMyStoryBaseController::createOneNewCustomList() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Set before the dialog opens: textFieldDidChange() reads it to choose the title, and
    // alertViewDone() to choose between creating and renaming.
    isTapCreateBtn_ = true;
    openListDialog(kCreateListTitle, {});
}

void MWMyStoryBaseController::needRenameAlbumName(const std::string& name, const Folder& customFolder) {
    STORYAPP_DCHECK_MAIN_THREAD();
    isTapCreateBtn_ = false;
    // Remembers which list alertViewDone() will rename. It is the same field that
    // generateDataSource() above reads its stories from.
    folder_ = customFolder;
    openListDialog(kRenameListTitle, name);
}

void MWMyStoryBaseController::openListDialog(const std::string& title, const std::string& text) {
    if (creatAlert_7_0_ && creatAlert_7_0_->isVisible()) {
        // The old dialog's handler is removed before it is dismissed. Were it to run then, it
        // would reset isTapCreateBtn_, which the caller has just set for the new dialog, and a
        // creation would be saved as a rename.
        creatAlert_7_0_->setClickHandler({});
        creatAlert_7_0_->dismissWithClickedButtonIndex(creatAlert_7_0_->cancelButtonIndex(), false);
    }
    auto alert = std::make_shared<ui::AlertView>(title, std::string(), std::weak_ptr<ui::AlertViewDelegate>(),
                                                 kCancelButton, std::vector<std::string>{kSaveButton});
    alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
    // The screen keeps the alert in creatAlert_7_0_ and the alert keeps this handler, so capturing
    // the screen strongly would form a cycle and neither would be freed.
    std::weak_ptr<MWMyStoryBaseController> weak = self();
    alert->setClickHandler([weak](ui::AlertView& shown, int index) {
        auto screen = weak.lock();
        if (!screen) {
            return;
        }
        if (shown.buttonTitleAtIndex(index) == kSaveButton) {
            screen->alertViewDone();
        }
        // Reset for either button, but after alertViewDone(), which still needs it.
        screen->isTapCreateBtn_ = false;
    });
    auto field = alert->textFieldAtIndex(0);
    field->setPlaceholder(kListNamePlaceholder);
    // The field empties itself when editing begins and always offers to empty it again.
    field->setClearsOnBeginEditing(true);
    field->setClearButtonMode(ui::TextFieldViewMode::Always);
    field->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self()));
    field->addTarget(self(), &MWMyStoryBaseController::textFieldDidChange, ui::ControlEventEditingChanged);
    creatNewListField_ = field;
    creatAlert_7_0_ = alert;
    alert->show();
    // Saving starts disabled, and from the first edit textFieldDidChange() decides. This has to
    // follow the assignment of creatAlert_7_0_, because the button is looked up through that
    // field.
    setSaveButtonEnabled(false);
    field->becomeFirstResponder();
    // A rename opens with the list's current name: given once editing has begun, so that the field's own
    // clearing does not take it away.
    field->setText(text);
}

void MWMyStoryBaseController::setSaveButtonEnabled(bool enabled) {
    if (!creatAlert_7_0_) {
        return;
    }
    // The button is found by its title, so its position does not matter. The index is checked at
    // both ends since the lookup may find nothing, or the button list may be shorter than
    // expected.
    const int index = creatAlert_7_0_->indexOfButtonWithTitle(kSaveButton);
    const auto& buttons = creatAlert_7_0_->buttons();
    if (index >= 0 && static_cast<size_t>(index) < buttons.size()) {
        buttons[static_cast<size_t>(index)]->setEnabled(enabled);
    }
}

// Without a dialog, or when the button is not found, the answer is false.
bool MWMyStoryBaseController::isSaveButtonEnabled() const {
    if (!creatAlert_7_0_) {
        return false;
    }
    const int index = creatAlert_7_0_->indexOfButtonWithTitle(kSaveButton);
    const auto& buttons = creatAlert_7_0_->buttons();
    return index >= 0 && static_cast<size_t>(index) < buttons.size() &&
           buttons[static_cast<size_t>(index)]->isEnabled();
}

void MWMyStoryBaseController::textFieldDidChange(ui::TextField& field) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string text = field.text();
    // One lookup feeds both the title and the button, so the two cannot disagree about a repeated
    // name.
    const bool repeat = MWMyStoriesManager::sharedInstance()->hasRepeatName(text);
    if (creatAlert_7_0_) {
        creatAlert_7_0_->setTitle(MWCustomAlertView::alertTitleHasRepeat(isTapCreateBtn_, repeat));
    }
    setSaveButtonEnabled(MWCustomAlertView::saveBtnState(text, repeat));
}

bool MWMyStoryBaseController::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                                              const std::string& replacement) {
    // Works out the text as it would be after the edit, so typing, pasting and replacing a
    // selection are all measured alike. Length counts UTF-16 units: "ab" plus an emoji outside the
    // basic plane counts as 4, not 3. A text of exactly kListNameMaxLength is still accepted.
    const std::string would = ui::replaceUtf16Range(field.text(), range, replacement);
    if (ui::utf16Length(would) <= MWMyStoriesManager::kListNameMaxLength) {
        return true;
    }
    // The clipped text is put in by hand, and the false returned below keeps the field from
    // applying the same edit again on top of it.
    field.setText(MWMyStoriesManager::clipListName(would));
    // The cut text is what the user now sees: the title and "保存" must follow it.
    textFieldDidChange(field);
    return false;
}

void MWMyStoryBaseController::alertViewDone() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!creatNewListField_) {
        return;
    }
    auto manager = MWMyStoriesManager::sharedInstance();
    // Trimming can change the text that textFieldDidChange() last checked, so the repeat test is
    // made again on the trimmed name, which is also the one handed to the manager.
    const std::string name = MWMyStoriesManager::trimListName(creatNewListField_->text());
    creatNewListField_->setText(name);
    const bool repeat = manager->hasRepeatName(name);
    // The manager's callback may find the screen already gone. It then does nothing, while the
    // change itself is left to the manager.
    std::weak_ptr<MWMyStoryBaseController> weak = self();
    if (isTapCreateBtn_) {
        manager->creatNewFolderToCustomList(name, [weak] {
            auto screen = weak.lock();
            if (!screen) {
                return;
            }
            screen->generateDataSource();
            if (auto table = screen->tableView()) {
                table->reloadData();
                // The newest list is the first row: the table shows it at its top. (Moving the old offset
                // on by one row would scroll the new row out of sight, and past the end of a short list.)
                if (table->numberOfRowsInSection(0) > 0) {
                    table->scrollToRowAtIndexPath(ui::IndexPath{0, 0}, ui::TableViewScrollPosition::Top,
                                                  false);
                }
            }
            screen->checkIfShowTopRopeView();
        });
    } else if (!repeat) {
        // Reached only when the trimmed name is not a repeat. The rows are then read again, so the
        // new name comes from the stored data and not from the text field.
        manager->renameCustomFolderName(name, folder_, [weak] {
            auto screen = weak.lock();
            if (!screen) {
                return;
            }
            screen->generateDataSource();
            if (auto table = screen->tableView()) {
                table->reloadData();
            }
            screen->checkIfShowTopRopeView();
        });
    }
}

void MWMyStoryBaseController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() == kCreateAlertTag) {
        if (buttonIndex == 1) {
            alertViewDone();
        }
        isTapCreateBtn_ = false;
    }
}

void MWMyStoryBaseController::touchEmptyView() {
    // Guards the same condition that made the placeholder tappable, then takes the same route as
    // the header's create button.
    if (emptyViewCanTap()) {
        myStoryHeaderViewCreate();
    }
}

// ---- The story menu ----

int MWMyStoryBaseController::storyMenuType(const Story& story) const {
    // Returns the menu layout for a story, or -1 when there is no menu to show, in which case
    // onePress() stops.
    if (!story) {
        return -1;
    }
    const int64_t id = story->storyID();
    // A story counts as downloaded both when it is stored locally and when it is still in the
    // download list.
    const bool downloaded =
        MWLocalStoryHandler::hasStoryInLocal(id) || MWLocalStoryHandler::hasStoryInDownload(id);
    const bool favorite = MWLocalStoryHandler::hasStoryInMylove(id);
    const bool video = localType() == 1;
    // Shared by audio history and custom lists. A favorite that is not downloaded gives 13; the
    // same story once downloaded gives 15.
    auto audioListType = [&] {
        if (!downloaded) {
            return favorite ? 13 : 12;
        }
        return favorite ? 15 : 14;
    };
    switch (screenKind()) {
    case ScreenKind::localStories:
        // On the local audio list only the favorite state matters, so a story that is not a
        // favorite gives 9. Video rows ignore the favorite state here and in history.
        if (!video) {
            return favorite ? 10 : 9;
        }
        return downloaded ? 31 : 11;
    case ScreenKind::history:
        if (video) {
            return downloaded ? 31 : 11;
        }
        return audioListType();
    case ScreenKind::customDetail:
        return audioListType();
    case ScreenKind::favorites:
        return downloaded ? 18 : 17;
    default:
        return -1;
    }
}

void MWMyStoryBaseController::onePress(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const int type = storyMenuType(story);
    if (type < 0) {
        return;
    }
    // Only the latest menu may report to this screen, so an earlier one is detached before its
    // reference is replaced.
    if (menuView_) {
        menuView_->setDelegate({});
    }
    menuView_ = MWNewStoryMenuView::initWithType(type, storyName(story));
    // The story travels with the menu, so a choice acts on the story that was pressed even if the
    // rows have moved since.
    menuView_->setUserInfo(story);
    menuView_->setDelegate(std::weak_ptr<MWNewStoryMenuViewSelectDelegate>(self()));
    menuView_->showMenuView();
}

MWMyStoryBaseController::Story MWMyStoryBaseController::storyOfMenu(const MWNewStoryMenuView& menu) {
    // any_cast matches the exact type, so the user info must hold a Story as onePress() stores it.
    // Anything else, or nothing at all, gives null, which the menu actions accept.
    if (const auto* story = std::any_cast<Story>(&menu.userInfo())) {
        return *story;
    }
    return nullptr;
}

// The base class acts on no choice. storyOfMenu() and runStoryMenuFunction() are the two steps
// that lead from a menu to its action.
void MWMyStoryBaseController::selectEvent(MWNewStoryMenuView&, int32_t) {}

void MWMyStoryBaseController::runStoryMenuFunction(const Story& story, int32_t functionType) {
    switch (functionType) {
    case kFunctionDelete:
        popMenuDelete(story);
        break;
    // Both numbers lead to one method, because popMenuFavorite() looks up the present state itself
    // and reverses it.
    case kFunctionFavorite:
    case kFunctionUnfavorite:
        popMenuFavorite(story);
        break;
    case kFunctionDownload:
        popMenuDownload(story);
        break;
    case kFunctionAddTo:
        popMenuAddTo(story);
        break;
    case kFunctionAlbumInfo:
        popMenuAlbumInfo(story);
        break;
    default:
        break;
    }
}

// Takes the row off the screen first, then removes the story from the store that belongs to this
// kind of screen, and finally updates the placeholder.
void MWMyStoryBaseController::popMenuDelete(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) {
        return;
    }
    auto& rows = items();
    // Compares story ids, not pointers, so another object for the same story is removed too, and
    // so are duplicates. Rows that are not stories stay.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const MWCacheValue& row) {
                                  auto s = row.as<MWAStory>();
                                  return s && s->storyID() == story->storyID();
                              }),
               rows.end());
    if (tableView()) {
        tableView()->reloadData();
    }
    switch (screenKind()) {
    case ScreenKind::favorites:
        MWMyStoriesManager::sharedInstance()->removeFavorite(story);
        showStoryToast(kToastRemovedFromFavorites, story);
        break;
    case ScreenKind::history:
        // A story that does not say whether it is a video is treated as audio.
        if (story->isVideo().value_or(false)) {
            MWMyStoriesManager::sharedInstance()->removeVideoHistory(story);
        } else {
            MWMyStoriesManager::sharedInstance()->removeHistory(story);
        }
        showStoryToast(kToastRemovedFromHistory, story);
        break;
    case ScreenKind::localStories: {
        // The queued blocks get their own copy, so later changes to the object the screen holds do
        // not reach them. The engine is captured as well, to be at hand when the block runs.
        auto copy = std::make_shared<MWAStory>(*story);
        auto engine = MWDownLoadManager::sharedInstance();
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [engine, copy] { engine->removeStoryFromLocal(copy); },
            [copy] { showStoryToast(kToastRemovedFromLocal, copy); }));
        if (!copy->isVideoItem()) {
            MWStatHelper::indRecommWithStoryID(static_cast<int32_t>(copy->storyID()), kStatLocalStoryDeleted);
        }
        // Once the last row is gone, the counter of that media type goes to zero. A value of 1 or
        // more would keep hasNewsInMine() true for a list with nothing in it.
        if (rows.empty()) {
            if (copy->isVideoItem()) {
                MWMyStoryBadgeHelper::recordLocalVideoBadgeCounts(0);
            } else {
                MWMyStoryBadgeHelper::recordLocalBadgeCounts(0);
            }
        }
        break;
    }
    default:
        break;
    }
    // Comes after the row has been erased, so deleting the last story brings up the placeholder at
    // once.
    checkIfShowTopRopeView();
}

void MWMyStoryBaseController::popMenuDownload(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) {
        return;
    }
    auto engine = MWDownLoadManager::sharedInstance();
    if (engine->showDownloadAlert()) {
        return;
    }
    // Stops a story already in the list from being queued twice, and also from raising the badge
    // counters a second time.
    if (engine->isInMyStoryList(story)) {
        return;
    }
    story->setBIsInLocal(true);
    engine->addNewDownLoadTask(story);
    // This counter covers audio and video together, so a video raises both.
    // returnDownloadingBadgeCounts() subtracts the video part when video is off: two audio stories
    // and one video give 3 and 1, which reads as 2. Raising only one of them for a video would
    // upset that difference.
    MWMyStoryBadgeHelper::addDownloadingBadgeCounts(1);
    if (story->isVideoItem()) {
        MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(1);
    }
    showStoryToast(kToastAddedToDownloads, story);
    if (tableView()) {
        tableView()->reloadData();
    }
}

void MWMyStoryBaseController::popMenuFavorite(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) {
        return;
    }
    auto manager = MWMyStoriesManager::sharedInstance();
    // The stored favorites decide the direction, not the flag on the story object, which could be
    // out of date.
    if (!MWLocalStoryHandler::hasStoryInMylove(story->storyID())) {
        // When the add fails there is no toast, and the story's flag stays as it was.
        if (manager->addStoryFavorite(story)) {
            showStoryToast(kToastAddedToFavorites, story);
            story->setBIsInFavorite(true);
        }
    } else {
        manager->removeFavorite(story);
        showStoryToast(kToastRemovedFromFavorites, story);
        story->setBIsInFavorite(false);
    }
}

void MWMyStoryBaseController::popMenuAddTo(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& maker = chooserMaker();
    // Does nothing without a story or an installed maker. The maker may also return null, which
    // the next check covers.
    if (!story || !maker) {
        return;
    }
    if (auto chooser = maker(story)) {
        if (auto nav = navigationController()) {
            nav->pushViewController(chooser, true);
        }
    }
}

// Returns a reference so that the maker can be installed by assigning to it. While it is empty,
// popMenuAlbumInfo() opens nothing.
std::function<std::shared_ptr<ui::ViewController>(const MWMyStoryBaseController::Story&)>&
MWMyStoryBaseController::albumScreenMaker() {
    // Set once at launch and kept for the whole run.
    static auto* maker = new std::function<std::shared_ptr<ui::ViewController>(const Story&)>();
    return *maker;
}

void MWMyStoryBaseController::popMenuAlbumInfo(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) {
        return;
    }
    const auto& maker = albumScreenMaker();
    auto album = maker ? maker(story) : nullptr;
    if (!album) {
        return;
    }
    // A story without a category name gives the album screen an empty title.
    album->setTitle(story->categoryName().value_or(std::string()));
    if (auto nav = navigationController()) {
        nav->pushViewController(album, true);
    }
}

std::shared_ptr<ui::TableViewCell> MWMyStoryBaseController::storyRowCell(ui::TableView& table,
                                                                         const std::string& reuseIdentifier,
                                                                         const Story& story,
                                                                         bool showCategoryName) {
    // The cast also yields null when a reused cell is of another class, and a new cell is then
    // made, as when there was none to reuse.
    auto cell = std::dynamic_pointer_cast<MWMyPageStoryCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell) {
        cell = std::make_shared<MWMyPageStoryCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    }
    // Set on every call, since a reused cell still carries the values of its previous row, and
    // before drawCell(), so that the drawing can take them into account.
    cell->setShowCategoryName(showCategoryName);
    cell->setOneDelegate(std::weak_ptr<MWOneStoryPressDelegate>(self()));
    cell->drawCell(story);
    return cell;
}

void MWMyStoryBaseController::setCustomListChooserMaker(ChooserMaker maker) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The maker is shared by all screens built on this class, and a second call replaces the
    // first.
    chooserMaker() = std::move(maker);
}

void MWMyStoryBaseController::showStoryToast(const std::string& format, const Story& story) {
    std::string text = format;
    const std::string name = storyName(story);
    // Only the first "%@" is filled in: "Added %@" with the name "Fox" becomes "Added Fox". A
    // format without the mark is shown unchanged, and a "%@" inside the name itself is not
    // expanded.
    const auto at = text.find("%@");
    if (at != std::string::npos) {
        text.replace(at, 2, name);
    }
    mystories::showToast(text);
}
