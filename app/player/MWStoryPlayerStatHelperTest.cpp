// The play and upload counters: the play engine's half-way notifications counted per player kind, into
// the queues and through the statistics servant of the local content server; the upload observer's events.
#include "app/player/MWStoryPlayerStatHelper.h"

#include <gtest/gtest.h>

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWAStory.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/statistics/MWBabyshowUploadObserver.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/StatisticsTestSupport.h"
#include "platform/sdk/Analytics.h"

namespace {

class PlayCounterTest : public StatisticsServerTest {
protected:
    void SetUp() override {
        StatisticsServerTest::SetUp();
        MWStatHelper::resetForTesting();
        sdk::UserActionAnalytics::reset();
        sdk::TapLog::reset();
        registerDevice();
        MWStoryPlayerStatHelper::initialize();
        MWStoryPlayerStatHelper::initialize(); // a second touch registers nothing more
    }
    void TearDown() override {
        MWStoryPlayerStatHelper::resetForTesting();
        MWStoryPlayerAction::clearPlayer();
        StatisticsServerTest::TearDown();
        MWStatHelper::resetForTesting();
    }

    // A player of the given kind whose current story has the id (none when the id is 0).
    static std::shared_ptr<MWStoryPlayerAction> player(int32_t flag, int64_t storyID) {
        auto p = flag == MWStoryPlayerAction::FlagShared ? MWStoryPlayerAction::sharedPlayer()
                                                         : MWStoryPlayerAction::create();
        p->setFlag(flag);
        std::vector<std::shared_ptr<MWAStory>> list;
        if (storyID != 0) {
            auto story = std::make_shared<MWAStory>();
            story->setStoryID(storyID);
            list.push_back(story);
        }
        p->setPlaylist(list, 0, false);
        return p;
    }

    // What the engine posts when the play passes half of the story.
    static void passHalf(const std::shared_ptr<MWStoryPlayerAction>& p) {
        core::NotificationCenter::defaultCenter().post(
            kMWPlayerOneStoryPlayedProgressOver50PercentNotification, nullptr, nullptr, p);
    }

    static void awaitQueueWrites() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        MWStatHelper::whenQueuedWritesDone([done] { *done = true; });
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(20)));
    }

    static int64_t parentalUseCount() {
        auto info = MWUserDefaults::reviewInfo();
        return info.is_object() && info.contains("parentalUseCount") ? info["parentalUseCount"].get<int64_t>()
                                                                     : 0;
    }
};

TEST_F(PlayCounterTest, SharedPlayerPlaysAreQueuedAndReachTheServantOnce) {
    auto shared = player(MWStoryPlayerAction::FlagShared, 42);
    passHalf(shared);
    passHalf(shared); // the counting follows the notifications
    // Nothing from the radio player, other flags, a shared player without a story, or another object.
    passHalf(player(MWStoryPlayerAction::FlagStoryRadio, 43));
    passHalf(player(0, 44));
    passHalf(player(5, 45));
    core::NotificationCenter::defaultCenter().post(kMWPlayerOneStoryPlayedProgressOver50PercentNotification);
    awaitQueueWrites();
    passHalf(player(MWStoryPlayerAction::FlagShared, 0)); // the shared player, now without a story
    awaitQueueWrites();

    const auto plays = MWStatHelper::playedCounts();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].storyID, 42);
    EXPECT_EQ(plays[0].playedCount, 2);
    const auto records = MWStatHelper::recommModels();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].statType, MWStatHelper::kStatTypePlayedPastHalf);

    // The servant garbles its answer: both queues stay for the next activation.
    servant().setAnswer(content_server::StatServant::Answer::Garbage);
    MWStatHelper::reportPlayedCount();
    MWStatHelper::reportRecommModel();
    settle();
    EXPECT_EQ(MWStatHelper::playedCounts().size(), 1u);
    EXPECT_EQ(MWStatHelper::recommModels().size(), 2u);

    // Back to normal: one more play meanwhile, then the next activation sends both and the accepted rows go.
    servant().reset();
    passHalf(player(MWStoryPlayerAction::FlagShared, 42));
    awaitQueueWrites();
    MWStatHelper::reportPlayedCount();
    MWStatHelper::reportRecommModel();
    settle();
    ASSERT_EQ(calls("listenStory").size(), 1u);
    EXPECT_EQ(calls("listenStory")[0].request["vecListens"][0]["uID"], 42);
    EXPECT_EQ(calls("listenStory")[0].request["vecListens"][0]["uCount"], 3);
    ASSERT_EQ(calls("reportIndRecommRawData").size(), 1u);
    EXPECT_EQ(calls("reportIndRecommRawData")[0].request["vData"].size(), 3u);
    EXPECT_TRUE(MWStatHelper::playedCounts().empty());
    EXPECT_TRUE(MWStatHelper::recommModels().empty());

    // Nothing left: the next activation sends nothing.
    MWStatHelper::reportPlayedCount();
    MWStatHelper::reportRecommModel();
    settle();
    EXPECT_EQ(calls("listenStory").size(), 1u);
    EXPECT_EQ(calls("reportIndRecommRawData").size(), 1u);
}

TEST_F(PlayCounterTest, CoursePlayersCountParentingPlaysAndOnlyTheCourseAudioCallsTheServant) {
    passHalf(player(MWStoryPlayerAction::FlagCourseItems, 51));
    settle();
    EXPECT_EQ(parentalUseCount(), 1);
    EXPECT_TRUE(calls("listenCourse").empty()) << "a recommended story of a course sends no servant call";

    passHalf(player(MWStoryPlayerAction::FlagCourseAudio, -17)); // course audio: the negated course id
    settle();
    ASSERT_EQ(calls("listenCourse").size(), 1u);
    EXPECT_EQ(calls("listenCourse")[0].request["vecListens"][0]["uID"], 17);
    EXPECT_FALSE(calls("listenCourse")[0].problem) << *calls("listenCourse")[0].problem;

    // A course player's play never reaches the story queues.
    awaitQueueWrites();
    EXPECT_TRUE(MWStatHelper::playedCounts().empty());
    EXPECT_TRUE(MWStatHelper::recommModels().empty());
}

TEST_F(PlayCounterTest, UploadsReportTheirKindWhileTheObserverLives) {
    auto observer = MWBabyshowUploadObserver::create();
    auto entry = CDRecord::createNewObject();
    entry->setGameID(5);
    auto plain = CDRecord::createNewObject();
    plain->setGameID(0);
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(kMWRecordUploadActionSuccessNotification, nullptr, nullptr, entry);
    center.post(kMWRecordUploadActionSuccessNotification, nullptr, nullptr, plain);
    center.post(kMWRecordUploadActionSuccessNotification); // no recording
    observer.reset();
    center.post(kMWRecordUploadActionSuccessNotification, nullptr, nullptr, entry);
    core::RunLoop::main()->runUntilIdle();

    std::vector<std::string> events;
    for (const auto& call : sdk::TapLog::log().callsNamed("event")) {
        events.push_back(call.args["event"]);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"MWStat_4_3_RecordMatchFinishClicked",
                                                "MWStat_4_3_RecordUploadFinishClicked",
                                                "MWStat_4_3_RecordUploadFinishClicked"}));
}

} // namespace
