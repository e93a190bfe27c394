#pragma once
// Behaviour records: user actions stored in the store "statistics" (entity MWStatisticsRecord: eventID,
// targetID, message, timeStamp) and uploaded in batches of 100 as the request "user_behavior_statistic_ex"
// (gzip-compressed JSON) to the statistics endpoint; the records of a batch the server accepted ("ret" 100)
// are deleted, and only they.
//
// Two switches in the user defaults guard the channel, both off until set: recording
// ("udkey.statistics.record_switch") and uploading ("udkey.statistics.report_switch").
//
//   MWStatisticsHelper::setStatisticsRecordSwitch(true);
//   MWStatisticsHelper::setStatisticsReportSwitch(true);
//   MWStatisticsHelper::addRecordWithEventID(3, 1001);   // the 100th stored record starts an upload
//
// An upload run: one batch at once; after an accepted batch, 300 s later (on the clock) the next one when
// 100 or more records remain, else the run ends; after a failed or refused batch the run ends 300 s later.
// One run at a time.
//
// Thread contract: main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/store/ManagedObject.h"

class MWStatisticsHelper {
public:
    MWStatisticsHelper() = delete;

    static constexpr const char* kRecordSwitchKey = "udkey.statistics.record_switch";
    static constexpr const char* kReportSwitchKey = "udkey.statistics.report_switch";
    static constexpr int64_t LimitOfFetchRequest = 100;
    static constexpr int64_t kMaxCountOfRecords = 100000;

    static bool addRecordWithEventID(int64_t eventID, int64_t targetID);
    // Stores a record when shouldRecord() (true), else nothing (false); then tries to start an upload.
    static bool addRecordWithEventID(int64_t eventID, int64_t targetID,
                                     const std::optional<std::string>& message);
    // The record switch is on and fewer than the maximum records are stored.
    static bool shouldRecord();
    // The number of stored records (counted up to the maximum); 0 when the fetch fails.
    static int64_t getRecordsCount();
    // At most one batch (100, or the test limit), oldest first; nothing when the fetch fails.
    static std::optional<std::vector<std::shared_ptr<store::ManagedObject>>> getLimitedRecords();
    static void deleteRecords(const std::vector<std::shared_ptr<store::ManagedObject>>& records);
    static void deleteAllRecords();
    static bool tryToSendAfterLaunching();

    static bool statisticsRecordSwitch();
    static void setStatisticsRecordSwitch(bool on);
    static bool statisticsReportSwitch();
    static void setStatisticsReportSwitch(bool on);

    // User defaults, each write put to disk at once; a null value is ignored.
    static void setBool(bool value, const std::string& key);
    static void setValue(const core::Json& value, const std::string& key);
    static bool boolForKey(const std::string& key);

    // Test values replacing the fetch limit and the maximum when not 0 (the batch threshold stays 100).
    static void setTestLimitOfFetchRequest(int64_t limit);
    static void setTestMaxCountOfRecords(int64_t max);
};

// The four report operations of an older statistics path; they do nothing.
class MWRQDReport {
public:
    MWRQDReport() = delete;
    static void reportCid(const std::string& cid, double beginDate, bool succeed);
    static void reportUserAction(const std::string& name);
    static void reportUserAction(const std::string& name, bool isSucceed, double elapse, double size);
    static std::string getEventNameWithRequestCid(const std::string& cid);
};
