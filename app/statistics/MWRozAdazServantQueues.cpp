/*
 * Reads the queued played counts and recommendation records from the store into plain rows, and
 * later clears the rows that were sent. The objectID copied into each row links the two steps, as
 * clearing finds the stored object by it. Reading runs directly in the caller, while clearing is
 * handed to MWSingleOperationQueue.
 */
#include "app/statistics/MWRozAdazServantQueues.h"

#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/store/Predicate.h"

namespace {
constexpr const char* kPlayedEntity = "MWStatStoryPlayedCount";
constexpr const char* kRecommEntity = "MWRecommModel";

// A failed fetch gives an empty list, so callers cannot tell it from an empty queue.
std::vector<std::shared_ptr<store::ManagedObject>> fetchAll(const char* entity) {
    auto store = GWStore::storeForObject(entity);
    store::FetchRequest request(entity);
    auto rows = store->executeFetchRequest(request);
    return rows ? std::move(*rows) : std::vector<std::shared_ptr<store::ManagedObject>>{};
}
} // namespace

std::vector<MWStatStoryPlayedCount> MWRozAdazServantQueues::playedCounts() {
    std::vector<MWStatStoryPlayedCount> out;
    for (const auto& row : fetchAll(kPlayedEntity)) {
        MWStatStoryPlayedCount r;
        r.storyID = row->integer("storyID");
        r.playedCount = row->integer("playedCount");
        r.objectID = row->objectID();
        out.push_back(r);
    }
    return out;
}

std::vector<MWRecommModel> MWRozAdazServantQueues::recommRecords() {
    std::vector<MWRecommModel> out;
    for (const auto& row : fetchAll(kRecommEntity)) {
        MWRecommModel r;
        r.objectID = row->objectID();
        r.storyID = row->integer("storyID");
        r.statType = static_cast<int32_t>(row->integer("statType"));
        r.dIntegrity = row->integer("dIntegrity");
        out.push_back(r);
    }
    return out;
}

// The block runs as a queued operation, so it holds its own copy of the rows. The store is saved
// once, after the loop.
void MWRozAdazServantQueues::clearPlayedCounts(const std::vector<MWStatStoryPlayedCount>& sent) {
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [sent] {
            auto store = GWStore::storeForObject(kPlayedEntity);
            for (const auto& row : sent) {
                if (!row.objectID) continue;
                auto found = store->managedObjectContext()->existingObjectWithID(row.objectID);
                if (!found) continue; // deleted meanwhile
                auto object = *found;
                // Only the sent amount is taken off, so plays counted during the exchange are
                // kept: 5 stored and 3 sent leaves 2. At 0 or below the object is deleted.
                const int64_t left = object->integer("playedCount") - row.playedCount;
                if (left > 0) {
                    object->setValue("playedCount", left);
                } else {
                    store->deleteObject(object);
                }
            }
            (void)store->saveContext();
        },
        nullptr));
}

// Records are deleted whole, as there is no count to reduce. The block therefore needs just the
// ids, and rows without one are left out.
void MWRozAdazServantQueues::clearRecommRecords(const std::vector<MWRecommModel>& sent) {
    std::vector<store::ObjectID> ids;
    for (const auto& row : sent) {
        if (row.objectID) ids.push_back(row.objectID);
    }
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [ids] {
            auto store = GWStore::storeForObject(kRecommEntity);
            for (const auto& id : ids)
                store->deleteObjectByID(id);
            (void)store->saveContext();
        },
        nullptr));
}
