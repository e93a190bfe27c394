// MWStatHelper: the played-count and recommendation-record queues kept for the statistics servant (store
// "MWStatModel").
//
// Writes are gathered in a pending list under a lock and written by one operation on the serial work queue,
// which takes everything pending at the time it runs and saves once: a burst of events costs one store
// transaction, not one each. The queue's order still holds: a clear queued after an add runs after that
// add was written.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Log.h"
#include "platform/store/Predicate.h"

namespace {

constexpr const char* kStatQueueTag = "MWStatHelper";
constexpr const char* kStatPlayedCountEntity = "MWStatStoryPlayedCount";
constexpr const char* kStatRecommEntity = "MWRecommModel";
// Records written per transaction: a long burst is saved in pieces, each committed on its own, so that
// the values handed over stay small and their memory is reused by the next piece.
constexpr size_t kStatWriteChunk = 20000;

struct StatPendingRecomm {
    int64_t storyID = 0;
    int32_t statType = 0;
    std::optional<int64_t> dIntegrity;
};

// Writes handed over and not yet taken by the writing operation. Never destroyed (any thread, any time).
struct StatPendingWrites {
    std::mutex mutex;
    std::vector<std::pair<int64_t, int64_t>> plays; // story id, plays to add; in order of first play
    std::unordered_map<int64_t, size_t> playIndex;  // story id -> position in plays
    std::vector<StatPendingRecomm> recomms;
    bool writeQueued = false;
    // The queue that holds the writing operation: a queue released before running it (destoryQueue drops
    // operations not yet started) must not leave the flag set for good. whenQueuedWritesDone queues a write
    // anew when anything is pending, for the moment between the release and the queue's end.
    std::weak_ptr<MWSingleOperationQueue> writeQueue;
};

StatPendingWrites& statPending() {
    static auto* pending = new StatPendingWrites;
    return *pending;
}

// The last row of the story's played count in the calling thread's context, or null.
std::shared_ptr<store::ManagedObject> statPlayedCountRow(GWStore& store, int64_t storyID) {
    store::FetchRequest request(kStatPlayedCountEntity);
    request.predicate = store::Key("storyID") == storyID;
    auto rows = store.executeFetchRequest(request);
    if (!rows || rows.value().empty()) {
        return nullptr;
    }
    return rows.value().back();
}

// Runs on the serial work queue: writes everything pending, then saves each store once.
void statWritePending() {
    std::vector<std::pair<int64_t, int64_t>> plays;
    std::vector<StatPendingRecomm> recomms;
    {
        auto& pending = statPending();
        std::lock_guard lock(pending.mutex);
        plays.swap(pending.plays);
        pending.playIndex.clear();
        recomms.swap(pending.recomms);
        pending.writeQueued = false;
    }
    if (!plays.empty()) {
        auto store = GWStore::storeForObject(kStatPlayedCountEntity);
        for (const auto& [storyID, added] : plays) {
            auto row = statPlayedCountRow(*store, storyID);
            if (!row) {
                row = store->insertNewObjectForEntityForName(kStatPlayedCountEntity);
                if (!row) {
                    continue;
                }
                row->setValue("storyID", storyID);
            }
            row->setValue("playedCount", row->integer("playedCount") + added);
        }
        if (auto status = store->saveContext(); !status) {
            LOG_WARN(kStatQueueTag, "played counts not saved: " << status.error().message);
        }
    }
    if (!recomms.empty()) {
        // Records are only appended here, never read back: they go straight to the file as rows, without
        // an object each. A record without an integrity share leaves dIntegrity empty.
        static const std::vector<std::string> kRecommColumns = {"storyID", "statType", "dIntegrity"};
        auto context = GWStore::storeForObject(kStatRecommEntity)->managedObjectContext();
        std::vector<store::Value> values;
        for (size_t first = 0; first < recomms.size(); first += kStatWriteChunk) {
            const size_t end = std::min(recomms.size(), first + kStatWriteChunk);
            values.clear();
            values.reserve((end - first) * kRecommColumns.size());
            for (size_t i = first; i < end; ++i) {
                const auto& record = recomms[i];
                values.emplace_back(record.storyID);
                values.emplace_back(int64_t{record.statType});
                values.emplace_back(record.dIntegrity);
            }
            if (auto status = context->insertRows(kStatRecommEntity, kRecommColumns, values); !status) {
                LOG_WARN(kStatQueueTag, "recommendation records not saved: " << status.error().message);
            }
        }
    }
}

// Called with the pending lock held: makes sure one writing operation will take what was just added. The
// common case (a write is queued and its queue still exists) costs one atomic read.
void statQueueWriteLocked(StatPendingWrites& pending, bool force = false) {
    if (!force && pending.writeQueued && !pending.writeQueue.expired()) {
        return;
    }
    pending.writeQueued = true;
    pending.writeQueue = MWSingleOperationQueue::sharedQueue();
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock(statWritePending, nullptr));
}

