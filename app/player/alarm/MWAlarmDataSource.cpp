/*
 * Serves paired lists of choice texts and values for the two alarm modes, where the same index in
 * both lists means the same choice. The lists are built on first use and never changed or freed,
 * so the returned references stay valid while the process runs. Modes outside the two get empty
 * lists.
 */
#include "app/player/alarm/MWAlarmDataSource.h"

#include <algorithm>

#include "app/player/alarm/MWAlarm.h"

namespace {

struct Tables {
    std::vector<std::string> timingTexts{"10分钟", "20分钟", "30分钟", "40分钟", "60分钟"};
    std::vector<uint32_t> timingValues{600, 1200, 1800, 2400, 3600};
    std::vector<std::string> countingTexts{"2个", "3个", "4个", "5个", "6个"};
    std::vector<uint32_t> countingValues{2, 3, 4, 5, 6};
    // Lookups return references, so even the empty answer needs an object that outlives the call.
    std::vector<std::string> noTexts;
    std::vector<uint32_t> noValues;
};

const Tables& tables() {
    static const auto* t = new Tables;
    return *t;
}

} // namespace

const std::vector<std::string>& MWAlarmDataSource::textsOnMode(int32_t mode) {
    switch (mode) {
    case MWAlarm::kModeTiming:
        return tables().timingTexts;
    case MWAlarm::kModeCounting:
        return tables().countingTexts;
    default:
        return tables().noTexts;
    }
}

const std::vector<uint32_t>& MWAlarmDataSource::valuesOnMode(int32_t mode) {
    switch (mode) {
    case MWAlarm::kModeTiming:
        return tables().timingValues;
    case MWAlarm::kModeCounting:
        return tables().countingValues;
    default:
        return tables().noValues;
    }
}

size_t MWAlarmDataSource::countOnMode(int32_t mode) {
    // The smaller size keeps an index below the count valid in both lists.
    return std::min(textsOnMode(mode).size(), valuesOnMode(mode).size());
}
