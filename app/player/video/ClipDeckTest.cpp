// The video player on the clock-paced platform player: stored story videos that start by themselves, a
// course video that waits on its first frame, the end of the current item (and only of it), next and
// previous with wrapping and the eye-care limit, play counting past the middle, the life cycle, quitting,
// full screen and the course layout, the controls' auto-hide and the tap recogniser, seeking, and the
// cached road through a stand-in cache source.
#include "app/player/video/ClipDeck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/PlayerTestSupport.h"
#include "app/player/video/FullScreenViewController.h"
#include "app/player/video/VideoPlayerView.h"
#include "platform/core/AppFolders.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// A page that records what the player tells it.
class Host : public ui::ViewController, public VideoPlayerDelegate {
public:
    // Joins event and id with a colon and drops the third argument, so a start of story 1 is kept
    // as "Video Start:1". Tests compare whole strings and read events.back(), so the order of the
    // calls matters.
    void trackEvent(const std::string& event, const std::string& videoID, const std::string&) override {
        events.push_back(event + ":" + videoID);
    }
    void videoQuit() override { ++quits; }
    // Tells the player whether this page deals with a quit itself. It is true unless a test clears
    // it; with false the player lets go of its delegate on quitting and videoQuit is not called.
    bool handlesVideoQuit() const override { return handles; }
    void setFullScreenToggled(bool toggled) override { toggles.push_back(toggled); }

    std::vector<std::string> events;
    std::vector<bool> toggles;
    int quits = 0;
    bool handles = true;
};

// A cache that hands out its local address when told to, as a download's first response would.
class StandInCache : public VideoCacheSource {
public:
    // The request is noted and the callback stored before any answer. With cached set, the answer
    // comes inside this call, so the player has its address before startCaching returns; otherwise
    // it waits for firstResponse(). The call goes through play_ because play has been moved from
    // by then.
    bool startCaching(const std::string& videoID, const std::string& sourceURL,
                      std::function<void(const std::string&)> play) override {
        starts.push_back(videoID + " " + sourceURL);
        play_ = std::move(play);
        if (cached) play_(localURL);
        return true;
    }
    // One flag answers for whatever id is asked, so a test cannot have one video cached and
    // another not at the same time.
    bool hasLocalCache(const std::string&) override { return cached; }
    void stop() override { ++stops; }
    // Kept apart from starts so a test can tell a resumed download from a first one. Unlike
    // startCaching it does not answer by itself, even with cached set; the address comes with
    // firstResponse().
    bool resumeCaching(const std::string& videoID, const std::string& sourceURL,
                       std::function<void(const std::string&)> play) override {
        resumes.push_back(videoID + " " + sourceURL);
        play_ = std::move(play);
        return true;
    }
    // Delivers localURL to the last callback received, or does nothing if there was none. The
    // callback survives both this call and stop(), which lets a test send an address to a player
    // that has already quit.
    void firstResponse() {
        if (play_) play_(localURL);
    }

    std::vector<std::string> starts;
    std::vector<std::string> resumes;
    // Has to be filled in before a callback runs, since the callback receives whatever it holds at
    // that moment.
    std::string localURL;
    bool cached = false;
    int stops = 0;

private:
    std::function<void(const std::string&)> play_;
};

// Each test runs on a clock it moves itself: advance() moves time, turn() runs what is waiting on
// the main run loop, and play() mixes the two in small steps. A start needs a turn() before its
// item is ready, so a check placed before that turn sees the loading state.
class ClipDeckTest : public ui::UiTest {
protected:
    // The base set-up comes first because the window used below belongs to it. Players left from
    // an earlier test are reset before the page is built.
    void SetUp() override {
        ui::UiTest::SetUp();
        player_testing::resetFloorPlayers();
        host = std::make_shared<Host>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        advance(1); // presentations and fades end (a running animation keeps its views)
        ClipDeck::setVideoCacheSource(nullptr);
        player_testing::resetFloorPlayers();
        host.reset();
        ui::UiTest::TearDown();
    }

    // A stored video of `seconds` for story `id` (the clock-paced player reads the length beside it).
    std::shared_ptr<MWAStory> storedVideo(int64_t id, double seconds = 10) {
        // The name and id follow a fixed pattern, "clip 2" for story 2, which the title and id
        // checks rely on. The file is written at the story's own local path, so the story counts
        // as stored when its address is asked for.
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("clip " + std::to_string(id));
        s->setIsVideo(true);
        writeVideo(s->localVideoFilePath(), seconds);
        return s;
    }
    // Writes two files: the video itself, whose content does not matter, and beside it a text file
    // holding the length in seconds. The folder is made first because an ofstream does not create
    // missing directories. Writing the same path again replaces the length.
    static void writeVideo(const std::string& path, double seconds) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "not decoded here";
        std::ofstream(path + media::PlayerItem::kDurationSidecarSuffix) << seconds;
    }

    // Sets everything on the player before playVideoWithTitle, which makes the start with those
    // settings. The index must lie inside the list, as it is used unchecked to pick the entry
    // whose name, address and id are played. Type 2 may go through the cache, while tests pass 3
    // for the local library's list, which plays its address straight.
    std::shared_ptr<ClipDeck> startStories(std::vector<std::shared_ptr<MWAStory>> list, int32_t index,
                                           int32_t storyType = 2) {
        auto deck = ClipDeck::videoPlayerWithContainingViewController(host, nullptr, true);
        deck->setStoryType(storyType);
        deck->setAllowCacheData(true);
        deck->setPlayList(list);
        deck->setPlayingStoryIndex(index);
        deck->setPlayInFullScreen(true);
        deck->setIsEducation(false);
        deck->setAllowCyclePlay(true);
        deck->setIsNeedPlay(true);
        deck->setDelegate(host);
        auto story = list[static_cast<size_t>(index)];
        deck->playVideoWithTitle(story->name(), story->getVideoURL(), std::to_string(story->storyID()),
                                 std::nullopt, false, true);
        return deck;
    }

    // The counterpart of startStories for one video outside any list: no play list, no cycling,
    // not full screen, and isNeedPlay false so that readiness alone does not start playback. The
    // caller gives address and id directly, since there is no story to take them from.
    std::shared_ptr<ClipDeck> startCourse(const std::string& url, const std::string& videoID) {
        auto deck = ClipDeck::videoPlayerWithContainingViewController(host, nullptr, true);
        deck->setStoryType(1);
        deck->setAllowCacheData(true);
        deck->setPlayList(std::nullopt);
        deck->setPlayingStoryIndex(0);
        deck->setPlayInFullScreen(false);
        deck->setDelegate(host);
        deck->setIsEducation(true);
        deck->setAllowCyclePlay(false);
        deck->setStrUrl(std::string("http://127.0.0.1:1/pic.png"));
        deck->setIsNeedPlay(false);
        deck->playVideoWithTitle(std::string("course"), url, videoID, std::nullopt, false, false);
        return deck;
    }

    // Runs the work already due without moving the clock. Tests call it after a start, a seek or a
    // change of item, whose results arrive through the run loop.
    void turn() { core::RunLoop::main()->runUntilIdle(); }
    // The 1e-9 absorbs rounding: 0.05 has no exact binary form, so the running sum can end a hair
    // below the target and would otherwise add a step. play(2.5) therefore makes 50 steps. The
    // closing turn() handles what the last step left waiting.
    void play(double seconds) {
        // Small steps, so periodic ticks and the end of an item run as they fall due.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            advance(0.05);
        }
        turn();
    }
    std::string fileURL(const std::shared_ptr<MWAStory>& s) { return "file://" + s->localVideoFilePath(); }
    // Gives an empty string both when there is no platform player and when it holds no item, so a
    // test can check for "nothing to play" without a null test of its own.
    std::string currentURL(const std::shared_ptr<ClipDeck>& deck) {
        auto item = deck->videoPlayer() ? deck->videoPlayer()->currentItem() : nullptr;
        return item ? item->url() : std::string();
    }

    // Must be declared before appHome, which is built from its path. Members are destroyed in
    // reverse order, so the app's home stops pointing at the folder before the folder object goes.
    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<Host> host;
};

