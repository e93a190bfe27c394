// The live radio against the local content server on the manual clock: the start after the address and
// columns answers, the column refresh, the stall check, phone calls, the switch to a story-list radio, the
// teardown with its holder, and the texts and statistics rules as tables.
#include <gtest/gtest.h>

#include <numbers>

#include "app/player/MWStreamingRadioController.h"
#include "app/player/PlayerTestSupport.h"
#include "app/player/radio/MWRadioColumManager.h"
#include "app/player/radio/MWRadioData.h"
#include "app/player/radioui/MWRadioEyeBlink.h"
#include "app/player/radioui/MWRadioListenPersonsLabel.h"
#include "app/player/radioui/MWStreamingRadioHelper.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/Dates.h"
#include "platform/media/MoviePlayer.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/HomeServant.h"
#include "testing/content-server/LiveRadioStream.h"
#include "testing/content-server/RadioServant.h"

namespace {

using content_server::RadioServant;

class MWStreamingRadioControllerTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        // The stream's load states are scripted here (simulateLoadState); nothing is decoded.
        media::MoviePlayer::setDefaultLoading(media::MoviePlayer::Loading::StandIn);
        player_testing::resetFloorPlayers();
        MWRadioColumManager::destroyInstance();
        MWDataManager::destroyInstance();
        radio = std::make_shared<MWStreamingRadioController>(content_server::HomeServant::kRadioID, "电台",
                                                             std::nullopt);
        MWRadioManager::shareInstance()->setStreamingRadioController(radio);
        radio->view(); // the screen is built and observes the phone
        previousNetwork_ = net::Reachability::networkStatus();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    }
    void TearDown() override {
        net::Reachability::setNetworkStatus(previousNetwork_);
        radio.reset();
        player_testing::resetFloorPlayers();
        MWRadioColumManager::destroyInstance();
        MWDataManager::destroyInstance();
        media::MoviePlayer::setDefaultLoading(media::MoviePlayer::Loading::Decode);
        ServerCallTest::TearDown();
    }

    // Runs the main loop until pred() holds, then until idle: the platform player's notices follow its
    // state changes a turn later.
    bool pumpUntil(const std::function<bool()>& pred) {
        const bool ok = core::RunLoop::main()->runUntil(pred, std::chrono::milliseconds(10000));
        core::RunLoop::main()->runUntilIdle();
        return ok;
    }
    // Starts the live stream and waits until it plays.
    void startAndPlay() {
        radio->playStreamRadio();
        ASSERT_TRUE(pumpUntil(
            [&] { return radio->getRadioPlayState() == MWStreamingRadioController::RadioPlaying; }));
        // The listener counts asked for on the way have answered.
        ASSERT_TRUE(pumpUntil([&] { return !radio->hasPendingListenRequest(); }));
    }
    void postOnMain(const char* name) {
        core::NotificationCenter::defaultCenter().post(name);
        core::RunLoop::main()->runUntilIdle();
    }

    core::TimeZoneScope zone_{"Asia/Shanghai"};
    net::NetworkStatus previousNetwork_ = net::ReachableViaWiFi;
    std::shared_ptr<MWStreamingRadioController> radio;
};

TEST_F(MWStreamingRadioControllerTest, StreamStartsOnlyAfterTheAddressAndColumnsAnswers) {
    radio->playStreamRadio();
    // Fetching: the loading face, no player yet, the address request pending.
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioLoading);
    EXPECT_TRUE(radio->hasPendingAddressRequest());
    EXPECT_FALSE(radio->moviePlayerController());
    radio->playStreamRadio(); // a second start while fetching sends nothing more
    EXPECT_TRUE(radio->isStatisticsTimerRunning());

    ASSERT_TRUE(pumpUntil([&] { return radio->moviePlayerController() != nullptr; }));
    EXPECT_EQ(RadioServant::shared().radioListRequests(), 1);
    EXPECT_EQ(RadioServant::shared().receivedRadioIDs(), std::vector<uint32_t>{RadioServant::kLiveRadioID});
    EXPECT_EQ(radio->currentRadioID(), RadioServant::kLiveRadioID);
    ASSERT_TRUE(radio->radioURL());
    EXPECT_EQ(*radio->radioURL(), server().baseUrl() + content_server::LiveRadioStream::kPath);
    auto player = radio->moviePlayerController();
    EXPECT_EQ(player->contentURL(), *radio->radioURL());
    EXPECT_EQ(player->movieSourceType(), media::MovieSourceType::Unknown) << "an mp3 address is no playlist";

    ASSERT_TRUE(
        pumpUntil([&] { return radio->getRadioPlayState() == MWStreamingRadioController::RadioPlaying; }));
    EXPECT_FALSE(radio->isWaiting());
    EXPECT_TRUE(radio->isStreamingPlayerPlaying());
    EXPECT_EQ(radio->timeLabel()->text(), "正在直播");
    EXPECT_EQ(radio->nameLabel()->text(), "午后儿歌");
    ASSERT_TRUE(pumpUntil([&] { return !radio->listenText().empty(); }));
    EXPECT_EQ(radio->listenText(), "12万");
    EXPECT_EQ(radio->listenLabel()->text(), "      12万");
    EXPECT_FALSE(radio->listenLabel()->imageView()->isHidden()) << "the listener mark shows with a count";
    EXPECT_EQ(radio->listenLabel()->imageView()->imageName(), "radio_listenPerson.png");
    EXPECT_EQ(radio->theTitle(), "儿童电台") << "a programme on air titles the screen too";
    EXPECT_EQ(radio->pictureImageView()->defaultImage(), MWStreamingRadioHelper::loadImage());
}

