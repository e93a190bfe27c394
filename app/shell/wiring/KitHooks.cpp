// The kit's questions, answered by the story library's screens and managers.
#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/common/MWMessageComposeController.h"
#include "app/kit/common/MWPopUpMenuView.h"
#include "app/library/MWCustomDetailController.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWMyFavoriteController.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWStoryHistoryController.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"

namespace {

// Menu types by the screen that hosts the list: 6 a custom list's detail, 4 favourites, 3 play history,
// 2 local stories, 1 anything else (the catalogue lists).
int32_t popMenuTypeOfHost(const std::shared_ptr<ui::ViewController>& host) {
    if (std::dynamic_pointer_cast<MWCustomDetailController>(host)) return 6;
    if (std::dynamic_pointer_cast<MWMyFavoriteController>(host)) return 4;
    if (std::dynamic_pointer_cast<MWStoryHistoryController>(host)) return 3;
    if (std::dynamic_pointer_cast<MWLocalStoryController>(host)) return 2;
    return 1;
}

} // namespace

void installKitHooks() {
    // Text messages that any feature composes show on the kit's compose screen.
    MWMessageComposeController::install();
    MWBaseViewController::tabBarStyler() = [](const std::shared_ptr<ui::TabBarController>& tabs, int style,
                                              bool hidden) {
        auto custom = std::dynamic_pointer_cast<MWTabBarController>(tabs);
        if (!custom) return;
        custom->setStyle(style);
        custom->setHidden(hidden);
    };
    auto& library = MWPopUpMenuView::library();
    library.menuTypeOfHost = popMenuTypeOfHost;
    library.isInMyStoryList = [](const std::shared_ptr<MWAStory>& story) {
        return MWDownLoadManager::sharedInstance()->isInMyStoryList(story);
    };
    library.addStoryFavorite = [](const std::shared_ptr<MWAStory>& story) {
        return MWMyStoriesManager::sharedInstance()->addStoryFavorite(story);
    };
    library.removeFavorite = [](const std::shared_ptr<MWAStory>& story) {
        return MWMyStoriesManager::sharedInstance()->removeFavorite(story);
    };
}
