// The tour's library, course, age chooser, category tab and album scenes.
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWOneBookStorysController.h"
#include "app/catalogue/MWStoryBookViewController.h"
#include "app/catalogue/MWStoryCategoryViewController.h"
#include "app/courses/MWEducationNewInfoController.h"
#include "app/courses/MWEducationPlayController.h"
#include "app/driver/TourScenes.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWDownloadingController.h"
#include "app/library/MWMyStoryBaseController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/video/ClipDeck.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/TestDriver.h"

namespace tour {

namespace {

// The rows of the library list on top.
size_t libraryRows(TourState& state) {
    auto screen = std::dynamic_pointer_cast<MWMyStoryBaseController>(top(state));
    return screen ? screen->items().size() : 0u;
}

// Whether a list read on this thread holds the story, as the list screens read it. The store's own answer
// (hasStory) can come before a worker's save is merged on this thread, and a list opened then is empty.
bool listedHere(const MWLocalStoryHandler::Stories& stories, int64_t storyID) {
    for (const auto& story : stories)
        if (story && story->storyID() == storyID) return true;
    return false;
}

std::shared_ptr<MWOneBookStorysController> albumOnTop(TourState& state) {
    return std::dynamic_pointer_cast<MWOneBookStorysController>(top(state));
}

} // namespace

void leavePopToRoot(TourState& state) {
    popToRoot(state);
}

void leavePopToRootAndSettle(TourState& state) {
    popToRoot(state);
    pump(0.3);
}

// The library: a story downloaded into "my stories", a custom list holding it, the downloading queue. Each
// screen is pushed on the My tab as its entries push them.
Reached reachMyStoriesLocal(TourState& state) {
    state.tabs->switchTab(3);
    pump(0.3);
    state.nav = MWHelper::selectedNavigationController();
    auto downloaded = CommandMode::downloadStories({1001});
    bool local = downloaded.ok &&
                 waitFor([] { return listedHere(MWLocalStoryHandler::readStorysFromLocal(), 1001); }, 20);
    return {local && state.run("open local") && (pump(0.5), libraryRows(state) == 1)};
}

Reached reachCustomLists(TourState& state) {
    state.held = state.run("open lists") && state.run("row 1 0") && (pump(0.5), state.run("type 睡前故事")) &&
                 state.run("tap 保存") &&
                 waitFor([] { return MWLocalStoryHandler::FolderByName("睡前故事") != nullptr; }, 5);
    pump(0.5);
    return {state.held};
}

Reached reachCustomList(TourState& state) {
    bool added = state.held && state.run("open chooser 1001") && (pump(0.3), state.run("tap 睡前故事")) &&
                 waitFor(
                     [] {
                         auto folder = MWLocalStoryHandler::FolderByName("睡前故事");
                         return folder && listedHere(MWLocalStoryHandler::readStorysInFolder(folder), 1001);
                     },
                     5);
    return {added && state.run("open list 睡前故事") && (pump(0.5), libraryRows(state) == 1)};
}

// The story is paused as soon as it is queued, so that the queue shows it; "全部开始" resumes it.
Reached reachDownloading(TourState& state) {
    bool queued = CommandMode::downloadStories({1002}).ok;
    MWDownLoadManager::sharedInstance()->pauseAll();
    state.held = queued && state.run("open downloading") && (pump(0.3), libraryRows(state) == 1) &&
                 std::dynamic_pointer_cast<MWDownloadingController>(top(state)) != nullptr;
    return {state.held};
}

Reached reachDownloadingDone(TourState& state) {
    return {state.held && state.run("tap 全部开始") &&
            waitFor([] { return MWLocalStoryHandler::hasStoryInLocal(1002); }, 20)};
}

void leaveDownloadingDone(TourState& state) {
    waitFor([] { return MWLocalStoryHandler::hasStoryInLocal(1002); }, 20);
    popToRoot(state);
    state.tabs->switchTab(0);
    pump(0.2);
}

// The courses of the sample home entry: the list, an audio course playing on its page, and a video course
// handed to the video player.
Reached reachCourses(TourState& state) {
    state.nav = MWHelper::selectedNavigationController();
    bool listed =
        state.run("open courses 301") && waitFor([] { return CommandMode::isCourseLoaded(7014); }, 10);
    pump(0.3);
    return {listed};
}

Reached reachCourseAudio(TourState& state) {
    auto audio =
        std::dynamic_pointer_cast<MWEducationPlayController>((state.run("open course 7014"), top(state)));
    state.courseAudio = audio;
    if (audio) audio->playRecord();
    bool playing = audio && waitFor(
                                [&] {
                                    auto player = audio->larkPlayer();
                                    return player && player->state() == MWStoryPlayerAction::StatePlaying;
                                },
                                10);
    pump(1);
    return {playing};
}

void leaveCourseAudio(TourState& state) {
    if (state.courseAudio) state.courseAudio->stopLarkPlayer();
    popToRoot(state);
    pump(0.3);
}

Reached reachCourseVideo(TourState& state) {
    return {state.run("open course 7110") && (pump(1), true) &&
            std::dynamic_pointer_cast<MWEducationNewInfoController>(top(state)) != nullptr &&
            ClipDeck::shared()->isEducation()};
}

// The video course page's way back is its player's back button (the page's own bar stays hidden): the player
// quits, which gives the status bar its dark clock again, and the page pops itself. Popped any other way, the
// page would leave the player's light clock over the light bars of every later screen.
void leaveCourseVideo(TourState& state) {
    (void)state.run("tap 返回");
    pump(0.3);
    popToRoot(state);
    pump(0.3);
}

// The age chooser over the tab bar: the stored plans with the current one marked; a row makes its plan the
// current age and closes the chooser.
Reached reachAgeChooser(TourState& state) {
    state.tabs->switchTab(1);
    pump(0.3);
    state.held =
        state.run("open agechooser") && (pump(0.6), state.tabs->presentedViewController() != nullptr);
    return {state.held};
}

Reached reachAgeChosen(TourState& state) {
    return {state.held && state.run("row 0 2") &&
            (pump(0.6), state.tabs->presentedViewController() == nullptr) &&
            MWDataManager::shareInstance()->getCurrentAgeID() == 3};
}

Reached reachBirthdayPage(TourState& state) {
    return {state.run("open birthday") && (pump(0.3), viewWithTag(kMWAgeConfirmViewTag) != nullptr)};
}

void leaveBirthdayPage(TourState& state) {
    if (auto again = viewWithTag(kMWAgeConfirmViewTag)) again->removeFromSuperview();
    state.tabs->switchTab(0);
}

// The category tab: the grid of the chosen age's categories, then one category with its strip of
// recommended stories and its albums.
Reached reachCategoryTab(TourState& state) {
    state.tabs->switchTab(1);
    state.nav = MWHelper::selectedNavigationController();
    auto grid = std::dynamic_pointer_cast<MWStoryCategoryViewController>(top(state));
    state.categoryGrid = grid;
    state.held = grid && waitFor([&] { return !grid->currentAction() && !grid->itemArray().empty(); }, 10);
    pump(0.5);
    return {state.held};
}

Reached reachCategory(TourState& state) {
    std::shared_ptr<MWStoryBookViewController> category;
    if (state.held) {
        auto first = state.categoryGrid->itemArray().front().as<MWCategoryData>();
        if (first && state.run("open category " + std::to_string(first->categoryID))) {
            category = state.keep(
                std::dynamic_pointer_cast<MWStoryBookViewController>(state.nav->topViewController()));
        }
    }
    bool albums =
        category && waitFor([&] { return !category->currentAction() && !category->itemArray().empty(); }, 10);
    pump(0.5);
    return {albums};
}

// An album of the story library on the category tab: its first page under the album picture, then a story
// started from the album playing on the playing page.
Reached reachAlbum(TourState& state) {
    state.tabs->switchTab(1);
    pump(0.3);
    state.nav = MWHelper::selectedNavigationController();
    state.held = state.run("open album 20011") && waitFor(
                                                      [&] {
                                                          auto a = albumOnTop(state);
                                                          return a && !a->currentAction() &&
                                                                 a->itemArray().size() == 99;
                                                      },
                                                      10);
    pump(0.5);
    return {state.held};
}

Reached reachAlbumPlaying(TourState& state) {
    int64_t chosen = 0;
    if (auto a = albumOnTop(state); state.held && a) {
        chosen = a->itemArray().at(2).as<MWAStory>()->storyID();
        ui::TestDriver::selectRow(a->tableView(), ui::IndexPath{0, 2});
    }
    bool playing = chosen != 0 && startsPlaying(chosen);
    pump(1);
    return {playing};
}

void leaveAlbumPlaying(TourState& state) {
    closeAndPausePlayer();
    popToRoot(state);
    pump(0.3);
}

} // namespace tour
