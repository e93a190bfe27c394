#pragma once
// The two queues the statistics servant sends (played counts, recommendation records) as the servant's
// calls see them: read all rows, and clear exactly the rows an accepted call carried. One place, so the
// servant code does not depend on how the queues are stored.
//
// Thread contract: main thread (the deletes themselves run on the serial work queue).
#include <vector>

#include "app/statistics/MWRozAdazServantHelper.h"

namespace MWRozAdazServantQueues {
std::vector<MWStatStoryPlayedCount> playedCounts();
std::vector<MWRecommModel> recommRecords();
// Takes the sent counts off their rows (a row reaching 0 is deleted; plays counted meanwhile stay).
void clearPlayedCounts(const std::vector<MWStatStoryPlayedCount>& sent);
// Deletes the rows that were sent, by their ids.
void clearRecommRecords(const std::vector<MWRecommModel>& sent);
} // namespace MWRozAdazServantQueues
