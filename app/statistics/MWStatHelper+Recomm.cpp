// The recommendation records kept for the statistics servant (store "MWStatModel").
#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/statistics/MWStatHelper.h"

void MWStatHelper::indRecommWithStoryID(int32_t storyID, int32_t statType) {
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
