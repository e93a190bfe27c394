// The tab bar's playing button and its melody bars: still and moving bars on the manual clock, the heights
// a bar may take (a view under one point high included), the button following the story player and the
// live radio, and a picture of both faces.
#include "app/player/MWTabPlayingButton.h"
#include "app/player/wired/LiveRadioTestSupport.h"
#include "app/player/wired/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>
#include <vector>

#include "app/foundation/MWAStory.h"

#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/shell/tabbar/MWTabControlView.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Random.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/OutputTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace mwtabplayingbutton_test {

constexpr uint32_t kGreen = 0xFF62BB07u; // RGB (98, 187, 7)
constexpr uint32_t kGrey = 0xFF979692u;  // RGB (151, 150, 146)

std::vector<ui::Rect> barFrames(const MWMelodyView& melody) {
    std::vector<ui::Rect> frames;
    for (const auto& bar : melody.views()) {
        frames.push_back(bar->frame());
    }
    return frames;
}

int countColour(const ui::ImagePtr& image, uint32_t argb) {
    int n = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            n += image->pixel(x, y) == argb ? 1 : 0;
        }
    }
    return n;
}

// The shared story player is driven through its real engine: a downloaded story file (a tone encoded by
// LAME) played on the manual clock, so the states the button sees are the engine's own.
class MelodyTest : public ui::UiTest {
protected:
    MelodyTest() : home_(dir_.str()) {}
    static void SetUpTestSuite() { player_testing::LiveRadioScope::startServer(); }
    static void TearDownTestSuite() { player_testing::LiveRadioScope::stopServer(); }

    void SetUp() override {
        ui::UiTest::SetUp();
        core::Random::setShared(std::make_shared<core::SeededRandom>(7));
        MWStoryPlayerAction::clearPlayer();
        MWRadioManager::destroyInstance();
    }
    void TearDown() override {
        if (radio_) radio_->stopMoviePlayerController();
        radio_.reset();
        MWStoryPlayerAction::clearPlayer();
        MWRadioManager::destroyInstance();
        core::Random::setShared(nullptr);
        core::RunLoop::main()->clear();
        ui::UiTest::TearDown();
    }

    // A story whose audio is a downloaded file of a few seconds.
    static std::shared_ptr<MWAStory> localStory(int64_t id) {
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(id);
        story->setName("story " + std::to_string(id));
        story->setStoryUpdateTime(static_cast<int64_t>(core::Clock::shared()->now()));
        const auto bytes = media::testing::encodeTone(media::makeTone(44100, 1, 440, 4.0, 0.3));
        const std::filesystem::path path = story->localAudioFilePath();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return story;
    }

    bool playUntil(const std::function<bool()>& pred) { return player_testing::playUntil(clock, pred); }

    // Plays a story on the shared player until it sounds.
    void playStory() {
        auto player = MWStoryPlayerAction::sharedPlayer();
        player->setPlaylist({localStory(1001)}, 0, true);
        ASSERT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StatePlaying; }));
    }
    void pauseStory() {
        auto player = MWStoryPlayerAction::sharedPlayer();
        player->pause();
        ASSERT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StatePaused; }));
    }

    // The live radio's real state, reached through its content server (the suite's).
    void radioState(int state) {
        if (!radio_) radio_ = live_.installRadio();
        live_.drive(*radio_, state);
    }

    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    player_testing::LiveRadioScope live_;
    std::shared_ptr<MWStreamingRadioController> radio_;
};

// What the bars did at each state notification of the shared player (observed after the button's own).
struct StateLog {
    explicit StateLog(std::shared_ptr<MWMelodyView> melody) {
        token = core::NotificationCenter::defaultCenter().addObserver(
            kMWPlayerStateChangedNotification, [this, melody](const core::Notification&) {
                seen.push_back({MWStoryPlayerAction::sharedPlayer()->state(), melody->isAnimating()});
            });
    }
    std::vector<std::pair<int32_t, bool>> seen;
    core::ObserverToken token;
};

// Every bar stands on the bottom edge, four points wide, six apart, and is below the view's height.
void expectBarsStanding(const MWMelodyView& melody) {
    const double height = melody.bounds().height();
    ASSERT_EQ(melody.views().size(), 4u);
    for (size_t i = 0; i < melody.views().size(); ++i) {
        const ui::Rect f = melody.views()[i]->frame();
        EXPECT_DOUBLE_EQ(f.origin.x, 6.0 * i);
        EXPECT_DOUBLE_EQ(f.size.width, 4);
        EXPECT_DOUBLE_EQ(f.origin.y + f.size.height, height);
        EXPECT_GE(f.size.height, 0);
        EXPECT_LT(f.size.height, std::max(height, 1.0));
    }
}

