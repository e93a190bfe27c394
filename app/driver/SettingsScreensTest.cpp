// The recommended-apps list reached from the command mode after a launch: its rows come from the content
// server's business items of type 2 through the start-up source, and a second opening shows the kept list
// without asking again.
#include <gtest/gtest.h>

#include "app/driver/CommandServerTestSupport.h"
#include "app/settings/MWSotfWareListController.h"
#include "platform/core/RunLoop.h"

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

} // namespace settings_screens_test
