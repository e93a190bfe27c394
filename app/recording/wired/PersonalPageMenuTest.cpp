// The recordings page's row menu: the actions behind its entries, with the network, sign-in, photo-wall and
// length rules; the upload panel; and a delete that stops the recording's MP3 conversion.
#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>

#include "app/account/MWAccountNotifications.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/contest/join/MWActivityChooseView.h"
#include "app/contest/join/MWContestJoinHandOffs.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/foundation/CDPhoto.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/page/MWRecordCell.h"
#include "app/recording/page/PersonalPageTestSupport.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/media/AudioFile.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using upload_test::bytesOf;

// Calls the recordings page's menu actions directly or through taps and checks what follows:
// alerts, toasts, the upload queue, stored files and the navigation stack. Records are made in the
// store first, and reloadRecords then brings them into the page's rows. Contest entries leave the
// page through a static join handler, which a case replaces with a counter, a list of names or the
// real chooser. Network state, the join handler and the recorder instance are process-wide, so
// TearDown puts them back, and it waits for conversion threads before it destroys the recorder.
class PersonalPageMenuTest : public PersonalPageTestHome {
protected:
    void SetUp() override {
        PersonalPageTestHome::SetUp();
        installRecordingHooks();  // the contest list and the contest screens the back returns to
        installFoundationHooks(); // the contest cache's store, as at launch
        // Comes last, so that the hooks are already installed when the page loads.
        showPage();
    }
    void TearDown() override {
        // The cases' handlers capture local variables by reference, and those are gone once the
        // test body has returned. The handler is dropped before closePage and the main loop can
        // reach it.
        MWPersonalViewController::setJoinHandler({});
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        closePage();
        // A conversion thread can outlive the case that started it. The recorder is destroyed
        // after the wait, so that a thread still running does not lose it.
        core::RunLoop::main()->runUntil([] { return MWStoryRecorder::conversionThreadsAlive() == 0; },
                                        std::chrono::seconds(60));
        MWStoryRecorder::destroyInstanceForTesting();
        PersonalPageTestHome::TearDown();
    }
    // The contest list cached with one contest open now (id 7, its activity 70).
    void storeOpenContest() {
        auto list = std::make_shared<MWGVData>();
        auto contest = std::make_shared<MWMatchData>();
        contest->ID = 7;
        contest->activityId = 70;
        contest->title = std::string("春天的故事");
        // The contest runs from an hour before kNoon to an hour after it, so it counts as open at
        // the tests' noon.
        contest->beginTime = kNoon - 3600;
        contest->endTime = kNoon + 3600;
        list->matchList.push_back(contest);
        bool stored = false;
        BGVCacheHelper::setMatchList(list, [&](const core::Status&) { stored = true; });
        // The list is stored asynchronously, and the callback writes to a local variable, so the
        // method has to wait for it. A failed ASSERT leaves only this helper, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor([&] { return stored; }));
    }
    // One saved photo is enough for the page to count the user as having a photo wall.
    static void addWallPhoto() {
        auto photo = CDPhoto::createNewObject();
        photo->setPhotoID(int64_t{1});
        photo->setIndex(int64_t{0});
        ASSERT_TRUE(CDPhoto::saveCurrentContext());
    }
    static std::shared_ptr<ui::AlertView> topAlert() { return ui::Application::shared().topAlert(); }
    static std::string alertText() {
        auto alert = topAlert();
        return alert ? alert->title() + "|" + alert->message() : "";
    }
    // Index -1 belongs to no button, so none of an alert's choices is taken. The loop clears
    // alerts stacked on each other, and it relies on the dismissal without animation taking the
    // alert off the top at once.
    static void closeAlerts() {
        while (auto alert = topAlert())
            alert->dismissWithClickedButtonIndex(-1, false);
    }
    // Looks in the queue and among the finished uploads, because a quick upload may already have
    // left the queue when a case asks.
    bool queued(const std::shared_ptr<CDRecord>& record) const {
        for (const auto& action : manager()->uploadActions())
            if (action->record() == record) return true;
        return successes_.end() != std::find(successes_.begin(), successes_.end(), record);
    }
};

