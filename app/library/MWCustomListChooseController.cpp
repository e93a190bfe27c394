// MWCustomListChooseController and MWEducationCustomListController: the list choosers.
#include "app/library/MWCustomListChooseController.h"

#include "app/foundation/CDFolder.h"
#include "app/foundation/MWAStory.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWTableViewController.h"
#include "platform/core/ThreadChecker.h"

MWCustomListChooseController::MWCustomListChooseController() = default;

void MWCustomListChooseController::registerListChooser() {
    const auto make = [](const std::shared_ptr<MWAStory>& story) {
        auto chooser = std::make_shared<MWCustomListChooseController>();
        chooser->setStory(story);
        return std::shared_ptr<ui::ViewController>(chooser);
    };
    MWMyStoryBaseController::setCustomListChooserMaker(make);
    MWListViewController::setListChooserFactory(make);
    MWLocalStoryController::setBatchChooserMaker([](const MWLocalStoryController::Stories& stories) {
        auto chooser = std::make_shared<MWCustomListChooseController>();
        chooser->setSelectStoryList(stories);
        return std::shared_ptr<ui::ViewController>(chooser);
    });
}

void MWCustomListChooseController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (indexPath.section == 1) {
        // The chooser stays open so that the new list can be picked at once; no statistics event here.
        createRowTapped();
        return;
    }
    auto folder = listAtRow(indexPath.row);
    if (!folder) return;
    auto manager = MWMyStoriesManager::sharedInstance();
    if (!selectStoryList_.empty()) {
        manager->addStoryArrayToCustomFolder(folder->name().value_or(std::string()), selectStoryList_);
    } else if (story_) {
        manager->addStoryToCustomFolder(folder, story_);
    }
    // The additions finish on their own; their toast or alert shows over the screen below.
    if (auto nav = navigationController()) nav->popViewController(true);
}

MWEducationCustomListController::MWEducationCustomListController() {
    setHidesBottomBarWhenPushed(true);
}
