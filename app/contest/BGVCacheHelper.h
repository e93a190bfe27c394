#pragma once
// BGVCacheHelper: the contest cache. It keeps the last answers of the contest and baby-show requests in the
// store "VideRadurCacheModel" (BGVCacheModel.h), so that screens can show something before any answer:
// the baby-show rank classes with their first entries, the pages of rank lists and contest rank tabs, and
// the contest list.
//
//   BGVCacheHelper::setMatchData(page, matchID, type);           // queued on the serial work queue
//   auto cached = BGVCacheHelper::getMatchDataByID(matchID, type); // read now, on the calling thread
//
// Writes copy the page's values at the call (the caller may change or drop its objects afterwards), run
// one at a time in call order on the serial work queue, replace what was stored under that key in one
// transaction, and delete in the same transaction the entries, classes and contests that no owner links
// any more. A failed save is logged and reported to the optional completion (main thread); success reports
// an ok status. Reads build new objects, except getRankList(), which answers the shared memory copy of the
// rank classes (never change it in place). A read made right after a write may still see the stored
// content before it; only the rank classes show a write at once, through the memory copy.
//
// The work queue keeps the records and pages its writes found or made for its next writes (so writing a
// page again loads nothing again), up to 12,000 records of about 3 KB each; it drops them whenever another
// connection has saved to the file since its last write (a record changed or deleted on the main thread is
// then fetched afresh).
//
// Thread contract: reads on any thread with that thread's context (the main thread in practice); writes
// from the main thread. The memory copy is guarded by a lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObject.h"

class BGVCacheHelper {
public:
    using Completion = std::function<void(const core::Status&)>;

    BGVCacheHelper() = delete;

    // Rank classes (classList, each with storyChildren): the memory copy, else the store (then kept).
    static std::shared_ptr<MWGVData> getRankList();
    // Replaces the memory copy at once and the stored classes on the queue.
    static void setRankList(const std::shared_ptr<MWGVData>& list, Completion done = {});

    // A baby-show rank list's page: the page stored under (rankID, 0).
    static std::shared_ptr<MWGVData> getRankDataByID(int32_t rankID) { return getMatchDataByID(rankID, 0); }
    static void setRankData(const std::shared_ptr<MWGVData>& data, int32_t rankID, Completion done = {}) {
        setMatchData(data, rankID, 0, std::move(done));
    }
    // A page of entries (itemList of MWGVMetaData) stored under (id, rank type); nothing when none is.
    static std::shared_ptr<MWGVData> getMatchDataByID(int32_t id, int32_t type);
    static void setMatchData(const std::shared_ptr<MWGVData>& data, int32_t id, int32_t type,
                             Completion done = {});

    // The contest list (matchList); nothing when none is stored or the stored one is empty.
    static std::shared_ptr<MWGVData> getMatchList();
    static void setMatchList(const std::shared_ptr<MWGVData>& list, Completion done = {});

    // Deletes every object of the six entities on the calling thread and saves.
    static core::Status clearCache();
    // Forgets the memory copy of the rank classes, as a new launch of the app starts without it.
    static void forgetMemoryCopy();
    // Queues, behind the writes queued so far, the release of the records and pages that the writing thread
    // keeps for its next writes (the app's memory warning); the next write fetches what it needs.
    static void releaseKeptObjects();
    // How many records the calling thread keeps for its writes (read on the work queue).
    static size_t keptRecordCount();
};

// Joined id texts: "%d" of each id with "/" between; the reverse takes the integer value of each piece
// (nothing gives no ids, the empty text one id 0).
std::string stringFromIds(const std::vector<int64_t>& ids);
std::vector<int64_t> idsFromString(const std::optional<std::string>& text);
// Titles joined with "/" (nothing or no titles: the empty text).
std::string stringFromStringArray(const std::optional<std::vector<std::string>>& titles);
std::vector<std::string> stringArrayFromString(const std::string& text);

// Field-by-field copies between the domain objects and the stored objects.
void transformFromMWGVMetaDataToBGVCDRecord(const MWGVMetaData& entry, store::ManagedObject& record);
void transformFromBGVCDRecordToMWGVMetaData(store::ManagedObject& record, MWGVMetaData& entry);
void transformFromMWRankClassMetaDataToBGVCDRankInfo(const MWRankClassMetaData& rankClass,
                                                     store::ManagedObject& info);
void transformFromBGVCDRankInfoToMWRankClassMetaData(store::ManagedObject& info,
                                                     MWRankClassMetaData& rankClass);
void transformFromMWMatchDataToBGVCDMatch(const MWMatchData& match, store::ManagedObject& stored);
void transformFromBGVCDMatchToMWMatchData(store::ManagedObject& stored, MWMatchData& match);
