// The radio playing screen against the local content server: when it asks for the radio's stories and how
// it hands them to the player, its retry rule, its guarded buttons, the play face, the time text and the
// sleep badge; and the equaliser bars it shows.
#include "app/player/radioui/MWRadioPlayingViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/player/PlayerTestSupport.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/player/radio/MWGetRadioStorysAction.h"
#include "app/player/radioui/MWRadioMelodyView.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/HomeStructures.h"
#include "platform/core/Random.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/support/OutputTestSupport.h"
#include "testing/support/RandomTestSupport.h"

namespace radio_playing_test {

using content_server::WupReply;

// Every screen in the cases is built for this id. The request carries it back as the unsigned uID,
// which is why the checks cast it.
constexpr int32_t kRadio = 7;

std::shared_ptr<MWAStory> story(int64_t id) {
    return player_testing::freshStory(id, "故事" + std::to_string(id));
}

// Ids run from 500 upwards, well away from the 9000s of the server's answers, so the first id of a
// list tells which of the two sources filled it.
std::vector<std::shared_ptr<MWAStory>> stories(size_t n) {
    std::vector<std::shared_ptr<MWAStory>> list;
    for (size_t i = 0; i < n; ++i)
        list.push_back(story(static_cast<int64_t>(500 + i)));
    return list;
}

// A "getRadioStorys" answer with `n` stories, ids 9000, 9001, ...
WupReply storiesReply(uint32_t n) {
    // The list field is made present before the loop, so storiesReply(0) answers with a list that
    // is there but empty, not with a missing one.
    auto rsp = std::make_shared<SGetStoryxsResp>();
    rsp->vecStorys.emplace();
    for (uint32_t i = 0; i < n; ++i) {
        SStoryx s;
        s.sStory.uID = 9000 + i;
        s.sStory.strName = "电台故事" + std::to_string(i);
        rsp->vecStorys->push_back(s);
    }
    // The 0 is the return code, and the retry case puts other codes in its place. "resp" is the
    // name the answer object travels under.
    return WupReply{0, "resp", rsp};
}

class MWRadioPlayingViewControllerTest : public ServerCallTest {
protected:
    // The player, the application and the network status outlive a case, so they are put into a
    // known state before anything is built. The handle to the shared player is taken last, after
    // the players were reset.
    void SetUp() override {
        ServerCallTest::SetUp();
        ui::Application::reset();
        player_testing::resetFloorPlayers();
        // A story without files has no source without a network: the player records an error and stays.
        savedNetwork_ = net::Reachability::networkStatus();
        net::Reachability::setNetworkStatus(net::NotReachable);
        // The handler reads the case's answer through a shared record: a request still in flight while the
        // case ends reads that record, never the case.
        protocol().handleWup("story", "getRadioStorys", [answers = answers_](const UniPacket& packet) {
            // The handler and the case both touch the record, so each access takes its mutex. The
            // lock is held until the reply has been copied out, which keeps answer() from swapping
            // it halfway.
            std::lock_guard lock(answers->mutex);
            // A packet without a readable "req" adds nothing to the list but still gets the reply.
            if (auto req = packet.getObjectAttr<SGetStoryxsReq>("req")) answers->asked.push_back(req->uID);
            return answers->reply;
        });
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        player = MWStoryPlayerAction::sharedPlayer();
    }
    void TearDown() override {
        // The order matters: the screen goes first, then the run loop is emptied, so that work the
        // screen left queued runs while the window and the player are still there. Only afterwards
        // are the shared objects reset, and the base class shuts down last.
        screen.reset();
        core::RunLoop::main()->runUntilIdle();
        window.reset();
        player.reset();
        player_testing::resetFloorPlayers();
        // Takes away a scripted or seeded source that a case installed, so the next case does not
        // draw from it.
        core::Random::setShared(nullptr);
        net::Reachability::setNetworkStatus(savedNetwork_);
        ui::Application::reset();
        ServerCallTest::TearDown();
    }