std::vector<std::shared_ptr<store::ManagedObject>> statFetchAll(const char* entity) {
    auto store = GWStore::storeForObject(entity);
    auto rows = store->executeFetchRequest(store::FetchRequest(entity));
    if (!rows) {
        LOG_WARN(kStatQueueTag, "reading " << entity << " failed: " << rows.error().message);
        return {};
    }
    // In insertion order (the row keys grow); each key is read once, not per comparison.
    std::vector<std::pair<int64_t, std::shared_ptr<store::ManagedObject>>> keyed;
    keyed.reserve(rows.value().size());
    for (auto& object : rows.value()) {
        keyed.emplace_back(object->objectID().key, std::move(object));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<store::ManagedObject>> objects;
    objects.reserve(keyed.size());
    for (auto& entry : keyed) {
        objects.push_back(std::move(entry.second));
    }
    return objects;
}

} // namespace

void MWStatHelper::addPlayedCountWithStoryID(int64_t storyID) {
    auto& pending = statPending();
    std::lock_guard lock(pending.mutex);
    auto [it, inserted] = pending.playIndex.try_emplace(storyID, pending.plays.size());
    if (inserted) {
        pending.plays.emplace_back(storyID, 0);
    }
    ++pending.plays[it->second].second;
    statQueueWriteLocked(pending);
}

void MWStatHelper::indRecommWithStoryID(int64_t storyID, int32_t statType) {
    auto& pending = statPending();
    std::lock_guard lock(pending.mutex);
    pending.recomms.push_back({storyID, statType, std::nullopt});
    statQueueWriteLocked(pending);
}

int64_t MWStatHelper::integrityPercent(double integrity) {
    const double percent = integrity * 100.0;
    if (!(percent > 0)) { // negative or not a number
        return 0;
    }
    return percent >= 100.0 ? 100 : static_cast<int64_t>(std::trunc(percent));
}

void MWStatHelper::indRecommIntegrityWithStoryID(int64_t storyID, double integrity) {
    const int64_t percent = integrityPercent(integrity);
    auto& pending = statPending();
    std::lock_guard lock(pending.mutex);
    pending.recomms.push_back({storyID, kStatTypeListenIntegrity, percent});
    statQueueWriteLocked(pending);
}

std::vector<MWStatStoryPlayedCount> MWStatHelper::playedCounts() {
    std::vector<MWStatStoryPlayedCount> rows;
    for (const auto& object : statFetchAll(kStatPlayedCountEntity)) {
        rows.push_back({object->integer("storyID"), object->integer("playedCount"), object->objectID()});
    }
    return rows;
}

std::vector<MWRecommModel> MWStatHelper::recommModels() {
    std::vector<MWRecommModel> rows;
    for (const auto& object : statFetchAll(kStatRecommEntity)) {
        rows.push_back({object->integer("storyID"), static_cast<int32_t>(object->integer("statType")),
                        object->integer("dIntegrity"), object->objectID()});
    }
    return rows;
}

void MWStatHelper::clearPlayedCount(const std::vector<MWStatStoryPlayedCount>& sent,
                                    std::function<void()> done) {
    auto block = [sent] {
        auto store = GWStore::storeForObject(kStatPlayedCountEntity);
        auto context = store->managedObjectContext();
        for (const auto& row : sent) {
            std::shared_ptr<store::ManagedObject> object;
            if (row.objectID) {
                auto found = context->existingObjectWithID(row.objectID);
                if (found) {
                    object = found.value();
                }
            } else {
                object = statPlayedCountRow(*store, row.storyID);
            }
            if (!object || object->integer("storyID") != row.storyID) {
                continue; // already gone (or not this story's row)
            }
            const int64_t left = object->integer("playedCount") - row.playedCount;
            if (left > 0) {
                object->setValue("playedCount", left);
            } else {
                store->deleteObject(object);
            }
        }
        if (auto status = store->saveContext(); !status) {
            LOG_WARN(kStatQueueTag, "clearing played counts not saved: " << status.error().message);
        }
    };
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(block, std::move(done)));
}

void MWStatHelper::clearRecommModel(const std::vector<MWRecommModel>& sent, std::function<void()> done) {
    auto block = [sent] {
        auto store = GWStore::storeForObject(kStatRecommEntity);
        auto context = store->managedObjectContext();
        for (const auto& row : sent) {
            if (!row.objectID) {
                continue;
            }
            if (auto found = context->existingObjectWithID(row.objectID)) {
                store->deleteObject(found.value());
            }
        }
        if (auto status = store->saveContext(); !status) {
            LOG_WARN(kStatQueueTag, "clearing recommendation records not saved: " << status.error().message);
        }
    };
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(block, std::move(done)));
}

void MWStatHelper::whenQueuedWritesDone(std::function<void()> done) {
    {
        auto& pending = statPending();
        std::lock_guard lock(pending.mutex);
        if (!pending.plays.empty() || !pending.recomms.empty()) {
            statQueueWriteLocked(pending, true);
        }
    }
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock(nullptr, std::move(done)));
}

void MWStatHelper::clearPendingWrites() {
    auto& pending = statPending();
    std::lock_guard lock(pending.mutex);
    pending.plays.clear();
    pending.playIndex.clear();
    pending.recomms.clear();
    pending.writeQueued = false;
    pending.writeQueue.reset();
}
