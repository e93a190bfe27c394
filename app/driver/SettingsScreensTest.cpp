// The recommended-apps list reached from the command mode after a launch: its rows come from the content
// server's business items of type 2 through the start-up source, and a second opening shows the kept list
// without asking again.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWSaveFailureNotice.h"
#include "app/foundation/MWStorageProblemNotice.h"
#include "app/settings/MWSotfWareListController.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace settings_screens_test {

class SettingsCommandTest : public CommandServerTest {
protected:
    void TearDown() override {
        MWSotfWareListController::resetCache();
        server_->protocol().reset();
        CommandServerTest::TearDown();
    }
};

TEST_F(SettingsCommandTest, TheAppsListShowsTheServersRecommendedApps) {
    launchLater();
    MWSotfWareListController::resetCache();
    auto lines = run("open apps\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto list = std::dynamic_pointer_cast<MWSotfWareListController>(top());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !list->isLoading() && !list->items().empty(); },
                                                std::chrono::seconds(20)));
    ASSERT_EQ(list->items().size(), 1u);
    EXPECT_EQ(list->items()[0].title, "绘本精选");
    EXPECT_EQ(list->items()[0].desc, "精选绘本，陪孩子看图讲故事");
    // The server's own page, at the address it listens on.
    EXPECT_EQ(list->items()[0].runUrl, server_->baseUrl() + "/web/activity?id=201");
    EXPECT_EQ(list->emptyView(), nullptr);

    int asked = 0;
    server_->protocol().handleCommand(427, [&asked](const core::Json&) {
        ++asked;
        return core::Json{{"ret", 0}, {"response", {{"itemlist", core::Json::array()}}}};
    });
    lines = run("open apps\n");
    auto again = std::dynamic_pointer_cast<MWSotfWareListController>(top());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, list);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(again->items().size(), 1u) << "the kept list shows at once";
    EXPECT_EQ(asked, 0) << "no second request";
}

// A home whose preferences file is a folder and whose caches folder is a file keeps no setting and no
// download: the launch tells the user once, with what to do, and a switch from the command mode fails
// instead of answering "ok" for a setting that is gone at the next start.
TEST_F(SettingsCommandTest, AHomeThatCannotKeepItsDataIsToldOnceAndASwitchFails) {
    const std::string prefs = core::UserDefaults::standardPath();
    const std::string caches = core::AppFolders::home() + "/Library/Caches";
    std::error_code ec;
    std::filesystem::remove_all(prefs, ec);
    ASSERT_TRUE(std::filesystem::create_directories(prefs));
    std::filesystem::remove_all(caches, ec);
    ASSERT_TRUE(core::files::writeAtomically(caches, "in the way"));

    launchLater();
    auto lines = run("setting wifionly on\nsetting video off\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("failed: setting: not saved: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("failed: setting: not saved: ", 0), 0u) << lines[2];

    int told = 0;
    for (const auto& alert : ui::Application::shared().visibleAlerts()) {
        if (alert->title() != MWStorageProblemNotice::kTitle) continue;
        ++told;
        EXPECT_NE(alert->message().find(MWStorageProblemNotice::kMessage), std::string::npos);
    }
    EXPECT_EQ(told, 1) << "one alert for the launch";
    for (const auto& toast : ui::Application::shared().toastHistory())
        EXPECT_NE(toast, MWSaveFailureNotice::kSaveFailedText);

    std::filesystem::remove_all(prefs, ec);
    lines = run("setting wifionly on\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok") << "the path is free again";
    EXPECT_TRUE(core::UserDefaults(prefs).boolean("DownloadWifiOnly")) << "kept in the file";
}

} // namespace settings_screens_test
