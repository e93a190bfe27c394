#include "app/library/MWMyFavoriteController.h"

#include "app/foundation/MWLocalStoryHelper.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/player/MWPlayerHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"

MWMyFavoriteController::MWMyFavoriteController() = default;
MWMyFavoriteController::~MWMyFavoriteController() = default;

std::shared_ptr<MWMyFavoriteController> MWMyFavoriteController::create() {
    auto screen = std::make_shared<MWMyFavoriteController>();
    screen->setFolder(MWLocalStoryHelper::getMyLoveFolder());
    return screen;
}

void MWMyFavoriteController::viewDidLoad() {
    MWMyStoryBaseController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    tableView()->setBackgroundColor(ui::Color::clear());
    std::weak_ptr<MWMyFavoriteController> weak =
        std::static_pointer_cast<MWMyFavoriteController>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    refreshToken_ = center.addObserver(MWMyStoriesManager::kRefreshFavoriteNotification,
                                       [weak](const core::Notification&) {
                                           if (auto screen = weak.lock()) screen->refreshView();
                                       });
    startDownloadingToken_ = center.addObserver(MWDownLoadManager::kStartDownloadingNotification,
                                                [weak](const core::Notification&) {
                                                    if (auto screen = weak.lock())
                                                        screen->handleAddLocalNotification();
                                                });
}

void MWMyFavoriteController::viewWillAppear(bool animated) {
    MWMyStoryBaseController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    generateDataSource();
    checkIfShowTopRopeView();
    tableView()->reloadData();
}

void MWMyFavoriteController::refreshView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    generateDataSource();
    checkIfShowTopRopeView();
    tableView()->reloadData();
}

void MWMyFavoriteController::handleAddLocalNotification() {
    STORYAPP_DCHECK_MAIN_THREAD();
    tableView()->reloadData();
}

int MWMyFavoriteController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(items().size());
}

std::shared_ptr<ui::TableViewCell>
MWMyFavoriteController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    return storyRowCell(table, kCellIdentifier, storyAtIndex(static_cast<size_t>(indexPath.row)), true);
}

void MWMyFavoriteController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= items().size()) {
        return;
    }
    MWPlayerHelper::playStories(storyItems(), static_cast<uint32_t>(indexPath.row));
    MWStatHelper::reportEvent(kStatPlayClicked);
}

void MWMyFavoriteController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    auto story = storyOfMenu(menu);
    if (!story) {
        return;
    }
    switch (functionType) {
    case kFunctionDelete:
        popMenuDelete(story);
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
