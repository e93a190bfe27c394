/*
 * Fetches stored behaviour rows through GWStore and renders a row as one log line. Neither
 * function keeps state between calls.
 */
#include "app/statistics/MWStatisticsRecord.h"

#include <cmath>
#include <sstream>

#include "app/foundation/GWStore.h"

core::Result<std::vector<std::shared_ptr<store::ManagedObject>>>
MWStatisticsRecord::getRecordsOnLimit(int64_t limit) {
    store::FetchRequest request(kEntityName);
    // Clamping before the cast matters: size_t is unsigned, so -5 would otherwise turn into a huge
    // limit. Here -5 gives 0 and 100 stays 100.
    request.fetchLimit = limit > 0 ? static_cast<size_t>(limit) : 0;
    request.sortDescriptors = {{"timeStamp", true}};
    return GWStore::storeForObject(kEntityName)->executeFetchRequest(request);
}

std::string MWStatisticsRecord::description(store::ManagedObject& record) {
    std::ostringstream text;
    const auto message = record.value("message");
    // floor rounds down, not toward zero: 12.9 prints as 12 and -0.5 as -1.
    text << "<MWStatisticsRecord eventID: " << record.integer("eventID")
         << ", targetID: " << record.integer("targetID")
         << ", message: " << (message.isString() ? message.toString() : std::string("(null)"))
         << ", timeStamp: " << static_cast<int64_t>(std::floor(record.real("timeStamp"))) << ">";
    return text.str();
}
