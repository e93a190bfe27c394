// An album's "全部下载" in the desktop window: the progress alert it raises while the album's pages load
// can be cancelled with the mouse, also when a page fails and the alert would otherwise stay up.
#include <gtest/gtest.h>

#include <sstream>

#include "app/catalogue/MWOneBookStorysController.h"
#include "app/driver/CommandMode.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/kit/common/MWShowAllDownloaAlert.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/KeyboardWindowTestSupport.h"
#include "testing/content-server/AlbumServant.h"
#include "testing/content-server/LibraryCatalogue.h"

namespace {

using content_server::AlbumServant;
using content_server::LibraryCatalogue;

class DownloadAllWindowTest : public ui::KeyboardWindowTest<CommandServerTest> {
protected:
    void SetUp() override {
        ui::KeyboardWindowTest<CommandServerTest>::SetUp();
        launchLater();
        advance(6); // the launch's splash
    }
    void TearDown() override {
        server_->protocol().reset();
        ui::KeyboardWindowTest<CommandServerTest>::TearDown();
    }
    bool command(const std::string& line) {
        std::ostringstream out;
        const auto reply = mode_.execute(line, out);
        EXPECT_TRUE(reply.ok) << line << ": " << reply.reason;
        return reply.ok;
    }
    // Lets the clock and the replies run until `done`, at most ten seconds of the wall clock.
    bool settleUntil(const std::function<bool()>& done) {
        return core::RunLoop::main()->runUntil(
            [&] {
                ui::TestDriver::advance(0.05, 0.05);
                return done();
            },
            std::chrono::seconds(10));
    }
    CommandMode mode_;
};

TEST_F(DownloadAllWindowTest, AClickOnTheProgressAlertsCancelEndsADownloadAllWhosePageFailed) {
    ASSERT_TRUE(command("open album " + std::to_string(LibraryCatalogue::kHundredAlbumID)));
    std::shared_ptr<MWOneBookStorysController> album;
    ASSERT_TRUE(settleUntil([&] {
        album = std::dynamic_pointer_cast<MWOneBookStorysController>(top());
        return album && !album->currentAction() && !album->itemArray().empty();
    }));
    const size_t shown = album->itemArray().size();
    ASSERT_LT(shown, 120u) << "the album's later pages are still to load";

    // Every further page fails: the alert stays up with the mode on, and only its 取消 ends it.
    server_->protocol().handleWup("story", "getAlbumStorys",
                                  AlbumServant::failing(AlbumServant::Fault::ErrorCode));
    auto downloadAll = album->btOpView()->batchView()->downloadButton();
    ASSERT_TRUE(downloadAll && ui::TestDriver::isVisible(*downloadAll));
    click(centreOf(*downloadAll));
    ASSERT_TRUE(settleUntil([&] { return album->isGetAll() && !album->currentAction(); }));
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "正在下载");
    advance(1);
    EXPECT_EQ(ui::Application::shared().topAlert(), alert) << "a failed page leaves the alert up";

    ASSERT_EQ(alert->buttonTitleAtIndex(0), "取消");
    click(centreOf(*alert->buttons()[0]));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(ui::Application::shared().topAlert());
    EXPECT_FALSE(album->isGetAll());
    EXPECT_EQ(album->itemArray().size(), shown);
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 0) << "nothing was queued";
}

} // namespace
