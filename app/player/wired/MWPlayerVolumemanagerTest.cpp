// The volume manager: the start-of-play ramp on the manual clock, the hardware keys during it, the saved
// user volume, the route check and the key listener.
#include "app/player/MWPlayerVolumemanager.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/foundation/MWUserDefaults.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioSession.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Drives the volume ramp by hand and reads the level back after each step. The ramp depends on
// state that outlives one test: the output volume, the audio session, the start engine and the
// main run loop. The fixture therefore rebuilds or empties these around each test. A case first
// sets the launch volume, then starts the ramp, then moves the manual clock, because the target
// has to be known before the first step.
class MWPlayerVolumemanagerTest : public ::testing::Test {
protected:
    MWPlayerVolumemanagerTest() : home_(dir_.str()) {}

    void SetUp() override {
        installPlayerHooks(); // the ramp reads and marks the start engine's launch volume
        media::SystemVolume::destroyInstance();
        media::AudioSession::destroyInstance();
        MWPlayerVolumemanager::resetRamp();
    }

    // Runs before the members are destroyed, so the manual clock and temporary home are still in
    // place while the singletons go. Clearing the run loop keeps a ramp step that is still queued
    // from firing in the next test.
    void TearDown() override {
        MWPlayerVolumemanager::resetRamp();
        core::RunLoop::main()->clear();
        MWIPhoneStartEngine::releaseInstance();
        media::SystemVolume::destroyInstance();
        media::AudioSession::destroyInstance();
    }

    // The engine's last known system volume and the output at that level, as after launch.
    static void systemAt(float v) {
        // Both are needed: the output is the level the ramp moves, the engine's copy the target it
        // clips to. Later key presses change only the output.
        media::SystemVolume::shared()->setVolume(v);
        MWIPhoneStartEngine::sharedInstance()->setSystemVolume(v);
    }

    // The clock moves first, so that a step due at the new time is found when the loop runs.
    void step(double seconds) {
        clock_.advance(seconds);
        core::RunLoop::main()->runUntilIdle();
    }

    // Asks the engine directly, not through the launch volume hook, so it still answers when a
    // test has emptied that hook.
    static bool rampDone() { return MWIPhoneStartEngine::sharedInstance()->volumeHasChange(); }

    // The order matters: home_ is built from dir_'s path, so dir_ must be declared first and
    // outlive it.
    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    core::ManualClockScope clock_;
};