    // The screen over the shared player holding `n` stories, shown in the window (no fetch yet).
    void open(size_t n) {
        // The last argument keeps the player from starting by itself. The screen gets its title
        // and player before its view joins the window. viewDidAppear is left to the cases, because
        // that call is what may start a fetch.
        player->setPlaylist(stories(n), 0, false);
        screen = std::make_shared<MWRadioPlayingViewController>(kRadio);
        screen->setTitle("故事电台");
        screen->setPlayer(player);
        window->addSubview(screen->view());
        screen->view()->layoutIfNeeded();
    }
    // Waits (bounded) until the screen's fetch has answered.
    bool settle() {
        // A missing action is the sign that a fetch is over, whether it succeeded or failed. A
        // screen that is not fetching meets the condition too, so a true result alone does not
        // prove that a request went out; the cases read asked() for that.
        return core::RunLoop::main()->runUntil([&] { return screen->action() == nullptr; },
                                               std::chrono::milliseconds(10000));
    }
    static void advance(double seconds) { ui::TestDriver::advance(seconds); }
    bool playUntil(const std::function<bool()>& pred) { return player_testing::playUntil(clock_, pred); }

    // A story whose audio is a downloaded file of a few seconds.
    static std::shared_ptr<MWAStory> localStory(int64_t id) {
        auto s = story(id);
        const auto bytes = media::testing::encodeTone(media::makeTone(44100, 1, 440, 4.0, 0.3));
        // The tone is written to the very path the story names as its local audio, so the player
        // has a source even though the network is set to not reachable.
        const std::filesystem::path path = s->localAudioFilePath();
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before the story is handed out.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return s;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWStoryPlayerAction> player;
    std::shared_ptr<MWRadioPlayingViewController> screen;
    // The record shared by the case and the server's handler. `reply` serves every request until
    // it is replaced, and `asked` keeps the radio ids in the order the requests came in.
    struct Answers {
        std::mutex mutex;
        WupReply reply = storiesReply(3);
        std::vector<uint32_t> asked;
    };
    // Takes effect for requests handled from now on, so a case has to call it before the fetch
    // that should see the new answer.
    void answer(WupReply reply) {
        std::lock_guard lock(answers_->mutex);
        answers_->reply = std::move(reply);
    }
    // Returns a copy made under the lock, so a case can compare it while the handler is free to
    // add more.
    std::vector<uint32_t> asked() {
        std::lock_guard lock(answers_->mutex);
        return answers_->asked;
    }
    // Clears only the requests, not the reply. The looping cases call it at the start of each pass
    // so that their counts begin at zero.
    void forgetAsked() {
        std::lock_guard lock(answers_->mutex);
        answers_->asked.clear();
    }
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
    net::NetworkStatus savedNetwork_{};
};

TEST_F(MWRadioPlayingViewControllerTest, ListsOfNineOrFewerAreRefilledOneFetchAtATime) {
    struct Case {
        size_t held;
        bool fetches;
    };
    // 9 and 10 stand on either side of the limit: nine stories still cause a fetch, ten do not. 0
    // and 30 cover the far ends.
    for (const Case c : {Case{0, true}, Case{9, true}, Case{10, false}, Case{30, false}}) {
        forgetAsked();
        open(c.held);
        screen->viewDidAppear(false);
        // Read before the run loop turns again, so this also shows that the action exists as soon
        // as viewDidAppear returns.
        EXPECT_EQ(screen->action() != nullptr, c.fetches) << c.held << " stories held";
        if (c.fetches) {
            const auto first = screen->action();
            screen->fetchData();
            EXPECT_EQ(screen->action(), first) << "a second fetch while one runs does nothing";
            ASSERT_TRUE(settle());
            // One entry although fetchData was called a second time: the extra call sent nothing.
            EXPECT_EQ(asked(), std::vector<uint32_t>{static_cast<uint32_t>(kRadio)});
        } else {
            // There is no fetch to wait for here, so the loop is emptied first to give a request
            // sent by mistake the chance to be recorded.
            core::RunLoop::main()->runUntilIdle();
            EXPECT_TRUE(asked().empty());
        }
        // The next open() changes the player's list before it makes a new screen. Letting go of
        // this one now keeps it from reacting to that change.
        screen.reset();
    }
}

TEST_F(MWRadioPlayingViewControllerTest, StoriesBecomeTheListFromARandomStoryAndPlay) {
    // Set before viewDidAppear, because the answer is taken from the record when the request is
    // handled.
    answer(storiesReply(5));
    open(0);
    // The random pick: 2^32 + 13 keeps its low 32 bits, 13 mod 5 = 3.
    core::Random::setShared(
        std::make_shared<testing_support::ScriptedRandom>(std::deque<uint64_t>{(uint64_t{1} << 32) + 13}));
    screen->viewDidAppear(false);
    EXPECT_EQ(screen->playerState(), MWStoryPlayerAction::StateLoading)
        << "an empty list loads while fetched";
    EXPECT_EQ(screen->playImageView()->imageName(), "p_loading");
    ASSERT_TRUE(settle());
    ASSERT_EQ(player->playlist().size(), 5u);
    EXPECT_EQ(player->playlist()[0]->storyID(), 9000) << "the server's order";
    // The value also shows that the upper bits are dropped: with all 64 kept, 2^32 mod 5 is 1, and
    // 1 + 13 = 14 would give story 4.
    EXPECT_EQ(player->currentIndex(), 3u);
    // Random mode leaves the list itself in order; chance decides only where to start in it.
    EXPECT_EQ(player->mode(), MWStoryPlayerAction::ModeRandom);

    // An empty answer leaves the list alone.
    player->setPlaylist(stories(2), 1, false);
    answer(storiesReply(0));
    screen->fetchData();
    ASSERT_TRUE(settle());
    EXPECT_EQ(player->playlist().size(), 2u);
    EXPECT_EQ(player->currentIndex(), 1u);
}

TEST_F(MWRadioPlayingViewControllerTest, AFailedFetchIsTriedAgainAfterOneSecondUnlessItsCodeIsThree) {
    struct Case {
        int32_t ret;
        bool retried;
    };
    // Code 3 is final, while 5 stands for the failures that are tried again.
    for (const Case c : {Case{3, false}, Case{5, true}}) {
        forgetAsked();
        // A failure carries only its return code and no answer object.
        answer(WupReply{c.ret, "resp", nullptr});
        open(0);
        screen->viewDidAppear(false);
        // Ends the first, failing fetch. Its action is dropped as after a success, so a later
        // action can only be the retry.
        ASSERT_TRUE(settle());
        ASSERT_EQ(asked().size(), 1u);
        // The good answer is in place before the clock moves, so a retry shows twice: as a second
        // request and as a list of four stories.
        answer(storiesReply(4));
        // At 0.9 s the retry is not yet due; the 0.2 s below bring the total to 1.1 s, just past
        // the one second.
        advance(0.9);
        EXPECT_EQ(screen->action(), nullptr) << "return code " << c.ret;
        advance(0.2);
        // With code 3 no action has appeared, so this returns without waiting and the counts below
        // stay at 1 and 0.
        ASSERT_TRUE(settle());
        EXPECT_EQ(asked().size(), c.retried ? 2u : 1u) << "return code " << c.ret;
        EXPECT_EQ(player->playlist().size(), c.retried ? 4u : 0u) << "return code " << c.ret;
        screen.reset();
    }
}

TEST_F(MWRadioPlayingViewControllerTest, TenSecondsAfterTheLastStoryChangeTheListIsLookedAtAgain) {
    // viewDidAppear is not called, so no fetch of its own gets in the way. Three stories lie under
    // the limit of ten, so the later look at the list has to end in a request.
    open(3);
    player->setPlaylist(stories(3), 0, false);
    core::NotificationCenter::defaultCenter().post(kMWPlayerPlaylistIndexChangedNotification);
    advance(6);
    core::NotificationCenter::defaultCenter().post(kMWPlayerPlaylistIndexChangedNotification);
    // Now 15.9 s have passed since the first change but only 9.9 s since the second. A wait that
    // was not started over would have fired at 10 s.
    advance(9.9);
    EXPECT_EQ(screen->action(), nullptr) << "every change starts the wait over";
    EXPECT_TRUE(asked().empty());
    // 10.1 s after the second change, so the wait has run out.
    advance(0.2);
    // The request went out (the loopback server may already have answered it: the action is gone then).
    ASSERT_TRUE(settle());
    EXPECT_EQ(asked().size(), 1u);
}

TEST_F(MWRadioPlayingViewControllerTest, ASecondTapWithinHalfASecondDoesNothing) {
    open(10);
    // The sleep button: its panel shows what the tap did.
    ASSERT_TRUE(ui::TestDriver::tap(screen->sleepButton()));
    ASSERT_NE(screen->alarmSettingVC(), nullptr);
    // The panel is taken away by hand, so one that is present after the next tap can only come
    // from that tap.
    screen->clearAlarmSettingVC();
    advance(0.4);
    ui::TestDriver::tap(screen->sleepButton());
    EXPECT_EQ(screen->alarmSettingVC(), nullptr) << "tapped again within 0.5 s";
    // 0.4 + 0.2 = 0.6 s after the tap that counted. The ignored tap in between did not lengthen
    // the guard, or it would still be up.
    advance(0.2);
    ASSERT_TRUE(ui::TestDriver::tap(screen->sleepButton()));
    EXPECT_NE(screen->alarmSettingVC(), nullptr) << "tapped again after 0.5 s";
    screen->clearAlarmSettingVC();

    // Play/pause and next: each guard stands alone, for 0.5 s.
    ui::TestDriver::tap(screen->playButton());
    EXPECT_TRUE(screen->hasClickedPlayButtonFlag());
    EXPECT_FALSE(screen->hasClickedNextButtonFlag());
    advance(0.3);
    ui::TestDriver::tap(screen->nextButton());
    EXPECT_TRUE(screen->hasClickedNextButtonFlag());
    // Counted from the play tap, this is 0.3 + 0.25 = 0.55 s, so that guard has fallen. The next
    // button's is only 0.25 s old and still up; the 0.3 s below take it to 0.55 s.
    advance(0.25);
    EXPECT_FALSE(screen->hasClickedPlayButtonFlag());
    EXPECT_TRUE(screen->hasClickedNextButtonFlag());
    advance(0.3);
    EXPECT_FALSE(screen->hasClickedNextButtonFlag());

    // Back in the foreground every guard is down at once.
    ui::TestDriver::tap(screen->playButton());
    // No time passes between the tap and this notice, so the guard cannot have fallen by its own
    // timer.
    core::NotificationCenter::defaultCenter().post(ui::kApplicationWillEnterForegroundNotification);
    EXPECT_FALSE(screen->hasClickedPlayButtonFlag());
}

TEST_F(MWRadioPlayingViewControllerTest, ThePlayFaceAndTheBarsFollowThePlayerState) {
    open(0);
    EXPECT_EQ(screen->titleLabel()->text(), "故事电台");
    // Checks the three things that must change together: the picture, the turn (an animation under
    // the key "animation" on the picture's layer) and the moving bars.
    auto face = [&](const char* image, bool turning, bool bars, const char* when) {
        EXPECT_EQ(screen->playImageView()->imageName(), image) << when;
        EXPECT_EQ(screen->playImageView()->layer().animationForKey("animation") != nullptr, turning) << when;
        EXPECT_EQ(screen->melody()->isAnimating(), bars) << when;
    };
    face("p_paused", false, false, "stopped");
    screen->viewDidAppear(false);
    face("p_loading", true, false, "fetching for an empty list");
    // The fetch has to be over before the local story is set, or its late answer would put the
    // server's stories in place of it.
    ASSERT_TRUE(settle());

    // This time the last argument is true, so the player starts on the story at once.
    player->setPlaylist({localStory(1001)}, 0, true);
    ASSERT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StatePlaying; }));
    face("p_playing", false, true, "playing");
    advance(1);
    EXPECT_FALSE(screen->timeLabel()->text().empty()) << "the time ticks";
    player->pause();
    ASSERT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StatePaused; }));
    face("p_paused", false, false, "paused");

    // A picture of the screen, to look at.
    const auto path = (testing_support::outputFolder("radio-playing") / "radio-playing.png").string();
    ASSERT_TRUE(ui::Renderer::writePng(*screen->view(), path).ok());
}

