#include "app/recording/page/MWPersonalViewController.h"

#include <algorithm>

#include "app/foundation/CDRecord.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/core/Files.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"

namespace {

using upload_test::bytesOf;

class MWPersonalViewControllerTest : public UploadTestHome {
protected:
    std::shared_ptr<MWPersonalViewController> openPage() {
        auto page = std::make_shared<MWPersonalViewController>();
        page->view(); // loads: the list is read from the store
        return page;
    }
    static std::vector<std::string> names(const std::vector<std::shared_ptr<CDRecord>>& records) {
        std::vector<std::string> out;
        for (const auto& r : records)
            out.push_back(r->display_name().value_or("-"));
        return out;
    }
};

TEST_F(MWPersonalViewControllerTest, RowsComeFromTheStoreTodayFirstWithTheirSyncTypeAndLook) {
    struct Case {
        const char* name;
        double createdAgo; // seconds before now
        std::optional<int64_t> state;
        bool converted;
        bool onServer;      // audio_hasShared set
        int64_t gameID;     // storedGameID
        bool withServiceID; // upload_GWService_ID
        int32_t sync;
        std::optional<std::string> indicator;
        std::string status;
    };
    // The test clock is 04:00 UTC: up to 1000 s back is today, 2 days back another UTC day.
    const Case cases[] = {
        {"新的", 600, std::nullopt, true, false, 0, false, 2, std::nullopt, "未上传"},
        {"上传了", 700, int64_t{5}, true, true, 0, true, 4, std::nullopt, "已上传"},
        {"参赛了", 800, int64_t{5}, true, true, 3, true, 4, std::nullopt, "已参赛"},
        {"没保存", 900, int64_t{0}, false, false, 0, false, 2, std::string("保存失败"), ""},
        {"上传中", 1000, int64_t{1}, true, false, 0, false, 2, std::string("上传0%"), ""},
        {"前天", 2 * 86400, int64_t{0}, true, false, 0, false, 2, std::nullopt, "未上传"},
    };
    // Created in an order that is not the list's: the oldest first, the newest last.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
        auto r = makeRecord(it->name, bytesOf(1000, 1), 75);
        r->setCreate_ts(kNoon - it->createdAgo);
        if (it->state) r->setUploadState(*it->state);
        r->setHasConvertMp3(it->converted);
        if (it->onServer) r->setAudio_hasShared(int64_t{1});
        r->setStoredGameID(it->gameID);
        if (it->withServiceID) {
            r->setUpload_GWService_ID("77");
            r->setUpdate_ts(std::nullopt);
        }
    }
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    auto page = openPage();
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(c.name);
    ASSERT_EQ(names(page->allRecords()), expected);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& record = page->allRecords()[i];
        const auto look = MWRecordRows::rowLook(*record);
        EXPECT_EQ(record->cloudSyncType(), cases[i].sync) << cases[i].name;
        EXPECT_EQ(look.indicator, cases[i].indicator) << cases[i].name;
        EXPECT_EQ(look.status, cases[i].status) << cases[i].name;
        if (!look.indicator) {
            EXPECT_EQ(look.timeLength, "01:15") << cases[i].name;
        }
    }
}

TEST_F(MWPersonalViewControllerTest, ARecordingOfTodayComesFirstEvenWhenAnOlderDayIsDatedLater) {
    auto tomorrow = makeRecord("明天", bytesOf(10, 1));
    tomorrow->setCreate_ts(kNoon + 86400); // the device clock was set back
    auto today = makeRecord("今天", bytesOf(10, 2));
    today->setCreate_ts(kNoon - 60);
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    EXPECT_EQ(names(openPage()->allRecords()), (std::vector<std::string>{"今天", "明天"}));
}

