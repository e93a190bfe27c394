/*
 * Stores user actions as records and decides whether a new one may be stored. Each add ends by
 * asking MWStatisticsAction whether an upload is due; that class comes back here for the count, a
 * batch of rows and the deletion of accepted ones. The switches live in the user defaults and are
 * read anew at each check, so a change counts from the next call. Two static test values can
 * replace the limits.
 */
#include "app/statistics/MWStatisticsHelper.h"

#include <algorithm>

#include "app/foundation/GWStore.h"
#include "app/statistics/MWStatisticsAction.h"
#include "app/statistics/MWStatisticsRecord.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/UserDefaults.h"
#include "platform/store/Predicate.h"

namespace {
constexpr const char* kRecordEntity = "MWStatisticsRecord";

int64_t& recordsTestLimit() {
    static int64_t v = 0;
    return v;
}
int64_t& recordsTestMax() {
    static int64_t v = 0;
    return v;
}
// 0 means no test value. A test maximum below 100 also caps getRecordsCount(), so the upload
// threshold of 100 is then out of reach for inserts.
int64_t recordsMaxCount() {
    return recordsTestMax() != 0 ? recordsTestMax() : MWStatisticsHelper::kMaxCountOfRecords;
}
int64_t recordsFetchLimit() {
    return recordsTestLimit() != 0 ? recordsTestLimit() : MWStatisticsHelper::LimitOfFetchRequest;
}
std::shared_ptr<GWStore> recordStore() {
    return GWStore::storeForObject(kRecordEntity);
}
} // namespace

bool MWStatisticsHelper::addRecordWithEventID(int64_t eventID, int64_t targetID) {
    return addRecordWithEventID(eventID, targetID, std::nullopt);
}

bool MWStatisticsHelper::addRecordWithEventID(int64_t eventID, int64_t targetID,
                                              const std::optional<std::string>& message) {
    STORYAPP_DCHECK_MAIN_THREAD();
    bool stored = false;
    if (shouldRecord()) {
        auto store = recordStore();
        if (auto record = store->insertNewObjectForEntityForName(kRecordEntity)) {
            record->setValue("eventID", eventID);
            record->setValue("targetID", targetID);
            record->setValue("timeStamp", store::Value(store::Date{core::Clock::current()}));
            // Without a message the field stays null and is uploaded as JSON null.
            if (message) record->setValue("message", *message);
            stored = static_cast<bool>(store->saveContext());
        }
    }
    // Runs even when nothing was stored, so a full store, or one whose recording has been switched
    // off, can still be emptied by uploads.
    MWStatisticsAction::tryToSendAfterInsertingRecord();
    return stored;
}

// With a maximum of 3, the third record passes (2 < 3) and the fourth is refused (3 < 3 fails).
bool MWStatisticsHelper::shouldRecord() {
    return statisticsRecordSwitch() && getRecordsCount() < recordsMaxCount();
}

int64_t MWStatisticsHelper::getRecordsCount() {
    store::FetchRequest request(kRecordEntity);
    request.fetchLimit = static_cast<size_t>(recordsMaxCount());
    auto count = recordStore()->managedObjectContext()->count(request);
    // A failed count looks like an empty store: recording may go on, but canReport() starts no
    // upload.
    if (!count) return 0;
    return std::min<int64_t>(static_cast<int64_t>(*count), recordsMaxCount());
}

std::optional<std::vector<std::shared_ptr<store::ManagedObject>>> MWStatisticsHelper::getLimitedRecords() {
    auto rows = MWStatisticsRecord::getRecordsOnLimit(recordsFetchLimit());
    if (!rows) return std::nullopt;
    return std::move(*rows);
}

void MWStatisticsHelper::deleteRecords(const std::vector<std::shared_ptr<store::ManagedObject>>& records) {
    auto store = recordStore();
    for (const auto& record : records) {
        // A null entry is skipped; the deletions are saved together, once, after the loop.
        if (record) store->deleteObject(record);
    }
    (void)store->saveContext();
}

void MWStatisticsHelper::deleteAllRecords() {
    // This request sets no fetch limit, unlike the batch fetch, so it asks for the whole entity.
    auto rows = recordStore()->executeFetchRequest(store::FetchRequest(kRecordEntity));
    if (rows) deleteRecords(*rows);
}

bool MWStatisticsHelper::tryToSendAfterLaunching() {
    return MWStatisticsAction::tryToSendAfterLaunching();
}

bool MWStatisticsHelper::statisticsRecordSwitch() {
    return boolForKey(kRecordSwitchKey);
}
void MWStatisticsHelper::setStatisticsRecordSwitch(bool on) {
    setBool(on, kRecordSwitchKey);
}
bool MWStatisticsHelper::statisticsReportSwitch() {
    return boolForKey(kReportSwitchKey);
}
void MWStatisticsHelper::setStatisticsReportSwitch(bool on) {
    setBool(on, kReportSwitchKey);
}

void MWStatisticsHelper::setBool(bool value, const std::string& key) {
    setValue(core::Json(value), key);
}

void MWStatisticsHelper::setValue(const core::Json& value, const std::string& key) {
    // A null leaves the old value in place; it does not remove the key.
    if (value.is_null()) return;
    auto defaults = core::UserDefaults::standard();
    (void)defaults->set(key, value);
    // A failed save is only logged; the caller is not told.
    if (!defaults->synchronize()) LOG_WARN("statistics", "cannot save the user defaults");
}

bool MWStatisticsHelper::boolForKey(const std::string& key) {
    return core::UserDefaults::standard()->boolean(key);
}

void MWStatisticsHelper::setTestLimitOfFetchRequest(int64_t limit) {
    recordsTestLimit() = limit;
}
void MWStatisticsHelper::setTestMaxCountOfRecords(int64_t max) {
    recordsTestMax() = max;
}

// These bodies ignore their arguments, so nothing passed here reaches the stored records or an
// upload.
void MWRQDReport::reportCid(const std::string&, double, bool) {}
void MWRQDReport::reportUserAction(const std::string&) {}
void MWRQDReport::reportUserAction(const std::string&, bool, double, double) {}
std::string MWRQDReport::getEventNameWithRequestCid(const std::string&) {
    return {};
}