TEST_F(MWPlayerVolumemanagerTest, RampClimbsInQuarterStepsEveryHalfSecondAndClipsToTheSystemVolume) {
    struct Case {
        float system;
        std::vector<float> heard; // at once, then after each further 0.5 s
        bool ramps;
    };
    // The ramp drops to 0.25 and takes its first step at once, so 1.0 is heard as 0.5 straight
    // away. With 0.6, the second step would reach 0.75 and is clipped to 0.6. With 0.4, the
    // immediate step is already clipped.
    const Case cases[] = {
        {1.0f, {0.5f, 0.75f, 1.0f, 1.0f}, true},
        {0.6f, {0.5f, 0.6f, 0.6f}, true},
        {0.4f, {0.4f, 0.4f}, true},
        {0.25f, {0.25f, 0.25f}, false}, // exactly a quarter: never ramps
        {0.1f, {0.1f, 0.1f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        // SetUp runs once for the whole table, so each case must forget the previous ramp and the
        // engine's mark itself.
        MWPlayerVolumemanager::resetRamp();
        MWIPhoneStartEngine::releaseInstance();
        systemAt(c.system);

        MWPlayerVolumemanager::modifyVolumeByStep();
        for (size_t i = 0; i < c.heard.size(); ++i) {
            if (i > 0) step(0.5);
            EXPECT_FLOAT_EQ(MWPlayerVolumemanager::volume(), c.heard[i]) << "step " << i;
        }
        // The mark separates 0.4 from 0.25: both sound flat throughout, but only 0.4 went through
        // a ramp.
        EXPECT_EQ(rampDone(), c.ramps);
        EXPECT_FALSE(MWPlayerVolumemanager::isRamping());
    }
}

TEST_F(MWPlayerVolumemanagerTest, OnlyTheFirstStartOfARunRampsAndACallWhileRampingDoesNothing) {
    systemAt(1.0f);
    MWPlayerVolumemanager::modifyVolumeByStep();
    // Half an interval passes before the second call. The step due at 0.5 s must still arrive on
    // time and give 0.75, which a restart would upset.
    step(0.25);
    MWPlayerVolumemanager::modifyVolumeByStep(); // while ramping: no restart from a quarter
    EXPECT_FLOAT_EQ(MWPlayerVolumemanager::volume(), 0.5f);
    step(0.25);
    EXPECT_FLOAT_EQ(MWPlayerVolumemanager::volume(), 0.75f);
    step(0.5);
    ASSERT_TRUE(rampDone());

    // A later start in the same run leaves the volume alone.
    MWPlayerVolumemanager::modifyVolumeByStep();
    EXPECT_FLOAT_EQ(MWPlayerVolumemanager::volume(), 1.0f);
    EXPECT_FALSE(MWPlayerVolumemanager::isRamping());
}

TEST_F(MWPlayerVolumemanagerTest, HardwareKeysDuringTheRampEndItAtTheRememberedTarget) {
    struct Case {
        float system;
        float keys; // the level the keys set after the immediate step
        float end;  // the level after the next step
    };
    // Raising past the target ends the ramp at the target, which may lower the volume again.
    const Case cases[] = {{1.0f, 0.9f, 1.0f}, {0.6f, 1.0f, 0.6f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        MWPlayerVolumemanager::resetRamp();
        MWIPhoneStartEngine::releaseInstance();
        systemAt(c.system);
        MWPlayerVolumemanager::modifyVolumeByStep();
        media::SystemVolume::shared()->hardwareVolumeChanged(c.keys);
        step(0.5);
        EXPECT_FLOAT_EQ(MWPlayerVolumemanager::volume(), c.end);
        EXPECT_TRUE(rampDone());
        EXPECT_FALSE(MWPlayerVolumemanager::isRamping());
    }
}

TEST_F(MWPlayerVolumemanagerTest, WithoutTheLaunchVolumeHookNoRampStarts) {
    systemAt(1.0f);
    // A copy, since launchVolume() hands out the hook itself to be assigned. It is put back right
    // after the call, ahead of the checks.
    const auto installed = MWPlayerVolumemanager::launchVolume();
    MWPlayerVolumemanager::launchVolume() = {};
    MWPlayerVolumemanager::modifyVolumeByStep();
    MWPlayerVolumemanager::launchVolume() = installed;
    EXPECT_FLOAT_EQ(MWPlayerVolumemanager::volume(), 1.0f) << "no drop to a quarter";
    EXPECT_FALSE(MWPlayerVolumemanager::isRamping());
    EXPECT_FALSE(rampDone());
}

TEST_F(MWPlayerVolumemanagerTest, SavedVolumeReadsTheMigrationMarkAsEightTenths) {
    // The mark is translated on reading only, so the stored value stays -1. Zero is a real saved
    // level and must not fall back to 0.8.
    const std::pair<float, float> cases[] = {{-1.0f, 0.8f}, {0.3f, 0.3f}, {0.0f, 0.0f}};
    for (const auto& [stored, read] : cases) {
        MWPlayerVolumemanager::saveVolume(stored);
        EXPECT_FLOAT_EQ(MWUserDefaults::userSaveVolume(), stored);
        EXPECT_FLOAT_EQ(MWPlayerVolumemanager::userSaveVolume(), read);
    }
}

TEST_F(MWPlayerVolumemanagerTest, MutedOnlyWithoutAnOutputRoute) {
    auto session = media::AudioSession::sharedInstance();
    EXPECT_FALSE(MWPlayerVolumemanager::isMuted());
    session->changeRoute("", media::RouteChangeReason::OldDeviceUnavailable);
    EXPECT_TRUE(MWPlayerVolumemanager::isMuted());
    session->changeRoute("Headphones", media::RouteChangeReason::NewDeviceAvailable);
    EXPECT_FALSE(MWPlayerVolumemanager::isMuted());
}

TEST_F(MWPlayerVolumemanagerTest, KeyListenerHearsEveryChangeUntilRemoved) {
    std::vector<double> heard;
    // The listener writes to a local vector by reference, so it must be removed before the test
    // returns.
    auto token = MWPlayerVolumemanager::addHardKeyVolumeListener([&](const core::Notification& n) {
        heard.push_back(n.userInfo.at(media::kAudioVolumeNotificationParameter).get<double>());
    });
    media::SystemVolume::shared()->hardwareVolumeChanged(0.75f);
    // A level set by the app reaches the listener too, not just the keys.
    MWPlayerVolumemanager::setVolume(0.25f);
    MWPlayerVolumemanager::removeVolumeListener(token);
    media::SystemVolume::shared()->hardwareVolumeChanged(1.0f);
    // Quarters are exact in binary, so the values compare equal after widening from float to
    // double; 0.3f would not equal 0.3.
    EXPECT_EQ(heard, (std::vector<double>{0.75, 0.25}));
}

} // namespace