TEST_F(PersonalPageMenuTest, TheMenuOffersTheRecordingsEntriesAndItsChoiceRunsTheAction) {
    auto local = makeRecord("本地", bytesOf(1000, 1));
    auto uploaded = makeRecord("上传了", bytesOf(1000, 2));
    // The shared mark alone turns function 4 into 13 in the second place of the menu. No contest
    // is cached in this case, so neither menu begins with a contest entry.
    uploaded->setAudio_hasShared(int64_t{1});
    page_->reloadRecords();
    page_->popMenu(uploaded);
    EXPECT_EQ(page_->menuView()->rowFunctionTypes(), (std::vector<int32_t>{2, 13, 12, 5}));
    page_->popMenu(local);
    ASSERT_EQ(page_->menuView()->rowFunctionTypes(), (std::vector<int32_t>{2, 4, 12, 5}));
    EXPECT_EQ(page_->menuView()->title(), "本地");

    // "删除" (the last row): the menu closes, then the confirmation comes.
    auto menu = page_->menuView();
    menu->didSelectRowAtIndexPath(*menu->tableView(), ui::IndexPath{0, 3});
    ui::TestDriver::advance(1.0);
    ASSERT_EQ(alertText(), "录音删除|确定要删除吗？");
    topAlert()->clickButtonAtIndex(1);
    // Of the two recordings the uploaded one remains. The deleted one loses its file as well as
    // its row.
    EXPECT_EQ(page_->allRecords().size(), 1u);
    EXPECT_FALSE(core::files::exists(*local->audio_path()));
}

// Removes one obstacle at a time: first the network, then the missing photo wall, then the
// sign-in. Each refusal must leave the recording out of the queue, and the last one must also be
// remembered.
TEST_F(PersonalPageMenuTest, UploadNeedsANetworkASignInAndAPhotoWall) {
    auto record = makeRecord("上传", bytesOf(20000, 3));

    net::Reachability::setNetworkStatus(net::NotReachable);
    page_->recordPopMenuUpload(record);
    EXPECT_EQ(alertText(), "网络读取失败|当前无网络，请联网后重试。");
    closeAlerts();
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);

    page_->recordPopMenuUpload(record);
    EXPECT_EQ(alertText(), "|添加照片墙才能使用哦") << "signed in without a photo wall";
    closeAlerts();
    EXPECT_FALSE(queued(record));

    // With the photo wall in place, being signed out is the one thing left that can stop the
    // upload.
    addWallPhoto();
    upload_test::signIn(false);
    page_->recordPopMenuUpload(record);
    EXPECT_TRUE(page_->isNeedToExecuteUpload()) << "signed out: the sign-in comes first";
    EXPECT_FALSE(queued(record));
    // Clears whatever the sign-in step put up, so that the top alert read further down is the
    // upload panel.
    closeAlerts();

    // The sign-in succeeded: the upload goes on, with its panel following the progress to the end.
    upload_test::signIn(true);
    // The signed-in state alone does not resume anything; the page goes on when this notification
    // arrives. It clears its flag then, so the pending upload is started once.
    core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
    EXPECT_FALSE(page_->isNeedToExecuteUpload());
    ASSERT_TRUE(page_->uploadAlert());
    EXPECT_TRUE(page_->uploadAlert()->isShowing());
    EXPECT_EQ(topAlert()->title(), "上传中");
    ASSERT_TRUE(waitForIdleQueue());
    ASSERT_EQ(successes_.size(), 1u);
    EXPECT_FALSE(page_->uploadAlert()->isShowing()) << "at 100% the panel closes itself";
    EXPECT_EQ(page_->uploadAlert()->progressText(), "100%");
}

TEST_F(PersonalPageMenuTest, TheUploadPanelsCancelPausesTheUpload) {
    addWallPhoto();
    auto record = makeRecord("暂停", bytesOf(20000, 4));
    // Keeps the upload from finishing, so that the panel is still up and the recording still
    // uploading when the cancel button is pressed.
    uploads().holdUploads(true);
    page_->recordPopMenuUpload(record);
    ASSERT_TRUE(page_->uploadAlert() && page_->uploadAlert()->isShowing());
    ASSERT_TRUE(manager()->isOneRecordUploading(record));
    topAlert()->clickButtonAtIndex(0); // "取消"
    EXPECT_FALSE(page_->uploadAlert()->isShowing());
    EXPECT_FALSE(manager()->isOneRecordUploading(record)) << "the upload was taken off the queue";
    // Lets the server answer again, so that the hold does not last into the teardown.
    uploads().holdUploads(false);
}