TEST_F(MWRadioPlayingViewControllerTest, TimeTextInWholeSecondsWithMinutesPastAnHour) {
    struct Case {
        double played, duration;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions are cut off, not rounded: 61.9 gives 61 s, or 01:01. Minutes run on past the hour,
    // so 3600 s reads 60:00. A negative or NaN value on either side empties the whole text. Huge
    // values stop at 2147483647 s, which is 35791394 minutes and 7 seconds.
    for (const Case c :
         {Case{0, 0, "00:00 / 00:00"}, Case{61.9, 3600, "01:01 / 60:00"},
          Case{5999, 6000.5, "99:59 / 100:00"}, Case{-1, 10, ""}, Case{10, -0.5, ""}, Case{nan, 10, ""},
          Case{1, nan, ""}, Case{1e12, 1e300, "35791394:07 / 35791394:07"}}) {
        EXPECT_EQ(MWRadioPlayingViewController::timeText(c.played, c.duration), c.text)
            << c.played << " of " << c.duration;
    }
}

TEST_F(MWRadioPlayingViewControllerTest, SleepBadgeCountsStoriesAndTheEndOfTheTimerStopsThePlayer) {
    open(10);
    // The timer is one shared object: the screen is never told directly, and its badge has to
    // follow what happens here. Each part therefore stops the timer before the next starts it in
    // another way.
    auto alarm = MWAlarm::sharedInstance();
    alarm->startCounting(3);
    EXPECT_TRUE(ui::TestDriver::isVisible(*screen->sleepImageView()));
    EXPECT_EQ(screen->sleepTextLabel()->text(), "  3个");
    alarm->decreaseCount();
    EXPECT_EQ(screen->sleepTextLabel()->text(), "  2个");
    alarm->stop();
    EXPECT_TRUE(screen->sleepImageView()->isHidden()) << "a cancelled timer hides the badge";

    alarm->startTiming(600);
    // A timer that runs by the clock must not show the counter word used for stories.
    EXPECT_EQ(screen->sleepTextLabel()->text().find("个"), std::string::npos);
    alarm->stop();

    // With a count of one, the single decreaseCount() below takes it to zero, which ends the timer
    // by itself and not through stop().
    alarm->startCounting(1);
    player->setPlaylist({localStory(1001)}, 0, true);
    ASSERT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StatePlaying; }));
    alarm->decreaseCount();
    // The badge and the button's picture change in the same call, while the player goes on for the
    // half second checked next.
    EXPECT_TRUE(screen->sleepImageView()->isHidden());
    EXPECT_EQ(screen->sleepButton()->currentImageName(), "p_radio_alarm");
    advance(0.4);
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StatePlaying) << "the stop waits half a second";
    advance(0.2);
    EXPECT_EQ(screen->timeLabel()->text(), "") << "half a second after the end";
    // The text is already empty at this point, but the player's state is waited for, not read
    // once.
    EXPECT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StateStopped; }));
}