TEST_F(ClipDeckTest, AStoredStoryVideoPlaysFullScreenFromItsFileAndCountsOncePastTheMiddle) {
    auto cache = std::make_shared<StandInCache>();
    ClipDeck::setVideoCacheSource(cache);
    auto a = storedVideo(1, 10);
    auto deck = startStories({a}, 0);
    // Checked before the first turn(), while the item is not ready yet; after the turn the spinner
    // must have stopped.
    EXPECT_TRUE(deck->videoPlayerView()->activityIndicator()->isAnimating()) << "loading";
    turn();
    EXPECT_TRUE(cache->starts.empty()) << "a stored file never goes through the cache";
    EXPECT_EQ(currentURL(deck), fileURL(a));
    EXPECT_TRUE(deck->isPlaying()) << "a story video starts once its item is ready";
    EXPECT_TRUE(deck->isReadyPlay());
    EXPECT_FALSE(deck->videoPlayerView()->activityIndicator()->isAnimating());
    EXPECT_TRUE(deck->hasTimeObservers());
    EXPECT_EQ(deck->videoPlayerView()->playPauseButton()->currentImageName(), "video_pause.png");
    EXPECT_TRUE(deck->isFullScreen());
    EXPECT_TRUE(deck->isAlwaysFullscreen());
    EXPECT_EQ(deck->videoPlayerView()->superview(), deck->fullscreenViewController()->view());
    EXPECT_EQ(host->events, (std::vector<std::string>{"Video Start:1"}));
    EXPECT_NE(deck->videoPlayer()->audioSink(), nullptr) << "the video is heard";

    // 2.5 s of 10 is a share of 0.25, and the label cuts to whole seconds, hence 00:02. The next
    // 2.7 s bring it to 5.2 s, a share of 0.52, just over the half at which the play is recorded.
    play(2.5);
    EXPECT_EQ(deck->videoPlayerView()->currentPositionLabel()->text(), "00:02/00:10");
    EXPECT_FALSE(deck->hasRecordedPlay()) << "not yet half";
    play(2.7);
    EXPECT_TRUE(deck->hasRecordedPlay()) << "strictly past the middle";
    EXPECT_NEAR(deck->videoPlayerView()->videoProgressView()->currentPlayingProgress(), 0.52, 0.03);
}

// While a video plays, the bar's thumb stands at the played share of the whole track, drawn whole under the
// loaded part: the share the time label tells.
TEST_F(ClipDeckTest, TheThumbStandsAtThePlayedShareOfTheWholeTrack) {
    auto deck = startStories({storedVideo(1, 20)}, 0);
    turn();
    auto bar = deck->videoPlayerView()->videoProgressView();
    // The last two cases lie beyond this loaded share (10.5 of 20 is 0.525 and 17.5 of 20 is
    // 0.875), so a thumb held back by the loaded part would fail them.
    bar->setCacheProgress(0.45f); // loaded a little under half
    struct Case {
        double playTo;
        const char* label;
    };
    const Case cases[] = {
        {2.4, "00:02/00:20"}, {4.8, "00:04/00:20"}, {10.5, "00:10/00:20"}, {17.5, "00:17/00:20"}};
    double played = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // playTo is a position from the start while play() takes a duration, so only the
        // difference is played: the second case runs 4.8 - 2.4 = 2.4 s.
        play(c.playTo - played);
        played = c.playTo;
        // Brings the bar up to the player's present time, so the thumb is not compared at the
        // position of an earlier periodic tick.
        deck->syncScrubber();
        const double share = deck->videoPlayer()->currentTime() / 20.0;
        EXPECT_NEAR(share, c.playTo / 20.0, 0.02);
        EXPECT_EQ(deck->videoPlayerView()->currentPositionLabel()->text(), c.label);
        const ui::Rect track = bar->backBarView()->frame();
        EXPECT_FALSE(bar->backBarView()->isHidden()) << "the whole track shows";
        // The track is one thumb side shorter than the bar, leaving half a thumb at each end. The
        // thumb's centre can then run the full track: at a share of 0.525 it stands at the track's
        // left edge plus 0.525 of its width, within half a point.
        EXPECT_EQ(track.width(), bar->bounds().width() - MWVideoProgressView::kThumbSide);
        EXPECT_NEAR(bar->playingThumbView()->center().x, track.x() + share * track.width(), 0.5);
    }
}

