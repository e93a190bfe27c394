// The player facade: the 2.0 s hand-over guard on the manual clock, the video routes (no address, the
// eye-care limit, the video player), the pause-all / is-playing walk, the other-player flag, the
// now-playing title fallbacks, and is-playing without side effects on the special play pages.
#include "app/player/MWPlayerHelper.h"
#include "app/player/wired/LiveRadioTestSupport.h"
#include "app/player/wired/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/companion/MWRiddlePlayerController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/player/video/ClipDeck.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/recording/MWRecordPlayerAction.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/NowPlaying.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using player_testing::freshStory;

// Builds on `freshStory`, so the story differs from an audio one just by the video flag and the
// address. `hstory` is optional: passing `nullopt` gives the story without an address that the
// eye-care test needs for its refused hand-over.
std::shared_ptr<MWAStory> video(int64_t id, const std::string& name, std::optional<std::string> hstory) {
    auto s = freshStory(id, name);
    s->setIsVideo(true);
    s->setHstory(std::move(hstory));
    return s;
}

// A screen that hosts videos and wants their events.
class VideoHost : public MWBaseViewController, public VideoPlayerDelegate {};

// A riddle screen whose riddle plays.
class PlayingRiddle : public MWRiddlePlayerController {
public:
    // The answer comes from a plain flag that `stopStory` lowers, so a test can tell afterwards
    // whether the facade reached `stopStory`: the flag stays true when it merely asked and turns
    // false when it stopped the riddle.
    bool isPlaying() const override { return playing; }
    void stopStory() override { playing = false; }
    bool playing = true;
};

// Extends the offline player screen with a running tab bar and a recorder for two notifications.
// The tests drive the static facade and then read the results from the shared story player, the
// playing page, the now-playing centre and `posted`. Time moves when a test calls `advance`, so
// guard and slide timings are exact.
class MWPlayerHelperTest : public player_testing::OfflinePlayerScreenTest {
protected:
    // The content server for the live radio runs once for the whole suite instead of once per
    // test; the test that plays the radio opens its own `LiveRadioScope` on top of it.
    static void SetUpTestSuite() { player_testing::LiveRadioScope::startServer(); }
    static void TearDownTestSuite() { player_testing::LiveRadioScope::stopServer(); }
    void SetUp() override {
        OfflinePlayerScreenTest::SetUp();
        startTabBar();
        // Both names append to the same vector, so `posted` keeps the order between the two kinds
        // of notice and not just their number.
        for (const char* name : {kMWNewRadioStopNotification, kMWAllPlayersShouldPauseNotification}) {
            // The handler outlives this loop pass, so it captures its own copy of the name; a
            // reference to the loop's local would dangle when the notice arrives.
            std::string n = name;
            observers.push_back(core::NotificationCenter::defaultCenter().addObserver(
                n, [this, n](const core::Notification&) { posted.push_back(n); }));
        }
    }
    void TearDown() override {
        // The handlers write into `posted` through `this`, so the tokens go first, before the base
        // tear-down can cause more notices. Members are destroyed in reverse order of declaration,
        // so leaving it to the destructor would end `posted` before the tokens.
        observers.clear();
        OfflinePlayerScreenTest::TearDown(); // slides and the play guard end
    }
    std::shared_ptr<MWStoryPlayerAction> player() { return MWStoryPlayerAction::sharedPlayer(); }
    // Keeps the playlist's order, so comparing with {1, 2, 3} checks the sequence as well as the
    // content. The shared player is looked up on each call instead of being held by the fixture.
    std::vector<int64_t> playlistIds() {
        std::vector<int64_t> ids;
        for (auto& s : player()->playlist()) {
            ids.push_back(s->storyID());
        }
        return ids;
    }
    size_t count(const std::string& name) {
        return static_cast<size_t>(std::count(posted.begin(), posted.end(), name));
    }
    // Answers `nullopt` in two cases: the centre holds no info, or it holds info without an album
    // title. A test that must tell them apart reads `nowPlayingInfo` itself.
    std::optional<std::string> nowPlayingTitle() {
        auto info = media::NowPlayingInfoCenter::defaultCenter()->nowPlayingInfo();
        return info ? info->albumTitle : std::nullopt;
    }

    std::vector<core::ObserverToken> observers;
    // Grows through the whole test. A test with several phases has to clear it between them, or
    // compare against the running total as the guard test does with 1 and then 2.
    std::vector<std::string> posted;
};