TEST_F(MWStreamingRadioControllerTest, NothingOnAirOrAFailedAddressStopsWithoutAPlayer) {
    RadioServant::shared().setAnswer(RadioServant::Answer::NoColumns);
    radio->playStreamRadio();
    ASSERT_TRUE(pumpUntil([&] {
        return RadioServant::shared().receivedRadioIDs().size() == 1 && !radio->hasPendingColumnsRequest();
    }));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(radio->moviePlayerController());
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioStopped);
    EXPECT_FALSE(radio->isStatisticsTimerRunning());

    // An address that is no stream: the platform player stops by itself and a fresh one is tried 3 s
    // later, no sooner; the user's stop ends the retries.
    RadioServant::shared().setAnswer(RadioServant::Answer::Normal);
    MWDataManager::destroyInstance(); // the cached address would be used again
    RadioServant::shared().setLiveAddress("ftp://example.invalid/live");
    radio->playStreamRadio();
    ASSERT_TRUE(pumpUntil([&] { return radio->restartDate().has_value(); }));
    auto failed = radio->moviePlayerController();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->playbackState(), media::MoviePlaybackState::Stopped);
    EXPECT_DOUBLE_EQ(*radio->restartDate(), core::Clock::current() + 3);
    clock_.advance(2.9);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(radio->moviePlayerController(), failed);
    clock_.advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return radio->moviePlayerController() != failed; }));
    ASSERT_TRUE(pumpUntil([&] { return radio->restartDate().has_value(); }));
    radio->onClickPlayButton();
    EXPECT_FALSE(radio->restartDate());
    clock_.advance(10);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(radio->moviePlayerController());
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioStopped);
    EXPECT_EQ(radio->timeLabel()->text(), "暂停播放");
}

TEST_F(MWStreamingRadioControllerTest,
       ColumnsAreFetchedAgainHalfHourlyAndTheDisplayRefreshesAfterTheColumnEnds) {
    startAndPlay();
    auto refresh = MWRadioColumManager::instance();
    ASSERT_TRUE(radio->getCurrentColumn());
    const uint32_t untilEnd = radio->getCurrentColumn()->end() - refresh->currentTime();

    // The fetch half an hour on: a second columns request, the stream plays on.
    clock_.advance(1800 - 0.5);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(RadioServant::shared().receivedRadioIDs().size(), 1u);
    clock_.advance(0.5);
    ASSERT_TRUE(pumpUntil([&] { return RadioServant::shared().receivedRadioIDs().size() == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return !radio->hasPendingColumnsRequest(); }));
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioPlaying);
    EXPECT_GE(untilEnd, 1800u) << "the sample column lasts until the fetch";

    // A schedule whose column ends in 100 s: the display changes 10 s after its end.
    std::vector<SColumn> ending(1);
    // Laid out for the time of the next fetch.
    const uint32_t since = refresh->currentTime() - refresh->currentDayTime() + 1800;
    ending[0].uID = 77;
    ending[0].strName = "快结束了";
    ending[0].uBegin = since - 60;
    ending[0].uEnd = since + 100;
    RadioServant::shared().setColumns(ending);
    clock_.advance(1800);
    ASSERT_TRUE(pumpUntil([&] { return RadioServant::shared().receivedRadioIDs().size() == 3; }));
    ASSERT_TRUE(pumpUntil([&] { return radio->nameLabel()->text() == "快结束了"; }));
    clock_.advance(109);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(radio->nameLabel()->text(), "快结束了");
    clock_.advance(1);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(radio->nameLabel()->text(), "") << "nothing on air: the resting state";
    // The stream ends with the last programme: no player, no listener or status text, the resting picture.
    EXPECT_FALSE(radio->moviePlayerController());
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioStopped);
    EXPECT_EQ(radio->newTimeLabel()->text(), "");
    EXPECT_EQ(radio->timeLabel()->text(), "") << "no status text (it said 正在直播)";
    EXPECT_EQ(radio->listenLabel()->text(), "");
    EXPECT_TRUE(radio->listenLabel()->imageView()->isHidden());
    EXPECT_EQ(radio->pictureImageView()->defaultImage(), MWStreamingRadioHelper::noColum());
    EXPECT_FALSE(radio->lanmuButton()->isHidden());
    EXPECT_EQ(radio->theTitle(), "儿童电台");
    // The stop cancelled the next fetch: nothing more is asked until the next start.
    clock_.advance(3600);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(RadioServant::shared().receivedRadioIDs().size(), 3u);
}