TEST_F(ClipDeckTest, OnlyTheCurrentItemsEndEndsTheVideo) {
    auto a = storedVideo(1, 10);
    auto b = storedVideo(2, 10);
    auto deck = startStories({a, b}, 0);
    turn();
    ASSERT_TRUE(deck->isPlaying());

    // Another player's item reaches its end while the video plays: the video goes on.
    const std::string shortClip = homeDir.str() + "/short.mp4";
    writeVideo(shortClip, 1);
    // A second platform player in the same process announces its end through the same default
    // notification centre, so the deck has to tell the items apart by the notification's object.
    auto other = media::Player::create(media::PlayerItem::withUrl(shortClip));
    other->play();
    int otherEnds = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        media::kPlayerItemDidPlayToEndTimeNotification, [&](const core::Notification& n) {
            if (n.objectAs<media::PlayerItem>() == other->currentItem()) ++otherEnds;
        });
    play(1.5);
    // Proves that the foreign end was really announced. Without this the checks that follow would
    // also pass if no notification had been sent at all.
    ASSERT_EQ(otherEnds, 1);
    EXPECT_EQ(currentURL(deck), fileURL(a)) << "the end of another item never moves the list";
    EXPECT_EQ(deck->playingStoryIndex(), 0);
    EXPECT_TRUE(deck->isPlaying());
    EXPECT_TRUE(host->events.size() == 1u) << "no Video Complete for an item that is not current";

    // The current item's own end goes on with the next entry.
    play(10);
    // 1.5 s and 10 s make 11.5 s of playing, past the 10 s of the first clip but well inside the
    // second, so the index moves by exactly one.
    EXPECT_EQ(deck->playingStoryIndex(), 1);
    EXPECT_EQ(currentURL(deck), fileURL(b));
    EXPECT_EQ(host->events.back(), "Video Complete:1");
}

TEST_F(ClipDeckTest, NextAndPreviousWrapAroundTheList) {
    auto list = std::vector{storedVideo(1), storedVideo(2), storedVideo(3)};
    // Starts on the last entry so that the first press of next has to wrap.
    auto deck = startStories(list, 2);
    turn();
    struct Step {
        bool next;
        int32_t index;
    };
    // From index 2 the steps give next to 0 (wrap), previous to 2 (wrap), previous to 1, and next
    // to 2. Both wraps and both plain moves are covered.
    for (const Step& step : {Step{true, 0}, Step{false, 2}, Step{false, 1}, Step{true, 2}}) {
        if (step.next) {
            // Goes through the button's own action, so the wiring from the control to the player
            // is tested along with the list step.
            deck->videoPlayerView()->nextButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        } else {
            deck->videoPlayerView()->previousButton()->sendActionsForControlEvents(
                ui::ControlEventTouchUpInside);
        }
        turn();
        EXPECT_EQ(deck->playingStoryIndex(), step.index);
        // Ids and names count from 1 and the index from 0, so index 2 has to show id "3" and the
        // title "clip 3".
        EXPECT_EQ(deck->videoID(), std::to_string(step.index + 1));
        EXPECT_EQ(currentURL(deck), fileURL(list[static_cast<size_t>(step.index)]));
        EXPECT_EQ(deck->videoPlayerView()->titleLabel()->text(), "clip " + std::to_string(step.index + 1));
        EXPECT_TRUE(deck->isPlaying()) << "each entry starts once ready";
    }
}

TEST_F(ClipDeckTest, NextAtTheEyeCareLimitShowsTheAlertAndKeepsTheVideo) {
    auto list = std::vector{storedVideo(1), storedVideo(2)};
    auto deck = startStories(list, 0);
    turn();
    (void)core::UserDefaults::standard()->setInteger("eyeCareUserSetCount", 1);
    deck->playNext();
    turn();
    EXPECT_EQ(deck->playingStoryIndex(), 1) << "the first step of the day is within a limit of one";
    // With two entries an allowed second step would wrap to index 0. The index staying at 1
    // therefore shows that the step was refused, and the video goes on playing under the alert.
    deck->playNext();
    turn();
    EXPECT_EQ(deck->playingStoryIndex(), 1);
    EXPECT_EQ(currentURL(deck), fileURL(list[1]));
    EXPECT_TRUE(deck->isPlaying());
    ASSERT_EQ(ui::Application::shared().visibleAlerts().size(), 1u);
}

TEST_F(ClipDeckTest, ACourseVideoWaitsOnItsFirstFrameAndStartsOverWhenItEndsEmbedded) {
    // The file is placed in the app's own folder under a name made of the video's id and ".mp4",
    // and the same address is handed to the start.
    const std::string path = MWUtilityClass::fileWithPath("-7.mp4");
    writeVideo(path, 4);
    int audioStops = 0;
    // Observing begins before the start, because the player posts this notification while it is
    // starting and a later observer would miss it. One start must post it exactly once.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kEducationAudioStopNotification, [&](const core::Notification&) { ++audioStops; });
    auto deck = startCourse("file://" + path, "-7");
    turn();
    EXPECT_FALSE(deck->isPlaying()) << "a course video shows its first frame and waits";
    // startCourse set this flag to false, yet it reads true once the first frame is up, although
    // nothing plays. It must not be taken to mean that the video is running.
    EXPECT_TRUE(deck->isNeedPlay());
    EXPECT_TRUE(deck->isReadyPlay());
    EXPECT_FALSE(deck->isFullScreen());
    EXPECT_EQ(deck->videoPlayerView()->superview(), host->view()) << "embedded in its page";
    EXPECT_EQ(deck->videoPlayerView()->frame(), ui::Rect(0, -10, 320, 180));
    EXPECT_TRUE(deck->videoPlayerView()->backgroundView()->isHidden())
        << "the picture gives way to the frame";
    EXPECT_FALSE(deck->videoPlayerView()->previousButton()->isEnabled());
    EXPECT_EQ(audioStops, 1);

    deck->videoPlayerView()->eduPlayPauseButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(deck->isPlaying());
    EXPECT_EQ(deck->videoPlayerView()->eduPlayPauseButton()->currentImageName(), "education_video_pause.png");
    // The clip lasts 4 s, so 4.2 s run past its end and leave playback about 0.2 s into the second
    // round. That is why the time must be under one second. The completion is still reported
    // although the video goes on.
    play(4.2);
    EXPECT_TRUE(deck->isPlaying()) << "an embedded course video that ends starts over";
    EXPECT_LT(deck->videoPlayer()->currentTime(), 1.0);
    EXPECT_EQ(host->events.back(), "Video Complete:-7");
}