// Walks the guard along the clock: a hand-over at 0 s is taken, one at 1.9 s is dropped, one at
// 2.05 s is taken. The last part checks how the chosen story is turned into a start index.
TEST_F(MWPlayerHelperTest, AHandOverWithinTwoSecondsOfTheFirstIsDropped) {
    std::vector<std::shared_ptr<MWAStory>> first{freshStory(1, "One"), freshStory(2, "Two"),
                                                 freshStory(3, "Three")};
    std::vector<std::shared_ptr<MWAStory>> second{freshStory(8, "Eight"), freshStory(9, "Nine")};
    MWUserDefaults::setCurrentPlayingModeNormal(true);

    MWPlayerHelper::playStories(first, first[1], 0, nullptr);
    EXPECT_EQ(playlistIds(), (std::vector<int64_t>{1, 2, 3}));
    // The chosen story is `first[1]`, so the whole list is kept and playback starts at index 1
    // instead of the list being cut down to begin there.
    EXPECT_EQ(player()->currentIndex(), 1u);
    EXPECT_EQ(tabs->playingController()->playingType(), MWPlayingViewController::PlayingStoryList);
    EXPECT_TRUE(MWTabBarController::isShowingPlayingView()) << "the playing view slides in";
    EXPECT_EQ(tabs->playingController()->subScreen(), MWPlayingViewController::SubScreen::Normal);
    EXPECT_EQ(count(kMWNewRadioStopNotification), 1u);
    EXPECT_TRUE(MWPlayerHelper::isPlayGuardRaised());

    advance(1.9);
    // The shorter overload meets the same guard as the one with a chosen story. A drop shows in
    // two places: the playlist still holds 1, 2, 3 and the radio-stop notice is not posted a
    // second time.
    MWPlayerHelper::playStories(second, 0);
    EXPECT_EQ(playlistIds(), (std::vector<int64_t>{1, 2, 3})) << "dropped inside the guard";
    EXPECT_EQ(count(kMWNewRadioStopNotification), 1u);

    advance(0.15); // 2.05 s after the first
    // 1.9 + 0.15 = 2.05 s since the accepted hand-over. The dropped one at 1.9 s did not restart
    // the guard; had it done so, the guard would stay up until 3.9 s and this check would fail.
    EXPECT_FALSE(MWPlayerHelper::isPlayGuardRaised());
    MWPlayerHelper::playStories(second, second[1], 0, nullptr);
    EXPECT_EQ(playlistIds(), (std::vector<int64_t>{8, 9}));
    EXPECT_EQ(player()->currentIndex(), 1u);
    EXPECT_EQ(count(kMWNewRadioStopNotification), 2u);
    EXPECT_TRUE(ClipDeck::shared() == nullptr) << "audio never reaches the video player";

    // A chosen story that is not in the list (by object or id) starts the list at its head.
    advance(2.05);
    MWPlayerHelper::playStories(first, freshStory(77, "Elsewhere"), 0, nullptr);
    // Id 77 matches nothing in the list, so the stray story is not added either: the playlist is
    // just the three handed over, started at index 0.
    EXPECT_EQ(playlistIds(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(player()->currentIndex(), 0u);
    // The hand-over just above was accepted and raised the guard again, so the clock has to pass
    // 2.0 s once more before the next one can get through.
    advance(2.05);
    // This is a new object that carries id 3, so a search by object finds nothing and the match on
    // the id gives index 2.
    MWPlayerHelper::playStories(first, freshStory(3, "Three, another copy"), 0, nullptr);
    EXPECT_EQ(player()->currentIndex(), 2u) << "the same story id";
}

// Empties the hook through which the facade reaches the playing screen. The facade must then cope
// with having no tab bar and no playing page, while the parts that do not need them, the guard and
// the radio-stop notice, still work.
TEST_F(MWPlayerHelperTest, WithoutThePlayingScreenOpenerAHandOverOpensNothing) {
    // The hook is process-wide state reached by reference. It is saved here and put back before
    // the first expectation, which is why the answers are collected in locals first and compared
    // afterwards.
    const auto installed = MWPlayerHelper::playingScreenOpener();
    MWPlayerHelper::playingScreenOpener() = {};
    std::vector<std::shared_ptr<MWAStory>> list{freshStory(1, "One"), freshStory(2, "Two")};
    MWPlayerHelper::playStories(list, list[1], 0, nullptr);
    const bool guardRaised = MWPlayerHelper::isPlayGuardRaised();
    const auto noTabs = MWPlayerHelper::sharedTabBarController();
    const auto noPage = MWPlayerHelper::sharedPlayingController();
    // Closing is tried while the hook is still empty: with no tab bar to talk to, the call has to
    // return without doing anything.
    MWPlayerHelper::closePlayingView();
    MWPlayerHelper::playingScreenOpener() = installed;

    EXPECT_TRUE(guardRaised) << "a second tap is still dropped";
    EXPECT_EQ(noTabs, nullptr);
    EXPECT_EQ(noPage, nullptr);
    EXPECT_FALSE(MWTabBarController::isShowingPlayingView());
    EXPECT_TRUE(player()->playlist().empty()) << "no playing page took the list";
    // The notice goes out although no page opened, so telling the radio to stop does not depend on
    // the playing screen.
    EXPECT_EQ(count(kMWNewRadioStopNotification), 1u);
}

// The limit is set to one video, so three hand-overs cover the three outcomes: a story without an
// address is refused and costs nothing, the clip uses up the one allowed, and the next clip gets
// the alert.
TEST_F(MWPlayerHelperTest, VideoStoriesGoToTheVideoPlayerAfterTheEyeCareLimit) {
    (void)core::UserDefaults::standard()->setInteger("eyeCareUserSetCount", 1);
    // One object serves as both the containing screen and the delegate; the checks below confirm
    // that the facade passes it on in both roles.
    auto host = std::make_shared<VideoHost>();
    auto noAddress = video(5, "No address", std::nullopt);
    auto clip = video(6, "Clip", "http://media.example/v/6.mp4");
    auto other = video(7, "Other clip", "http://media.example/v/7.mp4");
    std::vector<std::shared_ptr<MWAStory>> list{noAddress, clip, other};

    // No video address: nothing at all (no player, no notice, no count against the limit).
    MWPlayerHelper::playStories(list, noAddress, 2, host, false);
    EXPECT_TRUE(ClipDeck::shared() == nullptr);
    // The missing address is noticed before anything is paused, so whatever was sounding goes on.
    // The allowance of one is also unspent, or the clip handed over next would be refused.
    EXPECT_TRUE(posted.empty());

    // Within the limit: the story players pause, the video player gets the whole list, the radio stops.
    MWPlayerHelper::playStories(list, clip, 2, host, false);
    auto deck = ClipDeck::shared();
    ASSERT_TRUE(deck);
    // Comparing the whole vector fixes the order too: the pause notice comes first, then the radio
    // stop, and each is posted once.
    EXPECT_EQ(posted,
              (std::vector<std::string>{kMWAllPlayersShouldPauseNotification, kMWNewRadioStopNotification}));
    EXPECT_EQ(deck->storyType(), 2);
    EXPECT_FALSE(deck->allowPortraitFullscreen());
    EXPECT_TRUE(deck->allowCacheData());
    ASSERT_TRUE(deck->playList());
    // The story without an address stays in the list given to the video player. The count is
    // therefore 3 and the clip keeps its own position, index 1.
    EXPECT_EQ(deck->playList()->size(), 3u);
    EXPECT_EQ(deck->playingStoryIndex(), 1);
    EXPECT_FALSE(deck->playInFullScreen());
    EXPECT_FALSE(deck->isEducation());
    EXPECT_TRUE(deck->allowCyclePlay());
    EXPECT_TRUE(deck->isNeedPlay());
    EXPECT_EQ(deck->delegate(), std::static_pointer_cast<VideoPlayerDelegate>(host));
    EXPECT_EQ(deck->containingViewController(), host);
    EXPECT_TRUE(deck->hideTopViewWithControls());
    ASSERT_TRUE(deck->lastRequest());
    EXPECT_EQ(deck->lastRequest()->title, "Clip");
    EXPECT_EQ(deck->lastRequest()->url, clip->getVideoURL());
    // The video id is the story id as text, 6 becoming "6". Courses use a negated id instead, as
    // the course test shows.
    EXPECT_EQ(deck->lastRequest()->videoID, "6");
    EXPECT_FALSE(deck->lastRequest()->shareURL);
    EXPECT_FALSE(deck->lastRequest()->isStreaming);
    // This is the request's own full-screen flag; the deck's `playInFullScreen()` checked above is
    // a separate value and is false at the same moment.
    EXPECT_TRUE(deck->lastRequest()->playInFullScreen);
    EXPECT_FALSE(deck->videoHasQuit());
    EXPECT_EQ(deck->sourceURL(), clip->getVideoURL()) << "the video player started on the story's address";
    EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());

    // The day's limit reached: only the alert; nothing pauses and the video player keeps its video.
    posted.clear();
    MWPlayerHelper::playStories(list, other, 2, host);
    // The clip has used the one video allowed, so this hand-over is refused before the pause
    // notice. No time has passed since the clip, yet the alert appears, so the request was turned
    // down by the limit and not silently dropped by the two-second guard.
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(deck->lastRequest()->videoID, "6");
    EXPECT_EQ(deck->playCount(), 1);
    // Asserted rather than expected, because the next line indexes the first alert and would read
    // past the end of an empty list.
    ASSERT_EQ(ui::Application::shared().visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::Application::shared().visibleAlerts()[0]->message(),
              "今天播放视频个数已到，休息一下明天再看吧！");
    EXPECT_TRUE(player()->playlist().empty()) << "a video is never handed to the story player";
}

// Takes one course through three stages: flagged as audio it is ignored, as a video it plays from
// its web address, and once a file with its name is stored the address changes to that file.
TEST_F(MWPlayerHelperTest, CourseVideosSkipAudioCoursesAndUseTheNegatedIdAndTheStoredFile) {
    auto host = std::make_shared<VideoHost>();
    auto course = std::make_shared<MWCourse>();
    course->setCourseID(12);
    course->setStrName("Counting");
    course->setStrAudio("http://media.example/c/12.mp4");

    // The course already has an address at this point, so the audio flag alone makes the facade do
    // nothing.
    course->setIsAudio(true);
    MWPlayerHelper::playEducationVideo(nullptr, course, 1, host, host, false, "http://pic/12.png");
    EXPECT_TRUE(ClipDeck::shared() == nullptr);
    EXPECT_TRUE(posted.empty());

    course->setIsAudio(false);
    // No stored file exists yet, so the course's own address comes back unchanged. The last check
    // of this test makes the same call after the file is written.
    EXPECT_EQ(MWPlayerHelper::getVideoURL(*course), "http://media.example/c/12.mp4");
    MWPlayerHelper::playEducationVideo(nullptr, course, 1, host, host, false, "http://pic/12.png");
    auto deck = ClipDeck::shared();
    ASSERT_TRUE(deck);
    EXPECT_EQ(posted,
              (std::vector<std::string>{kMWAllPlayersShouldPauseNotification, kMWNewRadioStopNotification}));
    // A course is played alone: the deck gets no playlist, does not cycle and is marked as
    // education. The story route sets the opposite values for all three.
    EXPECT_FALSE(deck->playList());
    EXPECT_TRUE(deck->isEducation());
    EXPECT_FALSE(deck->allowCyclePlay());
    EXPECT_FALSE(deck->isNeedPlay());
    EXPECT_EQ(deck->strUrl(), "http://pic/12.png");
    // Course id 12 becomes "-12", so course 12 and story 12 would not share a video id. The stored
    // file looked up below uses the same negated number in its name.
    EXPECT_EQ(deck->lastRequest()->videoID, "-12");
    EXPECT_FALSE(deck->lastRequest()->playInFullScreen);

    // A stored course video is played from its file.
    std::string path = MWUtilityClass::fileWithPath("-12.mp4");
    // An output stream does not create missing directories, so without this step the file would
    // not be written and the lookup would still answer with the web address.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before `getVideoURL` looks for it. The content is just a word, so the lookup goes by
    // the file being there and not by what is in it.
    std::ofstream(path) << "video";
    EXPECT_EQ(MWPlayerHelper::getVideoURL(*course), "file://" + path);
}

// Two begins followed by one end leave the flag down. A counter would stand at 2 - 1 = 1 and still
// answer yes, so callers must not rely on nesting.
TEST_F(MWPlayerHelperTest, TheOtherPlayerFlagIsOneBooleanNotACount) {
    EXPECT_FALSE(MWPlayerHelper::isOtherPlayerWorking());
    MWPlayerHelper::otherPlayerBegin();
    MWPlayerHelper::otherPlayerBegin();
    EXPECT_TRUE(MWPlayerHelper::isOtherPlayerWorking());
    MWPlayerHelper::otherPlayerEnd();
    EXPECT_FALSE(MWPlayerHelper::isOtherPlayerWorking()) << "the first end lowers it, whoever raised it";
}

// Follows the title through the values the facade keeps, the current story and the radio title.
// Setting one has to clear the other, because a picture that arrives later picks its title from
// whatever is kept at that moment.
TEST_F(MWPlayerHelperTest, NowPlayingTitleFallsBackToTheRadioName) {
    auto named = freshStory(3, "The Moon");
    auto nameless = freshStory(4, "");

    MWPlayerHelper::setMediaWithStory(named);
    EXPECT_EQ(nowPlayingTitle(), "The Moon");
    auto info = media::NowPlayingInfoCenter::defaultCenter()->nowPlayingInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->artwork.has_value()) << "the default picture with the name";
    auto history = media::NowPlayingInfoCenter::defaultCenter()->history();
    // Protects the index below: `size()` is unsigned, so with fewer than two entries `size() - 2`
    // would wrap to a huge number.
    ASSERT_GE(history.size(), 2u);
    EXPECT_FALSE(history[history.size() - 2]) << "the centre is cleared before each update";

    // A radio's name stays the title when its picture arrives (the stored story is none).
    MWPlayerHelper::setRadioWithStory("Night Radio", std::string());
    EXPECT_EQ(nowPlayingTitle(), "Night Radio");
    EXPECT_EQ(MWPlayerHelper::shared()->radioTitle(), "Night Radio");
    // Setting the radio drops the story kept by the earlier `setMediaWithStory`. If it stayed, the
    // picture callback below would put "The Moon" back over the radio's name.
    EXPECT_FALSE(MWPlayerHelper::shared()->story());
    auto picture = MWUtilityClass::storyDefaultImageWithName("x");
    auto shared = MWPlayerHelper::shared();
    // Calls the image view's callback by hand, with the facade's own view, so the picture arrives
    // at a known moment and without a network load.
    shared->netImageViewDidLoadImage(*shared->imageView(), picture);
    EXPECT_EQ(nowPlayingTitle(), "Night Radio");

    // A story picture arriving names the stored story.
    MWPlayerHelper::setMediaWithStory(named);
    shared->netImageViewDidLoadImage(*shared->imageView(), picture);
    EXPECT_EQ(nowPlayingTitle(), "The Moon");

    // No story, or a story without a name, after a radio: no stale radio title.
    for (const auto& s : {std::shared_ptr<MWAStory>(), nameless}) {
        // Each pass sets a radio title first, so there is something stale to lose. The two passes
        // cover a null story and a story whose name is empty.
        MWPlayerHelper::setRadioWithStory("Night Radio", std::nullopt);
        MWPlayerHelper::setMediaWithStory(s);
        // The info itself is asserted to exist just below, so `nullopt` here means an update
        // without a title and not an empty centre.
        EXPECT_EQ(nowPlayingTitle(), std::nullopt);
        EXPECT_FALSE(MWPlayerHelper::shared()->radioTitle());
        info = media::NowPlayingInfoCenter::defaultCenter()->nowPlayingInfo();
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->artwork.has_value()) << "the default picture for an empty name";
    }
    // setMediaTitle with an empty title takes radioTitle.
    MWPlayerHelper::setRadioWithStory("Morning Radio", std::nullopt);
    // Here the radio title has just been set and nothing clears it, so the empty title falls back
    // to it. In the loop above `setMediaWithStory` had already dropped it, which is why the same
    // fallback found nothing there.
    MWPlayerHelper::setMediaTitle(std::string(), nullptr);
    EXPECT_EQ(nowPlayingTitle(), "Morning Radio");
}