TEST_F(MWStreamingRadioControllerTest, StallIsCheckedTenSecondsLaterAndRecoveryCancelsTheCheck) {
    startAndPlay();
    auto player = radio->moviePlayerController();
    const uint32_t stalled = media::kMovieLoadStatePlayable | media::kMovieLoadStateStalled;

    player->simulateLoadState(stalled);
    ASSERT_TRUE(pumpUntil([&] { return radio->stallCheckDate().has_value(); }));
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioLoading);
    EXPECT_TRUE(radio->loadingState());
    EXPECT_DOUBLE_EQ(*radio->stallCheckDate(), core::Clock::current() + 10);

    // Recovered in time: no check.
    player->simulateLoadState(media::kMovieLoadStatePlayable | media::kMovieLoadStatePlaythroughOK);
    ASSERT_TRUE(pumpUntil([&] { return !radio->stallCheckDate().has_value(); }));
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioPlaying);

    // Still stalled after 10 s: the start runs again; with the player there it asks for no new address.
    const int addressRequests = RadioServant::shared().radioListRequests();
    const int listenerRequests = RadioServant::shared().listenerRequests();
    player->simulateLoadState(stalled);
    ASSERT_TRUE(pumpUntil([&] { return radio->stallCheckDate().has_value(); }));
    clock_.advance(10);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(radio->isWaiting()) << "the start ran";
    EXPECT_EQ(radio->moviePlayerController(), player) << "the stream is left to the platform player";
    EXPECT_EQ(RadioServant::shared().radioListRequests(), addressRequests);
    EXPECT_EQ(RadioServant::shared().listenerRequests(), listenerRequests);
    EXPECT_EQ(radio->listenText(), "12万");

    // The network goes while it loads: the stream stops.
    net::Reachability::setNetworkStatus(net::NotReachable);
    player->simulateLoadState(media::kMovieLoadStatePlayable);
    ASSERT_TRUE(pumpUntil([&] { return radio->moviePlayerController() == nullptr; }));
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioStopped);
}

// A call's end restarts the stream only when the call stopped it.
TEST_F(MWStreamingRadioControllerTest, PhoneCallEndRestartsOnlyAStreamTheCallStopped) {
    struct Case {
        const char* name;
        bool userStopsFirst;
        bool playsAfterCall;
    };
    for (const Case& c : {Case{"playing when the call came", false, true},
                          Case{"stopped by the user before the call", true, false}}) {
        SCOPED_TRACE(c.name);
        startAndPlay();
        if (c.userStopsFirst) {
            radio->onClickPlayButton();
            EXPECT_EQ(radio->streamType(), MWStreamingRadioController::StreamStopped);
            EXPECT_FALSE(radio->moviePlayerController()) << "the live stream is stopped, never paused";
        }
        postOnMain("phone_incoming");
        EXPECT_FALSE(radio->moviePlayerController());
        EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioStopped);
        postOnMain("phone_connected");
        EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioStopped);

        postOnMain("phone_disconnected");
        if (c.playsAfterCall) {
            ASSERT_TRUE(pumpUntil(
                [&] { return radio->getRadioPlayState() == MWStreamingRadioController::RadioPlaying; }));
            EXPECT_EQ(radio->streamType(), MWStreamingRadioController::StreamStarted);
        } else {
            core::RunLoop::main()->runUntilIdle();
            EXPECT_FALSE(radio->moviePlayerController());
            EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioStopped);
        }
        // Becoming active after the call changes nothing more.
        radio->becomeBack();
        EXPECT_FALSE(radio->isConnected());
        radio->stopMoviePlayerController();
    }
}

