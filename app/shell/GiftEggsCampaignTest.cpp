// The gift-eggs campaign in the launched app, against the local content server: stories played by the real
// player are counted in "giftEggs.plist", the fifth asks the campaign address once, and a granted draw is
// offered by the older list screen shown on the older tab bar; the engine resets the counters at launch and
// on the first return of a new day.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWTableViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/MWGiftEggsAction.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "platform/ui/NavigationController.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/SuiteServerTestSupport.h"

namespace {

class GiftEggsCampaignTest : public ShellServerTest<GiftEggsCampaignTest> {
protected:
    void SetUp() override {
        ShellServerTest::SetUp();
        asked_ = 0;
        answer_ = "1";
        server_->handle("GET", "/gift", [](const httplib::Request&, httplib::Response& res) {
            ++asked_;
            res.set_content(answer_, "text/plain");
        });
        played_ = core::NotificationCenter::defaultCenter().addObserver(
            kMWPlayerOneStoryPlayedProgressOver50PercentNotification,
            [this](const core::Notification&) { ++plays_; });
    }
    void TearDown() override {
        played_.reset();
        MWStoryPlayerAction::clearPlayer();
        ShellTest::TearDown();
        server_->protocol().reset();
    }

    // A campaign running now, with `played` stories counted and `done` of 3 offers made.
    static void runCampaign(int played, int done) {
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        core::Json plist = {{"start_time", kNoon - 3600},
                            {"end_time", kNoon + 3 * 86400},
                            {"show_times", 3},
                            {"done_times", done},
                            {"played_count", played},
                            {"download_url", server_->baseUrl() + "/gift"},
                            {"run_url", server_->baseUrl() + "/activity.html"}};
        ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(plist, kGiftEggsPlistName));
    }
    static core::Json stored() {
        return MWUtilityClass::readPlistFileWithPath(kGiftEggsPlistName, 0).value_or(nullptr);
    }

    // Plays a downloaded story (a short MP3 in the story folder) on the shared player past its half.
    void playStoryPastHalf(int64_t id) {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("story " + std::to_string(id));
        s->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()));
        std::filesystem::create_directories(std::filesystem::path(s->localAudioFilePath()).parent_path());
        ASSERT_TRUE(content_server::SampleData::encodeTones(s->localAudioFilePath(), 3.0, {440}, "t").ok());
        const int before = plays_;
        MWStoryPlayerAction::sharedPlayer()->setPlaylist({s}, 0, true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (plays_ == before && std::chrono::steady_clock::now() < deadline) {
            if (!core::RunLoop::main()->runUntil([&] { return plays_ > before; },
                                                 std::chrono::milliseconds(5)))
                clock_.advance(0.05);
        }
        ASSERT_GT(plays_, before) << "story " << id << " did not pass its half";
        MWStoryPlayerAction::sharedPlayer()->stop();
    }

    // The engine's older tab bar with an older list screen on top of its selected tab.
    std::shared_ptr<MWListViewController> showOlderList(MWIPhoneStartEngine& engine) {
        auto list = std::make_shared<MWListViewController>();
        list->setActionState(MWListViewController::StateOwnList);
        std::vector<std::shared_ptr<ui::ViewController>> navs{ui::NavigationController::create(list)};
        for (int i = 0; i < 3; ++i)
            navs.push_back(ui::NavigationController::create(std::make_shared<ui::ViewController>()));
        auto tabs = std::make_shared<MWCustomTabBarController>();
        tabs->setViewControllers(navs);
        (void)tabs->view();
        (void)list->view();
        engine.setTabCtr(tabs);
        return list;
    }

    static bool waitFor(const std::function<bool()>& condition) {
        return core::RunLoop::main()->runUntil(condition, std::chrono::seconds(20));
    }

    static inline std::atomic<int> asked_{0};
    static inline std::string answer_;
    int plays_ = 0;
    core::ObserverToken played_;
};