TEST_F(ClipDeckTest, TheBigButtonTogglesACourseVideoBetweenItsPageAndFullScreen) {
    const std::string path = MWUtilityClass::fileWithPath("-8.mp4");
    writeVideo(path, 30);
    auto deck = startCourse("file://" + path, "-8");
    turn();
    auto view = deck->videoPlayerView();
    auto big = view->bigPlayButton();

    big->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Lets the presentation finish, so that the frame, the superview and the alpha are read in
    // their final state and not halfway through the animation.
    advance(1);
    turn();
    EXPECT_TRUE(deck->isFullScreen());
    EXPECT_TRUE(deck->isAlwaysFullscreen());
    EXPECT_TRUE(view->isFullscreen());
    EXPECT_EQ(host->presentedViewController(), deck->fullscreenViewController());
    EXPECT_EQ(view->superview(), deck->fullscreenViewController()->view());
    EXPECT_EQ(big->currentImageName(), "education_new_video_small.png");
    // On its side the screen's long side becomes the width and 320 the height; the -10 offset is
    // the same as in the page.
    EXPECT_EQ(view->frame(), ui::Rect(0, -10, VideoPlayerView::longSide(), 320));
    EXPECT_EQ(view->alpha(), 1.0);

    // Turning the device to portrait brings it back into the page, without the page restarting it.
    bool clickSeen = false;
    // Reads the big-button flag at the moment the full-screen change is announced. The flag is
    // already cleared when the turn is over, so looking afterwards would tell nothing. The player
    // is held weakly so that the watcher does not keep it alive.
    struct Watch : public VideoPlayerDelegate {
        bool* seen;
        std::weak_ptr<ClipDeck> deck;
        void setFullScreenToggled(bool) override {
            if (auto d = deck.lock(); d && d->isClickBigButton()) *seen = true;
        }
    };
    auto watch = std::make_shared<Watch>();
    watch->seen = &clickSeen;
    watch->deck = deck;
    // Takes the place of the page as delegate, so from here on the page itself records no more
    // toggles or events.
    deck->setDelegate(watch);
    // Landscape is set first so that the portrait that follows is a real change of orientation,
    // whatever the device held before.
    ui::Device::current().setOrientation(ui::Device::kLandscapeHomeRight);
    ui::Device::current().setOrientation(ui::Device::kPortrait);
    advance(1);
    turn();
    EXPECT_FALSE(deck->isFullScreen());
    EXPECT_FALSE(deck->isAlwaysFullscreen());
    EXPECT_FALSE(deck->isClickBigButton());
    EXPECT_TRUE(clickSeen) << "the page sees the big-button flag while the full screen goes";
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_EQ(view->superview(), host->view());
    EXPECT_EQ(big->currentImageName(), "education_new_video_big.png");
    EXPECT_EQ(view->frame().size.height, ClipDeck::kCourseEmbeddedHeight);
}

TEST_F(ClipDeckTest, ACourseVideoEndingInFullScreenReturnsToItsPagePausedAtTheStart) {
    const std::string path = MWUtilityClass::fileWithPath("-9.mp4");
    writeVideo(path, 3);
    auto deck = startCourse("file://" + path, "-9");
    turn();
    // Full screen is entered while the video still waits on its first frame. Only the play button
    // after it starts playback, so the 3 s clip ends while full screen.
    deck->bigBtnClicked();
    advance(1);
    deck->playBtnClicked();
    ASSERT_TRUE(deck->isPlaying());
    // 3.5 s run past the 3 s length. The embedded case starts over at its end, but here the video
    // must be back in the page, rewound and paused: a time under 0.5 s together with isPlaying()
    // false shows both.
    play(3.5);
    EXPECT_FALSE(deck->isFullScreen());
    EXPECT_FALSE(deck->isPlaying());
    EXPECT_LT(deck->videoPlayer()->currentTime(), 0.5);
    EXPECT_EQ(deck->videoPlayerView()->superview(), host->view());
}

TEST_F(ClipDeckTest, ControlsShownWhilePlayingHideFourSecondsLaterAndStayWhilePaused) {
    auto deck = startStories({storedVideo(1, 60)}, 0);
    turn();
    auto bar = deck->videoPlayerView()->playerControlBar();
    ASSERT_TRUE(deck->isPlaying());
    advance(ClipDeck::kControlsFadeDuration + 0.1); // the show at the start has faded in

    // The controls are visible at this point, so the first tap hides them and the second shows
    // them again, which also starts the countdown to hiding.
    deck->videoTapHandler();
    advance(ClipDeck::kControlsFadeDuration + 0.1);
    EXPECT_EQ(bar->alpha(), 0.0);
    deck->videoTapHandler();
    EXPECT_EQ(bar->alpha(), 1.0);
    EXPECT_TRUE(deck->hideControlsPending());
    // 3.9 s is just short of the four seconds and 0.2 s more makes 4.1 s, just past them. The fade
    // then needs its own duration before the alpha reaches 0.
    advance(3.9);
    EXPECT_EQ(bar->alpha(), 1.0);
    advance(0.2);
    advance(ClipDeck::kControlsFadeDuration + 0.1);
    EXPECT_EQ(bar->alpha(), 0.0) << "hidden with animation 4 s after the show";

    deck->playBtnClicked();
    ASSERT_FALSE(deck->isPlaying());
    // The controls were hidden, so this tap shows them. While the video is paused no hiding is
    // scheduled, and 6 s, well over the delay, must leave them up.
    deck->videoTapHandler();
    EXPECT_FALSE(deck->hideControlsPending());
    advance(6);
    EXPECT_EQ(bar->alpha(), 1.0) << "paused, they stay";
}

TEST_F(ClipDeckTest, EachStartKeepsOneTapRecogniserSoOneTapTogglesTheControlsOnce) {
    const std::string path = MWUtilityClass::fileWithPath("-5.mp4");
    writeVideo(path, 30);
    // Started twice on purpose. If the second start left the first recogniser in place, one tap
    // would toggle twice and the controls would end up as they were.
    startCourse("file://" + path, "-5");
    auto deck = startCourse("file://" + path, "-5");
    turn();
    auto view = deck->videoPlayerView();
    auto bar = view->playerControlBar();
    EXPECT_EQ(view->gestureRecognizers().size(), 1u);
    // Positions must be settled before points are converted, or the taps below would land
    // elsewhere.
    host->view()->layoutIfNeeded();
    advance(1);
    ASSERT_EQ(bar->alpha(), 1.0);

    // Converting to nullptr gives window coordinates, which the test driver taps. The point lies
    // on the picture, away from the control bar, and the tap travels the real touch path instead
    // of calling videoTapHandler directly.
    ui::TestDriver::tapAt(view->convertPoint(ui::Point{150, 60}, nullptr));
    advance(1);
    EXPECT_EQ(bar->alpha(), 0.0) << "one tap, one toggle";
    ui::TestDriver::tapAt(view->convertPoint(ui::Point{150, 60}, nullptr));
    advance(1);
    EXPECT_EQ(bar->alpha(), 1.0);

    // A tap on the control bar or a button never toggles them.
    ui::TestDriver::tapAt(bar->convertPoint(ui::Point{150, 30}, nullptr));
    advance(1);
    EXPECT_EQ(bar->alpha(), 1.0);
}