TEST_F(MWPersonalViewControllerTest, CloudSyncTypesFollowTheServerStamps) {
    struct Case {
        std::optional<double> update;
        std::optional<double> server;
        bool fileThere;
        int32_t sync;
    };
    const Case cases[] = {
        {kNoon, kNoon, true, 4},        // in step, file kept
        {kNoon, kNoon, false, 3},       // in step, nothing local
        {kNoon + 5, kNoon, true, 1},    // renamed after the upload
        {std::nullopt, kNoon, true, 3}, // no local stamp
    };
    for (const auto& c : cases) {
        auto r = makeRecord("同步", c.fileThere ? std::optional<std::string>(bytesOf(10, 1)) : std::nullopt);
        r->setUpdate_ts(c.update);
        r->setServer_update_ts(c.server);
        EXPECT_EQ(MWRecordRows::cloudSyncType(*r), c.sync);
        core::files::remove(*r->audio_path());
        r->deleteSelf();
    }
}

TEST_F(MWPersonalViewControllerTest, MenusOfferWhatTheRecordingsStateAllows) {
    struct Case {
        int open;
        bool server;
        int64_t game;
        int type;
        std::vector<int> active;
    };
    const Case cases[] = {
        {1, false, 0, 4, {0, 2, 4, 12, 5}}, {2, true, 0, 5, {2, 12, 5}}, {1, true, 3, 6, {2, 12, 5}},
        {0, false, 0, 7, {2, 4, 12, 5}},    {0, true, 5, 8, {2, 12, 5}},
    };
    for (const auto& c : cases) {
        const int type = MWRecordRows::menuType(c.open, c.server, c.game);
        EXPECT_EQ(type, c.type);
        std::vector<int> active;
        for (const auto& e : MWRecordRows::menuEntries(type))
            if (e.active) {
                active.push_back(e.functionType);
            }
        EXPECT_EQ(active, c.active) << "type " << type;
    }
    const auto contest = MWRecordRows::menuEntries(6);
    EXPECT_EQ(contest[0].text, "已参赛");
    EXPECT_EQ(contest[2].text, "上传");
}

TEST_F(MWPersonalViewControllerTest, TappingARowPausesOrQueuesByItsUploadState) {
    struct Case {
        int64_t before;
        int64_t after;
        bool queued;
    };
    const Case cases[] = {{2, 3, true}, {4, 3, true}, {6, 3, true}, {3, 2, false}, {1, 2, false}};
    auto page = openPage();
    for (const auto& c : cases) {
        MWUploadManager::destorySharedInstance();
        auto r = makeRecord("点一下", bytesOf(1000, 1));
        if (c.before == CDRecord::kUploading || c.before == CDRecord::kUploadWaiting)
            manager()->addOneUploadActionToQueue(r);
        r->setUploadState(c.before);
        page->recordSectionSelected(r);
        EXPECT_EQ(r->uploadState(), c.after) << c.before;
        EXPECT_EQ(manager()->isOneRecordUploading(r), c.queued) << c.before;
        manager()->pauseUploadAction(r);
        r->deleteSelf();
    }
}

TEST_F(MWPersonalViewControllerTest, RenameChecksTheNormalisedNameAndMovesTheFile) {
    auto taken = makeRecord("小红帽", bytesOf(100, 1));
    auto mine = makeRecord("三只小猪", bytesOf(100, 2));
    auto page = openPage();
    for (const char* refused : {"小 红帽", "小\xE2\x80\x86红帽 ", "三只小猪", "blue", "a/b"})
        EXPECT_FALSE(page->renameRecord(mine, refused)) << refused;
    EXPECT_EQ(mine->display_name(), "三只小猪");

    const std::string oldPath = *mine->audio_path();
    ASSERT_TRUE(page->renameRecord(mine, " 龟 兔 "));
    ASSERT_TRUE(waitFor([&] { return page->recordNamed("龟兔") != nullptr; }));
    auto renamed = page->recordNamed("龟兔");
    EXPECT_EQ(renamed->audio_fileName(), MWStoryRecorder::mp3FileName("龟兔", kNoon));
    EXPECT_FALSE(core::files::exists(oldPath));
    EXPECT_EQ(core::files::readAll(*renamed->audio_path()).value_or(""), bytesOf(100, 2));

    // All spaces: the lowest free default name.
    auto third = makeRecord("我的故事01", bytesOf(100, 3));
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    ASSERT_TRUE(page->renameRecord(taken, "  "));
    ASSERT_TRUE(waitFor([&] { return page->recordNamed("我的故事02") != nullptr; }));
}

