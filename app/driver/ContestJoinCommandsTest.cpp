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
#include "app/foundation/GWStore.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/Files.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/UploadServant.h"

namespace contest_join_commands_test {

class ContestJoinCommandTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        GWStore::init();
        GWLoginKeyChainHelper::setAuthValue(std::string("ticket-1"), "accessToken", "Tencent");
        GWLoginKeyChainHelper::setAuthValue(std::string("open-1"), "openID", "Tencent");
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
        CommandServerTest::TearDown();
    }
    static std::shared_ptr<CDRecord> recording(const std::string& name) {
        auto record = CDRecord::createNewObject();
        EXPECT_TRUE(record->setDisplay_name(name));
        const std::string file = name + "20140501120000.mp3";
        EXPECT_TRUE(record->setAudio_fileName(file));
        const std::string path = MWUtilityClass::fileWithPath("recorders/" + file);
        core::files::createFolders(MWUtilityClass::fileWithPath("recorders"));
        EXPECT_TRUE(core::files::writeAtomically(path, std::string(3000, 'a') + name));
        record->setAudio_path(path);
        record->setAudio_duration(int64_t{12});
        record->setCreate_ts(kNoon - 100);
        record->setHasConvertMp3(true);
        EXPECT_TRUE(CDRecord::saveCurrentContext());
        return record;
    }
};

TEST_F(ContestJoinCommandTest, ALocalRecordingIsUploadedIntoTheContest) {
    auto record = recording("小红帽");
    const int32_t contest = content_server::ContestCatalogue::kRunningContest;
    auto lines = run("contest join 小红帽 " + std::to_string(contest) + "\n");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "joining \"小红帽\" into contest 101 by upload");
    ASSERT_EQ(lines.back(), "ok");
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return record->uploadState() == CDRecord::kUploadDone; }, std::chrono::seconds(20)));
    const auto uploads = content_server::UploadServant::shared().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].envelope["request"]["gameid"], contest);
}

TEST_F(ContestJoinCommandTest, BadArgumentsAreRefused) {
    launchLater();
    recording("小红帽");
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
    EXPECT_TRUE(content_server::UploadServant::shared().uploads().empty());
}

TEST_F(ContestJoinCommandTest, ThePopupOpensOverTheWindow) {
    launchLater();
    ASSERT_EQ(run("open contestpopup\n").back(), "ok");
    auto window = MWHelper::window();
    ASSERT_TRUE(window);
    int popups = 0;
    for (const auto& view : window->subviews())
        if (std::dynamic_pointer_cast<MWPopActivityListView>(view)) ++popups;
    EXPECT_EQ(popups, 1);
}

} // namespace contest_join_commands_test
