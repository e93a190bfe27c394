#include "app/library/MWMyFavoriteController.h"

#include "app/foundation/MWLocalStoryHelper.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/player/MWPlayerHelper.h"
#include "app/statistics/MWStatHelper.h"

MWMyFavoriteController::MWMyFavoriteController() = default;
MWMyFavoriteController::~MWMyFavoriteController() = default;

std::shared_ptr<MWMyFavoriteController> MWMyFavoriteController::create() {
    auto screen = std::make_shared<MWMyFavoriteController>();
    screen->setFolder(MWLocalStoryHelper::getMyLoveFolder());
    return screen;
}

void MWMyFavoriteController::viewDidLoad() {
    MWMyStoryBaseController::viewDidLoad();
    setUpStoryListPage();
    refreshToken_ = observeNotification(MWMyStoriesManager::kRefreshFavoriteNotification,
                                        &MWMyFavoriteController::refreshView);
}

void MWMyFavoriteController::viewWillAppear(bool animated) {
    MWMyStoryBaseController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    reloadStoryList();
}

void MWMyFavoriteController::refreshView() {
    reloadStoryList();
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
    // The favourites' menus have no favourite toggle: leaving the list is their delete.
    if (functionType == kFunctionFavorite || functionType == kFunctionUnfavorite) {
        return;
    }
    if (auto story = storyOfMenu(menu)) {
        runStoryMenuFunction(story, functionType);
    }
}
