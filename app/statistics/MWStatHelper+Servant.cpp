// MWStatHelper: handing the two queues to the statistics servant. The rows stay in the store; the
// servant's shared sender clears exactly the rows of an accepted call (MWRozAdazServantAction).
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"

void MWStatHelper::reportPlayedCount() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto rows = playedCounts();
    if (!rows.empty()) MWRozAdazServantHelper::sendListenStories(rows);
}

void MWStatHelper::reportRecommModel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto rows = recommModels();
    if (!rows.empty()) MWRozAdazServantHelper::sendRecommModel(rows);
}
