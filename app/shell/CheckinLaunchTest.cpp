// The check-in as the real start-up sends it, against the suite's content server: the answer reaches the
// engine, which stores the banners, marks the personal tab for an available update and raises the forced
// update alert only for update type 2, after the splash has gone.
#include <gtest/gtest.h>

#include "app/home/MWHomeBannerData.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/shell/ShellTestSupport.h"

namespace {

class CheckinLaunchTest : public ShellServerTest<CheckinLaunchTest> {
protected:
    void TearDown() override {
        ShellTest::TearDown(); // the replies arrive first
        server_->protocol().reset();
    }

    static void answerCheckin(const core::Json& info) {
        server_->protocol().handlePlain("checkin", [info](const core::Json&) {
            return core::Json{{"ret", 100}, {"response_info", info}};
        });
    }

    static core::Json banner(int id) {
        return core::Json{{"id", id},
                          {"img_url", "http://127.0.0.1:1/banner_" + std::to_string(id) + ".png"},
                          {"describe_msg", "banner " + std::to_string(id)},
                          {"run_url", "self://album/0/20010/album/1"},
                          {"start_time", 0},
                          {"end_time", 4102444800.0}};
    }

    // Waits until the engine has had the answer of the n-th check-in (it lets the action go on success).
    static void awaitCheckin(const std::shared_ptr<MWIPhoneStartEngine>& engine, size_t n) {
        ASSERT_TRUE(core::RunLoop::main()->runUntil(
            [&] {
                return server_->protocol().plainRequests("checkin").size() >= n && !engine->checkinAction();
            },
            std::chrono::seconds(20)))
            << "check-in " << n << " was not answered";
        drainWorkQueue(); // the banners are stored on the work queue
    }
};

TEST_F(CheckinLaunchTest, AnAvailableUpdateMarksThePersonalTabAndAForcedOneAlsoAlerts) {
    answerCheckin({{"update_type", 1},
                   {"msg", "有新版本"},
                   {"url", "https://updates.example/app"},
                   {"popularize", {banner(11), banner(12)}}});
    auto engine = launchLater();
    awaitCheckin(engine, 1);
    advance(1.5); // the splash leaves

    EXPECT_TRUE(MWUserDefaults::boolForKey(MWMyStoryBadgeHelper::kTabBarUpdateFlagKey));
    EXPECT_FALSE(MWUserDefaults::forceUpdate());
    EXPECT_FALSE(ui::Application::shared().topAlert()) << "an available update is not forced";
    auto banners = MWHomeBannerData::storedBanners();
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0]->webTitle, "banner 11");

    // The next activation after a resignation checks in again; now the update is forced.
    answerCheckin({{"update_type", 2}, {"msg", "必须更新"}, {"popularize", core::Json::array()}});
    auto& app = ui::Application::shared();
    app.resignActive();
    app.becomeActive();
    awaitCheckin(engine, 2);
    EXPECT_TRUE(MWUserDefaults::forceUpdate());
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), kMWForceUpdateAlertTag);
    EXPECT_EQ(alert->message(), "必须更新");
    EXPECT_TRUE(MWHomeBannerData::storedBanners().empty()) << "the answer's empty list replaces the banners";

    // The address of the first answer survives the second, which had none, and the button opens it.
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("立即更新"));
    ASSERT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(ui::Application::shared().openedURLs()[0], "https://updates.example/app");
}

} // namespace
