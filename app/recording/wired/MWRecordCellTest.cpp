// The recordings page's rows follow their recording while they are shown: conversion and upload progress,
// the upload state and the server copy appear in the same row, without the list being read again.
#include "app/recording/page/MWRecordCell.h"

#include <functional>
#include <string>
#include <vector>

#include "app/foundation/CDPhoto.h"
#include "app/foundation/CDRecord.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/page/PersonalPageTestSupport.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using upload_test::bytesOf;

// Puts a live page in front of the upload fixture, so a test can change a record and read the text
// its row shows at that moment.
class MWRecordCellTest : public PersonalPageTestHome {
protected:
    // The stores and the server come first and the hooks before the page, so the page is shown
    // with everything it relies on in place.
    void SetUp() override {
        PersonalPageTestHome::SetUp();
        installPlayPageHooks(); // a tapped row plays on the registry's record page
        showPage();
    }
    void TearDown() override {
        // Some tests end with uploads still held; the hold is lifted here so it does not reach the
        // next test, as the server is shared by the suite. The page closes before the base class
        // takes its stores down.
        uploads().holdUploads(false);
        closePage();
        PersonalPageTestHome::TearDown();
    }
    // The row of `record` on the page now.
    std::shared_ptr<MWRecordCell> rowOf(const std::shared_ptr<CDRecord>& record) const {
        // Matches by object identity, not by name. The result is null when the page has no row for
        // the record.
        for (const auto& cell : page_->cells())
            if (cell->cellData() == record) return cell;
        return nullptr;
    }
    // What a row shows: its indicator's text, or its length and state.
    static std::string shown(const MWRecordCell& cell) {
        // The indicator and the plain labels exclude each other: a visible indicator gives for
        // example "保存30%", a hidden one "01:15 未上传".
        return cell.indicator()->isHidden() ? cell.timeLength()->text() + " " + cell.verifyLabel()->text()
                                            : cell.indicator()->label()->text();
    }
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (const auto& toast : ui::Application::shared().visibleToasts())
            out.push_back(toast->text());
        return out;
    }
};

// Walks one row through its states and compares its text after each change. The same cell object
// must still belong to the record at the end.
TEST_F(MWRecordCellTest, ARowFollowsItsRecordingThroughConversionAndUploadStates) {
    // 75 seconds, which the row shows as 01:15 once it is converted.
    auto record = makeRecord("跟着变", bytesOf(1000, 1), 75);
    auto other = makeRecord("别的", bytesOf(1000, 2));
    // makeRecord marks the recording as converted, so that has to be undone before the page reads
    // the list.
    record->setHasConvertMp3(false);
    record->setIsConvertingMp3(true); // as the recorder marks a conversion it started
    page_->reloadRecords();
    const auto row = rowOf(record);
    ASSERT_TRUE(row);
    auto& center = core::NotificationCenter::defaultCenter();
    // Conversion and cell notices pass the record as the second argument; upload notices, posted
    // by the helper below, pass it as the fourth. A row has to recognise its recording in both
    // forms.
    const auto post = [&](const char* name, const std::shared_ptr<CDRecord>& about) {
        center.post(name, about);
    };
    const auto postUpload = [&](const char* name, const std::shared_ptr<CDRecord>& about) {
        center.post(name, {}, nullptr, about);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string shown;
    };
    // The steps build on each other: each starts from the state the one before left on the record,
    // so they cannot be reordered or dropped singly.
    const Step steps[] = {
        {"conversion progress",
         [&] {
             record->setPcmConvertToMp3Progress(0.3f);
             post(kMWRecordConvertProgressNotification, record);
         },
         "保存30%"},
        {"another recording's notice changes nothing",
         [&] {
             // The record really moves to 0.6, but the notice names another recording, so the row
             // must stay at 30%. The next step posts the right notice and the 60% appears.
             record->setPcmConvertToMp3Progress(0.6f);
             post(kMWRecordConvertProgressNotification, other);
         },
         "保存30%"},
        {"the same recording's notice", [&] { post(kMWRecordConvertProgressNotification, record); },
         "保存60%"},
        {"conversion failed",
         [&] {
             // Neither converting nor converted: that combination is what the row shows as 保存失败.
             record->setIsConvertingMp3(false);
             record->setPcmConvertToMp3Progress(0);
             post(kMWRecordConvertFailedNotification, record);
         },
         "保存失败"},
        {"converted at last",
         [&] {
             record->setHasConvertMp3(true);
             post(kCellUpdateNotification, record);
         },
         "01:15 未上传"},
        {"queued by a tap elsewhere, then told",
         [&] {
             record->setUploadState(int64_t{CDRecord::kUploadWaiting});
             // No notification is posted for this change; the row is told directly to look at its
             // record again.
             row->observeValueChanges();
         },
         "等待中"},
        {"the queue's failure",
         [&] {
             record->setUploadState(int64_t{CDRecord::kUploadFailed});
             postUpload(kMWRecordUploadActionFailed, record);
         },
         "上传失败"},
        {"paused",
         [&] {
             record->setUploadState(int64_t{CDRecord::kUploadPaused});
             row->observeValueChanges();
         },
         "点击继续"},
        {"the progress reaching 1.0 is not the server's answer",
         [&] {
             // The state is still paused here, and it outranks the full progress, so the text does
             // not change.
             record->setUploadProgress(1.0f);
             row->observeValueChanges();
         },
         "点击继续"},
        {"the server holds a copy",
         [&] {
             // These two fields alone make the row show 已上传. uploadState remains paused, as the
             // check after the loop confirms.
             record->setUpload_audio_uploadState(int64_t{1});
             record->setAudio_hasShared(int64_t{1});
             post(kCellUpdateNotification, record);
         },
         "01:15 已上传"},
        {"entered in a contest",
         [&] {
             // A stored game id takes the place of the uploaded label, although the server copy is
             // still recorded.
             record->setStoredGameID(int64_t{4});
             post(kCellUpdateNotification, record);
         },
         "01:15 已参赛"},
    };
    // The text is read right after the change, without a turn of the main loop, so the row has to
    // redraw during the call.
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(shown(*row), step.shown) << step.what;
    }
    EXPECT_EQ(record->uploadState(), int64_t{CDRecord::kUploadPaused}) << "a row never marks itself uploaded";
    EXPECT_EQ(rowOf(record), row) << "followed in place, not by reading the list again";
}