void expectStill(const MWMelodyView& melody) {
    EXPECT_FALSE(melody.isAnimating());
    EXPECT_FALSE(melody.isTimerValid());
    const double still[] = {15, 19, 14, 10};
    ASSERT_EQ(melody.views().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const ui::Rect f = melody.views()[i]->frame();
        EXPECT_DOUBLE_EQ(f.size.height, still[i]) << "bar " << i;
        EXPECT_DOUBLE_EQ(f.origin.y, melody.bounds().height() - still[i]) << "bar " << i;
        EXPECT_EQ(melody.views()[i]->backgroundColor(), melody.stopedColor()) << "bar " << i;
    }
}

TEST_F(MelodyTest, BarsJumpInGreenEveryQuarterSecondAndStandStillInGrey) {
    auto melody = ui::make<MWMelodyView>(ui::Rect(14, 13, 22, 20));
    EXPECT_EQ(melody->animatingColor(), ui::Color::rgb(98, 187, 7));
    EXPECT_EQ(melody->stopedColor(), ui::Color::rgb(151, 150, 146));
    expectStill(*melody);

    melody->startAnimating();
    EXPECT_TRUE(melody->isAnimating());
    EXPECT_TRUE(melody->isTimerValid());
    for (const auto& bar : melody->views()) {
        EXPECT_EQ(bar->backgroundColor(), melody->animatingColor());
    }
    // Nothing moves before the first quarter second; then a new set of heights every quarter.
    auto before = barFrames(*melody);
    advance(0.2);
    EXPECT_EQ(barFrames(*melody), before);
    int changes = 0;
    for (int tick = 0; tick < 8; ++tick) {
        before = barFrames(*melody);
        advance(0.25);
        changes += barFrames(*melody) != before ? 1 : 0;
        expectBarsStanding(*melody);
    }
    EXPECT_GE(changes, 7);

    // Starting again while animating restarts the timer rather than adding a second one.
    melody->startAnimating();
    EXPECT_TRUE(melody->isTimerValid());

    melody->stopAnimating();
    expectStill(*melody);
    advance(1.0);
    expectStill(*melody);
}

TEST_F(MelodyTest, RandomHeightsStayInsideTheViewAndAViewUnderOnePointHighGetsEmptyBars) {
    struct Case {
        double height;
        double below; // every answer is >= 0 and < below (0: always 0)
    };
    const Case cases[] = {{20, 20}, {20.9, 20}, {1, 1}, {1.5, 1}, {0.99, 0}, {0.5, 0}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        auto melody = ui::make<MWMelodyView>(ui::Rect(0, 0, 22, c.height));
        for (int i = 0; i < 500; ++i) {
            const double h = melody->random();
            if (c.below == 0) {
                ASSERT_EQ(h, 0);
            } else {
                ASSERT_GE(h, 0);
                ASSERT_LT(h, c.below);
                // Steps of 0.01.
                ASSERT_NEAR(h * 100, std::round(h * 100), 1e-6);
            }
        }
        // The timer's redraws go through the same guard.
        melody->startAnimating();
        advance(0.5);
        if (c.below == 0) {
            for (const auto& bar : melody->views()) {
                EXPECT_EQ(bar->frame().size.height, 0);
            }
        }
        melody->stopAnimating();
    }
}

TEST_F(MelodyTest, ButtonFollowsTheStoryPlayerThroughLoadingPlayingPausedAndStopped) {
    auto button = MWTabPlayingButton::create(ui::Rect(136, 0, 48, 48));
    const auto& melody = button->melodyView();
    ASSERT_TRUE(melody);
    EXPECT_EQ(melody->frame(), ui::Rect(14, 13, 22, 20));
    EXPECT_FALSE(melody->isUserInteractionEnabled());
    EXPECT_EQ(melody->superview().get(), button.get());
    EXPECT_FALSE(melody->isAnimating());

    StateLog log(melody);
    playStory();
    pauseStory();
    auto player = MWStoryPlayerAction::sharedPlayer();
    player->resume();
    ASSERT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StatePlaying; }));
    player->stop();

    ASSERT_FALSE(log.seen.empty());
    EXPECT_EQ(log.seen.front().first, MWStoryPlayerAction::StateLoading) << "the engine loads first";
    bool sawPlaying = false, sawPaused = false;
    for (const auto& [state, moving] : log.seen) {
        SCOPED_TRACE(state);
        // Loading already moves the bars; playing moves them; paused and stopped stand still.
        EXPECT_EQ(moving,
                  state == MWStoryPlayerAction::StateLoading || state == MWStoryPlayerAction::StatePlaying);
        sawPlaying |= state == MWStoryPlayerAction::StatePlaying;
        sawPaused |= state == MWStoryPlayerAction::StatePaused;
    }
    EXPECT_TRUE(sawPlaying);
    EXPECT_TRUE(sawPaused);
    EXPECT_EQ(log.seen.back().first, MWStoryPlayerAction::StateStopped);
    EXPECT_FALSE(melody->isAnimating());
    EXPECT_FALSE(melody->isTimerValid());
}

