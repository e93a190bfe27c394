#include "app/statistics/MWRozAdazServantQueues.h"

#include <map>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/store/Predicate.h"

namespace {
constexpr const char* kPlayedEntity = "MWStatStoryPlayedCount";
constexpr const char* kRecommEntity = "MWRecommModel";

std::vector<std::shared_ptr<store::ManagedObject>> fetchAll(const char* entity) {
    auto store = GWStore::storeForObject(entity);
    store::FetchRequest request(entity);
    auto rows = store->executeFetchRequest(request);
    return rows ? std::move(*rows) : std::vector<std::shared_ptr<store::ManagedObject>>{};
}
} // namespace

std::vector<MWStatPlayedCountRow> MWRozAdazServantQueues::playedCounts() {
    std::vector<MWStatPlayedCountRow> out;
    for (const auto& row : fetchAll(kPlayedEntity)) {
        out.push_back({row->integer("storyID"), row->integer("playedCount")});
    }
    return out;
}

std::vector<MWRecommModelRow> MWRozAdazServantQueues::recommRecords() {
    std::vector<MWRecommModelRow> out;
    for (const auto& row : fetchAll(kRecommEntity)) {
        MWRecommModelRow r;
        r.rowID = row->objectID();
        r.storyID = row->integer("storyID");
        r.statType = static_cast<int32_t>(row->integer("statType"));
        r.dIntegrity = row->integer("dIntegrity");
        out.push_back(r);
    }
    return out;
}

void MWRozAdazServantQueues::clearPlayedCounts(const std::vector<MWStatPlayedCountRow>& sent) {
    std::map<int64_t, int64_t> taken;
    for (const auto& row : sent)
        taken[row.storyID] += row.playedCount;
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [taken] {
            auto store = GWStore::storeForObject(kPlayedEntity);
            for (const auto& row : fetchAll(kPlayedEntity)) {
                auto it = taken.find(row->integer("storyID"));
                if (it == taken.end()) continue;
                const int64_t left = row->integer("playedCount") - it->second;
                if (left > 0) {
                    row->setValue("playedCount", left);
                } else {
                    store->deleteObject(row);
                }
            }
            (void)store->saveContext();
        },
        nullptr));
}

void MWRozAdazServantQueues::clearRecommRecords(const std::vector<MWRecommModelRow>& sent) {
    std::vector<store::ObjectID> ids;
    for (const auto& row : sent) {
        if (row.rowID) ids.push_back(row.rowID);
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
