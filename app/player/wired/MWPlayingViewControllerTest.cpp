// The playing-screen container: a hand-over becomes the playlist and plays through the tab bar's
// showPlayingView, the child screens by playing type, the end of a story (the sleep timer's story count,
// single-story repeat, next), the remote controls (ignored while another player holds them), the mask,
// the mode switch, the play history and the pull-down gesture.
#include "app/player/MWPlayingViewController.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/player/wired/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWEmptyPlayingViewController.h"
#include "app/player/MWNormalPlayingViewController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/MWTabPlayingButton.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/player/radioui/MWRadioEyeBlink.h"
#include "app/player/video/ClipDeck.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/tabbar/MWTabBarItemsView.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// The stories are fresh (no re-pull) and without files: offline, play() finds no source and reports
// error 1, which is how these cases see that the container asked for a play.
using player_testing::freshStory;

std::vector<std::shared_ptr<MWAStory>> threeStories() {
    return {freshStory(1, "One"), freshStory(2, "Two"), freshStory(3, "Three")};
}

// Most cases drive a container of their own over a fresh shared player; the cases about the tab bar's
// slides use the one the start-up engine's tab bar made (startTabBar()).
class MWPlayingViewControllerTest : public player_testing::OfflinePlayerScreenTest {
protected:
    void SetUp() override {
        OfflinePlayerScreenTest::SetUp();
        startToken = core::NotificationCenter::defaultCenter().addObserver(
            kMWPlayerStartPlayingOneStoryNotification, [this](const core::Notification& n) {
                if (auto p = n.userObjectAs<std::shared_ptr<MWStoryPlayerAction>>()) {
                    starts.push_back((*p)->currentIndex());
                }
            });
    }
    void TearDown() override {
        startToken.reset();
        OfflinePlayerScreenTest::TearDown();
    }
    void releaseScreens() override { pc.reset(); }
    void startTabBar() {
        OfflinePlayerScreenTest::startTabBar();
        pc = tabs->playingController();
    }
    // A new container over a new shared player (error code 0), with its view loaded (it observes).
    void newContainer() {
        pc.reset();
        MWStoryPlayerAction::clearPlayer();
        pc = std::make_shared<MWPlayingViewController>();
        pc->view();
    }
    // A new container handed the three stories at `index`; nothing played yet.
    void handOver(uint32_t index) {
        newContainer();
        pc->playStories(threeStories(), index);
        starts.clear();
    }
    std::shared_ptr<MWStoryPlayerAction> player() { return pc->player(); }
    static void post(const char* name) { core::NotificationCenter::defaultCenter().post(name); }
    static void remote(int subtype, int type = ui::kEventTypeRemoteControl) {
        core::NotificationCenter::defaultCenter().post(kRemoteControlChangedNotification, {}, nullptr,
                                                       ui::Event{type, subtype});
    }

    // The index of every story the shared player started (its start notice): how a case sees a play.
    std::vector<uint32_t> starts;
    core::ObserverToken startToken;
    std::shared_ptr<MWPlayingViewController> pc;
};

TEST_F(MWPlayingViewControllerTest, AHandOverBecomesThePlaylistAndPlaysAsThePageSlidesIn) {
    startTabBar();
    EXPECT_EQ(pc->playingType(), MWPlayingViewController::PlayingNone);
    EXPECT_EQ(pc->subScreen(), MWPlayingViewController::SubScreen::Empty);
    EXPECT_TRUE(player()->shouldSaveCacheWhenPlaying());
    EXPECT_EQ(pc->view()->backgroundColor(), ui::Color::rgb(247, 245, 241));

    pc->playStories(threeStories(), 2);
    EXPECT_EQ(pc->playingType(), MWPlayingViewController::PlayingStoryList);
    EXPECT_EQ(player()->playlist().size(), 3u);
    EXPECT_EQ(player()->currentIndex(), 2u);
    EXPECT_TRUE(starts.empty()) << "the hand-over itself does not play";

    MWUserDefaults::setCurrentPlayingModeNormal(true);
    tabs->showPlayingView();
    EXPECT_EQ(starts, std::vector<uint32_t>{2}) << "the tab bar played it";
    EXPECT_EQ(pc->subScreen(), MWPlayingViewController::SubScreen::Normal);
    auto child = std::dynamic_pointer_cast<MWPlayingControllerProtocol>(pc->subPlayingController());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->player(), player());
    EXPECT_EQ(pc->subPlayingController()->view()->superview(), pc->contentView());
    EXPECT_TRUE(MWUserDefaults::newlyLanchFlagForPlaybackMode());

    advance(0.31);
    tabs->hidePlayingView();
    advance(0.3);
    EXPECT_EQ(pc->subScreen(), MWPlayingViewController::SubScreen::None);
    auto screen = std::dynamic_pointer_cast<MWNormalPlayingViewController>(child);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->view()->superview(), nullptr);
}