TEST_F(MWRadioPlayingViewControllerTest, MelodyBarsJumpInsideTheViewAndAFlatViewGetsEmptyBars) {
    // A fixed seed makes the bar heights the same on every run; TearDown removes it.
    core::Random::setShared(std::make_shared<core::SeededRandom>(11));
    struct Case {
        double height;
        double maxBar;
    };
    // The bounds go by the whole part of the view's height less a hundredth: 50 gives 49.99 and
    // 1.7 gives 0.99. At 0.5 and 0 the whole part is zero, so the bars must be empty and not
    // negative.
    for (const Case c : {Case{50, 49.99}, Case{1.7, 0.99}, Case{0.5, 0}, Case{0, 0}}) {
        auto melody = ui::make<MWRadioMelodyView>(ui::Rect(0, 0, 95, c.height));
        ASSERT_EQ(melody->views().size(), 10u);
        // Ten bars and the nine gaps between them share the width: 95 / 19 = 5 points each, so the
        // second bar starts at 2 * 5 = 10.
        EXPECT_DOUBLE_EQ(melody->views()[1]->frame().origin.x, 10) << "every other nineteenth";
        melody->startAnimating();
        // The heights are drawn anew at each tick, so the limits are checked over eight redraws
        // and not on one lucky draw.
        for (int tick = 0; tick < 8; ++tick) {
            advance(MWRadioMelodyView::kRedrawInterval);
            for (const auto& bar : melody->views()) {
                const ui::Rect f = bar->frame();
                EXPECT_GE(f.size.height, 0) << c.height;
                EXPECT_LE(f.size.height, c.maxBar + 1e-9) << c.height;
                EXPECT_DOUBLE_EQ(f.origin.y + f.size.height, c.height) << "standing on the bottom edge";
            }
        }
        melody->stopAnimating();
        EXPECT_FALSE(melody->isTimerValid());
        const auto still = melody->views()[0]->frame();
        advance(1);
        EXPECT_EQ(melody->views()[0]->frame(), still) << "stopped bars keep their heights";
    }
}