TEST_F(ClipDeckTest, DraggingSeeksAndResumesAndDroppingAtTheEndActsAsTheEnd) {
    auto list = std::vector{storedVideo(1, 20), storedVideo(2, 20)};
    auto deck = startStories(list, 0);
    turn();
    auto bar = deck->videoPlayerView()->videoProgressView();

    // Beginning a drag pauses the video and remembers that it was playing.
    deck->progressSliderDragBegin();
    EXPECT_FALSE(deck->isPlaying());
    EXPECT_TRUE(deck->restoreVideoPlayStateAfterScrubbing());
    // Stands in for the finger's movement. Ending the drag seeks to the bar's share of the length:
    // 0.5 of 20 s is 10 s.
    bar->setPlayProgress(0.5f);
    deck->progressSliderDragEnd();
    turn();
    EXPECT_DOUBLE_EQ(deck->videoPlayer()->currentTime(), 10);
    EXPECT_TRUE(deck->isPlaying()) << "a drag always ends in playback";

    // 0.995 of 20 s is 19.9 s, still inside the video, but above 0.99 the drop counts as the end
    // and goes on to the next entry instead of seeking.
    bar->setPlayProgress(0.995f);
    deck->progressSliderDragEnd();
    turn();
    EXPECT_EQ(deck->playingStoryIndex(), 1) << "dropped past 0.99: the end of the video";
}

TEST_F(ClipDeckTest, TheTimeLabelFollowsTheThumbWhileAFingerDragsIt) {
    // A length of 100 s makes one hundredth of the bar one second, so the expected label can be
    // read straight from the thumb's share.
    auto deck = startStories({storedVideo(1, 100)}, 0);
    turn();
    play(0.5);
    ASSERT_TRUE(deck->isPlaying());
    auto view = deck->videoPlayerView();
    auto bar = view->videoProgressView();
    auto label = view->currentPositionLabel();
    ASSERT_EQ(label->text(), "00:00/01:40");

    // A finger on the thumb, moved along the bar and held there: the label tells where the drop would go.
    auto& app = ui::Application::shared();
    auto thumb = bar->playingThumbView();
    const auto atThumb = thumb->convertPoint(ui::Point{12.5, 12.5}, nullptr);
    const auto along = [&](double x) { return bar->convertPoint(ui::Point{x, 10}, nullptr); };
    // The distance the thumb's centre can cover: the bar's width less one thumb. A touch at 12.5
    // plus half of it means a progress of 0.5, as 12.5 is where the centre stands at progress 0.
    const double travel = bar->frame().width() - MWVideoProgressView::kThumbSide;
    // Touch times start from the test clock and are then stepped by hand, 0.1 s an event, so
    // moving the finger does not move the video's time.
    double t = core::Clock::current();
    ASSERT_TRUE(app.sendEvent(ui::TouchEvent{ui::TouchPhase::Began, atThumb, t}));
    EXPECT_FALSE(deck->isPlaying()) << "a drag pauses";
    for (double fraction : {0.25, 0.5}) {
        app.sendEvent(ui::TouchEvent{ui::TouchPhase::Moved, along(12.5 + travel * fraction), t += 0.1});
        EXPECT_NEAR(bar->currentPlayingProgress(), fraction, 1e-3);
        // The label shows whole seconds of the place the drop would seek to: 0.25 of 100 s gives
        // "00:25/01:40" and 0.5 gives "00:50/01:40".
        EXPECT_EQ(label->text(),
                  ClipDeck::stringFormattedTimeFromSeconds(std::floor(100 * fraction)) + "/01:40")
            << "at " << fraction;
    }
    advance(2); // nothing plays while the finger is down: the label keeps the knob's time
    EXPECT_EQ(label->text(), "00:50/01:40");

    // The finger lifts where it last moved to, so the seek must land on the 50 s already shown and
    // the label must not jump.
    app.sendEvent(ui::TouchEvent{ui::TouchPhase::Ended, along(12.5 + travel * 0.5), t += 0.1});
    turn();
    EXPECT_TRUE(deck->isPlaying());
    EXPECT_EQ(label->text(), "00:50/01:40") << "the seek lands where the label said";
}

TEST_F(ClipDeckTest, ThePictureButtonsAreReachedByTheirWordsThePlayButtonSayingWhatATapDoes) {
    auto list = std::vector{storedVideo(1, 30), storedVideo(2, 30)};
    // Two entries are needed so that next and previous lead to a different video. The tap on 下一个
    // (next) moves to index 1 and 上一个 (previous) comes back to 0.
    auto deck = startStories(list, 0);
    turn();
    ASSERT_TRUE(deck->isPlaying());
    advance(1); // presented, faded in, controls shown
    // 播放 means play and 暂停 means pause. The one button carries the word for what a tap would do,
    // so while the video plays no view may answer to 播放.
    EXPECT_EQ(ui::TestDriver::findView("播放"), nullptr) << "while it plays the button offers a pause";
    ASSERT_TRUE(ui::TestDriver::tapText("暂停"));
    EXPECT_FALSE(deck->isPlaying());
    ASSERT_TRUE(ui::TestDriver::tapText("播放"));
    EXPECT_TRUE(deck->isPlaying());
    ASSERT_TRUE(ui::TestDriver::tapText("下一个"));
    turn();
    EXPECT_EQ(deck->playingStoryIndex(), 1);
    ASSERT_TRUE(ui::TestDriver::tapText("上一个"));
    turn();
    EXPECT_EQ(deck->playingStoryIndex(), 0);
    // 返回 means back; the tap on it quits the video.
    ASSERT_TRUE(ui::TestDriver::tapText("返回"));
    EXPECT_TRUE(deck->videoHasQuit());
}

