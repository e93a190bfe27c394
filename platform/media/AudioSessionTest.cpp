/*
 * Injects interruptions, route changes, permission answers and volume changes and checks both the
 * state that results and what the app hears of them, then does the same for now-playing
 * information and remote control events. Callbacks append to local lists, and comparing whole
 * lists catches a repeated or misordered delivery as well as a missing one. Delivery is
 * synchronous, so the lists can be checked right after the injecting call.
 */
#include "platform/media/AudioSession.h"

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/media/NowPlaying.h"

namespace media {
namespace {

// These four objects are process-wide, so they are dropped on both sides of a test; a category
// history or a listener left over would otherwise show up in the next one. The listeners here
// capture locals by reference and must not outlive their test.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        AudioSession::destroyInstance();
        SystemVolume::destroyInstance();
        NowPlayingInfoCenter::destroyInstance();
        RemoteControlCenter::destroyInstance();
    }
};

TEST_F(SessionFixture, InterruptionsReachTheListenerAndObserversOncePerChange) {
    auto session = AudioSession::sharedInstance();
    ASSERT_TRUE(session->setCategory(kCategoryPlayback).ok());
    EXPECT_FALSE(session->setCategory("AVAudioSessionCategoryLoud").ok());
    ASSERT_TRUE(session->setActive(true).ok());
    std::vector<InterruptionState> heard;
    session->setInterruptionListener([&](InterruptionState s) { heard.push_back(s); });
    std::vector<int> posted;
    // The fallback of -1 is neither state's number, so a notification without the type key would
    // show in the list.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kInterruptionNotification,
        [&](const core::Notification& n) { posted.push_back(n.userInfo.value(kInterruptionTypeKey, -1)); });

    session->beginInterruption();
    session->beginInterruption(); // no nested interruptions
    EXPECT_FALSE(session->isActive());
    EXPECT_FALSE(session->setActive(true).ok()); // the call holds the audio
    session->endInterruption();
    // The end of the interruption only makes activation possible again; the session stays inactive
    // until this call.
    ASSERT_TRUE(session->setActive(true).ok());
    EXPECT_EQ(heard, (std::vector<InterruptionState>{InterruptionState::Began, InterruptionState::Ended}));
    EXPECT_EQ(posted, (std::vector<int>{1, 0}));
    // The refused category is absent, so a failed setCategory() leaves no trace in the history.
    EXPECT_EQ(session->categoryHistory(), std::vector<std::string>{kCategoryPlayback});

    std::string route;
    auto routeToken = core::NotificationCenter::defaultCenter().addObserver(
        kRouteChangeNotification,
        [&](const core::Notification& n) { route = n.userInfo.value(kRouteKey, "?"); });
    session->changeRoute("", RouteChangeReason::OldDeviceUnavailable);
    EXPECT_EQ(route, "");
    EXPECT_EQ(session->currentRoute(), "");
}

TEST_F(SessionFixture, RecordPermissionIsAnsweredAtOnceOrWhenDecided) {
    auto session = AudioSession::sharedInstance();
    std::vector<bool> answers;
    // A new session starts with the permission granted and an input device present, so the
    // completion runs before this call returns.
    session->requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers, std::vector<bool>{true});
    session->setRecordPermission(RecordPermission::Undetermined);
    // Now the completion is queued, and the count stays at 1 until answerRecordPermission() runs
    // it with false.
    session->requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers.size(), 1u); // still asking the user
    session->answerRecordPermission(false);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(session->recordPermission(), RecordPermission::Denied);
}

TEST_F(SessionFixture, VolumeChangesPostTheSystemNotificationWithTheNewValue) {
    std::vector<double> values;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kSystemVolumeDidChangeNotification, [&](const core::Notification& n) {
            values.push_back(n.userInfo.value(kAudioVolumeNotificationParameter, -1.0));
        });
    SystemVolume::shared()->setVolume(0.25f);
    SystemVolume::shared()->hardwareVolumeChanged(1.5f); // clamped
    // Exact comparison works because 0.25 and 1.0 convert between float and double without
    // rounding. The second value shows that 1.5 was clamped before it was posted.
    EXPECT_EQ(values, (std::vector<double>{0.25, 1.0}));
    EXPECT_EQ(SystemVolume::shared()->volume(), 1.0f);
}

TEST_F(SessionFixture, NowPlayingRecordsEverySettingAndRemoteEventsNeedReceiving) {
    auto center = NowPlayingInfoCenter::defaultCenter();
    NowPlayingInfo info;
    info.albumTitle = "小红帽";
    info.artwork = std::string("picture");
    // Clearing the information is a setting too: it takes the first place in the history as an
    // empty entry.
    center->setNowPlayingInfo(std::nullopt);
    center->setNowPlayingInfo(info);
    ASSERT_EQ(center->history().size(), 2u);
    EXPECT_FALSE(center->history()[0]);
    EXPECT_EQ(center->nowPlayingInfo()->albumTitle, "小红帽");
    EXPECT_TRUE(center->nowPlayingInfo()->artwork.has_value());

    auto remote = RemoteControlCenter::shared();
    std::vector<int> subtypes;
    // A handler alone is not enough; send() answers false until receiving begins, and again after
    // it ends.
    remote->setHandler([&](const RemoteControlEvent& e) {
        EXPECT_EQ(e.type, RemoteControlEvent::kTypeRemoteControl);
        subtypes.push_back(int(e.subtype));
    });
    EXPECT_FALSE(remote->send(RemoteControlSubtype::Play)); // not receiving yet
    remote->beginReceivingRemoteControlEvents();
    EXPECT_TRUE(remote->send(RemoteControlSubtype::TogglePlayPause));
    EXPECT_TRUE(remote->send(RemoteControlSubtype::NextTrack));
    remote->endReceivingRemoteControlEvents();
    EXPECT_FALSE(remote->send(RemoteControlSubtype::PreviousTrack));
    // Only the two events sent between begin and end arrive, in the order sent; the refused Play
    // and PreviousTrack never reach the handler.
    EXPECT_EQ(subtypes, (std::vector<int>{103, 104}));
}

} // namespace
} // namespace media
