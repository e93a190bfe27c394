// The command mode's contest joining: a named recording enters a contest by the road its cloud state asks
// for, bad arguments are refused, and the open-contest popup opens over the window.
#include "app/driver/ContestJoinCommands.h"

#include <gtest/gtest.h>

#include "app/account/MWGetActionUserInfo.h"
#include "app/contest/join/MWPopActivityListView.h"
#include "app/contest/join/MWSaveAndActivityObject.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/GWLoginKeyChainHelper.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/UploadServant.h"

namespace contest_join_commands_test {

// Each test runs as a signed-in user whose profile has a name saved locally. The upload manager
// and the join object are shared by the whole process, so they are dropped both before and after a
// test; otherwise uploads or a half-done join of one test could show up in the next.
class ContestJoinCommandTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        signInForUploads();
        GWLoginKeyChainHelper::setAuthValue(std::string("4096"), "garrowUser", "Tencent");
        MWGetActionUserInfo profile;
        profile.userName = std::string("小明");
        profile.saveToLocal();
        MWUploadManager::destorySharedInstance();
        MWSaveAndActivityObject::destoryInstance();
    }
    void TearDown() override {
        // A toast on screen runs its course before it goes.
        ui::TestDriver::advance(5.0);
        MWDownLoadAlertView::destroySharedAlertView();
        MWSaveAndActivityObject::destoryInstance();
        MWUploadManager::destorySharedInstance();
        // The base fixture goes last, after the shared objects that were used on top of what its
        // SetUp prepared.
        CommandServerTest::TearDown();
    }
};

TEST_F(ContestJoinCommandTest, ALocalRecordingIsUploadedIntoTheContest) {
    auto record = recording("小红帽", kNoon - 100, 12);
    const int32_t contest = content_server::ContestCatalogue::kRunningContest;
    auto lines = run("contest join 小红帽 " + std::to_string(contest) + "\n");
    // This has to be an ASSERT: the next check indexes size() - 2, which would wrap round to a
    // huge index if only one line came back.
    ASSERT_GE(lines.size(), 2u);
    // The contest number is spelled out here, while the command takes it from kRunningContest, so
    // a change of that constant needs this text changed too.
    EXPECT_EQ(lines[lines.size() - 2], "joining \"小红帽\" into contest 101 by upload");
    ASSERT_EQ(lines.back(), "ok");
    // The command's ok is not taken as the end of the upload. The main loop runs for up to 20
    // seconds until the recording's own state says done, and only then is the server's list of
    // uploads read.
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return record->uploadState() == CDRecord::kUploadDone; }, std::chrono::seconds(20)));
    const auto uploads = content_server::UploadServant::shared().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // The contest id travels inside the upload request itself, which is what tells this road from
    // a plain upload.
    EXPECT_EQ(uploads[0].envelope["request"]["gameid"], contest);
}

TEST_F(ContestJoinCommandTest, BadArgumentsAreRefused) {
    launchLater();
    recording("小红帽", kNoon - 100, 12);
    // Each pair is a command and a fragment its refusal must contain. The unknown name comes with
    // a valid contest id, and the bad ids come with a recording that exists, so only one argument
    // can be at fault in each join.
    for (const auto& [command, reason] :
         std::vector<std::pair<std::string, std::string>>{{"contest join 白雪公主 101", "no recording named"},
                                                          {"contest join 小红帽 0", "positive number"},
                                                          {"contest join 小红帽 x1", "positive number"},
                                                          {"contest join 小红帽", "CONTESTID"},
                                                          {"open contestpopup now", "takes no argument"}}) {
        SCOPED_TRACE(command);
        auto lines = run(command + "\n");
        EXPECT_NE(lines.back().find(reason), std::string::npos) << lines.back();
    }
    // A refusal has to come before anything is sent: after all five commands the server holds no
    // upload.
    EXPECT_TRUE(content_server::UploadServant::shared().uploads().empty());
}

TEST_F(ContestJoinCommandTest, ThePopupOpensOverTheWindow) {
    launchLater();
    ASSERT_EQ(run("open contestpopup\n").back(), "ok");
    auto window = MWHelper::window();
    ASSERT_TRUE(window);
    // Only direct subviews of the window are counted, so a popup nested inside a screen's view
    // would fail here, and so would one opened twice.
    int popups = 0;
    for (const auto& view : window->subviews())
        if (std::dynamic_pointer_cast<MWPopActivityListView>(view)) ++popups;
    EXPECT_EQ(popups, 1);
}

} // namespace contest_join_commands_test