// Asking whether something plays must be a pure look. The manager's ordinary getters create a
// missing page, stop the others and change the mode, so this test watches all three: the riddle
// keeps playing, no contest page appears and the mode stays the same.
TEST_F(MWPlayerHelperTest, IsCurrentPlayingLeavesTheSpecialPagesAlone) {
    auto manager = MWPlayerManager::sharedInstance();
    auto riddle = std::make_shared<PlayingRiddle>();
    manager->setRiddlePlayer(riddle);
    manager->setControler_play_mode(MWPlayerManager::PlayModeRiddle);

    // The riddle is playing and its mode is active, yet the answer is no: a riddle is not among
    // the players this question covers.
    EXPECT_FALSE(MWPlayerHelper::isCurrentPlaying());
    EXPECT_TRUE(riddle->isPlaying()) << "asking does not stop the riddle";
    EXPECT_FALSE(manager->goodSoundPlayerIfExists()) << "asking does not create the contest page";
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeRiddle);

    // An existing good-sound page counts while its record player plays or loads.
    auto page = std::make_shared<MWNewGoodSoundPlayView>();
    manager->setGoodSoundPlayer(page);
    // Sets the mode again after the page is installed, so the closing mode check starts from a
    // known value and reflects just the questions asked in between.
    manager->setControler_play_mode(MWPlayerManager::PlayModeRiddle);
    // Stopped comes first: the page exists but the answer is no, so the later yes comes from the
    // record player's state and not from the page being there.
    for (auto [state, playing] :
         std::vector<std::pair<int32_t, bool>>{{MWRecordPlayerAction::StateStopped, false},
                                               {MWRecordPlayerAction::StatePlaying, true},
                                               {MWRecordPlayerAction::StateLoading, true}}) {
        page->playAction()->setState(state);
        EXPECT_EQ(MWPlayerHelper::isCurrentPlaying(), playing) << state;
    }
    EXPECT_TRUE(riddle->isPlaying());
    EXPECT_EQ(manager->controler_play_mode(), MWPlayerManager::PlayModeRiddle);
}