TEST_F(MWPersonalViewControllerTest, DeleteCancelsTheRunningUploadRemovesTheFilesAndOnlyThatRow) {
    // Two recordings under one file name: removing the row "by file name" would hit the wrong one.
    auto running = makeRecord("正在传", bytesOf(200000, 1));
    auto twin = makeRecord("同名", bytesOf(1000, 2));
    auto next = makeRecord("下一个", bytesOf(30000, 3));
    ASSERT_TRUE(twin->setAudio_fileName(*running->audio_fileName()));
    running->setCreate_ts(kNoon - 30);
    twin->setCreate_ts(kNoon - 100);
    next->setCreate_ts(kNoon - 200);
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    auto page = openPage();
    manager()->addOneUploadActionToQueue(running);
    manager()->addOneUploadActionToQueue(next);
    ASSERT_TRUE(manager()->isOneRecordUploading(running));
    const std::string file = *running->audio_path();

    page->deleteLocal(running);
    EXPECT_FALSE(manager()->isOneRecordUploading(running));
    EXPECT_FALSE(core::files::exists(file));
    EXPECT_EQ(names(page->allRecords()), (std::vector<std::string>{"同名", "下一个"}));
    ASSERT_TRUE(waitForIdleQueue());
    ASSERT_EQ(successes_.size(), 1u);
    EXPECT_EQ(successes_[0], next);
    EXPECT_EQ(CDRecord::count(), 2u);
}

// The upload queue's failure report: the message says which failed, in the middle of the screen, over the
// upload alert that the page leaves up (it lies in the same middle: under it the message would never show).
TEST_F(MWPersonalViewControllerTest, AFailedUploadSaysSoInTheMiddleOfTheScreen) {
    struct Case {
        int32_t gameID;
        const char* toast;
        int32_t gameIDAfter;
    };
    for (const Case& c : {Case{0, "上传失败", 0}, Case{3, "参赛失败", 0}}) {
        SCOPED_TRACE(c.toast);
        ui::Application::reset();
        auto record = makeRecord("故事" + std::to_string(c.gameID), bytesOf(1000, 1));
        record->setGameID(c.gameID);
        auto page = openPage();
        page->showUploadAlertView();
        ASSERT_TRUE(page->uploadAlert() && page->uploadAlert()->isShowing());
        page->uploadManagerFailed(record, core::Error{"com.garrow.service", -1, "failed"});
        const auto& toasts = ui::Application::shared().visibleToasts();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0]->text(), c.toast);
        EXPECT_EQ(toasts[0]->center(), (ui::Point{160, 240}));
        EXPECT_EQ(record->gameID(), c.gameIDAfter);
        // Drawn over the alert: inside the toast, left of its text, the screen shows the toast's dark face.
        EXPECT_TRUE(page->uploadAlert()->isShowing()) << "the page leaves the alert up";
        const ui::Rect face = toasts[0]->frame();
        auto screen = ui::Renderer::renderScreen(1.0);
        ASSERT_TRUE(screen);
        const uint32_t pixel = screen->pixel(static_cast<int>(face.x()) + 5, static_cast<int>(face.midY()));
        EXPECT_LT((pixel >> 16) & 0xFF, 100u) << std::hex << pixel;
    }
}

TEST(MWRecordRowsTest, DefaultNamesTakeTheLowestFreeNumber) {
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "我的故事01"},
        {{"我的故事01", "我的故事3"}, "我的故事02"},
        {{"我的故事1", "我的故事02", "我的故事x", "我的故事"}, "我的故事03"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MWRecordRows::defaultName(c.names), c.expected);
}

} // namespace