TEST_F(MWStreamingRadioControllerTest, UserTapsStopAndRestartWithANewAddressRequestAndPlayer) {
    startAndPlay();
    auto first = radio->moviePlayerController();
    const int requests = RadioServant::shared().radioListRequests();
    radio->onClickPlayButton();
    EXPECT_EQ(first->playbackState(), media::MoviePlaybackState::Stopped);
    EXPECT_FALSE(radio->isStatisticsTimerRunning());
    EXPECT_EQ(radio->timeLabel()->text(), "暂停播放");

    // Another player starting (the stop notice) leaves a stopped radio alone.
    postOnMain(kMWNewRadioStopNotification);
    EXPECT_EQ(radio->listenText(), "12万");
    RadioServant::shared().setListeners(-1); // the next count request fails: the text is cleared
    radio->onClickPlayButton();
    EXPECT_TRUE(radio->loadingState());
    ASSERT_TRUE(
        pumpUntil([&] { return radio->getRadioPlayState() == MWStreamingRadioController::RadioPlaying; }));
    EXPECT_NE(radio->moviePlayerController(), first);
    EXPECT_EQ(RadioServant::shared().radioListRequests(), requests) << "the address comes from the cache";
    ASSERT_TRUE(pumpUntil([&] { return !radio->hasPendingListenRequest(); }));
    EXPECT_EQ(radio->listenText(), "");

    // The entry point while it plays leaves it playing.
    auto playing = radio->moviePlayerController();
    radio->onOtherClickPlayButton();
    EXPECT_EQ(radio->moviePlayerController(), playing);

    // Remote play and pause toggle it; the toggle key does nothing.
    MWPlayerHelper::otherPlayerBegin();
    radio->remoteControlChanged(ui::kEventTypeRemoteControl, 103);
    EXPECT_EQ(radio->moviePlayerController(), playing);
    radio->remoteControlChanged(ui::kEventTypeRemoteControl, 101);
    EXPECT_FALSE(radio->moviePlayerController());
}

TEST_F(MWStreamingRadioControllerTest, StoryListRadioReplacesTheStreamAndTheHolderTearsEverythingDown) {
    startAndPlay();
    auto stream = radio->moviePlayerController();
    radio->playNormalRadioWithRadioID(RadioServant::kFirstListRadioID);
    EXPECT_EQ(stream->playbackState(), media::MoviePlaybackState::Stopped);
    EXPECT_FALSE(radio->moviePlayerController());
    EXPECT_EQ(radio->type(), MWStreamingRadioController::KindStoryList);
    EXPECT_EQ(radio->streamType(), MWStreamingRadioController::StreamStoryList);
    EXPECT_EQ(radio->currentRadioID(), RadioServant::kFirstListRadioID);
    auto action = radio->radioAction();
    ASSERT_TRUE(action);
    EXPECT_EQ(MWPlayerHelper::shared()->radioPlayer(), action->radioPlayer());
    EXPECT_EQ(radio->getRadioPlayState(), MWStreamingRadioController::RadioLoading);

    // The same radio again changes nothing.
    radio->playNormalRadioWithRadioID(RadioServant::kFirstListRadioID);
    EXPECT_EQ(radio->radioAction(), action);

    ASSERT_TRUE(pumpUntil([&] { return radio->currentStory() != nullptr; }));
    EXPECT_EQ(radio->nameLabel()->text(), "");
    EXPECT_TRUE(radio->lanmuButton()->isHidden());

    // The holder goes: the story-list radio's player is cancelled and unregistered.
    auto player = action->radioPlayer();
    MWPlayerHelper::setStreamerRadioController(radio);
    auto heldElsewhere = radio; // a navigation stack may still hold the screen
    radio.reset();
    MWRadioManager::destroyInstance();
    EXPECT_FALSE(MWPlayerHelper::shared()->streamerRadioController());
    EXPECT_FALSE(MWPlayerHelper::shared()->radioPlayer());
    EXPECT_FALSE(action->radioPlayer());
    EXPECT_EQ(player->state(), 0);
}

