// Saving a recording on a full disk, made through the file layer at each call of the MP3 conversion
// (creating the MP3, writing it, flushing it, moving it into place) and of the store's save of the
// converted record: the save is reported as failed, no MP3 is taken for complete, the raw recording stays,
// and converting again once there is room finishes the record.
#include <gtest/gtest.h>

#include "app/foundation/GWStore.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/RecordingTestSupport.h"
#include "platform/core/Files.h"
#include "platform/store/Database.h"

namespace {

using core::files::WriteCall;

class RecordingDiskFullTest : public RecordingTestHome {};

TEST_F(RecordingDiskFullTest, AConversionThatRunsOutOfRoomIsReportedKeepsTheRecordingAndIsRedone) {
    struct Case {
        const char* name;
        WriteCall call;
        int nth;
        bool onTheStore; // the fault hits the store's files instead of the MP3
    };
    const Case cases[] = {
        {"the MP3 cannot be created", WriteCall::Create, 1, false},
        {"the first MP3 write", WriteCall::Write, 1, false},
        {"an MP3 write part-way", WriteCall::Write, 5, false},
        {"the flush of the MP3", WriteCall::Sync, 1, false},
        {"the move of the MP3 into place", WriteCall::Rename, 1, false},
        {"the store's save of the converted record", WriteCall::Write, 1, true},
        {"the store's sync of the converted record", WriteCall::Sync, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int failures = 0;
        auto token = core::NotificationCenter::defaultCenter().addObserver(
            kMWRecordConvertFailedNotification, [&](const core::Notification&) { ++failures; });
        const std::string stamp = recordSeconds(3);
        auto record = savedRecord(stamp);
        const std::string mp3 = *record->audio_path();
        const std::string database = GWStore::storeForObject("CDRecord")->databasePath();
        {
            core::files::ScopedWriteFault full(
                {.call = c.call, .nth = c.nth, .pathContains = c.onTheStore ? database : mp3});
            recorder()->beginToConvertMp3(record);
            waitForConversions();
            ASSERT_TRUE(core::files::writeFaultFired())
                << "the save never made that call through the file layer";
        }
        EXPECT_EQ(failures, 1) << "the page hears of the failure (and says \"保存失败\")";
        EXPECT_FALSE(record->hasConvertMp3().value_or(false));
        EXPECT_TRUE(core::files::exists(recordsFile(stamp))) << "the raw recording is kept";
        if (!c.onTheStore) EXPECT_FALSE(core::files::exists(mp3)) << "no partial MP3 under the final name";
        EXPECT_FALSE(core::files::exists(mp3 + ".converting"));

        // The store file a later launch opens is whole, and the record is still there.
        {
            auto db = store::Database::open(database);
            ASSERT_TRUE(db.ok());
            auto check = (*db)->prepare("PRAGMA integrity_check");
            ASSERT_TRUE(check && check->step() == SQLITE_ROW);
            EXPECT_EQ(check->column(0).toString(), "ok");
        }
        ASSERT_TRUE(CDRecord::getCurrentThreadRecordWithID(record->objectID()));

        // Room again: the same save finishes.
        recorder()->beginToConvertMp3(record);
        waitForConversions();
        EXPECT_TRUE(record->hasConvertMp3().value_or(false));
        EXPECT_TRUE(core::files::exists(mp3));
        EXPECT_FALSE(core::files::exists(recordsFile(stamp)));
        EXPECT_EQ(failures, 1);
        clock_.advance(1); // the next recording gets another name
    }
}

} // namespace