// Nothing handed over yet: the tab bar's middle button opens the page on the empty screen, which says that
// no story plays (the mini player's words) under the face, readable and uncut, the back button above it;
// the back button closes the page again. Both picture buttons are tapped by their words, as the command
// mode's `tap` does.
TEST_F(MWPlayingViewControllerTest, WithNothingPlayedTheMiddleButtonOpensAPageThatSaysSo) {
    startTabBar();
    advance(0.5);
    ASSERT_EQ(pc->playingType(), MWPlayingViewController::PlayingNone);
    EXPECT_EQ(ui::TestDriver::findButton(MWTabPlayingButton::kSpokenName, tabs->itemsView()),
              tabs->itemsView()->playingButton());
    ASSERT_TRUE(ui::TestDriver::tapText(MWTabPlayingButton::kSpokenName));
    advance(0.31);
    ASSERT_EQ(pc->view()->frame().y(), 0);
    auto empty = std::dynamic_pointer_cast<MWEmptyPlayingViewController>(pc->subPlayingController());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(starts.empty()) << "nothing to play";

    auto text = ui::TestDriver::findView(MWEmptyPlayingViewController::kNoStoryText);
    ASSERT_TRUE(text) << "the page says nothing";
    EXPECT_TRUE(ui::TestDriver::isVisible(*text));
    auto face = empty->faceView();
    ASSERT_TRUE(face && face->image());
    EXPECT_TRUE(ui::TestDriver::isVisible(*face));
    const ui::Rect page = pc->view()->bounds();
    EXPECT_TRUE(page.contains(face->frame()) && page.contains(text->frame()));
    EXPECT_LE(face->frame().maxY(), text->frame().y()) << "the text stands under the face";
    EXPECT_GE(face->frame().y(), pc->navigationView()->frame().maxY()) << "clear of the back button";
    EXPECT_TRUE(ui::TestDriver::isVisible(*pc->backButton()));
    for (const auto& finding : ui::ScreenAudit().runOn(*pc->view()).findings) {
        EXPECT_NE(finding.severity, ui::AuditSeverity::Error) << finding.viewPath << ": " << finding.reason;
    }

    EXPECT_EQ(ui::TestDriver::findButton("返回", pc->view()), pc->backButton());
    ASSERT_TRUE(ui::TestDriver::tapText("返回"));
    advance(0.3);
    EXPECT_EQ(pc->view()->frame().y(), MWTabBarController::playingViewRestY());
    EXPECT_EQ(pc->subScreen(), MWPlayingViewController::SubScreen::None);
}