TEST_F(PersonalPageMenuTest, ARecordingStillBeingSavedIsNeitherUploadedSharedNorEntered) {
    addWallPhoto();
    int joins = 0;
    MWPersonalViewController::setJoinHandler(
        [&](const std::shared_ptr<CDRecord>&, MWPersonalViewController&) { ++joins; });
    // Thirty seconds, a name and a photo wall satisfy the other rules, so the unfinished MP3 is
    // what stops all three actions. The case also requires that no alert appears.
    auto record = makeRecord("保存中", bytesOf(20000, 5), 30);
    record->setHasConvertMp3(false);
    page_->recordPopMenuUpload(record);
    page_->recordPopMenuShare(record);
    page_->recordPopMenuActivity(record);
    EXPECT_FALSE(queued(record));
    EXPECT_TRUE(uploads().shares().empty());
    EXPECT_EQ(joins, 0);
    EXPECT_FALSE(topAlert());
}

TEST_F(PersonalPageMenuTest, AContestEntryIsHandedOnOnlyAfterThePagesChecks) {
    std::vector<std::string> joined;
    MWPersonalViewController::setJoinHandler(
        [&](const std::shared_ptr<CDRecord>& r, MWPersonalViewController&) {
            joined.push_back(r->display_name().value_or(""));
        });
    auto record = makeRecord("比赛", bytesOf(20000, 6), 9);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string alert;
    };
    // The rows build on each other: the photo and the name stay once they are set, so their order
    // is the order of the page's checks and must be kept. The recording is nine seconds long from
    // the start, yet the length is refused last, after the network, the photo wall and the name.
    const Case cases[] = {
        {"no network", [] { net::Reachability::setNetworkStatus(net::NotReachable); },
         "网络读取失败|当前无网络，请联网后重试。"},
        {"no photo wall", [] {}, "|参加活动需要您设置照片墙"},
        {"no name",
         [&record] {
             addWallPhoto();
             record->setValue("display_name", store::Value()); // a recording saved without a name
         },
         "参加比赛需要您为录音起个名字|"},
        {"nine seconds", [&record] { ASSERT_TRUE(record->setDisplay_name("比赛")); },
         "无法参加比赛|参赛作品不能少于10秒，您可以将该作品上传“我的宝贝秀”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the network back in every round, so that the first row's offline state does not
        // hide the later checks.
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        c.arrange();
        page_->recordPopMenuActivity(record);
        EXPECT_EQ(alertText(), c.alert);
        EXPECT_TRUE(joined.empty());
        // The last alert stays open because its second button is pressed after the loop.
        if (std::string(c.name) != "nine seconds") closeAlerts();
    }
    // "上传" of the too-short alert runs the ordinary upload.
    topAlert()->clickButtonAtIndex(1);
    EXPECT_TRUE(queued(record));
    closeAlerts();
    ASSERT_TRUE(waitForIdleQueue());

    // Ten seconds is the shortest length let through; nine was refused above.
    auto longer = makeRecord("十秒", bytesOf(20000, 7), 10);
    page_->recordPopMenuActivity(longer);
    EXPECT_EQ(joined, std::vector<std::string>{"十秒"});
}

TEST_F(PersonalPageMenuTest, DeletingDuringTheMp3ConversionStopsItAndLeavesNoFile) {
    MWStoryRecorder::createRecordsFolder();
    const std::string stamp = "20140501120000000";
    const std::string raw = MWStoryRecorder::recordsPath() + "/" + stamp;
    media::PcmBuffer pcm;
    pcm.sampleRate = 11025;
    pcm.channels = 2;
    // 11025 samples a second for 600 seconds on 2 channels make 13,230,000 samples, about 26 MB of
    // 16-bit data.
    pcm.samples.assign(size_t(11025) * 600 * 2, int16_t{800}); // ten minutes: far from done when deleted
    ASSERT_TRUE(media::writeWav(raw, pcm, MWStoryRecorder::kPcmHeaderBytes));
    // Passing no MP3 bytes gives a recording without its file. The PCM file name set below is what
    // ties it to the raw recording that the conversion reads.
    auto record = makeRecord("转换中", std::nullopt, 600);
    record->setHasConvertMp3(false);
    ASSERT_TRUE(record->setPcm_fileName(stamp));
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    page_->reloadRecords();
    // Copied now, because the record is deleted before the path is checked.
    const std::string mp3 = *record->audio_path();

    page_->recordSectionSelected(record); // tapping an unconverted row starts its conversion
    ASSERT_TRUE(record->isConvertingMp3());
    // Waits for real progress, so that the delete meets a conversion in the middle of its work and
    // not one that has yet to begin.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return record->pcmConvertToMp3Progress() > 0; },
                                                std::chrono::seconds(20)));
    page_->deleteLocal(record);
    EXPECT_EQ(MWStoryRecorder::sharedInstance()->conversionsRunning(), 0);
    // The count of running conversions drops at once, but the thread may need longer to end. Until
    // it has, it could still write a file, so the file checks come after this wait.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([] { return MWStoryRecorder::conversionThreadsAlive() == 0; },
                                                std::chrono::seconds(60)));
    // Runs whatever the thread left for the main loop, so that a late completion would show up in
    // the checks below.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(core::files::exists(mp3));
    EXPECT_FALSE(core::files::exists(mp3 + ".converting"));
    EXPECT_FALSE(core::files::exists(raw));
    EXPECT_TRUE(page_->allRecords().empty());
}