// Sets up a good-sound page, a riddle, a live radio and a video at once, pauses everything with
// one call and checks each separately. Afterwards it brings back the radio and then the video
// alone to see which of them counts as playing.
TEST_F(MWPlayerHelperTest, PauseAllStopsTheRecordRiddleVideoAndLiveRadio) {
    auto manager = MWPlayerManager::sharedInstance();
    auto riddle = std::make_shared<PlayingRiddle>();
    manager->setRiddlePlayer(riddle);
    auto page = std::make_shared<MWNewGoodSoundPlayView>();
    manager->setGoodSoundPlayer(page);
    page->playAction()->setState(MWRecordPlayerAction::StatePlaying);
    // The live radio plays its stream from the content server.
    player_testing::LiveRadioScope live;
    // The fixture starts offline; the radio needs a reachable network before it can play its
    // stream.
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    auto radio = live.installRadio();
    live.drive(*radio, MWStreamingRadioController::RadioPlaying);
    MWPlayerHelper::setStreamerRadioController(radio);
    auto deck = ClipDeck::videoPlayerWithContainingViewController(nullptr, nullptr, true);
    deck->playVideoWithTitle("v", "http://v", "1", std::nullopt, false, true);

    // Each of these alone makes is-playing answer yes (the video player is not asked).
    EXPECT_TRUE(MWPlayerHelper::isCurrentPlaying());
    MWPlayerHelper::pauseAllPlayer();
    EXPECT_FALSE(deck->isPlaying());
    EXPECT_EQ(page->playAction()->state(), MWRecordPlayerAction::StateStopped);
    EXPECT_FALSE(riddle->isPlaying())
        << "pausing everything takes the good-sound page, which stops the riddle";
    EXPECT_FALSE(radio->isPlaying());
    // Every source the question covers is now idle. This also gives the next part a clean start,
    // where the radio is the one thing that can turn the answer to yes.
    EXPECT_FALSE(MWPlayerHelper::isCurrentPlaying());

    // The live radio alone, and the video player never counts.
    live.drive(*radio, MWStreamingRadioController::RadioLoading);
    EXPECT_TRUE(MWPlayerHelper::isCurrentPlaying());
    // The radio object is still loading and still held by this test, but the facade no longer
    // knows it. The walk covers registered controllers, so it drops out of the answer.
    MWPlayerHelper::setStreamerRadioController(nullptr);
    // The video is started again because the pause above stopped it; otherwise the final no would
    // say nothing about a playing video.
    deck->playVideoWithTitle("v", "http://v", "1", std::nullopt, false, true);
    EXPECT_FALSE(MWPlayerHelper::isCurrentPlaying());
}

