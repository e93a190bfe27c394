// The story play engine's statistics: the share of a story heard, and the play time reported under the
// events of the instance's kind.
#include "app/player/StoryPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/statistics/MWStatHelper.h"

namespace story_player_test {
namespace {

// ---- Statistics ----

TEST_F(StoryPlayerTest, IntegrityPercentIsAWholeNumberFrom0To100) {
    struct Case {
        double share;
        int64_t percent;
    };
    for (const Case& c : {Case{-0.5, 0}, Case{0, 0}, Case{0.4999, 49}, Case{0.5, 50}, Case{1.0, 100},
                          Case{1.7, 100}, Case{std::nan(""), 0}}) {
        EXPECT_EQ(MWStatHelper::integrityPercent(c.share), c.percent) << c.share;
    }
}

// The first SDK's timed-event calls of the engine's three events, as "operation event [label]".
std::vector<std::string> playTimeCalls() {
    core::RunLoop::main()->runUntilIdle(); // the SDK calls run on the main run loop
    std::vector<std::string> out;
    for (const auto& call : sdk::TapLog::log().calls()) {
        if (!call.args.is_object() || !call.args.contains("event")) continue;
        const std::string event = call.args["event"].get<std::string>();
        if (event != kMWTimeStatNormalAudioPlayedTime && event != kMWTimeStatNormalRadioPlayedTime &&
            event != kMWStatAudioPlayTotalTimes) {
            continue;
        }
        std::string line = call.name + " " + event;
        if (call.args.contains("label")) line += " " + call.args["label"].get<std::string>();
        out.push_back(line);
    }
    return out;
}

TEST_F(StoryRePullTest, PlayTimeIsReportedUnderTheEventOfTheInstancesKind) {
    // Loading (a stale story's re-pull) and then a stop: every state change ends the running period, a
    // loading or playing state opens a new one; the story-list radio's carries its listener count.
    const std::string audio = kMWTimeStatNormalAudioPlayedTime;
    const std::string radio = kMWTimeStatNormalRadioPlayedTime;
    struct Case {
        int32_t flag;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Player::FlagShared, {"endEvent " + audio, "beginEvent " + audio, "endEvent " + audio}},
        {Player::FlagCourseAudio, {"endEvent " + audio, "beginEvent " + audio, "endEvent " + audio}},
        {Player::FlagStoryRadio,
         {"endEvent " + radio + " 37", "beginEvent " + radio + " 37", "endEvent " + radio}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        auto s = story(20);
        s->setStoryUpdateTime(static_cast<int64_t>(clock_.now()) - kStaleSeconds);
        auto player = Player::create();
        player->setFlag(c.flag);
        player->setRadioListenCount(37);
        sdk::TapLog::reset();
        player->setPlaylist({s}, 0, true);
        ASSERT_EQ(player->state(), Player::StateLoading);
        player->stop();
        EXPECT_EQ(playTimeCalls(), c.calls);
    }

    // A whole play of a radio story: the total listening time runs while the loader plays and is closed
    // at the end, the radio's play time is closed last, and nothing goes to the audio play time.
    auto s = story(21);
    fs::create_directories(fs::path(s->localAudioFilePath()).parent_path());
    ASSERT_TRUE(content_server::SampleData::encodeTones(s->localAudioFilePath(), 2.0, {440}, "two").ok());
    auto player = Player::create();
    player->setFlag(Player::FlagStoryRadio);
    player->setRadioListenCount(5);
    sdk::TapLog::reset();
    player->setPlaylist({s}, 0, true);
    ASSERT_TRUE(playUntil([&] { return log->count(kMWOtherPlayingEOFNotification) > 0; })) << why(*player);
    const auto calls = playTimeCalls();
    ASSERT_FALSE(calls.empty());
    const std::string total = kMWStatAudioPlayTotalTimes;
    const auto firstTotalBegin = std::find(calls.begin(), calls.end(), "beginEvent " + total);
    ASSERT_NE(firstTotalBegin, calls.end()) << "playing opens the total listening time";
    EXPECT_NE(std::find(calls.begin(), firstTotalBegin, "beginEvent " + radio + " 5"), firstTotalBegin)
        << "loading already counts as radio play time";
    EXPECT_EQ(calls.back(), "endEvent " + radio);
    const auto lastTotal = std::find_if(calls.rbegin(), calls.rend(), [&](const std::string& line) {
        return line.find(total) != std::string::npos;
    });
    EXPECT_EQ(*lastTotal, "endEvent " + total) << "the end of the story closes the total listening time";
    for (const auto& line : calls) {
        EXPECT_EQ(line.find(audio), std::string::npos) << line;
        if (line.rfind("beginEvent " + radio, 0) == 0) EXPECT_EQ(line, "beginEvent " + radio + " 5");
    }
}

} // namespace
} // namespace story_player_test
