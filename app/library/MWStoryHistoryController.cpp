/*
 * Shows the play history, for listening or for videos, with localType choosing which of the two is
 * read. Appearing and changing tab both go through generateDataSource, which replaces the items,
 * updates the playing mark and reloads the table; the empty state is decided after that, because
 * it depends on the items. Rows, taps and menus then look their story up in the same items. A
 * notification that the lists changed goes through the base's reload instead.
 */
#include "app/library/MWStoryHistoryController.h"

#include "app/foundation/MWLocalStoryHandler.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/player/MWPlayerHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"

namespace {

// Story type of the video-aware play entry for library lists.
constexpr int32_t kLibraryStoryType = 1;

} // namespace

MWStoryHistoryController::MWStoryHistoryController() = default;
MWStoryHistoryController::~MWStoryHistoryController() = default;

void MWStoryHistoryController::viewDidLoad() {
    MWMyStoryBaseController::viewDidLoad();
    setUpStoryListPage();
    // The token is kept as a member because the observation lasts as long as the token does.
    updateListToken_ = observeNotification(MWMyStoriesManager::kUpdateListObjectsNotification,
                                           &MWStoryHistoryController::updateList);
}

void MWStoryHistoryController::viewWillAppear(bool animated) {
    MWMyStoryBaseController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    showAudioAndVideoTab();
    generateDataSource();
    checkIfShowTopRopeView();
    setTableViewFrame();
    tableView()->reloadData();
}

void MWStoryHistoryController::viewWillDisappear(bool animated) {
    MWMyStoryBaseController::viewWillDisappear(animated);
    removeAudioAndVideoTab();
}

void MWStoryHistoryController::setTableViewFrame() {
    const ui::Rect b = view()->frame();
    // The table gives up at the bottom what it is moved down at the top: with a 48-point switch, a
    // view 568 high leaves 520 from y 48.
    tableView()->setFrame(ui::Rect(0, kTopTabBarHeight, b.size.width, b.size.height - kTopTabBarHeight));
}

void MWStoryHistoryController::generateDataSource() {
    STORYAPP_DCHECK_MAIN_THREAD();
    setStoryItems(localType() != 0 ? MWLocalStoryHandler::readStorysFromVideoHistory()
                                   : MWLocalStoryHandler::readStorysFromHistory());
    checkAndUpdateIsPlayingStatus();
    tableView()->reloadData();
}

void MWStoryHistoryController::audioTabClick() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (localType() == 0) {
        return;
    }
    // The type is set first, as generateDataSource picks the history by it.
    setLocalType(0);
    generateDataSource();
    checkIfShowTopRopeView();
}

void MWStoryHistoryController::videoTabClick() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (localType() == 1) {
        return;
    }
    setLocalType(1);
    generateDataSource();
    checkIfShowTopRopeView();
}

void MWStoryHistoryController::updateList() {
    reloadStoryList();
}

std::shared_ptr<ui::TableViewCell>
MWStoryHistoryController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    return storyRowCell(table, kCellIdentifier, storyAtIndex(static_cast<size_t>(indexPath.row)), true);
}

void MWStoryHistoryController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    auto story = storyAtIndex(static_cast<size_t>(indexPath.row));
    // No story for the row means nothing is played or reported.
    if (!story) {
        return;
    }
    // The whole history goes along with the tapped story, so the player has the list around it.
    MWPlayerHelper::playStories(storyItems(), story, kLibraryStoryType, shared_from_this());
    if (localType() == 0) {
        MWStatHelper::reportEvent(kStatRecentPlayClicked);
    }
}

void MWStoryHistoryController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    // A menu that no longer leads to a story is ignored.
    if (auto story = storyOfMenu(menu)) {
        runStoryMenuFunction(story, functionType);
    }
}