TEST_F(MWPlayerHelperTest, ThePlayingPageOperationsReachTheContainerAndTheTabBar) {
    auto pc = tabs->playingController();
    // Hidden and then shown again, so the second check proves a real change and does not pass just
    // because the bar starts out visible.
    MWPlayerHelper::setBackButtonHidden(true);
    EXPECT_TRUE(pc->navigationView()->isHidden());
    MWPlayerHelper::setBackButtonHidden(false);
    EXPECT_FALSE(pc->navigationView()->isHidden());

    MWPlayerHelper::playNewRadioWithID();
    EXPECT_EQ(pc->playingType(), MWPlayingViewController::PlayingLiveRadio);
    EXPECT_EQ(MWPlayerHelper::sharedPlayingController(), pc);

    MWPlayerHelper::closePlayingView();
    // Read without advancing the clock, so this sees the slide-out under way and not the finished,
    // hidden state.
    EXPECT_TRUE(MWTabBarController::isHidingPlayingView());
}

} // namespace

namespace {

// Runs the same sequence for each place a story player can be registered: idle answers no, loading
// answers yes, and after pausing everything the answer is no again. One player is registered per
// pass, so a slot the walk skipped would fail in its own row.
TEST_F(MWPlayerHelperTest, PauseAllAndIsPlayingWalkTheStoryPlayersInTheirRows) {
    // Each story's sound stalls on the server: its player stays loading until it is paused. (A story
    // without an address fails at once, and whether its player shows loading first depends on how fast the
    // ended pipe reports.)
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi); // the stories' addresses are used
    player_testing::StalledSounds stalled;
    // The row value also makes the story ids: 40 + row gives 40 for `Shared` up to 43 for `Radio`,
    // so each pass asks the server for a different file.
    enum Row { Shared, Lark, LarkOther, Radio };
    for (Row row : {Shared, Lark, LarkOther, Radio}) {
        SCOPED_TRACE(row);
        // Forgets the players registered by the previous pass, and the next line drops the shared
        // one, so an answer in this pass can come from this row's player alone.
        MWPlayerHelper::resetForTesting();
        MWStoryPlayerAction::clearPlayer();
        // The first row uses the shared player, which needs no registration. The others make a
        // separate one that the facade can find through its setter and in no other way.
        auto p = row == Shared ? MWStoryPlayerAction::sharedPlayer() : MWStoryPlayerAction::create();
        if (row == Lark) {
            MWPlayerHelper::setLarkPlayer(p);
        } else if (row == LarkOther) {
            MWPlayerHelper::setLarkOtherPlayer(p); // the course page's own player is not registered
        } else if (row == Radio) {
            MWPlayerHelper::setRadioPlayer(p);
        }
        EXPECT_FALSE(MWPlayerHelper::isCurrentPlaying());
        auto loading = freshStory(40 + row, "Loading");
        loading->setHstory(stalled.address(std::to_string(40 + row) + ".mp3"));
        p->setPlaylist({loading}, 0, true);
        // An assertion, because a player that never began loading would make the later "not
        // loading" checks pass without testing the pause.
        ASSERT_EQ(p->state(), MWStoryPlayerAction::StateLoading);
        EXPECT_TRUE(MWPlayerHelper::isCurrentPlaying());
        MWPlayerHelper::pauseAllPlayer();
        // Lets the work queued by the pause run before the state is read. The two checks that
        // follow rule out loading and playing without fixing which resting state the player ends
        // in.
        core::RunLoop::main()->runUntilIdle();
        EXPECT_NE(p->state(), MWStoryPlayerAction::StateLoading);
        EXPECT_NE(p->state(), MWStoryPlayerAction::StatePlaying);
        EXPECT_FALSE(MWPlayerHelper::isCurrentPlaying());
        if (row == Radio) {
            // The radio slot has a pause of its own besides pause-all. The player is already
            // paused by now, so it is started again to give `pauseRadioPlayer` something to stop.
            p->play();
            ASSERT_EQ(p->state(), MWStoryPlayerAction::StateLoading);
            MWPlayerHelper::pauseRadioPlayer();
            core::RunLoop::main()->runUntilIdle();
            EXPECT_NE(p->state(), MWStoryPlayerAction::StateLoading);
        }
        // Ends the stalled load before the next pass resets the facade and before `stalled` goes
        // out of scope.
        p->cancel();
    }
}

} // namespace