TEST_F(MelodyTest, WhileTheLiveRadioPlaysStoryChangesLeaveTheBarsMoving) {
    auto button = MWTabPlayingButton::create(ui::Rect(136, 0, 48, 48));
    const auto& melody = button->melodyView();

    struct Step {
        int radio;
        bool moving;
    };
    // The radio's own notification: loading and playing move the bars, anything else stops them.
    for (const Step& s : {Step{MWStreamingRadioController::RadioLoading, true},
                          Step{MWStreamingRadioController::RadioStopped, false},
                          Step{MWStreamingRadioController::RadioPlaying, true}}) {
        SCOPED_TRACE(s.radio);
        radioState(s.radio);
        EXPECT_EQ(melody->isAnimating(), s.moving);
    }

    // The radio plays: a story pausing does not stop the bars.
    StateLog log(melody);
    playStory();
    pauseStory();
    ASSERT_FALSE(log.seen.empty());
    EXPECT_EQ(log.seen.back().first, MWStoryPlayerAction::StatePaused);
    for (const auto& [state, moving] : log.seen) {
        EXPECT_TRUE(moving) << "state " << state;
    }

    // The radio stops; from then on the story player decides again (still paused: still bars).
    radioState(MWStreamingRadioController::RadioStopped);
    EXPECT_FALSE(melody->isAnimating());
    MWStoryPlayerAction::sharedPlayer()->resume();
    ASSERT_TRUE(playUntil([&] { return melody->isAnimating(); }));
    MWStoryPlayerAction::sharedPlayer()->stop();
    EXPECT_FALSE(melody->isAnimating());
}

TEST_F(MelodyTest, ButtonReadsTheStateAtCreationAndWhenTheApplicationBecomesActive) {
    playStory();
    auto button = MWTabPlayingButton::create(ui::Rect(136, 0, 48, 48));
    EXPECT_TRUE(button->melodyView()->isAnimating());

    // Something stopped the bars behind the button's back (the tab bar's own handler does so on loading);
    // becoming active reads the player again.
    button->melodyView()->stopAnimating();
    core::NotificationCenter::defaultCenter().post(kUIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(button->melodyView()->isAnimating());

    // A dropped button is gone at once: the observers hold it weakly.
    std::weak_ptr<MWTabPlayingButton> weak = button;
    button.reset();
    EXPECT_TRUE(weak.expired());
    MWStoryPlayerAction::sharedPlayer()->stop();
}

TEST_F(MelodyTest, HighlightHalfFadesTheButton) {
    auto button = MWTabPlayingButton::create(ui::Rect(136, 0, 48, 48));
    EXPECT_EQ(button->currentImageName(), "t_playing_bg");
    button->setHighlighted(true);
    EXPECT_DOUBLE_EQ(button->alpha(), 0.5);
    button->setHighlighted(false);
    EXPECT_DOUBLE_EQ(button->alpha(), 1.0);
}

TEST_F(MelodyTest, RendersGreyStillBarsAndGreenMovingBars) {
    auto dir = testing_support::outputFolder("tab-playing-button");
    auto button = MWTabPlayingButton::create(ui::Rect(136, 0, 48, 48));
    window->addSubview(button);

    const std::string still = (dir / "tab-playing-button-still.png").string();
    ASSERT_TRUE(ui::Renderer::writePng(*button, still).ok());
    std::cout << "wrote " << still << "\n";
    auto stillShot = ui::Renderer::render(*button);
    EXPECT_GT(countColour(stillShot, kGrey), 100);
    EXPECT_EQ(countColour(stillShot, kGreen), 0);

    playStory();
    advance(0.5);
    const std::string moving = (dir / "tab-playing-button-moving.png").string();
    ASSERT_TRUE(ui::Renderer::writePng(*button, moving).ok());
    std::cout << "wrote " << moving << "\n";
    auto movingShot = ui::Renderer::render(*button);
    EXPECT_GT(countColour(movingShot, kGreen), 0);
    EXPECT_EQ(countColour(movingShot, kGrey), 0);
    MWStoryPlayerAction::sharedPlayer()->stop();
}

} // namespace mwtabplayingbutton_test
