// The after-save screen's road in the running app (the real start-up and its hand-offs, the content
// server): a recording uploaded to the baby show from there can still enter a contest by the contest row's
// "参赛", found by its word. The server's copy is entered (the short join, or the change of that copy),
// not uploaded a second time, and the recording then reads as an entry everywhere: "已参赛" in its row,
// its play page's join over.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/join/MWSaveAndActivityObject.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/CDRecord.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/page/MWNewRecordChooseView.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/page/MWRecordCell.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/ContestJoinServant.h"
#include "testing/content-server/UploadServant.h"

namespace after_save_contest_entry_test {

using content_server::ContestCatalogue;
using content_server::ContestJoinServant;
using content_server::UploadServant;

class AfterSaveContestEntryTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        UploadServant::shared().reset();
        ContestJoinServant::shared().reset();
        media::AudioRecorder::setDefaultInputSource(std::make_shared<media::ToneInputSource>(440.0, 0.5));
        MWStoryRecorder::destroyInstanceForTesting();
        MWUploadManager::destorySharedInstance();
        MWSaveAndActivityObject::destoryInstance();
    }
    // Signed in, with a nickname for the entry's author (after the launch, which reads the account anew).
    static void signIn() {
        upload_test::signIn();
        upload_test::setBabyName(std::string("小明"));
    }
    void TearDown() override {
        auto recorder = MWStoryRecorder::sharedInstance();
        EXPECT_TRUE(core::RunLoop::main()->runUntil([&] { return recorder->conversionsRunning() == 0; },
                                                    std::chrono::seconds(60)));
        if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
        ui::TestDriver::advance(5.0); // a toast on screen runs its course
        MWDownLoadAlertView::destroySharedAlertView();
        MWSaveAndActivityObject::destoryInstance();
        MWUploadManager::destorySharedInstance();
        MWStoryRecorder::destroyInstanceForTesting();
        media::AudioRecorder::setDefaultInputSource(nullptr);
        CommandServerTest::TearDown();
    }
    static bool runUntil(const std::function<bool()>& done) {
        return core::RunLoop::main()->runUntil(
            [&] {
                ui::TestDriver::advance(0.1, 0.05);
                return done();
            },
            std::chrono::seconds(30));
    }
};

TEST_F(AfterSaveContestEntryTest, AnUploadedRecordingEntersTheContestByItsJoinButton) {
    const int32_t contest = ContestCatalogue::kRunningContest;
    launchLater();
    signIn();
    // The open contest of the sample data is cached at launch; the after-save screen lists it.
    ASSERT_TRUE(runUntil([] {
        auto list = BGVCacheHelper::getMatchList();
        return list && !list->matchList.empty();
    }));
    ui::TestDriver::advance(3.0); // the splash leaves

    auto lines = run("open record\ntap 录音\n");
    ASSERT_EQ(lines.back(), "ok");
    ui::TestDriver::advance(12.2); // long enough for a contest
    lines = run("tap 完成\nrecord save 小兔\n");
    ASSERT_EQ(lines.back(), "ok");
    auto afterSave = std::dynamic_pointer_cast<MWNewRecordChooseView>(top());
    ASSERT_NE(afterSave, nullptr);
    auto record = afterSave->currentRecord();
    ASSERT_TRUE(runUntil([&] { return MWStoryRecorder::sharedInstance()->conversionsRunning() == 0; }));
    ASSERT_TRUE(record->hasConvertMp3().value_or(false));

    // Uploaded to the baby show, without a contest; its own baby-show page opens over the screen.
    lines = run("tap 上传到我的宝贝秀\n");
    ASSERT_EQ(lines.back(), "ok");
    ASSERT_TRUE(
        runUntil([&] { return record->uploadState() == CDRecord::kUploadDone && top() != afterSave; }));
    ASSERT_EQ(UploadServant::shared().uploads().size(), 1u);
    EXPECT_FALSE(UploadServant::shared().uploads()[0].envelope["request"].contains("gameid"));

    // Back on the after-save screen, its contest row's button answers to its word and enters the copy the
    // server holds.
    lines = run("back\ntap 参赛\n");
    ASSERT_EQ(lines.back(), "ok");
    ASSERT_EQ(top(), afterSave);
    // The coordinator enters the copy the server holds: by the short join, or, when the recording reads as
    // changed since its upload, by the change of that copy, which carries the contest.
    ASSERT_TRUE(runUntil([] {
        return ContestJoinServant::shared().joins().size() + UploadServant::shared().modifies().size() == 1;
    }));
    const core::Json entry = ContestJoinServant::shared().joins().empty()
                                 ? UploadServant::shared().modifies()[0]
                                 : ContestJoinServant::shared().joins()[0]["request"];
    EXPECT_EQ(entry["gameid"], contest);
    if (entry.contains("story")) {
        EXPECT_EQ(entry["story"]["id"], record->upload_GWService_ID().value_or(""));
    }
    ASSERT_TRUE(runUntil([&] { return record->storedGameID().value_or(0) == contest; }));
    EXPECT_EQ(UploadServant::shared().uploads().size(), 1u) << "no second copy on the baby show";
    EXPECT_FALSE(afterSave->waitingAlert());

    // The recordings page reads it as an entry, and its play page offers no second entry.
    lines = run("open recordings\n");
    ASSERT_EQ(lines.back(), "ok");
    auto page = std::dynamic_pointer_cast<MWPersonalViewController>(top());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->cells().size(), 2u);
    EXPECT_EQ(page->cells()[1]->verifyLabel()->text(), "已参赛");
    lines = run("open recordplay 小兔\n");
    ASSERT_EQ(lines.back(), "ok");
    auto play = std::dynamic_pointer_cast<MWNewRecordLocalPlayView>(top());
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->joinButton()->isEnabled());
    EXPECT_EQ(play->joinButton()->currentTitle(), "已参赛");
    play->stopStory();
}

} // namespace after_save_contest_entry_test
