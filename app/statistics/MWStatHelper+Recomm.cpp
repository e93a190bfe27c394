// The recommendation records kept for the statistics servant (store "MWStatModel").
#include <cmath>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/statistics/MWStatHelper.h"

// Each writer queues a block on the serial work queue that inserts a new row, fills it in and
// saves, so repeated calls for one story leave separate rows. The integrity writer first turns the
// share into a percentage, then takes the same path with type 9. If no row can be inserted, the
// block ends without storing or reporting anything.
void MWStatHelper::indRecommWithStoryID(int64_t storyID, int32_t statType) {
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [storyID, statType] {
            auto store = GWStore::storeForObject("MWRecommModel");
            auto record = store->insertNewObjectForEntityForName("MWRecommModel");
            if (!record) return;
            record->setValue("storyID", storyID);
            record->setValue("statType", statType);
            (void)store->saveContext();
        },
        nullptr));
}

int64_t MWStatHelper::integrityPercent(double integrity) {
    double percent = integrity * 100.0;
    if (!(percent > 0)) { // negative or not a number
        return 0;
    }
    // A share of 0.456 is stored as 45. The cap is tested before the cast, so 1.7 gives 100 and an
    // infinite share never reaches the integer conversion.
    return percent >= 100.0 ? 100 : static_cast<int64_t>(std::trunc(percent));
}

void MWStatHelper::indRecommIntegrityWithStoryID(int64_t storyID, double integrity) {
    int64_t percent = integrityPercent(integrity);
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [storyID, percent] {
            auto store = GWStore::storeForObject("MWRecommModel");
            auto record = store->insertNewObjectForEntityForName("MWRecommModel");
            if (!record) return;
            record->setValue("storyID", storyID);
            record->setValue("statType", kStatTypeListenIntegrity);
            record->setValue("dIntegrity", percent);
            (void)store->saveContext();
        },
        nullptr));
}
