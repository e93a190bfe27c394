// The tour's home tab, discovery, playing screen, radio and video scenes.
#include "app/account/WebViewController.h"
#include "app/community/MWWebViewController.h"
#include "app/community/browser/MWWebView.h"
#include "app/driver/TourScenes.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/home/MWHomeBannerData.h"
#include "app/home/MWHomeBannerViewController.h"
#include "app/home/MWHomeController.h"
#include "app/home/MWNewHomeCell.h"
#include "app/home/discover/MWSearchController.h"
#include "app/home/discover/MWSearchResultContrller.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/radioui/MWRadioController.h"
#include "app/player/video/ClipDeck.h"
#include "app/player/video/VideoPlayerView.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/Config.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/TestDriver.h"

namespace tour {

namespace {

std::shared_ptr<MWBaseActionViewController> tourListOnTop(TourState& state) {
    return std::dynamic_pointer_cast<MWBaseActionViewController>(top(state));
}

// Whether the list on top has loaded at least `count` items.
bool tourListLoaded(TourState& state, size_t count) {
    return waitFor(
        [&] {
            auto l = tourListOnTop(state);
            return l && !l->currentAction() && l->receivedItems().size() >= count;
        },
        10);
}

// Whether the page on top is the in-app browser with its page loaded, so the picture shows the page and not
// the browser's waiting view.
bool tourWebPageLoaded(TourState& state) {
    return waitFor(
        [&] {
            auto page = std::dynamic_pointer_cast<MWWebViewController>(top(state));
            auto web = page && page->theWebView() ? page->theWebView()->webView() : nullptr;
            return web && !web->isLoading() && !web->currentURL().empty() && !page->theWebView()->isLoading();
        },
        10);
}

} // namespace

// The home tab: the home page's entries under the banner carousel, then a banner's link and a deep link
// opened through the router.
Reached reachHomeEntries(TourState& state) {
    state.tabs->switchTab(0);
    state.nav = MWHelper::selectedNavigationController();
    popToRoot(state);
    pump(0.3);
    auto home = state.nav ? std::dynamic_pointer_cast<MWHomeController>(state.nav->viewControllers().front())
                          : nullptr;
    state.home = home;
    state.held = home && waitFor(
                             [&] {
                                 return home->tableView() &&
                                        home->tableView()->numberOfRowsInSection(0) > 0 &&
                                        !home->bannerController()->pageButtons().empty();
                             },
                             10);
    pump(1);
    return {state.held};
}

// A home entry's tile tapped, its row scrolled into view first: the screen the entry opens.
Reached reachHomeEntryByTitle(TourState& state, const std::string& title) {
    if (!state.held) return {false};
    auto table = state.home->tableView();
    std::shared_ptr<MWHomeView> tile;
    for (int row = 0; row < table->numberOfRowsInSection(0) && !tile; ++row) {
        table->scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Middle, false);
        layoutAll();
        auto cell = std::dynamic_pointer_cast<MWNewHomeCell>(table->cellForRowAtIndexPath({0, row}));
        if (!cell) continue;
        for (const auto& view : {cell->leftView(), cell->rightView()}) {
            if (view && !view->isHidden() && view->data && view->data->category == title) tile = view;
        }
    }
    const bool opened =
        tile && ui::TestDriver::tap(tile) && (pump(1), state.nav->viewControllers().size() == 2);
    return {opened};
}

Reached reachHomeActivityZone(TourState& state) {
    return reachHomeEntryByTitle(state, "活动专区");
}

Reached reachHomeApps(TourState& state) {
    return reachHomeEntryByTitle(state, "推荐应用");
}