TEST_F(PersonalPageMenuTest, RowsShowTheirDayOnceTheirStateAndOpenTheirMenu) {
    ASSERT_EQ(page_->cells().size(), 1u) << "an empty store: the invitation row only";
    EXPECT_FALSE(page_->cells()[0]->cellData());

    auto today = makeRecord("今天的", bytesOf(1000, 1), 75);
    auto alsoToday = makeRecord("也是今天", bytesOf(1000, 2), 5);
    // Twenty minutes earlier on the same day, so this row comes second; the next recording, two
    // days back, comes last.
    alsoToday->setCreate_ts(kNoon - 1200);
    auto older = makeRecord("前天的", bytesOf(1000, 3));
    older->setCreate_ts(kNoon - 2 * 86400);
    // An unconverted recording shows its indicator with the failed save in place of the length and
    // upload state.
    older->setHasConvertMp3(false);
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    page_->reloadRecords();
    auto cells = page_->cells();
    ASSERT_EQ(cells.size(), 4u);
    struct Row {
        const char* title;
        bool dateHidden;
        std::string shown; // the length and state, or the indicator's text
    };
    // Lengths are minutes and seconds: 75 seconds reads 01:15 and 5 seconds 00:05. The two rows of
    // today hide their date, the older one shows it.
    const Row rows[] = {
        {"今天的", true, "01:15 未上传"}, {"也是今天", true, "00:05 未上传"}, {"前天的", false, "保存失败"}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].title);
        // The invitation row takes index 0, so recording i sits in cell i + 1.
        const auto& cell = cells[i + 1];
        EXPECT_EQ(cell->title()->text(), rows[i].title);
        EXPECT_EQ(cell->isDateHidden(), rows[i].dateHidden);
        const std::string shown = cell->indicator()->isHidden()
                                      ? cell->timeLength()->text() + " " + cell->verifyLabel()->text()
                                      : cell->indicator()->label()->text();
        EXPECT_EQ(shown, rows[i].shown);
    }
    // The row with the failed save still opens its menu.
    ui::TestDriver::tap(cells[3]->popMenuBtn());
    ASSERT_TRUE(page_->menuView());
    EXPECT_EQ(page_->menuView()->title(), "前天的");
}

