// The recording screen on the manual clock: how a recording ends (button, limit, back, interruptions) and
// what reaches the confirm screen, and the star field's level rule.
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWRecordBackRoundView.h"
#include "app/recording/screens/RecordingScreensTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/Random.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioSession.h"

namespace {

class MWRecordControllerTest : public RecordingScreensTest {
protected:
    // Where an ended recording leads: with `duration` < 0 the screen closed and the raw file is gone, else
    // the confirm screen shows `duration` seconds (and is returned for further checks).
    std::shared_ptr<MWNewRecordComfirmPlayView> expectEnding(const std::string& raw, int duration) {
        if (duration < 0) {
            EXPECT_EQ(nav_->viewControllers().size(), 1u) << "the screen closed";
            EXPECT_FALSE(core::files::exists(raw)) << "the recording was given up";
            return nullptr;
        }
        auto confirm = confirmScreen();
        EXPECT_TRUE(confirm) << "the confirm screen";
        if (confirm) EXPECT_EQ(confirm->recordDuration(), duration);
        return confirm;
    }
    // Back to the first screen, for the next case.
    void closeScreens() {
        nav_->popToRootViewController(false);
        core::RunLoop::main()->runUntilIdle();
    }
};

TEST_F(MWRecordControllerTest, TheButtonFinishesAtTheWholeSecondsRecorded) {
    auto screen = openRecordScreen(57);
    ui::TestDriver::tap(screen->recordBtn());
    EXPECT_TRUE(screen->recording());
    EXPECT_FALSE(screen->recordBtn()->isEnabled()) << "disabled until the first second";
    advance(1.35); // the first tick at 1 s or later
    EXPECT_TRUE(screen->recordBtn()->isEnabled());
    advance(11.55);
    ui::TestDriver::tap(screen->recordBtn());
    auto confirm = confirmScreen();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->recordDuration(), 12);
    EXPECT_EQ(confirm->gameID(), 57);
    EXPECT_TRUE(core::files::exists(confirm->recordedFile()))
        << "the raw file is complete once the screen went";
}

TEST_F(MWRecordControllerTest, TheLimitPushesTheConfirmScreenWithinATick) {
    recordingFor(299.9);
    EXPECT_FALSE(confirmScreen());
    advance(0.35);
    auto confirm = confirmScreen();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->recordDuration(), 300);
}

// Back and interruptions: what each leaves behind.
TEST_F(MWRecordControllerTest, BackAndInterruptionsEitherGiveUpOrAskFirst) {
    struct Case {
        const char* what;
        double seconds;
        bool interruption;
        const char* answer; // nullptr: no alert expected
        int duration;       // -1: the screen closes and the files are gone
    };
    const Case cases[] = {
        {"back at 0.6 s", 0.6, false, nullptr, -1},
        {"back at 45 s, cancel", 45.02, false, "取消", -1},
        {"back at 45 s, confirm", 45.02, false, "确认", 45},
        {"call at 1.8 s", 1.8, true, nullptr, -1},
        {"call at 20.4 s, confirm", 20.4, true, "确认", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = recordingFor(c.seconds);
        const std::string raw = MWStoryRecorder::sharedInstance()->recordedFile();
        if (c.interruption) {
            media::AudioSession::sharedInstance()->beginInterruption();
            core::RunLoop::main()->runUntilIdle();
        } else {
            screen->navView()->backPress();
        }
        auto alert = topAlert();
        if (c.answer) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->tag(), MWRecordController::kSaveAlertTag);
            ASSERT_TRUE(ui::TestDriver::clickAlertButton(c.answer));
        } else {
            EXPECT_FALSE(alert);
        }
        if (c.interruption) media::AudioSession::sharedInstance()->endInterruption();
        core::RunLoop::main()->runUntilIdle();
        expectEnding(raw, c.duration);
        closeScreens();
    }
}

TEST_F(MWRecordControllerTest, RecordingAgainRemovesTheFirstRecordingsFiles) {
    auto screen = recordingFor(5);
    ui::TestDriver::tap(screen->recordBtn());
    auto confirm = confirmScreen();
    ASSERT_TRUE(confirm);
    const std::string raw = confirm->recordedFile();
    writePcm(raw + "bg", 11025, 2, 100, 7); // a mix made on the confirm screen
    confirm->navViewBackPress();
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("确定"));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(nav_->topViewController(), screen);
    EXPECT_FALSE(core::files::exists(raw));
    EXPECT_FALSE(core::files::exists(raw + "bg"));
    EXPECT_FALSE(screen->recording());
}

// The disk fills mid recording (the recorder's next write fails): the recording stops at once, the user
// is told, and what was written before goes on to the confirm screen; under a second it is given up.
TEST_F(MWRecordControllerTest, AFullDiskStopsTheRecordingTellsTheUserAndKeepsWhatWasRecorded) {
    struct Case {
        const char* what;
        double seconds; // recorded before the disk fills
        int duration;   // on the confirm screen; -1: the screen closes and the files are gone
    };
    const Case cases[] = {
        {"full at 4.5 s", 4.5, 4},
        {"full at 0.6 s", 0.6, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = recordingFor(c.seconds);
        const std::string raw = MWStoryRecorder::sharedInstance()->recordedFile();
        {
            core::files::ScopedWriteFault full({.call = core::files::WriteCall::Write});
            advance(5); // the next ticks write no more
            ASSERT_TRUE(core::files::writeFaultFired());
        }
        EXPECT_FALSE(screen->recording());
        EXPECT_FALSE(screen->isTicking());
        auto alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->tag(), MWRecordController::kDiskFullAlertTag);
        EXPECT_EQ(alert->title(), "存储空间不足");
        EXPECT_FALSE(confirmScreen()) << "the user is told before anything moves on";
        ASSERT_TRUE(ui::TestDriver::clickAlertButton("知道了"));
        core::RunLoop::main()->runUntilIdle();
        if (expectEnding(raw, c.duration)) {
            auto info = media::readWavInfo(raw);
            ASSERT_TRUE(info.ok()) << "the file is completed with a header that counts what was written";
            EXPECT_NEAR(info->duration(), c.seconds, 0.31)
                << "the audio up to the last tick before the disk filled";
            EXPECT_LE(info->duration(), c.seconds + 1e-6);
        }
        closeScreens();
    }
}

TEST_F(MWRecordControllerTest, TheStarFieldLightsOnlyInsideTheLevelWindow) {
    core::Random::setShared(std::make_shared<core::SeededRandom>(7));
    auto field = MWRecordBackRoundView::create(ui::Rect(0, 0, 320, 320));
    const std::pair<float, bool> levels[] = {
        {-30.0f, false},                               // LEVEL -51: a quiet room
        {-24.8f, false},                               // LEVEL just below -42
        {-24.0f, true},  {-3.0f, true}, {0.5f, false}, // LEVEL above 0
    };
    for (const auto& [power, lit] : levels) {
        field->showLevel(power);
        if (lit) {
            EXPECT_GE(field->litCount(), 16u) << power << " dB: 2 to 8 stars in each of 8 columns";
            EXPECT_LE(field->litCount(), size_t(MWRecordBackRoundView::kPoolSize)) << power;
        } else {
            EXPECT_EQ(field->litCount(), 0u) << power << " dB";
        }
    }
    core::Random::setShared(nullptr);
}

} // namespace