// The banner whose link names an in-app page: its page is scrolled into view and tapped.
Reached reachHomeBannerLink(TourState& state) {
    bool banner = false;
    if (state.held) {
        auto carousel = state.home->bannerController();
        const auto& shown = carousel->dataArray();
        for (size_t i = 0; i < shown.size() && !banner; ++i) {
            if (!shown[i]->openURL.starts_with("webview:")) continue;
            carousel->scrollView()->setContentOffset({320.0 * static_cast<double>(i), 0});
            layoutAll();
            banner = ui::TestDriver::tap(carousel->pageButtons()[i]) &&
                     (pump(0.6), tourWebPageLoaded(state)) && state.nav->viewControllers().size() == 2;
        }
    }
    return {banner};
}

Reached reachHomeDeepLink(TourState& state) {
    auto& nav = state.nav;
    bool refused =
        !state.run("link self://mainlist/abc/Bad/newstory") && nav && nav->viewControllers().size() == 1;
    // The web link names the local content server: the in-app browser loads it (an address it cannot reach
    // would leave its load-error alert over the following steps).
    const std::string webLink =
        "link webview://http://" + core::Config::shared().string("host.json") + "/tour";
    return {refused && state.run(webLink) && tourWebPageLoaded(state) && nav->viewControllers().size() == 2};
}

// Discovery on the home tab: the newest albums by day, a search with a query typed, a rank list with a story
// started from it, and a collection's stories.
Reached reachDiscoverNewest(TourState& state) {
    state.tabs->switchTab(0);
    state.nav = MWHelper::selectedNavigationController();
    popToRoot(state);
    pump(0.3);
    bool newest = state.nav && state.run("open newest") && tourListLoaded(state, 99);
    pump(0.5);
    return {newest};
}

Reached reachDiscoverSearch(TourState& state) {
    auto nav = state.nav;
    bool searched = nav && state.run("open search 故事") &&
                    waitFor(
                        [nav] {
                            auto s = std::dynamic_pointer_cast<MWSearchController>(nav->topViewController());
                            auto r = s ? s->resultController() : nullptr;
                            return r && !r->currentAction() && !r->receivedItems().empty();
                        },
                        10);
    pump(0.5);
    return {searched};
}

Reached reachDiscoverRank(TourState& state) {
    state.held = state.nav && state.run("open rank") && tourListLoaded(state, 99);
    pump(0.5);
    return {state.held};
}

Reached reachDiscoverRankPlaying(TourState& state) {
    int64_t chosen = 0;
    if (auto l = tourListOnTop(state); state.held && l) {
        chosen = l->itemArray().at(0).as<MWAStory>()->storyID();
        ui::TestDriver::selectRow(l->tableView(), ui::IndexPath{0, 0});
    }
    bool playing = chosen != 0 && startsPlaying(chosen);
    pump(1);
    return {playing};
}

void leaveDiscoverRankPlaying(TourState& state) {
    closeAndPausePlayer();
    popToRoot(state);
    pump(0.3);
}

Reached reachDiscoverCollection(TourState& state) {
    bool collection = state.nav && state.run("open collection 4001") && tourListLoaded(state, 99);
    pump(0.5);
    return {collection};
}

// The normal playing screen while a story with lyrics plays: its lyrics page following the story, then the
// playlist page. Story 1001 has a lyric file on the server; its lyrics page exists once the story's record
// carries the lyric address.
Reached reachPlayingStory(TourState& state) {
    state.tabs->switchTab(0);
    pump(0.3);
    MWUserDefaults::setCurrentPlayingModeNormal(true);
    auto played = CommandMode::playStories({1001, 1002, 1003, 1004});
    state.playing =
        played.ok &&
        waitFor(
            [] { return MWStoryPlayerAction::sharedPlayer()->state() == MWStoryPlayerAction::StatePlaying; },
            10);
    pump(2);
    auto story = MWStoryPlayerAction::sharedPlayer()->currentStory();
    state.withLyrics = story && !story->lrcShowAddress().value_or("").empty();
    return {state.playing};
}

bool lyricsApplies(TourState& state) {
    return hasTabs(state) && state.withLyrics;
}

bool noLyricsApplies(TourState& state) {
    return hasTabs(state) && !state.withLyrics;
}

