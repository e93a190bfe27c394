#pragma once
// MWStatisticsRecord: one stored behaviour record (entity "MWStatisticsRecord" of the store "statistics":
// eventID, targetID, message, timeStamp). The rows are plain managed objects; this class holds the entity's
// own operations.
//
//   auto batch = MWStatisticsRecord::getRecordsOnLimit(100);   // oldest first
//   if (batch) for (const auto& r : *batch) LOG_DEBUG("statistics", MWStatisticsRecord::description(*r));
//
// Thread contract: any thread, with the rows of that thread's context of the store.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObject.h"

class MWStatisticsRecord {
public:
    MWStatisticsRecord() = delete;

    static constexpr const char* kEntityName = "MWStatisticsRecord";

    // At most `limit` records, the oldest first; the store's error when the fetch fails.
    static core::Result<std::vector<std::shared_ptr<store::ManagedObject>>> getRecordsOnLimit(int64_t limit);
    // The record's four fields as one line of text (for logs).
    static std::string description(store::ManagedObject& record);
};