TEST_F(ClipDeckTest, TheNetworkComingBackSeeksToTheBarAndPlaysOnceThereKeepingTheItem) {
    auto deck = startStories({storedVideo(1, 20)}, 0);
    turn();
    play(1);
    // Kept to show at the end that the seek reused this very item and did not load the video
    // again.
    auto item = deck->videoPlayer()->currentItem();
    // The buffer ran dry mid-video: paused, the spinner turning, the bar where playback stood.
    deck->videoPlayer()->pause();
    deck->videoPlayerView()->activityIndicator()->startAnimating();
    // The bar is set apart from the player's own time on purpose: about 1 s has been played while
    // the bar says half of 20 s. Landing on 10 s shows that the bar decides where to go on.
    deck->videoPlayerView()->videoProgressView()->setPlayProgress(0.5f);

    deck->seekToProgressBarAndPlay();
    turn();
    EXPECT_DOUBLE_EQ(deck->videoPlayer()->currentTime(), 10);
    EXPECT_TRUE(deck->isPlaying());
    EXPECT_FALSE(deck->videoPlayerView()->activityIndicator()->isAnimating());
    EXPECT_EQ(deck->videoPlayer()->currentItem(), item);
}

TEST_F(ClipDeckTest, AnItemThatBecomesReadyAfterTheAppResignedActiveWaitsForAPlay) {
    auto list = std::vector{storedVideo(1), storedVideo(2)};
    auto deck = startStories(list, 0);
    turn();
    // Paused before the app resigns active, so there is no playback to bring back when it becomes
    // active again.
    deck->playBtnClicked();
    ASSERT_FALSE(deck->isPlaying());
    core::NotificationCenter::defaultCenter().post(kVideoAppWillResignActiveNotification);
    EXPECT_TRUE(deck->appGoBackground());
    // The new item becomes ready while the app is marked as gone to the background. Readiness
    // normally starts a story video, but here it must not.
    deck->playNext();
    turn();
    EXPECT_FALSE(deck->isPlaying()) << "the next item waits for a play";
    core::NotificationCenter::defaultCenter().post(kVideoAppDidBecomeActiveNotification);
    EXPECT_FALSE(deck->isPlaying()) << "it was not playing when the app left";

    deck->playBtnClicked();
    ASSERT_TRUE(deck->isPlaying());
    // The second round leaves while playing. What was remembered at this moment decides on the
    // return, even though pauseEducationView is called in between.
    core::NotificationCenter::defaultCenter().post(kVideoAppWillResignActiveNotification);
    EXPECT_TRUE(deck->isPlayingBeforeGoBackground());
    deck->pauseEducationView();
    core::NotificationCenter::defaultCenter().post(kVideoAppDidBecomeActiveNotification);
    EXPECT_TRUE(deck->isPlaying()) << "playing when the app left: it plays again";
}

TEST_F(ClipDeckTest, QuitEmptiesThePlayerAndRemovesTheViewAndASecondQuitChangesNothing) {
    auto cache = std::make_shared<StandInCache>();
    ClipDeck::setVideoCacheSource(cache);
    // The address is set but cached stays false, so the player still has no item when the quit
    // comes.
    cache->localURL = "http://127.0.0.1:9/5_save.mp4";
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(5);
    s->setName("remote");
    s->setIsVideo(true);
    s->setHstory(std::string("http://media.example/5.mp4"));
    auto deck = startStories({s}, 0);
    turn();
    // Makes the page one that does not handle the quit: the player must drop it as delegate
    // without calling videoQuit, so quits stays 0.
    host->handles = false;
    auto view = deck->videoPlayerView();
    deck->videoPlayerView()->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(deck->videoHasQuit());
    EXPECT_EQ(cache->stops, 1);
    EXPECT_FALSE(deck->delegate()) << "a page that does not handle the quit is forgotten";
    EXPECT_EQ(host->quits, 0);
    // Gives the dismissal of the full screen time to end; only then are the view's superview and
    // the presented page checked.
    advance(1);
    turn();
    EXPECT_FALSE(view->superview()) << "a story video's view leaves with the full screen";
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(deck->sourceURL());
    EXPECT_EQ(deck->storyType(), 0);

    // The download's address arriving after the quit is dropped.
    cache->firstResponse();
    EXPECT_EQ(currentURL(deck), "");

    // The count of stops staying at 1 shows that the second quit does not reach the cache source
    // again.
    deck->quitVideoClicked();
    EXPECT_EQ(cache->stops, 1);
}

TEST_F(ClipDeckTest, TheCachedRoadPlaysTheLocalAddressOnceTheCacheHasOne) {
    auto cache = std::make_shared<StandInCache>();
    ClipDeck::setVideoCacheSource(cache);
    const std::string local = homeDir.str() + "/served.mp4";
    writeVideo(local, 8);
    cache->localURL = "file://" + local;
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(6);
    s->setName("remote");
    s->setIsVideo(true);
    s->setHstory(std::string("http://media.example/6.mp4"));

    auto deck = startStories({s}, 0);
    turn();
    // Asserted before starts[0] is read, since indexing an empty vector would be undefined.
    ASSERT_EQ(cache->starts.size(), 1u);
    EXPECT_EQ(cache->starts[0], "6 " + *s->getVideoURL());
    EXPECT_FALSE(deck->hasLocalCache());
    EXPECT_EQ(currentURL(deck), "") << "no item until the first response";
    EXPECT_TRUE(deck->videoPlayerView()->activityIndicator()->isAnimating());

    cache->firstResponse();
    turn();
    EXPECT_EQ(currentURL(deck), cache->localURL);
    EXPECT_TRUE(deck->isPlaying());

    // A later start finds the cache file and gets the address at once; the local library's list never
    // uses the cache.
    cache->cached = true;
    // With cached set the answer comes inside the start itself, so the address is checked without
    // a turn() in between.
    deck = startStories({s}, 0);
    EXPECT_TRUE(deck->hasLocalCache());
    EXPECT_EQ(currentURL(deck), cache->localURL);
    deck = startStories({s}, 0, 3);
    // The two starts so far are the first one and the one that found the cache file. The third, of
    // type 3, must add none and play the story's own address.
    EXPECT_EQ(cache->starts.size(), 2u);
    EXPECT_EQ(currentURL(deck), *s->getVideoURL());
}

