// Many plays keep memory flat: each story the command mode plays builds a playing screen and a now-playing
// picture; once the next story has its own, the earlier ones are let go, whether a story played to its end
// or the next list was handed over while it played. The program's way
// out then ends the run cleanly, so that the test build's leak checker (detect_leaks=1) sees whatever a
// play leaves behind unreachable.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/driver/CommandServerTestSupport.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/media/NowPlaying.h"
#include "platform/ui/Image.h"

namespace {

class PlaySoakTest : public CommandServerTest {
protected:
    void TearDown() override {
        MWStoryPlayerAction::sharedPlayer()->stop();
        ShellTest::TearDown();
        MWStoryPlayerAction::clearPlayer();
        MWPlayerHelper::resetForTesting();
    }

    // Plays the story through the play command (the hand-over guard's 2 s passed first), to its end or
    // until it plays (the next play then interrupts it).
    void play(uint32_t id, bool toTheEnd) {
        ASSERT_TRUE(player_testing::playUntil(clock_, [] { return !MWPlayerHelper::isPlayGuardRaised(); }));
        const int before = ends_;
        auto lines = run("play " + std::to_string(id) + "\n");
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(lines[1], "ok");
        auto player = MWStoryPlayerAction::sharedPlayer();
        ASSERT_TRUE(player_testing::playUntil(
            clock_,
            [&] { return toTheEnd ? ends_ > before : player->state() == MWStoryPlayerAction::StatePlaying; }))
            << "story " << id << (toTheEnd ? " did not play to its end" : " did not start");
    }

    int ends_ = 0;
};

template <typename T> size_t alive(const std::vector<std::weak_ptr<T>>& held) {
    size_t n = 0;
    for (const auto& w : held) {
        n += w.expired() ? 0 : 1;
    }
    return n;
}

TEST_F(PlaySoakTest, EachPlayLetsGoOfTheScreensAndPicturesOfThePlaysBefore) {
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kMWPlayingEOFNotification, [this](const core::Notification&) { ++ends_; });
    launchLater();
    auto tabs = MWIPhoneStartEngine::sharedInstance()->tabBarController();
    ASSERT_TRUE(tabs);

    std::vector<std::weak_ptr<ui::ViewController>> screens;
    std::vector<std::weak_ptr<const ui::Image>> pictures;
    struct Play {
        uint32_t id;
        bool toTheEnd;
    };
    const std::vector<Play> plays{{1001, true}, {1002, true},  {1003, false}, {1004, false},
                                  {1001, true}, {1002, false}, {1003, true},  {1004, true}};
    for (const auto& [id, toTheEnd] : plays) {
        play(id, toTheEnd);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(tabs->playingController());
        screens.push_back(tabs->playingController()->subPlayingController());
        auto info = media::NowPlayingInfoCenter::defaultCenter()->nowPlayingInfo();
        ASSERT_TRUE(info);
        auto picture = std::any_cast<ui::ImagePtr>(&info->artwork);
        ASSERT_TRUE(picture && *picture) << "story " << id << " shows a now-playing picture";
        pictures.push_back(*picture);
    }
    core::RunLoop::main()->runUntilIdle();
    // The last play's screen and picture, and nothing of the plays before.
    EXPECT_EQ(alive(screens), 1u);
    EXPECT_FALSE(screens.back().expired());
    EXPECT_EQ(alive(pictures), 1u);
    EXPECT_FALSE(pictures.back().expired());
}

} // namespace
