#include "app/home/discover/MWDiscoverStoryMenu.h"

#include <string>

#include "app/catalogue/MWCheckAlbumInfoViewController.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

namespace discover_menu {

namespace {

std::string discoverMenuWithName(const char* format, const MWAStory& story) {
    std::string text = format;
    if (const auto at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, story.name().value_or(""));
    return text;
}

void toggleFavorite(const std::shared_ptr<MWAStory>& story, int32_t functionType, bool toasts) {
    auto manager = MWMyStoriesManager::sharedInstance();
    if (MWLocalStoryHandler::hasStoryInMylove(story->storyID())) {
        manager->removeFavorite(story);
    } else if (!manager->addStoryFavorite(story)) {
        return; // refused at the favourites limit: the library showed its alert and nothing changed
    }
    story->setBIsInFavorite(!story->bIsInFavorite());
    if (!toasts) return;
    showToast(functionType == kFavorite ? discoverMenuWithName("已经将故事《%@》添加到喜欢列表！", *story)
                                        : discoverMenuWithName("已经将故事《%@》从喜欢列表移除！", *story));
}

void download(const std::shared_ptr<MWAStory>& story, bool recommend,
              const std::weak_ptr<ui::TableView>& table) {
    auto engine = MWDownLoadManager::sharedInstance();
    if (engine->showDownloadAlert() || engine->isInMyStoryList(story)) return;
    story->setBIsInLocal(true);
    if (recommend && story->isVideo().has_value() && !*story->isVideo())
        MWStatHelper::indRecommWithStoryID(story->storyID(), 2);
    engine->addNewDownLoadTask(story);
    MWUtilityClass::setTabBarBadgeNumber(1);
    MWMyStoryBadgeHelper::addDownloadingBadgeCounts(1);
    if (story->isVideo().value_or(false)) MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(1);
    core::RunLoop::main()->postDelayed(0.1, [table] {
        if (auto t = table.lock()) t->reloadData();
    });
    showToast(discoverMenuWithName("《%@》成功加入下载队列～\n请在“我“中查看", *story));
}

} // namespace

void showToast(const std::string& text) {
    auto toast = ui::Toast::show(text, 1.0);
    const ui::Rect screen = ui::Screen::main().bounds();
    toast->setCenter(ui::Point{screen.midX(), screen.midY()});
}

int32_t menuType(const MWAStory& story, bool videoTypes) {
    const bool held = MWLocalStoryHandler::hasStoryInLocal(story.storyID()) ||
                      MWLocalStoryHandler::hasStoryInDownload(story.storyID());
    if (videoTypes && story.isVideo().value_or(false)) return held ? 29 : 30;
    const bool favorite = MWLocalStoryHandler::hasStoryInMylove(story.storyID());
    if (held) return favorite ? 19 : 20;
    return favorite ? 22 : 21;
}

std::shared_ptr<MWNewStoryMenuView> show(const std::shared_ptr<MWAStory>& story, bool videoTypes,
                                         const std::weak_ptr<MWNewStoryMenuViewSelectDelegate>& delegate,
                                         const std::shared_ptr<MWNewStoryMenuView>& previous) {
    if (!story) return previous;
    if (previous) previous->setDelegate({});
    auto menu = MWNewStoryMenuView::initWithType(menuType(*story, videoTypes), story->name().value_or(""));
    menu->setDelegate(delegate);
    menu->setUserInfo(story);
    menu->showMenuView();
    return menu;
}

void select(MWNewStoryMenuView& menu, int32_t functionType, const Options& options,
            const std::shared_ptr<ui::NavigationController>& navigation,
            const std::weak_ptr<ui::TableView>& table) {
    const auto* held = std::any_cast<std::shared_ptr<MWAStory>>(&menu.userInfo());
    if (!held || !*held) return;
    const auto story = *held;
    switch (functionType) {
    case kFavorite:
    case kUnfavorite:
        toggleFavorite(story, functionType, options.favoriteToasts);
        break;
    case kDownload:
        download(story, options.recommendOnDownload, table);
        break;
    case kAddToList: {
        auto chooser = std::make_shared<MWCustomListChooseController>();
        chooser->setStory(story);
        if (navigation) navigation->pushViewController(chooser, true);
        break;
    }
    case kShowAlbum:
        if (navigation)
            navigation->pushViewController(MWCheckAlbumInfoViewController::initWithStory(story), true);
        break;
    default:
        break;
    }
}

} // namespace discover_menu
