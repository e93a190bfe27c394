// The tour's scene of a family's evening: a story plays on from an album (one story after another, each
// streamed from the server) while the parent opens a category, another album and a search, and then a
// recording is made while stories download. Every screen that asks the server must show its content while
// the stories stream, and the downloads must end while the child records.
#include "app/driver/TourScenesStreaming.h"

#include <algorithm>
#include <vector>

#include "app/catalogue/MWOneBookStorysController.h"
#include "app/catalogue/MWStoryBookViewController.h"
#include "app/catalogue/MWStoryCategoryViewController.h"
#include "app/driver/CommandMode.h"
#include "app/driver/TourScenes.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/home/discover/MWSearchController.h"
#include "app/home/discover/MWSearchResultContrller.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/TestDriver.h"

namespace tour {

namespace {

// The stories downloaded while the child records (an album other than the one playing).
const std::vector<uint32_t> kDownloadedWhileRecording = {200444, 200445, 200446};

// Whether the shared player is still on a story: playing it, or loading the next one of the album.
bool storyStillPlays() {
    const auto s = MWStoryPlayerAction::sharedPlayer()->state();
    return s == MWStoryPlayerAction::StatePlaying || s == MWStoryPlayerAction::StateLoading;
}

// The detail line of a streaming step: which story plays now.
std::string nowPlaying() {
    auto current = MWPlayerHelper::currentStoryData();
    return current ? " (playing " + std::to_string(current->storyID()) + ")" : " (nothing plays)";
}

// Opens the album through the command mode and waits for its first page; the album's screen, or null.
std::shared_ptr<MWOneBookStorysController> openAlbum(TourState& state, int64_t albumID) {
    std::shared_ptr<MWOneBookStorysController> album;
    const bool loaded = state.run("open album " + std::to_string(albumID)) &&
                        waitFor(
                            [&] {
                                album = std::dynamic_pointer_cast<MWOneBookStorysController>(top(state));
                                return album && !album->currentAction() && !album->itemArray().empty();
                            },
                            10);
    return loaded ? album : nullptr;
}

bool allLocal(const std::vector<uint32_t>& ids) {
    const auto stories = MWLocalStoryHandler::readStorysFromLocal();
    return std::all_of(ids.begin(), ids.end(), [&](uint32_t id) {
        return std::any_of(stories.begin(), stories.end(),
                           [id](const auto& story) { return story && story->storyID() == int64_t(id); });
    });
}

} // namespace

// Album 20010 (300 stories of a few seconds each) plays from its first story on; the playing screen slides
// away and the story plays on under the tabs.
Reached reachStreamingStarted(TourState& state) {
    state.tabs->switchTab(1);
    pump(0.3);
    state.nav = MWHelper::selectedNavigationController();
    auto album = openAlbum(state, 20010);
    if (!album) return {false, "(album 20010 did not load)"};
    const auto first = album->itemArray().front().as<MWAStory>();
    ui::TestDriver::selectRow(album->tableView(), ui::IndexPath{0, 0});
    state.playing = first && startsPlaying(first->storyID());
    MWPlayerHelper::closePlayingView();
    pump(1);
    popToRoot(state);
    pump(0.3);
    return {state.playing && storyStillPlays()};
}

// The category tab's first category while the album plays on.
Reached reachStreamingCategory(TourState& state) {
    auto grid = std::dynamic_pointer_cast<MWStoryCategoryViewController>(top(state));
    if (!grid || !waitFor([&] { return !grid->currentAction() && !grid->itemArray().empty(); }, 10))
        return {false, "(the category tab lists no categories)"};
    auto first = grid->itemArray().front().as<MWCategoryData>();
    std::shared_ptr<MWStoryBookViewController> category;
    if (first && state.run("open category " + std::to_string(first->categoryID)))
        category = std::dynamic_pointer_cast<MWStoryBookViewController>(top(state));
    const bool albums =
        category && waitFor([&] { return !category->currentAction() && !category->itemArray().empty(); }, 10);
    pump(0.5);
    return {albums && storyStillPlays(), nowPlaying()};
}

// Another album's first page while the first album plays on.
Reached reachStreamingAlbum(TourState& state) {
    popToRoot(state);
    pump(0.3);
    const bool loaded = openAlbum(state, 20011) != nullptr;
    pump(0.5);
    return {loaded && storyStillPlays(), nowPlaying()};
}

// The stories found for a typed query while the album plays on.
Reached reachStreamingSearch(TourState& state) {
    popToRoot(state);
    pump(0.3);
    auto nav = state.nav;
    const bool searched = nav && state.run("open search 故事") &&
                          waitFor(
                              [nav] {
                                  auto s =
                                      std::dynamic_pointer_cast<MWSearchController>(nav->topViewController());
                                  auto r = s ? s->resultController() : nullptr;
                                  return r && !r->currentAction() && !r->receivedItems().empty();
                              },
                              10);
    pump(0.5);
    return {searched && storyStillPlays(), nowPlaying()};
}

void leaveStreamingSearch(TourState& state) {
    closeAndPausePlayer();
    popToRoot(state);
    pump(0.3);
}

// Three stories are queued for download, and the child records while they download.
Reached reachRecordingWhileDownloading(TourState& state) {
    media::AudioRecorder::setDefaultInputSource(std::make_shared<media::ToneInputSource>(330.0, 0.4));
    const auto queued = CommandMode::downloadStories(kDownloadedWhileRecording);
    if (!queued.ok) return {false, "(" + queued.reason + ")"};
    state.held = state.run("open record") && (pump(0.3), state.run("record start"));
    pump(3.2);
    return {state.held};
}

// The recording stopped on its confirm screen: the downloads queued before it have all ended meanwhile.
Reached reachRecordedAndDownloaded(TourState& state) {
    state.held = state.held && state.run("record stop");
    const bool downloaded = waitFor([] { return allLocal(kDownloadedWhileRecording); }, 20);
    pump(0.8);
    return {state.held && downloaded, downloaded ? "" : " (the queued stories did not all download)"};
}

void leaveRecordedAndDownloaded(TourState& state) {
    if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
    state.tabs->switchTab(0); // the tab the tour's next scene starts from
    pump(0.3);
}

} // namespace tour