// A rename before the MP3 is complete would leave the recording unplayable: the conversion writes the MP3
// where it was told when it started, and the play page looks under the recording's new name.
TEST_F(PersonalPageMenuTest, ARecordingIsNotRenamedUntilItsMp3IsComplete) {
    MWStoryRecorder::createRecordsFolder();
    const std::string stamp = "20140501120000000";
    media::PcmBuffer pcm;
    pcm.sampleRate = 11025;
    pcm.channels = 2;
    // Three seconds of sound, 66,150 samples, so that this conversion can run to its end within
    // the case.
    pcm.samples.assign(size_t(11025) * 3 * 2, int16_t{800});
    ASSERT_TRUE(
        media::writeWav(MWStoryRecorder::recordsPath() + "/" + stamp, pcm, MWStoryRecorder::kPcmHeaderBytes));
    auto record = makeRecord("旧名字", std::nullopt, 3);
    record->setHasConvertMp3(false); // its first conversion was interrupted
    ASSERT_TRUE(record->setPcm_fileName(stamp));
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    page_->reloadRecords();

    // The menu's "重命名" says why instead of opening the dialog.
    page_->recordPopMenuModify(record);
    EXPECT_FALSE(page_->renameAlert());
    ASSERT_EQ(ui::Application::shared().visibleToasts().size(), 1u);
    EXPECT_EQ(ui::Application::shared().visibleToasts()[0]->text(), MWPersonalViewController::kSavingText);

    // The result is not asserted here. If the name were taken on, the wait lets it reach the list,
    // and the later check for the old name would then fail.
    if (page_->renameRecord(record, "新名字")) {
        ASSERT_TRUE(waitFor([&] { return page_->recordNamed("新名字") != nullptr; }));
    }
    // Fetched again, so that the steps below work on the object the page holds now.
    record = page_->allRecords().at(0);
    page_->recordSectionSelected(record); // the tap converts it again
    ASSERT_TRUE(record->isConvertingMp3());
    EXPECT_FALSE(page_->renameRecord(record, "又一个名字")) << "nor while the conversion runs";
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return record->hasConvertMp3().value_or(false); },
                                                std::chrono::seconds(30)));
    EXPECT_EQ(record->display_name(), "旧名字");
    EXPECT_TRUE(record->localExist()) << "the play page finds the MP3 under the recording's name";

    // Complete now: the rename goes through and the MP3 moves with it.
    ASSERT_TRUE(page_->renameRecord(record, "新名字"));
    // The rename returns before the list has the new name, so the file is looked up after the
    // wait.
    ASSERT_TRUE(waitFor([&] { return page_->recordNamed("新名字") != nullptr; }));
    EXPECT_TRUE(page_->recordNamed("新名字")->localExist());
}

// The contest subsystem's chooser tells the page what happened: a contest's detail page is pushed over the
// page and the chooser comes back with the page; tapping outside closes it for good.
// While a contest is open, "参加比赛" enters a recording that is only on the device; for a recording already
// on the server it is a dimmed entry that a tap leaves open and that starts nothing, and a recording that
// is in a contest offers "已参赛" the same way.
TEST_F(PersonalPageMenuTest, TappingTheContestEntryEntersOnlyARecordingNotYetOnTheServer) {
    addWallPhoto();
    // With an open contest in the cache the menus gain a contest entry in first place.
    ASSERT_NO_FATAL_FAILURE(storeOpenContest());
    std::vector<std::string> joined;
    MWPersonalViewController::setJoinHandler(
        [&](const std::shared_ptr<CDRecord>& r, MWPersonalViewController&) {
            joined.push_back(r->display_name().value_or(""));
        });
    auto local = makeRecord("本地的", bytesOf(20000, 1), 20);
    auto uploaded = makeRecord("上传的", bytesOf(20000, 2), 20);
    uploaded->setAudio_hasShared(int64_t{1});
    // An audio address together with contest id 7, the id of the cached contest, makes this a
    // recording that is already entered.
    auto entered = makeRecord("参赛的", bytesOf(20000, 3), 20);
    entered->setAudioUrl(std::string("http://127.0.0.1/entered.mp3"));
    entered->setStoredGameID(int64_t{7});
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    page_->reloadRecords();

    struct Case {
        std::shared_ptr<CDRecord> record;
        const char* entry;
        std::vector<int32_t> rows;
        std::vector<std::string> joined;
    };
    // The first number tells the contest entry's form: 0 can be chosen, 14 is dimmed and 16 means
    // already entered. The upload state in third place changes along with it, from 4 to 13 or 15.
    // The local recording comes last because joined is never cleared: the inert rows must leave it
    // empty.
    const Case cases[] = {
        {uploaded, "参加比赛", {14, 2, 13, 12, 5}, {}},
        {entered, "已参赛", {16, 2, 15, 12, 5}, {}},
        {local, "参加比赛", {0, 2, 4, 12, 5}, {"本地的"}},
    };
    for (const auto& c : cases) {
        const std::string name = c.record->display_name().value_or("");
        SCOPED_TRACE(name);
        // Finds the row by its record, so the case does not depend on the order in which the page
        // lists the three.
        std::shared_ptr<MWRecordCell> cell;
        for (const auto& row : page_->cells())
            if (row->cellData() == c.record) cell = row;
        ASSERT_TRUE(cell);
        ASSERT_TRUE(ui::TestDriver::tap(cell->popMenuBtn()));
        auto menu = page_->menuView();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->rowFunctionTypes(), c.rows);
        // The first entry, tapped (the row under the menu may show the same text).
        auto first = menu->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0});
        ASSERT_TRUE(first);
        EXPECT_TRUE(ui::TestDriver::isVisible(*first));
        EXPECT_EQ(std::static_pointer_cast<MWNewStoryMenuCell>(first)->txtlabel()->text(), c.entry);
        ASSERT_TRUE(ui::TestDriver::tap(first));
        ui::TestDriver::advance(1.0); // a chosen entry's menu slides away before the page hears of it
        EXPECT_EQ(joined, c.joined);
        const bool inert = c.joined.empty();
        EXPECT_EQ(menu->superview() != nullptr, inert) << "an inert entry leaves the menu open";
        if (inert) {
            // An inert entry does not close the menu, so it is removed by hand; otherwise it would
            // still cover the page when the next row's button is tapped.
            menu->removeView();
            ui::TestDriver::advance(1.0);
        }
    }
}