// Pushed over a screen with a bar, the way the app opens it: the screen takes the whole window (its own
// title, no navigation bar), its three buttons sit inside the window's foot and take a finger there, on the
// short and on the tall phone; going back shows the bar again.
TEST_F(MWRadioPlayingViewControllerTest, PushedItFillsTheWindowAndItsButtonsTakeTaps) {
    // The screen's height is global and is set before the window is made, so that window and
    // screen are laid out for it.
    for (const double height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        ui::Screen::main().setHeight(height);
        auto shown = std::make_shared<ui::Window>();
        auto root = std::make_shared<MWBaseViewController>();
        root->setTitle("首页");
        auto nav = ui::NavigationController::create(root);
        shown->setRootViewController(nav);
        shown->makeKeyAndVisible();
        ASSERT_FALSE(nav->isNavigationBarHidden());

        screen = std::make_shared<MWRadioPlayingViewController>(kRadio);
        screen->setPlayer(player);
        screen->setTitle("故事电台");
        nav->pushViewController(screen, false);
        shown->layoutIfNeeded();

        EXPECT_TRUE(nav->isNavigationBarHidden()) << "the title shows once, on the screen itself";
        EXPECT_FALSE(ui::TestDriver::isVisible(*nav->navigationBar()));
        EXPECT_EQ(screen->view()->frame(), ui::Rect(0, 0, 320, height));
        // This local rectangle hides the fixture's `window` for the rest of the pass; the window
        // in use here is `shown`.
        const ui::Rect window = shown->bounds();
        for (const auto& button : {screen->sleepButton(), screen->playButton(), screen->nextButton()}) {
            // A button's bounds are in its own coordinates and must be converted before they can
            // be compared with the window's.
            const ui::Rect inWindow = button->convertRect(button->bounds(), shown.get());
            EXPECT_TRUE(window.contains(inWindow)) << "a button below the window's edge";
        }
        EXPECT_EQ(screen->controlView()->frame().maxY(), height);
        // The taps and the picture are done once, on the short phone, where the foot has the least
        // room.
        if (height == 480.0) {
            // The picture-only buttons answer to what they do (the command mode and the crawler tap them).
            ASSERT_EQ(ui::TestDriver::findButton("播放"), screen->playButton());
            EXPECT_TRUE(ui::TestDriver::tap(screen->playButton()));
            EXPECT_TRUE(screen->hasClickedPlayButtonFlag());
            ASSERT_EQ(ui::TestDriver::findButton("下一首"), screen->nextButton());
            EXPECT_TRUE(ui::TestDriver::tap(screen->nextButton()));
            EXPECT_TRUE(screen->hasClickedNextButtonFlag());
            ASSERT_EQ(ui::TestDriver::findButton("睡眠定时"), screen->sleepButton());
            EXPECT_TRUE(ui::TestDriver::tap(screen->sleepButton()));
            EXPECT_TRUE(screen->alarmSettingVC() != nullptr) << "the sleep timer panel opens";
            // The panel is closed before the picture is drawn and before the back arrow is tapped,
            // so it covers neither.
            screen->clearAlarmSettingVC();
            const auto path = (testing_support::outputFolder("radio-playing") / "radio-playing-pushed.png");
            ASSERT_TRUE(ui::Renderer::writePng(*shown, path.string()).ok());
        }

        // The bar is hidden: the screen's own arrow leads back.
        ASSERT_EQ(ui::TestDriver::findButton("返回"), screen->backButton());
        const ui::Rect back = screen->backButton()->convertRect(screen->backButton()->bounds(), shown.get());
        EXPECT_TRUE(window.contains(back));
        EXPECT_TRUE(ui::TestDriver::tap(screen->backButton()));
        // Going back takes a layout, the queued work and some time on the clock; the controller
        // stack is read only after all three.
        shown->layoutIfNeeded();
        core::RunLoop::main()->runUntilIdle();
        advance(1);
        EXPECT_EQ(nav->topViewController(), root);
        EXPECT_FALSE(nav->isNavigationBarHidden()) << "the screen below has its bar again";
        // The screen goes before the next pass changes the height, and the loop is emptied so that
        // nothing of it runs on into that pass.
        screen.reset();
        core::RunLoop::main()->runUntilIdle();
    }
    // Other cases share this screen object, so its height is set back to the short phone's.
    ui::Screen::main().setHeight(480);
}