// The companion screen's first showing covers it with the help picture: a see-through picture that names
// the controls where they lie, so the control bar still shows through it (dimmed), not a card that hides
// the screen; a tap takes it away.
TEST_F(MWPlayingViewControllerTest, TheCompanionScreensFirstHelpLetsItsControlsShowThrough) {
    startTabBar();
    advance(0.5);
    ASSERT_FALSE(MWUserDefaults::hasZiruDaziHelpPageShown());
    MWUserDefaults::setCurrentPlayingModeNormal(false);
    pc->playStories(threeStories(), 0);
    tabs->showPlayingView();
    advance(0.31);
    auto companion = std::dynamic_pointer_cast<MWZiruDaziPlayingViewController>(pc->subPlayingController());
    ASSERT_TRUE(companion);
    auto help = companion->helpImageView();
    ASSERT_TRUE(help && help->superview() && help->image());
    EXPECT_EQ(help->frame(), ui::Screen::main().bounds());

    // Between the next button and the scene button the bar's green (104, 194, 12) shows, darkened.
    const ui::ImagePtr screen = ui::Renderer::renderScreen(2.0);
    ASSERT_TRUE(screen);
    const double h = ui::Screen::main().bounds().height();
    const uint32_t seen = screen->pixel(2 * 180, static_cast<int>(2 * (h - 27)));
    const int r = (seen >> 16) & 0xff, g = (seen >> 8) & 0xff, b = seen & 0xff;
    EXPECT_GT(g, r) << std::hex << seen;
    EXPECT_GT(g, b) << std::hex << seen;
    EXPECT_LT(g, 194) << "the help dims what lies under it";

    ASSERT_TRUE(ui::TestDriver::tap(help));
    EXPECT_FALSE(help->superview());
    EXPECT_FALSE(companion->helpImageView());
}

TEST_F(MWPlayingViewControllerTest, TheChildScreenFollowsThePlayingType) {
    newContainer();
    struct Case {
        int type;
        bool normalMode;
        MWPlayingViewController::SubScreen child;
    };
    using S = MWPlayingViewController::SubScreen;
    for (const Case& c : {Case{0, true, S::Empty}, Case{1, true, S::Normal}, Case{2, false, S::Companion},
                          Case{3, true, S::LiveRadio}, Case{7, true, S::None}}) {
        MWUserDefaults::setCurrentPlayingModeNormal(c.normalMode);
        pc->setPlayingType(c.type);
        pc->showPlayingView();
        EXPECT_EQ(pc->subScreen(), c.child) << c.type;
        pc->hidePlayingView();
        EXPECT_EQ(pc->subScreen(), S::None) << c.type;
    }
    // The live radio screen stays with its manager after the page let go of it.
    auto radio = MWRadioManager::shareInstance()->streamingRadioController();
    EXPECT_EQ(radio->view()->superview(), nullptr);
    pc->playNewRadioWithID();
    pc->showPlayingView();
    EXPECT_EQ(pc->subPlayingController(), radio);
    EXPECT_EQ(radio->view()->frame(), pc->view()->bounds());
    // On the page (no navigation bar) the character stands at the page's own place, not the pushed
    // screen's.
    ASSERT_TRUE(radio->zirudaziBg());
    EXPECT_EQ(radio->zirudaziBg()->frame().origin.y, 239);
    // Like every child it is handed the shared player, and its delayed work is cancelled when the page
    // lets go of it (a blink chain here).
    EXPECT_EQ(radio->player(), pc->player());
    radio->viewWillAppear(false);
    ASSERT_TRUE(radio->eyeBlink());
    ASSERT_GT(radio->eyeBlink()->pendingChains(), 0u);
    pc->hidePlayingView();
    EXPECT_EQ(radio->eyeBlink()->pendingChains(), 0u);
    EXPECT_EQ(MWRadioManager::shareInstance()->streamingRadioController(), radio) << "still the manager's";
}