TEST_F(PersonalPageMenuTest, TheContestChooserComesBackFromADetailPageOverThePage) {
    addWallPhoto();
    ASSERT_NO_FATAL_FAILURE(storeOpenContest());
    // Hands the recording to the real chooser. That needs a shared pointer to the page, while the
    // handler gets a reference, hence shared_from_this and the cast.
    MWPersonalViewController::setJoinHandler(
        [](const std::shared_ptr<CDRecord>& record, MWPersonalViewController& page) {
            MWContestJoinHandOffs::chooseContestAndJoin(
                record, std::static_pointer_cast<MWPersonalViewController>(page.shared_from_this()));
        });
    std::vector<std::shared_ptr<ui::ViewController>> hosts;
    // Stands in for the contest's detail page: it notes which controller was asked to host it and
    // pushes an empty one. The opener gets the activity id 70, not the contest id 7.
    MWContestJoinHandOffs::setDetailPageOpener(
        [&](const std::shared_ptr<ui::ViewController>& host, int32_t activityId) {
            EXPECT_EQ(activityId, 70);
            hosts.push_back(host);
            host->navigationController()->pushViewController(std::make_shared<ui::ViewController>(), false);
        });
    // Searches the window's direct subviews, because the chooser lies over the page and not inside
    // it; null means that none is open.
    const auto chooser = [&]() -> std::shared_ptr<MWActivityChooseView> {
        for (const auto& view : window_->subviews())
            if (auto found = std::dynamic_pointer_cast<MWActivityChooseView>(view)) return found;
        return nullptr;
    };
    auto record = makeRecord("选比赛", bytesOf(20000, 9), 30);
    page_->recordPopMenuActivity(record);
    auto first = chooser();
    ASSERT_TRUE(first);
    ui::TestDriver::advance(1.0);
    ASSERT_EQ(first->list().size(), 1u);
    first->didSelectRowAtIndexPath(*first->table(), ui::IndexPath{0, 0});
    ui::TestDriver::advance(1.0);
    ASSERT_EQ(hosts, (std::vector<std::shared_ptr<ui::ViewController>>{page_}));
    // The chooser's view has left, but the page still counts it as open. That flag staying set
    // goes with its return after the pop.
    EXPECT_FALSE(chooser());
    EXPECT_TRUE(page_->isActivityButtonPress());

    nav_->popViewController(false);
    core::RunLoop::main()->runUntilIdle();
    auto again = chooser();
    ASSERT_TRUE(again);
    // The test still holds the first chooser, so the new one cannot reuse its address and the
    // comparison is reliable.
    EXPECT_NE(again, first);
    ui::TestDriver::advance(1.0);
    again->tapCancel();
    ui::TestDriver::advance(1.0);
    EXPECT_FALSE(chooser());
    EXPECT_FALSE(page_->isActivityButtonPress());
    // The opener captures hosts by reference and TearDown does not clear it, so it has to go
    // before this case ends.
    MWContestJoinHandOffs::setDetailPageOpener({});
}