TEST(MWStreamingRadioTexts, ListenerCountsHourEventsAndStreamAddresses) {
    struct Count {
        int32_t n;
        const char* text;
    };
    for (const Count& c : {Count{0, ""}, Count{-5, ""}, Count{1, "1"}, Count{100000, "100000"},
                           Count{100001, "10万"}, Count{259999, "25万"}, Count{INT32_MAX, "214748万"}}) {
        EXPECT_EQ(MWStreamingRadioController::listenCountText(c.n), c.text) << c.n;
    }

    core::TimeZoneScope zone("Asia/Shanghai");
    // 2026-12-13 00:00 in Shanghai.
    const uint32_t midnight = 1797091200;
    struct Hour {
        uint32_t secondsAfterMidnight;
        const char* name;
        std::optional<std::string> label;
    };
    for (const Hour& h : {Hour{5 * 3600 + 59 * 60, "MWStat_4_5_New_Radio_Time", std::nullopt},
                          Hour{6 * 3600, "MWStat_4_5_New_Radio_Hour6", "6"},
                          Hour{22 * 3600 + 59 * 60, "MWStat_4_5_New_Radio_Hour22", "22"},
                          Hour{23 * 3600, "MWStat_4_5_New_Radio_Time", std::nullopt},
                          Hour{0, "MWStat_4_5_New_Radio_Time", std::nullopt}}) {
        auto [name, label] = MWStreamingRadioController::listenHourEvent(midnight + h.secondsAfterMidnight);
        EXPECT_EQ(name, h.name) << h.secondsAfterMidnight;
        EXPECT_EQ(label, h.label) << h.secondsAfterMidnight;
    }

    struct Address {
        const char* url;
        bool streaming;
    };
    for (const Address& a : {Address{"http://h/live/index.M3U8", true}, Address{"http://h/a.m3u8?t=1", true},
                             Address{"http://h/radio/live.mp3", false}, Address{"http://h/m3u8", false},
                             Address{"http://h.m3u8/live", false}, Address{"", false}}) {
        EXPECT_EQ(MWStreamingRadioController::isStreamingAddress(a.url), a.streaming) << a.url;
    }
}

// The board and the character sit differently on the 4-inch screen; every picture of the screen is in the
// bundle (none drawn as missing).
TEST_F(MWStreamingRadioControllerTest, TheTallerScreenLowersTheBoardAndMovesTheCharacter) {
    struct Case {
        double screenHeight;
        double pictureY, nameY, characterOnAppear, characterReset;
    } cases[] = {{480, 89, 107, 174, 239}, {568, 119, 137, 262, 327}};
    for (const auto& c : cases) {
        ui::Screen::main().setHeight(c.screenHeight);
        auto screen = std::make_shared<MWStreamingRadioController>(content_server::HomeServant::kRadioID,
                                                                   "电台", std::nullopt);
        screen->view();
        const double holderY = c.screenHeight > 480 ? -10 : 0;
        EXPECT_EQ(screen->pictureImageView()->frame().origin.y, c.pictureY) << c.screenHeight;
        EXPECT_EQ(screen->pictureImageView()->superview()->frame().origin.y, holderY) << c.screenHeight;
        EXPECT_EQ(screen->nameLabel()->frame().origin.y, c.nameY) << c.screenHeight;
        screen->viewWillAppear(false);
        EXPECT_EQ(screen->zirudaziBg()->frame().origin.y, c.characterOnAppear) << c.screenHeight;
        screen->resetZirudaziBg();
        EXPECT_EQ(screen->zirudaziBg()->frame().origin.y, c.characterReset) << c.screenHeight;
        for (const auto& name :
             {"background_img_circle.png", "radio_avatar_bg.png", "radio_board_mask.png",
              "radio_listenPerson.png", "default_what.png", "radio_pause_nor.png", "radio_play_sel.png",
              "radio_loading.png", "radio_eyes_03.png", "radio_wave_02.png", "lanmudan_select.png"}) {
            EXPECT_TRUE(ui::Image::named(name)) << name;
        }
        screen->viewWillDisappear(false);
        screen->cancel();
    }
    ui::Screen::main().setHeight(480);
}

} // namespace

