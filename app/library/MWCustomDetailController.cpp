// MWCustomDetailController: the stories of one user list.
#include "app/library/MWCustomDetailController.h"

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/library/MWMyPageStoryCell.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/player/MWPlayerHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"

namespace {

const ui::Color kLightGrey = ui::Color::rgb(240, 240, 240);

// A short confirmation in the middle of the screen, 1.0 s.
void showCentredToast(const std::string& text) {
    auto toast = ui::Toast::show(text, 1.0);
    const ui::Rect screen = ui::Screen::main().bounds();
    toast->setCenter(ui::Point{screen.midX(), screen.midY()});
}

} // namespace

MWCustomDetailController::MWCustomDetailController() = default;
MWCustomDetailController::~MWCustomDetailController() = default;

void MWCustomDetailController::viewDidLoad() {
    MWMyStoryBaseController::viewDidLoad();
    view()->setBackgroundColor(kLightGrey);
    tableView()->setBackgroundColor(ui::Color::clear());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    downloadObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        MWLocalStoryHandler::kStartDownloadingNotification, [weak](const core::Notification& n) {
            if (auto self = std::dynamic_pointer_cast<MWCustomDetailController>(weak.lock()))
                self->handleAddLocalNotification(n);
        });
}

void MWCustomDetailController::viewWillAppear(bool animated) {
    MWMyStoryBaseController::viewWillAppear(animated);
    setNavBarTitle(albumName_);
    generateDataSource();
    checkIfShowTopRopeView();
}

void MWCustomDetailController::generateDataSource() {
    STORYAPP_DCHECK_MAIN_THREAD();
    setStoryItems(folder() ? MWLocalStoryHandler::readStorysInFolder(folder()) : Stories{});
    checkAndUpdateIsPlayingStatus();
}

void MWCustomDetailController::handleAddLocalNotification(const core::Notification&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isViewLoaded()) tableView()->reloadData();
}

void MWCustomDetailController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto story = storyOfMenu(menu)) {
        runStoryMenuFunction(story, functionType);
    }
}

void MWCustomDetailController::popMenuDelete(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) return;
    const int64_t id = story->storyID();
    Items kept;
    for (const auto& item : items()) {
        auto row = item.as<MWAStory>();
        if (!row || row->storyID() != id) kept.push_back(item);
    }
    setItems(std::move(kept));
    MWMyStoriesManager::sharedInstance()->removeStoryFromCustomFolder(story, albumName_);
    showCentredToast("已经将故事列表《" + albumName_ + "》删除！");
    tableView()->reloadData();
    checkIfShowTopRopeView();
    if (story->isVideo().has_value() && !*story->isVideo())
        MWStatHelper::indRecommWithStoryID(static_cast<int32_t>(id), kStatRemovedFromList);
}

// ---- Table ----

int MWCustomDetailController::numberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? static_cast<int>(items().size()) : 0;
}

std::shared_ptr<ui::TableViewCell>
MWCustomDetailController::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MWMyPageStoryCell>(tableView.dequeueReusableCell(kCellIdentifier));
    if (!cell) cell = std::make_shared<MWMyPageStoryCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->setShowCategoryName(true);
    cell->setOneDelegate(std::weak_ptr<MWOneStoryPressDelegate>(self()));
    cell->drawCell(storyAtIndex(static_cast<size_t>(indexPath.row)));
    return cell;
}

void MWCustomDetailController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= items().size()) return;
    MWPlayerHelper::playStories(storyItems(), static_cast<uint32_t>(indexPath.row));
    MWStatHelper::reportEvent(kMusicClickedEvent);
}
