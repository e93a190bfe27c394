// The crawl's streaming phase: the story it streams from the content server plays on through the settles
// and is started again when a step paused or stopped it; and the error views the streaming and
// downloading phases look for.
#include "app/driver/CrawlerBackground.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/driver/CommandServerTestSupport.h"
#include "app/driver/CrawlerSettle.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "platform/ui/Label.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace crawler_background_test {

class CrawlerStreamingTest : public CommandServerTest {
protected:
    void TearDown() override {
        MWStoryPlayerAction::sharedPlayer()->stop();
        ShellTest::TearDown();
        player_testing::resetSharedPlayers();
    }

    // What a settle left: whether it settled, how far the clock moved, and where the story stood.
    static std::string settleOnce(CrawlSettler& settler) {
        auto settled = settler.settle();
        auto player = MWStoryPlayerAction::sharedPlayer();
        char line[160];
        std::snprintf(line, sizeof line, "%s %.2f s: state %d, index %u, at %.1f s",
                      settled.settled ? "settled" : settled.busy.c_str(), settled.clockSeconds,
                      player->state(), player->currentIndex(), std::floor(player->playedTime() * 10) / 10);
        return line;
    }
};

// The sample stories are tones of 3 s: six settles of 2.5 s or more play through a few of them, each
// streamed in turn. The settles never pause the story (a plain settle pauses every story at once), each
// one settles although the story's threads keep working, and the story moves on with the clock: a story
// whose feeding thread fell behind a clock moved on without it would starve and show as loading.
TEST_F(CrawlerStreamingTest, TheStreamedStoryPlaysOnThroughSettlesStoryAfterStory) {
    // The playing page takes the list on from one story to the next: the app is launched, and left until
    // its start is quiet.
    launchLater();
    CrawlSettler settler(60, 60);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(settler.settle().settled);
    }
    settler.setKeepStoryPlaying(true);
    auto player = MWStoryPlayerAction::sharedPlayer();
    CrawlerBackground background(CrawlPhase::Streaming);
    ASSERT_EQ(background.start(), "");
    ASSERT_TRUE(background.running());
    uint32_t lastIndex = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string line = settleOnce(settler);
        EXPECT_EQ(line.rfind("settled", 0), 0u) << line;
        EXPECT_EQ(player->state(), MWStoryPlayerAction::StatePlaying) << "settle " << i << ": " << line;
        EXPECT_GE(player->currentIndex(), lastIndex) << line;
        lastIndex = player->currentIndex();
    }
    EXPECT_FALSE(background.keepUp()) << "it plays: nothing to start again";
    EXPECT_GE(player->currentIndex(), 3u) << "the list played on, story after story";

    // Paused (by a tap, or by a plain settle, which pauses every story), it is resumed before the next step.
    CrawlSettler(60, 60).settle();
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StatePaused);
    EXPECT_TRUE(background.keepUp());
    settleOnce(settler);
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StatePlaying);
    // Stopped, it plays again from where its list stands.
    const uint32_t index = player->currentIndex();
    player->stop();
    EXPECT_TRUE(background.keepUp());
    settleOnce(settler);
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StatePlaying);
    EXPECT_GE(player->currentIndex(), index);
}

class CrawlerErrorViewTest : public ui::UiTest {};

TEST_F(CrawlerErrorViewTest, ShownErrorViewsAndTextsThatTellOfAFailedRequestAreFound) {
    auto root = ui::make<ui::View>(ui::Rect(0, 0, 320, 480));
    window->addSubview(root);
    auto error = std::make_shared<MWNewErrorView>(core::Error{"service", -7, "none"});
    error->setFrame(ui::Rect(0, 0, 320, 200));
    root->addSubview(error);
    auto list = ui::make<ui::Label>(ui::Rect(0, 220, 320, 40));
    list->setText("列表拉取失败\n请点击屏幕刷新");
    root->addSubview(list);
    auto hidden = ui::make<ui::Label>(ui::Rect(0, 260, 320, 40));
    hidden->setText("当前无网络\n请点击屏幕刷新");
    hidden->setHidden(true);
    root->addSubview(hidden);
    auto title = ui::make<ui::Label>(ui::Rect(0, 300, 320, 40));
    title->setText("童话故事");
    root->addSubview(title);
    window->makeKeyAndVisible();

    auto found = CrawlerBackground::errorViews();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, error->label()->text());
    EXPECT_EQ(found[0].viewPath, "Window/View/MWNewErrorView");
    EXPECT_EQ(found[1].text, "列表拉取失败\n请点击屏幕刷新");
    EXPECT_EQ(found[1].viewPath, "Window/View/Label[0]");

    struct Case {
        const char* text;
        bool error;
    };
    for (const auto& c :
         {Case{"网络信息读取失败\n请点击屏幕重试\n\n", true}, Case{"当前无网络，请联网后重试。", true},
          Case{"网络错误，请重试", true}, Case{"视频加载失败，请检查网络后重试", true},
          Case{"网络不给力哦！", true}, Case{"下载完成", false}, Case{"当前是2G/3G网络", false},
          Case{"仅Wifi网络下载故事", false}}) {
        EXPECT_EQ(CrawlerBackground::isErrorText(c.text), c.error) << c.text;
    }
}

} // namespace crawler_background_test