// The contest chooser: open once at a time; a contest's detail page keeps it open in the page's eyes, so it
// comes back when the page shows again; a cancel or a join closes it.
TEST_F(PersonalPageMenuTest, TheContestChooserReopensAfterAContestsDetailPage) {
    addWallPhoto();
    // No chooser view appears in this case. The handler counts how often one is asked for, and the
    // test plays the chooser's part by calling the page's cancel and join methods itself.
    int opened = 0;
    MWPersonalViewController::setJoinHandler(
        [&](const std::shared_ptr<CDRecord>&, MWPersonalViewController&) { ++opened; });
    auto record = makeRecord("参赛的", bytesOf(20000, 8), 30);
    page_->reloadRecords();
    page_->recordPopMenuActivity(record);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(page_->isActivityButtonPress());
    page_->recordPopMenuActivity(record);
    EXPECT_EQ(opened, 1) << "one chooser at a time";

    // A contest's detail page over the page, then back.
    MWUserDefaults::setBool(true, MWPersonalViewController::kNeedShowDetailKey);
    nav_->pushViewController(std::make_shared<ui::ViewController>(), false);
    core::RunLoop::main()->runUntilIdle();
    nav_->popViewController(false);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(opened, 2) << "a fresh chooser";
    EXPECT_FALSE(MWUserDefaults::boolForKey(MWPersonalViewController::kNeedShowDetailKey));

    // Cancelled: nothing comes back.
    page_->activityChooserCancelled();
    // The same push and pop as before, now after a cancel and without the key, must ask for
    // nothing.
    nav_->pushViewController(std::make_shared<ui::ViewController>(), false);
    nav_->popViewController(false);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(opened, 2);

    // "参加": offline the chooser stays open; online the recording takes the contest.
    page_->recordPopMenuActivity(record);
    ASSERT_EQ(opened, 3);
    net::Reachability::setNetworkStatus(net::NotReachable);
    // A false result tells the chooser to stay open, so the page's flag stays set as well. A
    // successful join clears that flag and stores contest id 7 in the recording.
    EXPECT_FALSE(page_->activityChooserJoin(record, 7));
    EXPECT_EQ(alertText(), "网络读取失败|当前无网络，请联网后重试。");
    closeAlerts();
    EXPECT_TRUE(page_->isActivityButtonPress());
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    EXPECT_TRUE(page_->activityChooserJoin(record, 7));
    EXPECT_FALSE(page_->isActivityButtonPress());
    EXPECT_TRUE(page_->isClickActiviy());
    EXPECT_EQ(record->gameID(), 7);

    // Signed out: the sign-in starts, and signing in does not enter the contest (nor run an upload).
    upload_test::signIn(false);
    // A fourth chooser can open because the successful join released the flag that allows one at a
    // time.
    page_->recordPopMenuActivity(record);
    ASSERT_EQ(opened, 4);
    EXPECT_FALSE(page_->activityChooserJoin(record, 7));
    EXPECT_TRUE(page_->isNeedToExecuteActiviy());
    closeAlerts();
    upload_test::signIn(true);
    core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
    // The sign-in clears this flag as it does the upload's, but here nothing resumes: no upload
    // and no fifth request for a chooser.
    EXPECT_FALSE(page_->isNeedToExecuteActiviy());
    EXPECT_FALSE(queued(record));
    EXPECT_EQ(opened, 4);
}

} // namespace

