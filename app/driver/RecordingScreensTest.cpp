// The command mode's recording road against the content server: record a few seconds, choose a music the
// server lists (downloaded, a 22050 Hz mono file, turned into PCM and mixed), save it and open its local
// play page; and what the commands refuse.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheHelper.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/CDRecord.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWShowAllDownloaAlert.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/page/MWNewRecordChooseView.h"
#include "app/recording/screens/MWNewRecordComfirmPlayView.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "platform/core/Files.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/ui/testing/TestDriver.h"

namespace recording_screens_test {

class RecordingCommandTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        media::AudioRecorder::setDefaultInputSource(std::make_shared<media::ToneInputSource>(440.0, 0.5));
        MWStoryRecorder::destroyInstanceForTesting();
    }
    void TearDown() override {
        auto recorder = MWStoryRecorder::sharedInstance();
        EXPECT_TRUE(core::RunLoop::main()->runUntil([&] { return recorder->conversionsRunning() == 0; },
                                                    std::chrono::seconds(60)));
        if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
        core::RunLoop::main()->runUntilIdle();
        MWStoryRecorder::destroyInstanceForTesting();
        media::AudioRecorder::setDefaultInputSource(nullptr);
        // The toasts and the download alert are shared: nothing of this case may show in the next.
        MWDownLoadAlertView::destroySharedAlertView();
        MWShowAllDownloaAlert::destroySharedInstance();
        CommandServerTest::TearDown();
    }
};

TEST_F(RecordingCommandTest, RecordChooseAMusicSaveAndPlay) {
    launchLater();
    // The music list arrives at launch.
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [] {
            ui::TestDriver::advance(0.1, 0.05);
            return core::files::exists(MWRecordBgMusicManager::musicsPlistPath());
        },
        std::chrono::seconds(20)));
    auto lines = run("record start\nopen record\nrecord stop\nrecord start\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "failed: record start: the recording screen is not on top (open record first)");
    EXPECT_EQ(lines[2], "ok");
    EXPECT_EQ(lines[3], "failed: record stop: not recording");
    EXPECT_EQ(lines[4], "ok");
    ui::TestDriver::advance(4.2); // the tests' clock is manual: the recording runs as it moves
    lines =
        run("record stop\nrecord music 1\nrecord save 小红帽\nrecord save 大灰狼\nopen recordplay 小红帽\n"
            "open recordplay 大灰狼\n");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "ok");
    EXPECT_EQ(lines[2], "ok") << "music 1 downloaded, turned into PCM and mixed";
    EXPECT_EQ(lines[3], "ok");
    // The save pushed the after-save screen over the confirm screen: a second save cannot reach it.
    EXPECT_EQ(lines[4], "failed: record save: the confirm screen is not on top (record stop first)");
    EXPECT_EQ(lines[5], "ok");
    EXPECT_EQ(lines[6], "failed: open recordplay: no saved recording is named \"大灰狼\"");

    ASSERT_EQ(CDRecord::count(), 1u);
    auto record = CDRecord::getOrderedByCreateTime().front();
    EXPECT_EQ(record->display_name(), "小红帽");
    EXPECT_EQ(record->audio_duration(), 4);
    EXPECT_TRUE(record->hasConvertMp3().value_or(false));
    const auto bytes = core::files::readAll(record->audio_path().value_or(""));
    ASSERT_TRUE(bytes);
    auto pcm = media::Mp3Decoder::decodeAll(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    ASSERT_TRUE(pcm);
    EXPECT_NEAR(pcm->duration(), 4.2, 0.3);
    EXPECT_TRUE(core::files::isRegularFile(MWRecordBgMusicManager::bgMusicFolder() + "/森林"))
        << "the downloaded music kept as PCM";

    auto page = std::dynamic_pointer_cast<MWNewRecordLocalPlayView>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->navView()->text(), "小红帽");
    EXPECT_EQ(page->currentRecord()->objectID(), record->objectID());
    EXPECT_TRUE(page->uploadButton()->isEnabled());
    page->stopStory();
}

// The buttons whose word is drawn in their picture answer to that word: the record button ("录音", then
// "完成") and the after-save screen's contest button ("参赛"); the confirm screen's "重录" sits right of
// its back arrow, not over it.
TEST_F(RecordingCommandTest, PictureButtonsOfTheRecordingRoadAnswerToTheirWords) {
    launchLater();
    // The open contest of the sample data is cached at launch; the after-save screen lists it.
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [] {
            ui::TestDriver::advance(0.1, 0.05);
            auto list = BGVCacheHelper::getMatchList();
            return list && !list->matchList.empty();
        },
        std::chrono::seconds(20)));
    ui::TestDriver::advance(3.0, 0.05); // the splash leaves
    auto lines = run("open record\ntap 录音\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "ok");
    ui::TestDriver::advance(4.2);
    lines = run("tap 完成\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto confirm = std::dynamic_pointer_cast<MWNewRecordComfirmPlayView>(top());
    ASSERT_NE(confirm, nullptr) << "the record button finished the recording";
    auto back = confirm->navView()->backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentTitle(), "重录");
    back->layoutIfNeeded();
    EXPECT_GE(back->titleLabel()->frame().minX(), MWNewRecordNavView::kCustomBackLeftCap)
        << "the title starts after the arrow the picture's left cap keeps";
    EXPECT_LE(back->titleLabel()->frame().maxX(), back->bounds().width());

    lines = run("record save 小兔\ntap 参赛\n");
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[1], "ok");
    auto afterSave = std::dynamic_pointer_cast<MWNewRecordChooseView>(top());
    ASSERT_NE(afterSave, nullptr);
    ASSERT_FALSE(afterSave->items().empty());
    EXPECT_EQ(lines[2], "ok");
    // Four seconds are too short for a contest: the join button's own answer.
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert) << "the tap reached the join button";
    EXPECT_EQ(alert->title(), MWNewRecordChooseView::kTooShortTitle);
    alert->dismissWithClickedButtonIndex(0, false);
}

} // namespace recording_screens_test