// The row alternates: a tap on a paused row queues it and a tap on a waiting row pauses it again.
TEST_F(MWRecordCellTest, TappingAQueuedOrPausedRowRedrawsIt) {
    auto record = makeRecord("点我", bytesOf(1000, 3));
    record->setUploadState(int64_t{CDRecord::kUploadPaused});
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    // With the server holding its answer, the upload cannot complete and change the row between
    // the two taps.
    uploads().holdUploads(true);
    page_->reloadRecords();
    const auto row = rowOf(record);
    ASSERT_TRUE(row);
    EXPECT_EQ(shown(*row), "点击继续");
    page_->recordSectionSelected(record);
    EXPECT_EQ(shown(*row), "等待中");
    page_->recordSectionSelected(record);
    EXPECT_EQ(shown(*row), "点击继续");
}

// The page's upload: the row shows the request's progress; all bytes sent is not success yet: the toast
// "上传成功" and "已上传" wait for the server's answer.
TEST_F(MWRecordCellTest, TheUploadingRowShowsTheRequestsProgressAndSuccessWaitsForTheAnswer) {
    auto photo = CDPhoto::createNewObject();
    photo->setPhotoID(int64_t{1});
    photo->setIndex(int64_t{0});
    ASSERT_TRUE(CDPhoto::saveCurrentContext());
    auto record = makeRecord("上传它", bytesOf(60000, 4), 30);
    page_->reloadRecords();
    const auto row = rowOf(record);
    ASSERT_TRUE(row);
    EXPECT_EQ(shown(*row), "00:30 未上传");

    // Must be set before the upload starts: it opens the gap between all bytes sent and the
    // answer, which the checks below look into.
    uploads().holdUploads(true);
    page_->recordPopMenuUpload(record);
    ASSERT_TRUE(manager()->isOneRecordUploading(record));
    ASSERT_TRUE(waitFor([&] { return shown(*row) == "上传100%"; })) << shown(*row);
    // Gives a success reported too early the chance to surface before the checks that there is
    // none.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(successes_.empty());
    EXPECT_EQ(toasts(), std::vector<std::string>{});
    EXPECT_NE(record->uploadState(), int64_t{CDRecord::kUploadDone});

    uploads().holdUploads(false);
    ASSERT_TRUE(waitForIdleQueue());
    ASSERT_EQ(successes_.size(), 1u);
    EXPECT_EQ(toasts(), std::vector<std::string>{"上传成功"});
    // The row is looked up again, so the check does not depend on the page keeping the same cell
    // after the upload.
    const auto after = rowOf(record);
    ASSERT_TRUE(after);
    EXPECT_EQ(shown(*after), "00:30 已上传");

    // A success notice without its recording is no upload of this page.
    ui::TestDriver::advance(3.0);
    // The clock was moved on first so that the toast of the real upload is gone; otherwise the
    // empty list could not be told from an old message.
    core::NotificationCenter::defaultCenter().post(kMWRecordUploadActionSuccess);
    EXPECT_EQ(toasts(), std::vector<std::string>{});
}