// The network coming back restarts the cache download of the video playing, whatever road it took: a
// remote video of the local library's list, played straight, is fetched into its cache too and moves to
// the local address at the answer. Without a network, with caching off, for a stored file or after a quit
// nothing is fetched.
TEST_F(ClipDeckTest, TheNetworkComingBackFetchesTheCacheOfAStraightPlayedRemoteVideo) {
    auto cache = std::make_shared<StandInCache>();
    ClipDeck::setVideoCacheSource(cache);
    const std::string local = homeDir.str() + "/served.mp4";
    writeVideo(local, 8);
    cache->localURL = "file://" + local;
    auto remote = std::make_shared<MWAStory>();
    remote->setStoryID(9);
    remote->setName("remote");
    remote->setIsVideo(true);
    remote->setHstory(std::string("http://media.example/9.mp4"));
    // The status is changed before the notification goes out, so an observer that asks for it on
    // being told reads the new value.
    auto network = [](net::NetworkStatus status) {
        net::Reachability::setNetworkStatus(status);
        core::NotificationCenter::defaultCenter().post(net::kReachabilityChangedNotification);
    };

    auto deck = startStories({remote}, 0, 3);
    turn();
    ASSERT_TRUE(cache->starts.empty()) << "the local library's list plays straight";
    ASSERT_EQ(currentURL(deck), "http://media.example/9.mp4");
    // Two conditions are tried one at a time: first no network while caching is allowed, then a
    // network while caching is off. Either alone must keep the download from being resumed.
    network(net::NotReachable);
    deck->setAllowCacheData(false);
    network(net::ReachableViaWiFi);
    EXPECT_TRUE(cache->resumes.empty()) << "no network, then caching off: nothing";

    deck->setAllowCacheData(true);
    // With caching allowed again a mobile connection is enough; Wi-Fi is not required. The request
    // carries the id and remote address of the video that is playing.
    network(net::ReachableViaWWAN);
    EXPECT_EQ(cache->resumes, std::vector<std::string>{"9 http://media.example/9.mp4"});
    cache->firstResponse();
    turn();
    EXPECT_EQ(currentURL(deck), cache->localURL) << "the answer moves the player to the cache";
    EXPECT_TRUE(deck->isPlaying());

    // Cleared so that the checks below see only requests made after this point.
    cache->resumes.clear();
    auto stored = storedVideo(10);
    deck = startStories({stored}, 0, 3);
    turn();
    network(net::ReachableViaWiFi);
    EXPECT_TRUE(cache->resumes.empty()) << "a stored file has nothing to fetch";

    deck = startStories({remote}, 0, 3);
    // Quits before the start has had a turn of the run loop, so the network comes back to a player
    // that has already let go of its video.
    deck->quitVideoClicked();
    network(net::ReachableViaWiFi);
    EXPECT_TRUE(cache->resumes.empty()) << "after a quit";
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
}

TEST_F(ClipDeckTest, AFailedItemDropsThePlayerAndTheNextAddressBuildsANewOne) {
    auto missing = std::make_shared<MWAStory>();
    missing->setStoryID(3);
    missing->setName("gone");
    // No file exists at this address, so the item fails when it loads. The good entry after it
    // gives playNext something to recover with.
    missing->setHstory(std::string("file:///nonexistent/3.mp4"));
    auto good = storedVideo(4);
    auto deck = startStories({missing, good}, 0);
    turn();
    EXPECT_FALSE(deck->videoPlayer()) << "the failed item took the platform player with it";
    EXPECT_FALSE(deck->hasTimeObservers());
    deck->playNext();
    turn();
    ASSERT_TRUE(deck->videoPlayer());
    EXPECT_TRUE(deck->isPlaying());
    // The view's layer has to be attached to the newly built player as well; otherwise the sound
    // would run while the picture stayed empty.
    EXPECT_EQ(deck->videoPlayerView()->videoContentView()->playerLayer().player(), deck->videoPlayer());
}

// A video that cannot load says so: a failed item at once, and a start that gives nothing ready to play
// (no answer from the cache, an address that never loads) once kLoadTimeout has passed on the clock; the
// spinner stops. A video that becomes ready in time never shows it, and a quit stops the wait.
TEST_F(ClipDeckTest, AVideoThatCannotLoadShowsTheStreamErrorInsteadOfLoadingForEver) {
    // Counts only visible alerts with this message, which says that loading failed and asks to
    // check the network and try again. Other alerts on screen do not disturb the count.
    auto failedAlerts = [] {
        int n = 0;
        for (const auto& alert : ui::Application::shared().visibleAlerts())
            if (alert->message() == "视频加载失败，请检查网络后重试") ++n;
        return n;
    };
    auto cache = std::make_shared<StandInCache>(); // never answers: no item
    ClipDeck::setVideoCacheSource(cache);
    auto remote = std::make_shared<MWAStory>();
    remote->setStoryID(8);
    remote->setName("stalled");
    remote->setIsVideo(true);
    remote->setHstory(std::string("http://media.example/8.mp4"));
    auto deck = startStories({remote}, 0);
    turn();
    // Stops half a second before the limit, where nothing may be reported yet. The next full
    // second passes the limit by half a second.
    advance(ClipDeck::kLoadTimeout - 0.5);
    EXPECT_FALSE(deck->loadFailed());
    EXPECT_EQ(failedAlerts(), 0);
    EXPECT_TRUE(deck->videoPlayerView()->activityIndicator()->isAnimating());
    advance(1);
    EXPECT_TRUE(deck->loadFailed());
    EXPECT_EQ(failedAlerts(), 1);
    EXPECT_FALSE(deck->videoPlayerView()->activityIndicator()->isAnimating());
    // Over the full-screen video, laid out on its side, the alert turns with it and reads upright.
    ASSERT_TRUE(deck->isFullScreen());
    ASSERT_TRUE(ui::interfaceTurned());
    // This matrix takes (x, y) to (-y, x), a quarter turn, to match the video laid on its side.
    // Over an upright screen the alert keeps the identity transform.
    EXPECT_EQ(ui::Application::shared().topAlert()->transform(), (ui::AffineTransform{0, 1, -1, 0, 0, 0}));
    advance(ClipDeck::kLoadTimeout * 2);
    EXPECT_EQ(failedAlerts(), 1) << "once per start";
    // A failure of the next start while it is still up adds none.
    deck = startStories({remote}, 0);
    turn();
    advance(ClipDeck::kLoadTimeout + 1);
    EXPECT_TRUE(deck->loadFailed());
    EXPECT_EQ(failedAlerts(), 1) << "one at a time";
    // The list is copied before the loop, because a click takes an alert off the screen and would
    // change a live list while it is being walked.
    for (const auto alerts = ui::Application::shared().visibleAlerts(); const auto& alert : alerts)
        alert->clickButtonAtIndex(0);

    // An item that fails says so at once.
    auto missing = std::make_shared<MWAStory>();
    missing->setStoryID(3);
    missing->setName("gone");
    missing->setHstory(std::string("file:///nonexistent/3.mp4"));
    deck = startStories({missing}, 0);
    // Checked before the turn, when the missing item has not failed yet. It shows that the flag
    // left true by the previous start has been cleared.
    EXPECT_FALSE(deck->loadFailed()) << "a new start waits afresh";
    turn();
    EXPECT_TRUE(deck->loadFailed());
    EXPECT_EQ(failedAlerts(), 1);
    for (const auto alerts = ui::Application::shared().visibleAlerts(); const auto& alert : alerts)
        alert->clickButtonAtIndex(0);

    // Ready in time: nothing to say, however long it then plays.
    deck = startStories({storedVideo(4, 120)}, 0);
    turn();
    ASSERT_TRUE(deck->isPlaying());
    advance(ClipDeck::kLoadTimeout + 5);
    EXPECT_FALSE(deck->loadFailed());
    EXPECT_EQ(failedAlerts(), 0);

    // A quit ends the wait of a start that had nothing yet.
    deck = startStories({remote}, 0);
    turn();
    deck->quitVideoClicked();
    // Runs well past the limit: a wait still alive after the quit would raise the alert here.
    advance(ClipDeck::kLoadTimeout + 5);
    EXPECT_FALSE(deck->loadFailed());
    EXPECT_EQ(failedAlerts(), 0);
}