TEST_F(MWPlayingViewControllerTest, TheEndOfAStoryCountsTheSleepTimerThenRepeatsOrMovesOn) {
    struct Case {
        const char* name;
        int32_t mode;                  // the player's play mode
        int alarm;                     // 0 none, 1 counting 2 stories, 2 timing 60 s
        int eofs;                      // end-of-story notices
        std::vector<uint32_t> started; // the stories started, by index
        bool stopped;                  // the sleep timer finished and stopped the player
        uint32_t remains;              // the timer's remains afterwards
    };
    constexpr int32_t kCycle = MWStoryPlayerAction::ModeListCycle;
    for (const Case& c :
         {Case{"list cycle", kCycle, 0, 1, {1}, false, 0}, Case{"wraps", kCycle, 0, 3, {1, 2, 0}, false, 0},
          Case{"single repeat", MWStoryPlayerAction::ModeSingleRepeat, 0, 2, {0, 0}, false, 0},
          Case{"count 2, first end", kCycle, 1, 1, {1}, false, 1},
          Case{"count 2, second end", kCycle, 1, 2, {1}, true, 0},
          Case{"timing", kCycle, 2, 1, {1}, false, 60}}) {
        SCOPED_TRACE(c.name);
        MWAlarm::destorySharedInstance();
        handOver(0);
        player()->setMode(c.mode);
        if (c.alarm == 1) {
            MWAlarm::sharedInstance()->startCounting(2);
        } else if (c.alarm == 2) {
            MWAlarm::sharedInstance()->startTiming(60);
        }
        int finished = 0;
        auto token = core::NotificationCenter::defaultCenter().addObserver(
            "MWAlarmDidFinishedNotification", [&](const core::Notification&) { ++finished; });
        for (int i = 0; i < c.eofs; ++i) {
            post(kMWPlayingEOFNotification);
        }
        EXPECT_EQ(starts, c.started);
        EXPECT_EQ(player()->currentIndex(), c.started.back());
        EXPECT_EQ(MWAlarm::sharedInstance()->remains(), c.remains);
        EXPECT_EQ(finished, c.stopped ? 1 : 0);
        if (c.stopped) {
            EXPECT_EQ(player()->state(), MWStoryPlayerAction::StateStopped);
            EXPECT_FALSE(player()->audioModel()) << "the finished timer stopped the player";
        } else {
            EXPECT_TRUE(player()->audioModel());
        }
    }
}

TEST_F(MWPlayingViewControllerTest, RemoteControlsAreIgnoredWhileAnotherPlayerHoldsThem) {
    handOver(0);
    MWPlayerHelper::otherPlayerBegin();
    for (int subtype : {100, 103, 104, 105}) {
        remote(subtype);
    }
    EXPECT_EQ(player()->currentIndex(), 0u);
    EXPECT_TRUE(starts.empty());

    MWPlayerHelper::otherPlayerEnd();
    remote(104, 1); // not a remote-control event
    remote(110);    // an unknown subtype
    EXPECT_EQ(player()->currentIndex(), 0u);
    EXPECT_TRUE(starts.empty());

    remote(104); // next, then play
    remote(105); // previous, then play
    remote(105);
    EXPECT_EQ(starts, (std::vector<uint32_t>{1, 0, 2})) << "previous wraps to the last story";
    remote(102);
    EXPECT_EQ(player()->state(), MWStoryPlayerAction::StateStopped);
    EXPECT_FALSE(player()->audioModel());
    remote(100); // play (not paused)
    EXPECT_EQ(starts, (std::vector<uint32_t>{1, 0, 2, 2}));
}

TEST_F(MWPlayingViewControllerTest, RemotePlayWhilePausedResumesInPlace) {
    newContainer();
    auto s = freshStory(21, "Tone");
    const auto bytes = media::testing::encodeTone(media::makeTone(44100, 1, 440, 4.0, 0.3));
    const std::filesystem::path path = s->localAudioFilePath();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    pc->playStories({s}, 0);
    auto p = player();
    auto reaches = [&](int32_t state) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (core::RunLoop::main()->runUntil([&] { return p->state() == state; },
                                                std::chrono::milliseconds(5))) {
                return true;
            }
            clock.advance(0.05);
        }
        return false;
    };

    remote(100); // play (stopped)
    ASSERT_TRUE(reaches(MWStoryPlayerAction::StatePlaying));
    remote(101); // pause
    ASSERT_TRUE(reaches(MWStoryPlayerAction::StatePaused));
    double at = p->playedTime();
    auto loader = p->audioModel();
    remote(100); // play (paused): resume
    ASSERT_TRUE(reaches(MWStoryPlayerAction::StatePlaying));
    EXPECT_EQ(starts, std::vector<uint32_t>{0}) << "no second start of the story";
    EXPECT_EQ(p->audioModel(), loader);
    EXPECT_GE(p->playedTime(), at);
    remote(103); // toggle
    ASSERT_TRUE(reaches(MWStoryPlayerAction::StatePaused));
    remote(102); // stop
    ASSERT_TRUE(reaches(MWStoryPlayerAction::StateStopped));
}