Reached reachPlayingLyrics(TourState& state) {
    bool lyrics = state.playing && state.run("playing page lyrics");
    pump(0.5);
    return {lyrics};
}

Reached reachPlayingPicture(TourState& state) {
    bool picture = state.playing && state.run("playing page picture");
    pump(0.5);
    return {picture};
}

Reached reachPlayingPlaylist(TourState& state) {
    bool playlist = state.playing && state.run("playing page playlist");
    pump(0.5);
    return {playlist};
}

void leavePlayingPlaylist(TourState& state) {
    state.run("playing page picture");
    pump(0.5);
    closeAndPausePlayer();
}

// The radio: the home tab's radio entry opens the live radio, which starts the stream on the first visit and
// shows the programme on air; its "更多电台" button presents the radio list.
Reached reachRadio(TourState& state) {
    state.tabs->switchTab(0);
    pump(0.3);
    state.held = state.run("open radio");
    // The bar's title turns to "儿童电台" once the programme on air has come.
    waitFor([] { return ui::TestDriver::findView("儿童电台") != nullptr; }, 10);
    pump(0.5);
    return {state.held};
}

Reached reachRadioOnAir(TourState& state) {
    auto radio = MWRadioManager::shareInstance()->existingController();
    state.radio = radio;
    state.held = state.held && radio &&
                 waitFor(
                     [radio] {
                         return radio->getCurrentColumn() != nullptr &&
                                radio->getRadioPlayState() == MWStreamingRadioController::RadioPlaying;
                     },
                     15);
    pump(1);
    return {state.held};
}

Reached reachRadioList(TourState& state) {
    auto radio = state.radio;
    bool listed =
        state.held && state.run("open radiolist") &&
        waitFor(
            [radio] {
                auto nav = radio->presentedViewController();
                auto shown = nav ? std::dynamic_pointer_cast<ui::NavigationController>(nav) : nullptr;
                auto list = shown ? std::dynamic_pointer_cast<MWRadioController>(shown->topViewController())
                                  : nullptr;
                return list && !list->currentAction() && !list->receivedItems().empty();
            },
            10);
    pump(0.5);
    return {listed};
}

void leaveRadioList(TourState& state) {
    if (state.radio) {
        state.radio->dismissViewController(false);
        state.radio->stopMoviePlayerController();
    }
    if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
    pump(0.3);
}

// The video player: a video story of the library's video category plays full screen for a few seconds (with
// spoken sample data, its own picture and its text read aloud); the player's view (with its picture) and the
// full-screen screen with the controls shown are saved. Without that story, the server's plain clip plays.
constexpr int kTourVideoStory = 20231;

Reached reachVideoView(TourState& state) {
    const std::string base = "http://" + core::Config::shared().string("host.story");
    bool started = state.run("open video " + std::to_string(kTourVideoStory)) ||
                   state.run("video url " + base + "/video/clips/pattern-c.mp4 视频故事");
    auto deck = ClipDeck::shared();
    state.deck = deck;
    state.playing = started && deck && waitFor([deck] { return deck->isPlaying(); }, 10);
    pump(2);
    // The player's view as the screen shows it, inside the full-screen view that holds it 10 points up: the
    // strip above its video lies off the screen and the foot of its control bar, which hangs below it, on
    // it. Drawn alone it showed a white strip at the top and cut the bar's play button at the foot.
    ui::ViewPtr player = deck ? deck->videoPlayerView() : nullptr;
    ui::ViewPtr shown = player && player->superview() ? player->superview() : player;
    ui::ViewPtr view = shown ? state.keep(shown) : nullptr;
    return {state.playing, "", view};
}

Reached reachVideoControls(TourState& state) {
    bool controls = state.playing && state.run("video controls show");
    pump(0.5);
    return {controls && state.deck->isFullScreen()};
}

void leaveVideoControls(TourState& state) {
    state.run("video quit");
    pump(1);
}

} // namespace tour