TEST_F(ClipDeckTest, AForcedTurnLocksRotationForHalfASecondAndRecordsTheOrientationWanted) {
    auto deck = startStories({storedVideo(3, 20)}, 0);
    advance(1);
    turn();
    ASSERT_TRUE(deck->isFullScreen());
    // Going full screen at the start has already reported a toggle, so the record is emptied to
    // see only what the forced turn sends.
    host->toggles.clear();

    deck->forceOrientationChange();
    EXPECT_TRUE(deck->rotationIsLocked());
    EXPECT_EQ(deck->wantedOrientation(), ui::OrientationLandscapeRight) << "full screen is landscape only";
    EXPECT_EQ(host->toggles, std::vector<bool>{true});
    // The second turn comes at 0.3 s and moves the unlock to 0.8 s. At 0.6 s the lock must still
    // hold, though the first turn alone would have ended it at 0.5 s; at 0.85 s it must be gone.
    advance(0.3);
    deck->forceOrientationChange(); // a second turn holds the lock for another half second
    advance(0.3);
    EXPECT_TRUE(deck->rotationIsLocked());
    advance(0.25);
    EXPECT_FALSE(deck->rotationIsLocked());

    // Out of full screen the player wants portrait.
    deck->quitVideoClicked();
    advance(1);
    // The page handles the quit (handles is true), so it is still the delegate and hears the
    // forced turn below.
    host->toggles.clear();
    deck->forceOrientationChange();
    EXPECT_EQ(deck->wantedOrientation(), ui::OrientationPortrait);
    EXPECT_EQ(host->toggles, std::vector<bool>{false});
    // Opens the lock by hand before its half second is over. This must also cancel the scheduled
    // unlock, which could otherwise end the lock of a later turn too early.
    deck->unlockRotationLock();
    EXPECT_FALSE(deck->rotationIsLocked());
    advance(1);
    EXPECT_FALSE(deck->rotationIsLocked()) << "the cancelled unlock does not come back";
}

TEST_F(ClipDeckTest, TheCacheSwitchTheControlsInsetsAndTheStreamErrorAlert) {
    auto deck = ClipDeck::videoPlayerWithContainingViewController(host, nullptr, true);
    // A new player has no view yet. Setting the insets before the first start must create one, or
    // the values would have nowhere to go.
    ASSERT_EQ(deck->videoPlayerView(), nullptr);
    deck->setControlsEdgeInsets({1, 2, 3, 4});
    ASSERT_NE(deck->videoPlayerView(), nullptr) << "the insets make the view";
    // Of the four numbers the first is the top and the last is the right, so 1 and 4 show that the
    // order is kept on the way to the view and back.
    EXPECT_EQ(deck->videoPlayerView()->controlsEdgeInsets().right, 4);
    EXPECT_EQ(deck->controlsEdgeInsets().top, 1);
    ui::Switch cacheSwitch;
    // On, off and on again makes the setting change in both directions, whatever it was to begin
    // with.
    for (bool on : {true, false, true}) {
        cacheSwitch.setOn(on);
        deck->switchChanged(cacheSwitch);
        EXPECT_EQ(deck->allowCacheData(), on);
    }

    deck->showCannotFetchStreamError();
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    // The title means "notice" and the single button means "OK".
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "视频加载失败，请检查网络后重试");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(alert->transform(), ui::AffineTransform::identity()) << "upright over a portrait screen";
    // While the first alert is up a second request adds none. After the click has dismissed it,
    // the same call must show one again, so the guard depends on what is visible and not on a flag
    // set once for good.
    deck->showCannotFetchStreamError();
    EXPECT_EQ(ui::Application::shared().visibleAlerts().size(), 1u) << "one at a time";
    alert->clickButtonAtIndex(0);
    deck->showCannotFetchStreamError();
    EXPECT_EQ(ui::Application::shared().visibleAlerts().size(), 1u) << "again once the last is gone";
}

TEST_F(ClipDeckTest, TimesAreFormattedAsMinutesOrHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are cut, not rounded (59.9 gives 00:59), and negative times count as zero. The
    // hours part appears from 3600 on: 3725 is 3600 + 2 * 60 + 5, so 01:02:05, while 3599 still
    // reads 59:59.
    for (const Case& c : {Case{0, "00:00"}, Case{59.9, "00:59"}, Case{61, "01:01"}, Case{3599, "59:59"},
                          Case{3600, "01:00:00"}, Case{3725, "01:02:05"}, Case{-4, "00:00"}}) {
        EXPECT_EQ(ClipDeck::stringFormattedTimeFromSeconds(c.seconds), c.text) << c.seconds;
    }
}

} // namespace