TEST_F(MWPlayingViewControllerTest, TheButtonsMoveThroughTheListAndPlay) {
    handOver(1);
    pc->onClickNextButton();
    pc->onClickPreviousButton();
    pc->onClickPreviousButton();
    EXPECT_EQ(starts, (std::vector<uint32_t>{2, 1, 0}));

    // The play button drives the live radio while it has the page.
    pc->playNewRadioWithID();
    auto radio = MWRadioManager::shareInstance()->streamingRadioController();
    EXPECT_FALSE(radio->isPlaying());
    pc->onClickPlayButton();
    EXPECT_TRUE(radio->isPlaying());
}

TEST_F(MWPlayingViewControllerTest, TheMaskCoversTheParkedPageAndClearsAsItRises) {
    startTabBar();
    struct Case {
        double y;
        double alpha;
    };
    double h = 480;
    for (const Case& c : {Case{0, 0}, Case{79.9, 0}, Case{80, 0}, Case{255.5, 0.5}, Case{430, 350.0 / 351},
                          Case{431, 1}, Case{500, 1}}) {
        EXPECT_NEAR(MWPlayingViewController::maskAlphaFor(c.y, h), c.alpha, 1e-9) << c.y;
    }
    EXPECT_EQ(pc->maskView()->alpha(), 1) << "parked under the tab bar";
    EXPECT_EQ(pc->view()->subviews().back(), pc->maskView()) << "the mask is on top";
    EXPECT_FALSE(pc->maskView()->isUserInteractionEnabled());
    tabs->showPlayingViewWithoutAutoPlay();
    advance(0.31);
    EXPECT_EQ(pc->maskView()->alpha(), 0);
}

TEST_F(MWPlayingViewControllerTest, TheModeSwitchStoresTheChoiceAndReplacesOnlyTheOtherKind) {
    newContainer();
    MWUserDefaults::setCurrentPlayingModeNormal(true);
    // On the empty screen only the choice changes.
    post(kMWPlayingViewShouldShowZiruDaziNotification);
    EXPECT_FALSE(MWUserDefaults::isCurrentPlayingModeNormal());
    EXPECT_EQ(pc->subScreen(), MWPlayingViewController::SubScreen::Empty);

    pc->playStories(threeStories(), 0);
    pc->showPlayingView();
    EXPECT_EQ(pc->subScreen(), MWPlayingViewController::SubScreen::Companion);
    auto old = std::dynamic_pointer_cast<MWZiruDaziPlayingViewController>(pc->subPlayingController());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->player(), player());
    ASSERT_TRUE(old->zireViewController());
    post(kMWPlayingViewShouldShowNormalNotification);
    EXPECT_TRUE(MWUserDefaults::isCurrentPlayingModeNormal());
    // The cube turns for 0.25 s; a second request of the same direction meanwhile is ignored.
    EXPECT_EQ(pc->subScreen(), MWPlayingViewController::SubScreen::Companion);
    post(kMWPlayingViewShouldShowNormalNotification);
    advance(0.3);
    EXPECT_EQ(pc->subScreen(), MWPlayingViewController::SubScreen::Normal);
    EXPECT_FALSE(old->zireViewController()) << "cancelled: the scene engine is let go";
    EXPECT_EQ(old->view()->superview(), nullptr);
    auto now = std::dynamic_pointer_cast<MWPlayingControllerProtocol>(pc->subPlayingController());
    EXPECT_EQ(now->player(), player());
    EXPECT_EQ(pc->subPlayingController()->view()->superview(), pc->contentView());
    EXPECT_EQ(pc->contentView()->subviews().size(), 1u) << "the turn's transform view is gone";
    // Asking for the kind already shown changes nothing but the (same) choice.
    post(kMWPlayingViewShouldShowNormalNotification);
    advance(0.3);
    EXPECT_EQ(std::dynamic_pointer_cast<MWPlayingControllerProtocol>(pc->subPlayingController()), now);
    // And back to the companion screen the other way round.
    post(kMWPlayingViewShouldShowZiruDaziNotification);
    advance(0.3);
    EXPECT_EQ(pc->subScreen(), MWPlayingViewController::SubScreen::Companion);
    EXPECT_TRUE(pc->subPlayingController()->view()->isUserInteractionEnabled());
}

