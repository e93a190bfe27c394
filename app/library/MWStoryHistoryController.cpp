#include "app/library/MWStoryHistoryController.h"

#include "app/foundation/MWLocalStoryHandler.h"
#include "app/library/MWDownLoadManager.h"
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
    view()->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    tableView()->setBackgroundColor(ui::Color::clear());
    std::weak_ptr<MWStoryHistoryController> weak =
        std::static_pointer_cast<MWStoryHistoryController>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    updateListToken_ = center.addObserver(MWMyStoriesManager::kUpdateListObjectsNotification,
                                          [weak](const core::Notification&) {
                                              if (auto screen = weak.lock()) screen->updateList();
                                          });
    startDownloadingToken_ = center.addObserver(MWDownLoadManager::kStartDownloadingNotification,
                                                [weak](const core::Notification&) {
                                                    if (auto screen = weak.lock())
                                                        screen->handleAddLocalNotification();
                                                });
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
    STORYAPP_DCHECK_MAIN_THREAD();
    generateDataSource();
    checkIfShowTopRopeView();
    tableView()->reloadData();
}

void MWStoryHistoryController::handleAddLocalNotification() {
    STORYAPP_DCHECK_MAIN_THREAD();
    tableView()->reloadData();
}

int MWStoryHistoryController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(items().size());
}

std::shared_ptr<ui::TableViewCell>
MWStoryHistoryController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    return storyRowCell(table, kCellIdentifier, storyAtIndex(static_cast<size_t>(indexPath.row)), true);
}

void MWStoryHistoryController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    auto story = storyAtIndex(static_cast<size_t>(indexPath.row));
    if (!story) {
        return;
    }
    MWPlayerHelper::playStories(storyItems(), story, kLibraryStoryType, shared_from_this());
    if (localType() == 0) {
        MWStatHelper::reportEvent(kStatRecentPlayClicked);
    }
}

void MWStoryHistoryController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    auto story = storyOfMenu(menu);
    if (!story) {
        return;
    }
    switch (functionType) {
    case kFunctionDelete:
        popMenuDelete(story);
        break;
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
