// The command mode's recordings page: open shows the page with the store's recordings, rename goes
// through the page's name rules, delete removes the recording and its file, and bad names are refused.
#include "app/driver/RecordingPageCommands.h"

#include <gtest/gtest.h>

#include "app/community/MWShareView.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/CDRecord.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "platform/core/Files.h"

namespace recording_page_commands_test {

class RecordingPageCommandTest : public CommandServerTest {
protected:
};

TEST_F(RecordingPageCommandTest, OpenRenameAndDeleteWorkOnTheStoresRecordings) {
    launchLater();
    auto older = recording("小红帽", kNoon - 100);
    auto newer = recording("三只小猪", kNoon - 10);
    auto lines = run("open recordings\n");
    ASSERT_EQ(lines.back(), "ok");
    auto page = std::dynamic_pointer_cast<MWPersonalViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->allRecords().size(), 2u);

    for (const auto& [command, reason] : std::vector<std::pair<std::string, std::string>>{
             {"recordings rename 三只小猪 小 红帽", "taken or not allowed"},
             {"recordings rename 白雪公主 x", "no recording is named"},
             {"recordings delete 白雪公主", "no recording is named"},
             {"recordings", "rename OLD NEW"}}) {
        SCOPED_TRACE(command);
        lines = run(command + "\n");
        EXPECT_NE(lines.back().find(reason), std::string::npos) << lines.back();
    }
    lines = run("recordings type 三只小猪 小红帽\n");
    ASSERT_EQ(lines.size(), 3u); // ready, the dialog, ok
    EXPECT_EQ(lines[1], "rename dialog: \"故事名称已经存在\", text \"小红帽\", 完成 disabled");
    lines = run("recordings type 三只小猪 白雪公主\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "rename dialog: \"故事命名\", text \"白雪公主\", 完成 enabled");
    if (auto alert = page->renameAlert()) alert->dismissWithClickedButtonIndex(-1, false);
    lines = run("recordings rename 三只小猪 龟 兔\n");
    ASSERT_EQ(lines.back(), "ok");
    EXPECT_EQ(newer->display_name(), "龟兔");

    const std::string file = *older->audio_path();
    lines = run("recordings delete 小红帽\n");
    ASSERT_EQ(lines.back(), "ok");
    EXPECT_FALSE(core::files::exists(file));
    EXPECT_EQ(CDRecord::count(), 1u);
    ASSERT_EQ(page->allRecords().size(), 1u);
    EXPECT_EQ(page->allRecords()[0]->display_name(), "龟兔");
}

TEST_F(RecordingPageCommandTest, MenuAndShareOpenWhatTheRecordingsMenuOffers) {
    launchLater();
    auto record = recording("小红帽", kNoon - 100);
    ASSERT_EQ(run("open recordings\n").back(), "ok");
    auto page = std::dynamic_pointer_cast<MWPersonalViewController>(top());
    ASSERT_TRUE(page);

    ASSERT_EQ(run("recordings menu 小红帽\n").back(), "ok");
    ASSERT_TRUE(page->menuView());
    // "参加比赛" (0) leads when the contest list the launch asked for has come in with an open contest
    // (the server's contests follow its clock), which on a busy machine may or may not be the case yet.
    auto types = page->menuView()->rowFunctionTypes();
    if (!types.empty() && types.front() == 0) types.erase(types.begin());
    EXPECT_EQ(types, (std::vector<int32_t>{2, 4, 12, 5}));
    page->menuView()->removeView();

    auto lines = run("recordings share 小红帽 fax\n");
    EXPECT_NE(lines.back().find("TARGET is"), std::string::npos) << lines.back();
    ASSERT_EQ(run("recordings share 小红帽\n").back(), "ok");
    EXPECT_TRUE(MWShareView::sharedInstance()->superview()) << "the panel stays open";
    ASSERT_TRUE(record->localShareWebUrl()) << "uploaded to the share endpoint first";
    MWShareView::sharedInstance()->dismiss();
    ASSERT_EQ(run("recordings share 小红帽 qrcode\n").back(), "ok");
}

} // namespace recording_page_commands_test