TEST_F(MWPlayingViewControllerTest, AStartedStoryGoesIntoThePlayHistory) {
    GWStore::resetRegistry();
    GWStore::init();
    ASSERT_TRUE(runOnWorkQueueAndWait([] { MWLocalStoryHandler::createHistoryFolder(); }));
    handOver(1);
    post(kMWPlayerStartPlayingOneStoryNotification);
    ASSERT_TRUE(runOnWorkQueueAndWait([] {})); // the queue runs in order: the addition is done
    auto history = MWLocalStoryHandler::readStorysFromHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->storyID(), 2);
    MWSingleOperationQueue::destoryQueue();
    core::RunLoop::main()->clear();
    GWStore::resetRegistry();
}

TEST_F(MWPlayingViewControllerTest, DownloadedStoriesBecomeTheStartUpPlaylistWithoutPlaying) {
    GWStore::resetRegistry();
    GWStore::init();
    ASSERT_TRUE(runOnWorkQueueAndWait([] { MWLocalStoryHandler::createLocalFolder(); }));
    newContainer();
    pc->loadLocalStoriesToPlaylist();
    EXPECT_EQ(pc->playingType(), MWPlayingViewController::PlayingNone)
        << "nothing downloaded: nothing changes";
    EXPECT_TRUE(player()->playlist().empty());

    ASSERT_TRUE(runOnWorkQueueAndWait([] {
        for (int64_t id : {31, 32}) {
            auto s = freshStory(id, "Downloaded");
            s->setDownloadStamp(id);
            MWLocalStoryHandler::addStoryToLocal(s);
        }
    }));
    pc->loadLocalStoriesToPlaylist();
    EXPECT_EQ(pc->playingType(), MWPlayingViewController::PlayingRecentLocal);
    ASSERT_EQ(player()->playlist().size(), 2u);
    EXPECT_EQ(player()->playlist()[0]->storyID(), 32) << "newest download first";
    EXPECT_EQ(player()->currentIndex(), 0u);
    EXPECT_TRUE(starts.empty()) << "loaded, not played";
    pc->showPlayingView();
    EXPECT_NE(pc->subScreen(), MWPlayingViewController::SubScreen::Empty);
    MWSingleOperationQueue::destoryQueue();
    core::RunLoop::main()->clear();
    GWStore::resetRegistry();
}

TEST_F(MWPlayingViewControllerTest, ThePullDownClosesPastEightyPointsAndSpringsBackOtherwise) {
    startTabBar();
    tabs->showPlayingViewWithoutAutoPlay();
    advance(0.31);
    pc->addPanGesture();
    auto pan = pc->panGesture();
    ASSERT_TRUE(pan);
    for (double distance : {80.0, 81.0}) {
        SCOPED_TRACE(distance);
        ASSERT_TRUE(pan->deliverPan(ui::GestureState::Began, ui::Point{100, 100}, ui::Point{}));
        ASSERT_TRUE(
            pan->deliverPan(ui::GestureState::Changed, ui::Point{100, 100 + distance / 2}, ui::Point{}));
        EXPECT_EQ(pc->view()->frame().y(), distance / 2);
        ASSERT_TRUE(pan->deliverPan(ui::GestureState::Changed, ui::Point{100, 100 + distance}, ui::Point{}));
        ASSERT_TRUE(pan->deliverPan(ui::GestureState::Ended, ui::Point{100, 100 + distance}, ui::Point{}));
        advance(0.3);
    }
    // 80 sprang back to the top; 81 closed the page.
    EXPECT_EQ(pc->view()->frame().y(), MWTabBarController::playingViewRestY());
    pc->removePanGesture();
    EXPECT_FALSE(pc->panGesture());
}

} // namespace
