// The command mode's upload commands: a named recording is queued and uploaded to the content server, the
// list shows each recording's state, pauseall empties the queue, and unknown or uploaded names are refused.
#include "app/driver/UploadCommands.h"

#include <gtest/gtest.h>

#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/CDRecord.h"
#include "app/recording/upload/MWUploadManager.h"
#include "testing/content-server/UploadServant.h"

namespace upload_commands_test {

class UploadCommandTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        signInForUploads();
        MWUploadManager::destorySharedInstance();
    }
    void TearDown() override {
        MWUploadManager::destorySharedInstance();
        CommandServerTest::TearDown();
    }
};

TEST_F(UploadCommandTest, ANamedRecordingIsUploadedAndTheListShowsItsState) {
    auto older = recording("小红帽", kNoon - 100);
    auto newer = recording("三只小猪", kNoon - 10);
    auto lines = run("upload 小红帽\n");
    ASSERT_EQ(lines.back(), "ok");
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return older->uploadState() == CDRecord::kUploadDone; },
                                                std::chrono::seconds(20)));
    lines = run("upload list\n");
    const std::vector<std::string> expected = {"三只小猪: not uploaded",
                                               "小红帽: uploaded, server id " +
                                                   std::to_string(content_server::UploadServant::kFirstID)};
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end() - 1), expected);
    for (const auto& [command, reason] :
         std::vector<std::pair<std::string, std::string>>{{"upload 小红帽", "uploaded already"},
                                                          {"upload 白雪公主", "no recording named"},
                                                          {"upload", "needs a recording"}}) {
        SCOPED_TRACE(command);
        lines = run(command + "\n");
        EXPECT_NE(lines.back().find(reason), std::string::npos) << lines.back();
    }
}

TEST_F(UploadCommandTest, PauseAllEmptiesTheQueueAndMarksTheRecordingsPaused) {
    auto a = recording("a", kNoon - 100);
    auto b = recording("b", kNoon - 50);
    content_server::UploadServant::shared().holdUploads(true);
    auto lines = run("upload a\nupload b\nupload pauseall\n");
    content_server::UploadServant::shared().holdUploads(false);
    EXPECT_EQ(lines.back(), "ok");
    EXPECT_TRUE(MWUploadManager::sharedInstance()->uploadActions().empty());
    EXPECT_FALSE(MWUploadManager::sharedInstance()->isUploadQueueGo());
    EXPECT_EQ(a->uploadState(), CDRecord::kUploadPaused);
    EXPECT_EQ(b->uploadState(), CDRecord::kUploadPaused);
}

} // namespace upload_commands_test