// The loading turn adds up: an eighth of a turn every 0.2 s, going on from where it was, not starting again.
// The fetch's answer is not heard here, so that the face stays loading however soon the server answers.
TEST_F(MWRadioPlayingViewControllerTest, TheLoadingTurnAddsUpAnEighthOfATurnEveryFifthOfASecond) {
    open(0);
    screen->viewDidAppear(false);
    ASSERT_TRUE(screen->action());
    screen->action()->setActionDelegate({});
    ASSERT_EQ(screen->playImageView()->imageName(), "p_loading");
    // Reads the angle as it is shown at this moment. Without a running turn it gives -1, which
    // none of the expected angles, all positive, can match.
    auto angle = [&] {
        return screen->playImageView()->layer().presentationScalar("transform.rotation.z").value_or(-1);
    };
    double elapsed = 0;
    // These are times since the start, not pauses: the clock moves by the difference, that is 0.1,
    // 0.1, 0.2 and 0.6 s.
    for (const double step : {0.1, 0.2, 0.4, 1.0}) {
        advance(step - elapsed);
        elapsed = step;
        // At 0.1 s half a step is done, pi / 8. At 1.0 s it is five steps, 5 * pi / 4, which is
        // past half a turn and is expected unwrapped. A turn that began again at every step could
        // never get beyond pi / 4.
        EXPECT_NEAR(angle(), step / 0.2 * std::numbers::pi / 4, 1e-4) << "after " << step << " s";
    }
}

} // namespace radio_playing_test
