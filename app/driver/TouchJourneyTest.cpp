// A parent's way through the app by touch alone, from the real start-up against the content server: sign
// in from the My tab, record a story, save and name it, enter it into the running contest from the screen
// after saving, and find it on the own baby-show page. Every step is a tap (or typing into the dialog that
// asks for the name) where a finger would land: a step that only a command could reach fails here.
#include <gtest/gtest.h>

#include "app/account/MWAccountCommonMethod.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/GWStore.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/recording/page/MWUploadActivityCell.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/UploadServant.h"

namespace touch_journey_test {

class TouchJourneyTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        MWUploadManager::destorySharedInstance();
        // The child speaks: a steady tone in place of the microphone.
        media::AudioRecorder::setDefaultInputSource(std::make_shared<media::ToneInputSource>(330.0, 0.4));
    }
    void TearDown() override {
        ui::TestDriver::advance(5.0);
        MWUploadManager::destorySharedInstance();
        media::AudioRecorder::setDefaultInputSource(nullptr);
        CommandServerTest::TearDown();
    }
    // Runs the lines and expects every one of them to answer "ok". The command mode's waits are real time
    // (for the network); the screens' own timers run on the test clock, moved on by advance().
    static void taps(const std::string& lines) {
        const auto replies = run(lines);
        for (const auto& reply : replies) {
            EXPECT_EQ(reply.rfind("failed", 0), std::string::npos) << reply << "\nin:\n" << lines;
        }
    }
    void tapThenAdvance(const std::string& target, double seconds) {
        taps("tap " + target + "\n");
        advance(seconds);
    }
    // Whether a view shows the text once the network has answered (real time, at most 30 s).
    static bool shows(const std::string& text) {
        return core::RunLoop::main()->runUntil([&] { return ui::TestDriver::findView(text) != nullptr; },
                                               std::chrono::seconds(30));
    }
    static std::shared_ptr<CDRecord> recordingNamed(const std::string& name) {
        for (const auto& record : CDRecord::getOrderedByCreateTime()) {
            if (record->display_name() == name) return record;
        }
        return nullptr;
    }
};

TEST_F(TouchJourneyTest, SignInRecordUploadAndEnterTheContestByTapsAlone) {
    launchLater();
    advance(4); // the splash goes
    ASSERT_FALSE(MWAccountCommonMethod::isLogin());

    // Sign in: the My tab's guest avatar opens the provider's page; its button approves.
    taps("tab 3\n");
    advance(0.5);
    tapThenAdvance("未登录", 0.5);
    ASSERT_TRUE(shows("授权并登录"));
    tapThenAdvance("授权并登录", 0.5);
    ASSERT_TRUE(core::RunLoop::main()->runUntil([] { return MWAccountCommonMethod::isLogin(); },
                                                std::chrono::seconds(30)));
    advance(1);

    // Record twelve seconds (a contest takes ten or more), stop, save and name it.
    tapThenAdvance("本地录音", 1);
    tapThenAdvance("点击这里讲个故事", 1);
    tapThenAdvance("1", 12); // the record button: start
    tapThenAdvance("1", 1);  // the same button, now "done"
    tapThenAdvance("保存", 1);
    taps("type 小猫钓鱼\ntap 完成\n");
    // The name is stored by the work queue.
    std::shared_ptr<CDRecord> record;
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return (record = recordingNamed("小猫钓鱼")) != nullptr; }, std::chrono::seconds(30)));
    // The MP3 is made on a conversion thread; the screen after saving follows it.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return record->hasConvertMp3().value_or(false); },
                                                std::chrono::seconds(30)));
    advance(1);

    // The screen after saving lists the running contest; its join button uploads the story into it.
    std::shared_ptr<ui::Button> join;
    for (const auto& row : ui::TestDriver::findAll<MWUploadActivityCell>()) {
        join = row->joinButton();
    }
    ASSERT_TRUE(join) << "no contest row on the screen after saving";
    ASSERT_TRUE(ui::TestDriver::tap(join));
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] { return record->uploadState() == CDRecord::kUploadDone; }, std::chrono::seconds(30)));
    const auto uploads = content_server::UploadServant::shared().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].envelope["request"]["gameid"], record->gameID());
    EXPECT_NE(record->gameID(), 0);

    // The story is on the own baby-show page, reached from the baby-show tab's own tile.
    advance(2);
    taps("tab 2\n");
    // The tab's first showing loads its lists under a waiting view; the tiles take taps once it is gone.
    const auto waiting = [] {
        for (const auto& view : ui::TestDriver::findAll<MWNewLoadingView>()) {
            if (ui::TestDriver::isVisible(*view)) return true;
        }
        return false;
    };
    for (int i = 0; i < 300 && waiting(); ++i) {
        advance(0.1);
        core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(waiting());
    tapThenAdvance("9802", 1);
    EXPECT_TRUE(shows("小猫钓鱼"));
}

} // namespace touch_journey_test
