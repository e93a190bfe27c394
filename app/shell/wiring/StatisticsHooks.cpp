// The statistics floor's questions, answered by the account and the story library.
#include "app/account/MWAccountCommonMethod.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/shell/wiring/FloorHooks.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"

// The lambdas ask the account and the library at each call, so the statistics code gets the state
// of that moment and not of launch.
void installStatisticsHooks() {
    MWRozAdazServantHelper::signedInCheck() = [] { return MWAccountCommonMethod::isLogin(); };
    // A reference is needed here: the assignments below must reach the shared hooks, not a local
    // copy.
    auto& counts = MWStatHelper::libraryCounts();
    counts.recordCount = [] { return int64_t{MWMyStoriesManager::sharedInstance()->recordCount()}; };
    counts.audioCount = [] { return int64_t{MWMyStoriesManager::sharedInstance()->audioCount()}; };
    counts.videoCount = [] { return int64_t{MWMyStoriesManager::sharedInstance()->videoCount()}; };
}