TEST_F(GiftEggsCampaignTest, TheFifthStoryPlayedAsksOnceAndTheOlderListOffersTheDraw) {
    auto engine = launchLater();
    advance(1.5); // the splash leaves
    auto list = showOlderList(*engine);
    runCampaign(3, 0);

    playStoryPastHalf(7);
    EXPECT_EQ(stored()["played_count"], 4) << "the fourth story is counted";
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(asked_, 0) << "and asks nothing";

    playStoryPastHalf(8);
    ASSERT_TRUE(waitFor([] { return ui::Application::shared().topAlert() != nullptr; }))
        << "the fifth story's granted draw is offered";
    EXPECT_EQ(asked_, 1);
    auto alert = ui::Application::shared().topAlert();
    EXPECT_EQ(alert->title(), "恭喜你获得一次抽奖机会！");
    EXPECT_EQ(alert->message(), "大奖等你拿！");
    EXPECT_EQ(alert->tag(), MWTableViewController::kGiftEggsAlertTag);
    EXPECT_EQ(alert->userInfo().value("run_url", ""), server_->baseUrl() + "/activity.html");
    EXPECT_EQ(stored()["played_count"], 0);
    EXPECT_EQ(stored()["done_times"], 1) << "an offer made is counted";
}

TEST_F(GiftEggsCampaignTest, PlaysWhileTheCampaignIsAskedAreNotCountedAndARefusalOffersNothing) {
    auto engine = launchLater();
    advance(1.5);
    showOlderList(*engine);
    answer_ = "2"; // no draw
    runCampaign(4, 0);
    // Two plays in one turn: the second finds the request running.
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(kMWPlayerOneStoryPlayedProgressOver50PercentNotification);
    center.post(kMWPlayerOneStoryPlayedProgressOver50PercentNotification);
    ASSERT_TRUE(waitFor([] { return stored()["played_count"] == 0; })) << "the answer resets the count";
    awaitNetworkReplies();
    EXPECT_EQ(asked_, 1);
    EXPECT_FALSE(ui::Application::shared().topAlert());
    EXPECT_EQ(stored()["done_times"], 0);

    // A campaign file removed while the campaign is asked: the answer tells nobody, and a new file is
    // counted again.
    runCampaign(4, 0);
    center.post(kMWPlayerOneStoryPlayedProgressOver50PercentNotification);
    std::filesystem::remove(MWUtilityClass::fileWithPath(std::string(kGiftEggsPlistName) + ".plist"));
    awaitNetworkReplies();
    EXPECT_EQ(asked_, 2);
    runCampaign(0, 0);
    center.post(kMWPlayerOneStoryPlayedProgressOver50PercentNotification);
    EXPECT_EQ(stored()["played_count"], 1);

    // All offers of the day made: plays are no longer counted.
    runCampaign(0, 3);
    center.post(kMWPlayerOneStoryPlayedProgressOver50PercentNotification);
    EXPECT_EQ(stored()["played_count"], 0);
}

TEST_F(GiftEggsCampaignTest, TheEngineResetsTheCountersAtLaunchAndOnANewDaysReturn) {
    runCampaign(3, 2);
    auto engine = launchLater();
    EXPECT_EQ(stored()["played_count"], 0);
    EXPECT_EQ(stored()["done_times"], 0);
    advance(1.5);

    auto& app = ui::Application::shared();
    runCampaign(3, 2);
    app.enterBackground();
    app.enterForeground(); // the same day
    app.becomeActive();
    EXPECT_EQ(stored()["played_count"], 3);
    EXPECT_EQ(stored()["done_times"], 2);

    app.enterBackground();
    clock_.advance(24 * 3600);
    app.enterForeground(); // the next day
    app.becomeActive();
    EXPECT_EQ(stored()["played_count"], 0);
    EXPECT_EQ(stored()["done_times"], 0);
    advance(1.5);
}

} // namespace