TEST_F(PersonalPageMenuTest, TheRenameDialogFollowsTheTypedNameAndKeepsTwentyCharacters) {
    auto record = makeRecord("小红帽", bytesOf(1000, 1));
    makeRecord("三只小猪", bytesOf(1000, 2));
    page_->reloadRecords();
    page_->recordPopMenuModify(record);
    auto alert = page_->renameAlert();
    ASSERT_TRUE(alert);
    auto field = alert->textFieldAtIndex(0);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "小红帽");
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isClearButtonShown());
    // Button 1 is the confirming one, and its enabled state is the dialog's verdict on the typed
    // name.
    const auto done = [&] { return alert->buttons().at(1)->isEnabled(); };
    EXPECT_FALSE(done()) << "the recording's own name is taken";

    struct Case {
        const char* text;
        const char* title;
        bool enabled;
    };
    // The title gives the reason and the button the verdict, and they can differ: three spaces
    // keep the ordinary title but leave the button off. Letters as such are allowed, since BLUE
    // and the twenty small letters further down pass while blue is refused.
    const Case cases[] = {
        {"小红帽", "故事名称已经存在", false},
        {"三只小猪", "故事名称已经存在", false},
        {"三只 小猪", "故事名称已经存在", false}, // stored without the space, so taken too
        {"blue", "名称只能设定中文、字母或数字", false},
        {"BLUE", "故事命名", true},
        {"小/红", "名称只能设定中文、字母或数字", false},
        {"小红《帽》", "名称只能设定中文、字母或数字", false},
        {"   ", "故事命名", false},
        {"大灰狼", "故事命名", true},
    };
    for (const auto& c : cases) {
        // Emptied first, so that the text is judged alone and not appended to the previous case's
        // name.
        field->clearText();
        ASSERT_TRUE(field->insertText(c.text)) << c.text;
        EXPECT_EQ(alert->title(), c.title) << c.text;
        EXPECT_EQ(done(), c.enabled) << c.text;
    }

    // A 21st character is refused; a paste past 20 keeps the first 20.
    field->clearText();
    EXPECT_FALSE(done()) << "cleared";
    // Exactly twenty characters, which take sixty bytes in UTF-8, so the limit counts characters
    // and not bytes.
    ASSERT_TRUE(field->insertText("一二三四五六七八九十一二三四五六七八九十"));
    EXPECT_FALSE(field->insertText("多"));
    EXPECT_EQ(field->text(), "一二三四五六七八九十一二三四五六七八九十");
    field->clearText();
    // a to y are 25 letters. The call reports false because not all of them fit, yet the first
    // twenty, a to t, stay in the field.
    EXPECT_FALSE(field->insertText("abcdefghijklmnopqrstuvwxy"));
    EXPECT_EQ(field->text(), "abcdefghijklmnopqrst");
    EXPECT_EQ(alert->title(), "故事命名");
    EXPECT_TRUE(done());

    alert->clickButtonAtIndex(1);
    ASSERT_TRUE(waitFor([&] { return page_->recordNamed("abcdefghijklmnopqrst") != nullptr; }));
    EXPECT_FALSE(page_->recordNamed("小红帽"));
}

TEST_F(PersonalPageMenuTest, BackFromTheRecordingFlowLeavesItForTheScreenItStartedFrom) {
    using Stack = std::vector<std::shared_ptr<ui::ViewController>>;
    auto playPage = std::make_shared<MWNewGoodSoundPlayView>();
    auto ownPage = std::make_shared<MWMyHomePageController>(7);
    auto ownFromRecord = std::make_shared<MWMyHomePageController>(7);
    // An own page that was itself reached from the recording flow is no place to return to. The
    // baby-show row has it nearer the top than the expected screen, so back must pass over it.
    ownFromRecord->setIsFromRecord(true);
    auto contestPage = std::make_shared<MWMatchRankController>();
    auto babyShow = std::make_shared<MWBabyShowViewController>();
    auto plainList = std::make_shared<MWPersonalViewController>();
    auto root = std::make_shared<ui::ViewController>();
    auto recording = std::make_shared<ui::ViewController>(); // the recording screens in between

    struct Case {
        const char* what;
        Stack under;                                  // the stack below the page reached from the flow
        std::shared_ptr<ui::ViewController> expected; // the top after back; null: nothing happens
    };
    // Stacks are written from the root upwards, and the page under test is added on top of each.
    const Case cases[] = {
        {"an entry's play page wins", {root, babyShow, contestPage, playPage, recording}, playPage},
        {"then the own page or a contest", {root, ownFromRecord, ownPage, recording}, ownPage},
        {"a contest page", {root, babyShow, contestPage, recording}, contestPage},
        {"the baby-show tab", {root, babyShow, ownFromRecord, recording}, babyShow},
        {"the plain recordings page goes to the root", {root, plainList, recording}, root},
        {"nothing of the flow", {root, recording}, nullptr},
    };
    for (const auto& c : cases) {
        // A new page for every row, marked as coming from the flow, so that no state from the
        // previous back is left in it.
        auto page = std::make_shared<MWPersonalViewController>();
        page->setIsFromRecord(true);
        Stack stack = c.under;
        stack.push_back(page);
        nav_->setViewControllers(stack, false);
        core::RunLoop::main()->runUntilIdle();
        ASSERT_TRUE(page->leftItemButton()) << c.what;
        page->fromRecordBackButtonPressed();
        ui::TestDriver::advance(1.0);
        // A null expectation means that back finds nowhere to go and the page itself stays on top.
        EXPECT_EQ(nav_->topViewController(), c.expected ? c.expected : page) << c.what;
        closeAlerts();
    }
    // Puts the fixture's own page back as the whole stack, so that TearDown closes the page that
    // SetUp opened.
    nav_->setViewControllers({page_}, false);
    core::RunLoop::main()->runUntilIdle();
}