// Every row tap reports the play event; a recording that plays reports it again with its index. The
// invitation row reports the start of a recording.
TEST_F(MWRecordCellTest, RowTapsReportTheirEventsAndOnlyTheLastRowHasItsLine) {
    makeRecord("第一个", bytesOf(1000, 5));
    auto second = makeRecord("第二个", bytesOf(1000, 6));
    // makeRecord uses kNoon - 600, so this one is five minutes older and comes below it. The rows
    // are the invitation, the first recording and the second.
    second->setCreate_ts(kNoon - 900);
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    page_->reloadRecords();
    const auto cells = page_->cells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_FALSE(cells[0]->showsBottomLine());
    EXPECT_FALSE(cells[1]->showsBottomLine());
    EXPECT_TRUE(cells[2]->showsBottomLine());

    // Drops what was logged while the page was set up, so that only the two taps below are
    // counted.
    sdk::TapLog::log().clear();
    ASSERT_TRUE(ui::TestDriver::tap(cells[2]));
    ASSERT_NE(nav_->topViewController(), page_) << "the recording plays on its own page";
    nav_->popToRootViewController(false);
    core::RunLoop::main()->runUntilIdle();
    ASSERT_TRUE(ui::TestDriver::tap(cells[0]));
    core::RunLoop::main()->runUntilIdle();
    std::vector<std::string> events;
    for (auto& call : sdk::TapLog::log().callsNamed("event"))
        events.push_back(call.args.value("event", "") + "/" + call.args.value("label", ""));
    // The first tap gives two entries, one without a label and one with "1", the second
    // recording's index counted from 0 without the invitation row. The tap on the invitation row
    // gives only the last entry.
    EXPECT_EQ(events,
              (std::vector<std::string>{"MWStat_4_3_local_record_play/", "MWStat_4_3_local_record_play/1",
                                        "MWStat_4_3_record_begin/"}));
}

// The date column answers no tap while it is shown (the invitation row's "今天", a new day's date): the row
// neither plays nor starts a recording; a row whose column is hidden (the same day as the row above) plays
// from there.
TEST_F(MWRecordCellTest, TheShownDateColumnAnswersNoTap) {
    // Two days before noon, with the second recording 60 seconds older still. Both fall on the
    // same day, so only the upper of the two rows shows the date.
    auto older = makeRecord("前天的", bytesOf(1000, 5));
    older->setCreate_ts(kNoon - 2 * 86400);
    auto sameDay = makeRecord("前天的第二个", bytesOf(1000, 6));
    sameDay->setCreate_ts(kNoon - 2 * 86400 - 60);
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    page_->reloadRecords();
    const auto cells = page_->cells();
    ASSERT_EQ(cells.size(), 3u);
    // Asserted and not merely expected, because the taps below mean nothing unless row 1 shows its
    // date and row 2 hides it.
    ASSERT_FALSE(cells[1]->isDateHidden());
    ASSERT_TRUE(cells[2]->isDateHidden());
    // The middle of the date column, converted out of the cell's own coordinates because tapAt
    // takes a point and not a cell.
    const auto dateColumnOf = [](const std::shared_ptr<MWRecordCell>& cell) {
        return cell->convertPoint(ui::Point{MWRecordCell::kDateWidth / 2, MWRecordCell::kHeight / 2},
                                  nullptr);
    };

    sdk::TapLog::log().clear();
    for (size_t row : {0u, 1u}) {
        SCOPED_TRACE(row);
        ui::TestDriver::tapAt(dateColumnOf(cells[row]));
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(nav_->topViewController(), page_);
    }
    EXPECT_TRUE(sdk::TapLog::log().callsNamed("event").empty());

    // Comes last because this tap leaves the page, while the checks above need the page on top.
    ui::TestDriver::tapAt(dateColumnOf(cells[2]));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_NE(nav_->topViewController(), page_) << "a hidden column leaves the tap to the row";
}

} // namespace
