#include "app/driver/TourScenesPlaying.h"

#include "app/catalogue/MWOneCategoryRecommendView.h"
#include "app/catalogue/MWStoryBookViewController.h"
#include "app/catalogue/MWStoryCategoryViewController.h"
#include "app/driver/TourScenes.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/TestDriver.h"

namespace tour {

namespace {

std::shared_ptr<MWOneCategoryRecommendView> recommendStrip(const ui::ViewPtr& view) {
    if (!view) return nullptr;
    if (auto strip = std::dynamic_pointer_cast<MWOneCategoryRecommendView>(view)) return strip;
    for (const auto& sub : view->subviews())
        if (auto strip = recommendStrip(sub)) return strip;
    return nullptr;
}

} // namespace

// The category tab's first category, opened by its id as a tile opens it: a tap on the first story of its
// recommended strip plays the strip from there on the normal playing screen, shown on its picture page.
Reached reachCategoryStoryPicture(TourState& state) {
    state.playing = false;
    state.withLyrics = false;
    // The normal playing screen, not the companion's; the user's choice comes back when the scene leaves.
    state.settingBefore = MWUserDefaults::isCurrentPlayingModeNormal();
    state.tabs->switchTab(1);
    pump(0.3);
    state.nav = MWHelper::selectedNavigationController();
    auto grid = std::dynamic_pointer_cast<MWStoryCategoryViewController>(top(state));
    if (!grid || !waitFor([&] { return !grid->currentAction() && !grid->itemArray().empty(); }, 10))
        return {false, "(the category tab lists no categories)"};
    auto first = grid->itemArray().front().as<MWCategoryData>();
    if (!first || !state.run("open category " + std::to_string(first->categoryID)))
        return {false, "(the first category did not open)"};
    auto category = state.keep(std::dynamic_pointer_cast<MWStoryBookViewController>(top(state)));
    std::shared_ptr<MWOneCategoryRecommendView> strip;
    waitFor(
        [&] {
            strip = category ? recommendStrip(category->view()) : nullptr;
            return category && !category->currentAction() && strip && !strip->storys().empty();
        },
        10);
    if (!strip || strip->storys().empty()) return {false, "(no recommended story on the category)"};
    MWUserDefaults::setCurrentPlayingModeNormal(true);
    const auto story = strip->storys().front();
    ui::TestDriver::selectRow(strip->tableView(), ui::IndexPath{0, 0});
    state.playing = startsPlaying(story->storyID());
    pump(1);
    auto current = MWStoryPlayerAction::sharedPlayer()->currentStory();
    state.withLyrics = current && !current->lrcShowAddress().value_or("").empty();
    const bool picture = state.playing && state.run("playing page picture");
    pump(0.5);
    return {picture, story->name().value_or("")};
}

bool categoryStoryLyricsApplies(TourState& state) {
    return hasTabs(state) && state.playing && state.withLyrics;
}

Reached reachCategoryStoryLyrics(TourState& state) {
    const bool lyrics = state.playing && state.run("playing page lyrics");
    // A few lines go by, so that the page shows the story's words following it.
    pump(3);
    return {lyrics};
}

Reached reachCategoryStoryPlaylist(TourState& state) {
    const bool playlist = state.playing && state.run("playing page playlist");
    pump(0.5);
    return {playlist};
}

void leaveCategoryStoryPlaylist(TourState& state) {
    state.run("playing page picture");
    pump(0.5);
    closeAndPausePlayer();
    MWUserDefaults::setCurrentPlayingModeNormal(state.settingBefore);
    popToRoot(state);
    pump(0.3);
}

} // namespace tour