namespace {

TEST_F(MWStreamingRadioControllerTest, TheWavesAlwaysCycleAndTheEyesBlinkOnlyWhileTheScreenShows) {
    auto waves = radio->waves();
    ASSERT_TRUE(waves);
    EXPECT_EQ(waves->frame(), ui::Rect(100, 138, 33, 26));
    EXPECT_EQ(waves->animationImages().size(), 3u);
    EXPECT_EQ(waves->animationDuration(), 1.0);
    EXPECT_EQ(waves->animationRepeatCount(), 0);
    EXPECT_TRUE(waves->isAnimating());
    auto eyes = radio->eyeAnimation();
    ASSERT_TRUE(eyes);
    EXPECT_EQ(eyes->frame(), ui::Rect(153, 100, 117, 63));
    EXPECT_FALSE(eyes->image());

    // The first blink 3 seconds after the screen was built.
    EXPECT_EQ(radio->eyeBlink()->pendingChains(), 1u);
    clock_.advance(3.05);
    core::RunLoop::main()->runUntilIdle();
    clock_.advance(0.1);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(eyes->isAnimating());

    // Leaving the screen ends the blinking; the waves go on.
    radio->viewWillDisappear(false);
    EXPECT_EQ(radio->eyeBlink()->pendingChains(), 0u);
    clock_.advance(30);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(eyes->isAnimating());
    EXPECT_TRUE(waves->isAnimating());

    // Each appearance starts a chain; the radio's cancel ends them with its other delayed work.
    radio->viewWillAppear(false);
    radio->viewWillAppear(false);
    EXPECT_EQ(radio->eyeBlink()->pendingChains(), 2u);
    // The bar's background is a picture of the radio's colour.
    ASSERT_TRUE(radio->customImgView() && radio->customImgView()->image());
    EXPECT_EQ(radio->customImgView()->image()->size(), (ui::Size{320, 44}));
    radio->cancel();
    EXPECT_EQ(radio->eyeBlink()->pendingChains(), 0u);
}

} // namespace

namespace {

// The spinner in the play button's place turns while the radio loads (an eighth of a turn every 0.2 s)
// and takes the button's taps; the picture-only buttons answer to what a tap on them does.
TEST_F(MWStreamingRadioControllerTest, TheSpinnerTurnsWhileLoadingTakesTapsAndTheButtonsAnswerToTheirWords) {
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(ui::NavigationController::create(radio));
    window->layoutIfNeeded();
    // The empty strip: 320 × 100 inside the character picture, 150 above the foot of the view as built.
    ASSERT_TRUE(radio->controlView());
    EXPECT_EQ(radio->controlView()->superview(), radio->zirudaziBg());
    EXPECT_EQ(radio->controlView()->frame(),
              ui::Rect(0, ui::Screen::main().bounds().height() - 150, 320, 100));
    EXPECT_EQ(ui::TestDriver::findButton("栏目单"), radio->lanmuButton());
    auto spinner = radio->playImageView();
    auto turning = [&] { return spinner->layer().animationForKey("animation") != nullptr; };
    // Resting: the button starts the radio; the hidden spinner does not turn.
    EXPECT_EQ(ui::TestDriver::findButton("播放"), radio->playButton());
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(turning());

    startAndPlay();
    EXPECT_EQ(ui::TestDriver::findButton("暂停"), radio->playButton()) << "playing, a tap stops it";
    EXPECT_FALSE(turning());
    EXPECT_TRUE(radio->storyListPictureButton()->isHidden()) << "the live stream has no playing screen";

    radio->moviePlayerController()->simulateLoadState(media::kMovieLoadStatePlayable |
                                                      media::kMovieLoadStateStalled);
    ASSERT_TRUE(pumpUntil([&] { return radio->loadingState(); }));
    EXPECT_FALSE(spinner->isHidden());
    ASSERT_TRUE(turning());
    const double start = spinner->layer().presentationScalar("transform.rotation.z").value_or(-1);
    clock_.advance(0.4);
    EXPECT_NEAR(spinner->layer().presentationScalar("transform.rotation.z").value_or(-1) - start,
                std::numbers::pi / 2, 1e-4);

    // A tap on the spinner is a tap on the button: the stream stops.
    ASSERT_TRUE(ui::TestDriver::tap(spinner));
    EXPECT_FALSE(radio->moviePlayerController());
    EXPECT_EQ(radio->streamType(), MWStreamingRadioController::StreamStopped);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(turning());
    EXPECT_EQ(ui::TestDriver::findButton("播放"), radio->playButton());
    radio->cancel();
}

} // namespace
