#include "app/contest/BGVCacheHelper.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "app/contest/BGVCacheEntries.h"
#include "app/contest/BGVCacheModel.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"

namespace {

constexpr const char* kCacheTag = "BGVCacheHelper";

using cacheObject = std::shared_ptr<store::ManagedObject>;
using cacheObjects = std::vector<cacheObject>;
using store::Key;

// ---- The memory copy of the rank classes ----

std::mutex& cacheMemoryMutex() {
    static auto* m = new std::mutex; // reached until exit
    return *m;
}
std::shared_ptr<MWGVData>& cacheMemoryCopy() {
    static auto* p = new std::shared_ptr<MWGVData>;
    return *p;
}

// ---- Value snapshots handed to the work queue ----

struct cacheClassSnapshot {
    MWRankClassMetaData fields; // storyChildren left empty
    std::vector<MWGVMetaData> children;
};

std::vector<MWGVMetaData> cacheEntrySnapshot(const std::vector<std::shared_ptr<MWParticipatedData>>& items) {
    std::vector<MWGVMetaData> out;
    out.reserve(items.size());
    for (const auto& item : items)
        if (auto entry = std::dynamic_pointer_cast<MWGVMetaData>(item)) out.push_back(*entry);
    return out;
}
std::vector<MWGVMetaData> cacheEntrySnapshot(const std::vector<std::shared_ptr<MWGVMetaData>>& items) {
    std::vector<MWGVMetaData> out;
    out.reserve(items.size());
    for (const auto& item : items)
        if (item) out.push_back(*item);
    return out;
}

// ---- Store helpers (the calling thread's context) ----

std::shared_ptr<store::Context> cacheContextHere() {
    return BGVCDRecord::contextForCurrentThread();
}

// ---- Objects a writing thread keeps across its saves ----

// The records and pages that a thread's writes found or made, kept with their loaded links for its next
// writes, so that writing a page again finds its records without fetching and loading them again. They
// stand for what is stored only while they belong to the thread's context and no other connection has
// committed to the file since (Context::changedElsewhere): otherwise they are dropped and fetched afresh.
// One set per thread (the serial work queue in practice), used on that thread only.
struct cacheKept {
    std::weak_ptr<store::Context> context;
    std::unordered_map<int64_t, cacheObject> records;         // by recordID
    std::map<std::pair<int32_t, int32_t>, cacheObject> pages; // by (rankID, rankType)
    void clear() {
        records.clear();
        pages.clear();
    }
};

// A bound on the records kept (a write that ends past it lets the set go, cacheSaveKeeping): a record kept
// costs about 3 KB (its values and links), so a long-lived worker holds some 36 MB at most between writes,
// not every record the cache ever stored.
constexpr size_t kCacheKeptRecordsLimit = 12000;

cacheKept& cacheKeptHere() {
    thread_local cacheKept kept;
    return kept;
}

// The kept objects that hold for `context` now, emptied first when they do not.
cacheKept& cacheKeptFor(const std::shared_ptr<store::Context>& context) {
    cacheKept& kept = cacheKeptHere();
    // Asked at every write, so that the next write compares with this moment.
    const bool elsewhere = context->changedElsewhere();
    if (elsewhere || kept.context.lock() != context) {
        kept.clear();
        kept.context = context;
    }
    return kept;
}

// Whether a kept object may be used: still of `context` (not reset away), neither deleted nor missing.
bool cacheUsable(const cacheObject& object, const std::shared_ptr<store::Context>& context) {
    return object && !object->isDeleted() && !object->isMissing() &&
           object->managedObjectContext() == context;
}

core::Result<cacheObjects> cacheFetch(const std::shared_ptr<store::Context>& context, const char* entity,
                                      std::optional<store::Predicate> predicate = std::nullopt) {
    store::FetchRequest request(entity);
    if (predicate) request.predicate = *predicate;
    return context->execute(request);
}

// Orders members by the position of their key in the owner's id text. Members whose id is missing from
// the text keep their relative order after the listed ones.
void cacheOrderBySort(cacheObjects& members, const char* keyName, const std::optional<std::string>& sort) {
    std::unordered_map<int64_t, size_t> position;
    auto ids = idsFromString(sort);
    for (size_t i = 0; i < ids.size(); ++i)
        position.emplace(ids[i], i);
    std::vector<std::pair<size_t, cacheObject>> keyed;
    keyed.reserve(members.size());
    for (auto& m : members) {
        auto found = position.find(m->integer(keyName));
        keyed.emplace_back(found == position.end() ? ids.size() : found->second, std::move(m));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    members.clear();
    for (auto& [pos, m] : keyed)
        members.push_back(std::move(m));
}

std::optional<std::string> cacheOptString(store::ManagedObject& o, const char* key) {
    auto v = o.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::shared_ptr<MWGVMetaData> cacheEntryFromRecord(store::ManagedObject& record) {
    auto entry = std::make_shared<MWGVMetaData>();
    transformFromBGVCDRecordToMWGVMetaData(record, *entry);
    return entry;
}

// What a write did to the entries: the records linked (each once), the ids in list order, the entries
// as they now read back (in list order: the written entries themselves, or a copy in `kept` where the
// record kept its stored summary), and the records that existed before and changed.
struct cacheUpserted {
    cacheObjects records;
    std::vector<int64_t> ids;
    std::vector<const MWGVMetaData*> stored;
    std::deque<MWGVMetaData> kept; // a deque: `stored` points into it while it grows
    cacheObjects changed;
};

// Finds (kept from an earlier write, else by recordID, one fetch for all those not kept) or creates the
// records of the entries and copies each entry into its record.
core::Status cacheUpsertRecords(const std::shared_ptr<store::Context>& context,
                                const std::vector<MWGVMetaData>& entries, cacheUpserted& out,
                                cacheKept& kept) {
    std::vector<store::Value> wanted;
    for (const auto& e : entries) {
        auto found = kept.records.find(e.recordID);
        if (found == kept.records.end() || !cacheUsable(found->second, context))
            wanted.emplace_back(e.recordID);
    }
    if (!wanted.empty()) {
        auto found = cacheFetch(context, "BGVCDRecord", Key("recordID").in(std::move(wanted)));
        if (!found) return found.error();
        for (auto& r : found.value())
            kept.records[r->integer("recordID")] = r; // the last one fetched wins
    }
    std::set<const store::ManagedObject*> linked, changed;
    out.stored.reserve(out.stored.size() + entries.size());
    for (const auto& e : entries) {
        cacheObject& record = kept.records[e.recordID];
        if (!cacheUsable(record, context)) record = context->insertNewObject("BGVCDRecord");
        if (!record) return core::Error{kCacheTag, -1, "the contest cache has no record entity"};
        const bool updatedBefore = record->isUpdated();
        transformFromMWGVMetaDataToBGVCDRecord(e, *record);
        if (!record->isInserted() && !updatedBefore && record->isUpdated() &&
            changed.insert(record.get()).second)
            out.changed.push_back(record);
        out.ids.push_back(e.recordID);
        // The entry as the record now holds it: an empty summary keeps the stored one.
        const MWGVMetaData* stored = &e;
        if (!e.summary || e.summary->empty()) {
            if (auto summary = cacheOptString(*record, "summary"); summary != e.summary) {
                out.kept.push_back(e);
                out.kept.back().summary = std::move(summary);
                stored = &out.kept.back();
            }
        }
        out.stored.push_back(stored);
        if (linked.insert(record.get()).second) out.records.push_back(record);
    }
    return {};
}

// The members of an owner's to-many, read with one lookup of the keys and one fetch by key (their values
// come with the rows, instead of one load per member).
cacheObjects cacheMembers(const std::shared_ptr<store::Context>& context, store::ManagedObject& owner,
                          const char* relationship) {
    const auto* relation = owner.entity().relationshipNamed(relationship);
    if (!relation || !relation->destination) return {};
    std::vector<store::ObjectID> ids;
    for (int64_t key : owner.relatedKeys(*relation))
        ids.push_back(store::ObjectID{context->storeIdentifier(), relation->destination->name, key});
    if (ids.empty()) return {};
    auto found = cacheFetch(context, relation->destination->name.c_str(), store::self().inObjects(ids));
    return found ? std::move(found.value()) : cacheObjects{};
}

// An owner's entries read from its linked records, in its order.
std::vector<std::shared_ptr<MWGVMetaData>> cacheLinkedEntries(const std::shared_ptr<store::Context>& context,
                                                              store::ManagedObject& owner) {
    cacheObjects records = cacheMembers(context, owner, "theRecords");
    if (records.size() >= 2) cacheOrderBySort(records, "recordID", cacheOptString(owner, "sort"));
    std::vector<std::shared_ptr<MWGVMetaData>> entries;
    entries.reserve(records.size());
    for (const auto& r : records)
        entries.push_back(cacheEntryFromRecord(*r));
    return entries;
}

// An owner's entries: its stored value, else (a file from before it, or a value that does not decode) its
// linked records.
std::vector<std::shared_ptr<MWGVMetaData>> cacheOwnerEntries(const std::shared_ptr<store::Context>& context,
                                                             store::ManagedObject& owner) {
    auto stored = owner.value("entries");
    if (stored.isBytes())
        if (auto entries = decodeCacheEntries(std::get<store::Bytes>(stored.storage()))) return *entries;
    return cacheLinkedEntries(context, owner);
}

// Writes again the entries value of every other owner (page or rank class) that links a record this write
// changed, so no owner reads an entry older than its record. `writing`: the owners this write sets itself.
void cacheRefreshOtherOwners(const std::shared_ptr<store::Context>& context, const cacheObjects& changed,
                             const std::set<const store::ManagedObject*>& writing) {
    std::set<const store::ManagedObject*> seen;
    cacheObjects owners;
    for (const char* relationship : {"ranks", "rankInfos"})
        context->loadRelationship(changed, relationship); // for all of them at once
    for (const auto& record : changed)
        for (const char* relationship : {"ranks", "rankInfos"})
            for (auto& owner : record->objects(relationship))
                if (!writing.count(owner.get()) && seen.insert(owner.get()).second)
                    owners.push_back(std::move(owner));
    for (const auto& owner : owners) {
        auto entries = cacheLinkedEntries(context, *owner);
        std::vector<const MWGVMetaData*> pointers;
        for (const auto& e : entries)
            pointers.push_back(e.get());
        owner->setValue("entries", encodeCacheEntries(pointers));
    }
}

bool cacheLinkedNowhere(store::ManagedObject& record) {
    return record.count("rankInfos") == 0 && record.count("ranks") == 0;
}

void cacheDeleteOrphanRecords(const std::shared_ptr<store::Context>& context, const cacheObjects& candidates,
                              cacheKept& kept) {
    for (const auto& r : candidates) {
        if (r->isDeleted() || !cacheLinkedNowhere(*r)) continue;
        context->deleteObject(r);
        if (auto found = kept.records.find(r->integer("recordID"));
            found != kept.records.end() && found->second == r)
            kept.records.erase(found);
    }
}

// Saves the write; the context keeps its objects (see cacheKept) when the save succeeds.
core::Status cacheSave(const std::shared_ptr<store::Context>& context) {
    auto status = GWStore::saveContext(context, /*keepObjects=*/true);
    if (!status) LOG_ERROR(kCacheTag, "contest cache save failed: " << status.error().describe());
    return status;
}

// Ends a write that used the kept objects: past the bound (one write can add a rank list's thousands of
// records) the set is let go now, not at the next write, which may never come.
core::Status cacheSaveKeeping(const std::shared_ptr<store::Context>& context, cacheKept& kept) {
    auto status = cacheSave(context);
    if (kept.records.size() > kCacheKeptRecordsLimit) kept.clear();
    return status;
}

// Cache writes queued one after another (a refresh answers several pages at once) run together in one
// operation of the serial work queue: each still saves in a transaction of its own, so a failed write takes
// only its own change back, but the saves are flushed to disk once, as the last one ends, instead of once
// each. A write queued while the operation runs waits for the next one.
struct cacheWriteBatch {
    struct Write {
        std::function<core::Status()> run;
        BGVCacheHelper::Completion done;
        core::Status status;
    };
    std::vector<Write> writes;
    bool started = false;
};

// The batch whose operation has not started yet. Weak: an operation the queue drops without running takes
// its writes with it, as a dropped write always went, and the next write opens a new batch.
struct cacheOpenBatch {
    std::mutex mutex; // also guards each batch's `started` and, until then, its writes
    std::weak_ptr<cacheWriteBatch> batch;
};
cacheOpenBatch& cacheOpen() {
    static auto* open = new cacheOpenBatch; // reached until exit
    return *open;
}

void cacheRunBatch(cacheWriteBatch& batch) {
    {
        std::lock_guard lock(cacheOpen().mutex);
        batch.started = true;
    }
    auto context = cacheContextHere();
    const bool together = context && batch.writes.size() > 1;
    if (together) context->beginFlushBatch();
    for (auto& w : batch.writes) {
        w.status = w.run();
        if (!w.status) {
            LOG_ERROR(kCacheTag, "contest cache write failed: " << w.status.error().describe());
            if (context) context->reset(); // drop the half-made change
            cacheKeptHere().clear();
        }
    }
    if (!together) return;
    // A write is done once it is on disk: a failed flush is each saved write's failure.
    if (auto flushed = context->endFlushBatch(); !flushed) {
        LOG_ERROR(kCacheTag, "contest cache writes were not flushed: " << flushed.error().describe());
        for (auto& w : batch.writes)
            if (w.status) w.status = flushed;
    }
}

// Queues `write` on the serial work queue; `done` hears its status on the main loop.
void cacheEnqueue(std::function<core::Status()> write, BGVCacheHelper::Completion done) {
    std::shared_ptr<cacheWriteBatch> batch;
    bool opened = false;
    {
        auto& open = cacheOpen();
        std::lock_guard lock(open.mutex);
        batch = open.batch.lock();
        if (!batch || batch->started) {
            batch = std::make_shared<cacheWriteBatch>();
            open.batch = batch;
            opened = true;
        }
        batch->writes.push_back({std::move(write), std::move(done), {}});
    }
    if (!opened) return;
    // Queued outside the lock: after the queue's shutdown an operation added on the main thread runs in
    // place.
    auto op = MWSingleOperationQueue::operationWithBlock([batch] { cacheRunBatch(*batch); },
                                                         [batch] {
                                                             for (auto& w : batch->writes)
                                                                 if (w.done) w.done(w.status);
                                                         });
    MWSingleOperationQueue::addOperation(op);
}

core::Status cacheWriteRankList(uint32_t stamp, uint32_t total,
                                const std::vector<cacheClassSnapshot>& classes) {
    auto context = cacheContextHere();
    cacheKept& held = cacheKeptFor(context);
    auto oldLists = cacheFetch(context, "BGVCDRankList");
    if (!oldLists) return oldLists.error();
    cacheObjects oldInfos;
    for (const auto& list : oldLists.value()) {
        for (auto& info : list->objects("rankInfos"))
            oldInfos.push_back(std::move(info));
        context->deleteObject(list);
    }
    auto list = context->insertNewObject("BGVCDRankList");
    if (!list) return core::Error{kCacheTag, -1, "the contest cache has no rank list entity"};
    list->setValue("stamp", stamp);
    list->setValue("total", total);

    cacheObjects infos, orphanCandidates, changed;
    std::vector<int64_t> classIDs;
    std::set<const store::ManagedObject*> kept;
    for (const auto& c : classes) {
        auto found = cacheFetch(context, "BGVCDRankInfo", Key("rankID") == c.fields.baseID);
        if (!found) return found.error();
        cacheObject info =
            found.value().empty() ? context->insertNewObject("BGVCDRankInfo") : found.value().back();
        if (!info) return core::Error{kCacheTag, -1, "the contest cache has no rank class entity"};
        for (auto& r : info->objects("theRecords"))
            orphanCandidates.push_back(std::move(r));
        transformFromMWRankClassMetaDataToBGVCDRankInfo(c.fields, *info);
        cacheUpserted upserted;
        if (auto status = cacheUpsertRecords(context, c.children, upserted, held); !status) return status;
        context->loadRelationship(upserted.records, "rankInfos");
        info->setObjects("theRecords", upserted.records);
        info->setValue("sort", stringFromIds(upserted.ids));
        info->setValue("entries", encodeCacheEntries(upserted.stored));
        for (auto& r : upserted.changed)
            changed.push_back(std::move(r));
        if (kept.insert(info.get()).second) infos.push_back(info);
        classIDs.push_back(c.fields.baseID);
    }
    list->setObjects("rankInfos", infos);
    list->setValue("sort", stringFromIds(classIDs));
    for (const auto& info : oldInfos) {
        if (kept.count(info.get()) || info->isDeleted()) continue;
        for (auto& r : info->objects("theRecords"))
            orphanCandidates.push_back(std::move(r));
        context->deleteObject(info);
    }
    cacheDeleteOrphanRecords(context, orphanCandidates, held);
    cacheRefreshOtherOwners(context, changed, kept);
    return cacheSaveKeeping(context, held);
}

core::Status cacheWritePage(int32_t id, int32_t type, uint32_t stamp, uint32_t total,
                            const std::vector<MWGVMetaData>& entries) {
    auto context = cacheContextHere();
    cacheKept& held = cacheKeptFor(context);
    cacheObject& page = held.pages[{id, type}];
    if (!cacheUsable(page, context)) {
        auto found = cacheFetch(context, "BGVCDRank", Key("rankID") == id && Key("rankType") == type);
        if (!found) return found.error();
        if (found.value().empty()) {
            page = context->insertNewObject("BGVCDRank");
            if (!page) return core::Error{kCacheTag, -1, "the contest cache has no page entity"};
            page->setValue("rankID", id);
            page->setValue("rankType", type);
        } else {
            page = found.value().back();
        }
    }
    page->setValue("stamp", stamp);
    page->setValue("total", total);
    cacheUpserted upserted;
    if (auto status = cacheUpsertRecords(context, entries, upserted, held); !status) return status;
    std::set<const store::ManagedObject*> kept;
    for (const auto& r : upserted.records)
        kept.insert(r.get());
    cacheObjects dropped;
    for (auto& r : page->objects("theRecords"))
        if (!kept.count(r.get())) dropped.push_back(std::move(r));
    // Linking a record looks at its side of the link: loaded for all of them at once.
    context->loadRelationship(upserted.records, "ranks");
    page->setObjects("theRecords", upserted.records);
    page->setValue("sort", stringFromIds(upserted.ids));
    page->setValue("entries", encodeCacheEntries(upserted.stored));
    cacheDeleteOrphanRecords(context, dropped, held);
    cacheRefreshOtherOwners(context, upserted.changed, {page.get()});
    return cacheSaveKeeping(context, held);
}

core::Status cacheWriteMatchList(uint32_t stamp, uint32_t total, const std::vector<MWMatchData>& matches) {
    auto context = cacheContextHere();
    auto oldLists = cacheFetch(context, "BGVCDMatchList");
    if (!oldLists) return oldLists.error();
    cacheObjects oldMatches;
    for (const auto& list : oldLists.value()) {
        for (auto& m : list->objects("matches"))
            oldMatches.push_back(std::move(m));
        context->deleteObject(list);
    }
    auto list = context->insertNewObject("BGVCDMatchList");
    if (!list) return core::Error{kCacheTag, -1, "the contest cache has no contest list entity"};
    list->setValue("stamp", stamp);
    list->setValue("total", total);

    std::vector<store::Value> wanted;
    for (const auto& m : matches)
        wanted.emplace_back(m.ID);
    std::unordered_map<int64_t, cacheObject> byID;
    if (!wanted.empty()) {
        auto found = cacheFetch(context, "BGVCDMatch", Key("matchID").in(std::move(wanted)));
        if (!found) return found.error();
        for (auto& m : found.value())
            byID[m->integer("matchID")] = m;
    }
    cacheObjects stored;
    std::vector<int64_t> ids;
    std::set<const store::ManagedObject*> kept;
    for (const auto& m : matches) {
        cacheObject& object = byID[m.ID];
        if (!object) object = context->insertNewObject("BGVCDMatch");
        transformFromMWMatchDataToBGVCDMatch(m, *object);
        ids.push_back(m.ID);
        if (kept.insert(object.get()).second) stored.push_back(object);
    }
    list->setObjects("matches", stored);
    list->setValue("sort", stringFromIds(ids));
    for (const auto& m : oldMatches)
        if (!kept.count(m.get()) && !m->isDeleted()) context->deleteObject(m);
    return cacheSave(context);
}

} // namespace

// ---- Joined texts ----

std::string stringFromIds(const std::vector<int64_t>& ids) {
    std::string text;
    for (int64_t id : ids) {
        if (!text.empty()) text += '/';
        text += std::to_string(static_cast<int32_t>(id));
    }
    return text;
}

std::vector<int64_t> idsFromString(const std::optional<std::string>& text) {
    std::vector<int64_t> ids;
    if (!text) return ids;
    size_t start = 0;
    while (true) {
        size_t slash = text->find('/', start);
        std::string piece =
            text->substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        ids.push_back(std::strtoll(piece.c_str(), nullptr, 10));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return ids;
}

std::string stringFromStringArray(const std::optional<std::vector<std::string>>& titles) {
    std::string text;
    if (!titles) return text;
    for (size_t i = 0; i < titles->size(); ++i) {
        if (i > 0) text += '/';
        text += (*titles)[i];
    }
    return text;
}

std::vector<std::string> stringArrayFromString(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t slash = text.find('/', start);
        out.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

// ---- Conversions ----

namespace {

// Sets a text attribute (nothing: null) unless it holds that text already: a record written again mostly
// keeps its texts, and an unchanged one then costs no copy.
void cacheSetText(store::ManagedObject& record, const char* key, const std::optional<std::string>& text) {
    const store::Value& now = record.primitiveValue(key);
    if (text) {
        if (now.isString() && std::get<std::string>(now.storage()) == *text) return;
        record.setValue(key, *text);
    } else if (!now.isNull()) {
        record.setValue(key, store::Value());
    }
}

// The same for the photos, kept as a JSON list of texts.
void cacheSetPhotos(store::ManagedObject& record, const std::vector<std::string>& photos) {
    const store::Value& now = record.primitiveValue("userPhotos");
    if (now.isJson()) {
        const core::Json& list = std::get<core::Json>(now.storage());
        if (list.is_array() && list.size() == photos.size() &&
            std::equal(photos.begin(), photos.end(), list.begin(),
                       [](const std::string& p, const core::Json& j) {
                           return j.is_string() && j.get_ref<const std::string&>() == p;
                       }))
            return;
    }
    record.setValue("userPhotos", core::Json(photos));
}

} // namespace

void transformFromMWGVMetaDataToBGVCDRecord(const MWGVMetaData& e, store::ManagedObject& r) {
    r.setValue("recordID", e.recordID);
    cacheSetText(r, "recordName", e.recordName);
    r.setValue("duration", e.duration);
    cacheSetText(r, "audioUrl", e.audioUrl);
    cacheSetText(r, "picUrl", e.picUrl);
    cacheSetText(r, "iconPicUrl", e.iconPicUrl);
    cacheSetText(r, "basepicurl", e.basepicurl);
    cacheSetText(r, "zoompicurl", e.zoompicurl);
    cacheSetText(r, "author", e.author);
    r.setValue("authorID", e.authorID);
    cacheSetText(r, "userName", e.userName);
    cacheSetText(r, "babyName", e.babyName);
    r.setValue("babyAge", e.babyAge);
    r.setValue("babyGender", e.babyGender);
    r.setValue("perPraiseCount", e.perPraiseCount);
    r.setValue("perPlayCount", e.perPlayCount);
    r.setValue("recordTotalCount", e.recordTotalCount);
    r.setValue("verifyType", e.verifyType);
    cacheSetText(r, "reviewNote", e.reviewNote);
    r.setValue("audioCreateTime", e.creatTime);
    r.setValue("gameCount", e.gameCount);
    r.setValue("gamePraise", e.gamePraise);
    r.setValue("shareCount", e.sharecount);
    cacheSetText(r, "shareURL", e.shareURL);
    r.setValue("commentCount", e.commentNum);
    cacheSetText(r, "userDistrict", e.userDistrict);
    cacheSetText(r, "userFigure", e.userFigure);
    cacheSetPhotos(r, e.userPhotos);
    r.setValue("onLineDate", e.onLineDate);
    // An entry without a summary keeps the one stored earlier for the same record.
    if (e.summary && !e.summary->empty()) cacheSetText(r, "summary", e.summary);
}

void transformFromBGVCDRecordToMWGVMetaData(store::ManagedObject& r, MWGVMetaData& e) {
    auto i32 = [&](const char* key) { return static_cast<int32_t>(r.integer(key)); };
    auto u32 = [&](const char* key) { return static_cast<uint32_t>(r.integer(key)); };
    e.recordID = i32("recordID");
    e.recordName = cacheOptString(r, "recordName");
    e.duration = i32("duration");
    e.audioUrl = cacheOptString(r, "audioUrl");
    e.picUrl = cacheOptString(r, "picUrl");
    e.iconPicUrl = cacheOptString(r, "iconPicUrl");
    e.basepicurl = cacheOptString(r, "basepicurl");
    e.zoompicurl = cacheOptString(r, "zoompicurl");
    e.author = cacheOptString(r, "author");
    e.authorID = i32("authorID");
    e.userName = cacheOptString(r, "userName");
    e.babyName = cacheOptString(r, "babyName");
    e.babyAge = i32("babyAge");
    e.babyGender = i32("babyGender");
    e.perPraiseCount = i32("perPraiseCount");
    e.perPlayCount = i32("perPlayCount");
    e.recordTotalCount = i32("recordTotalCount");
    e.verifyType = i32("verifyType");
    e.reviewNote = cacheOptString(r, "reviewNote");
    e.creatTime = u32("audioCreateTime");
    e.gameCount = u32("gameCount");
    e.gamePraise = u32("gamePraise");
    e.sharecount = u32("shareCount");
    e.shareURL = cacheOptString(r, "shareURL");
    e.commentNum = i32("commentCount");
    e.userDistrict = cacheOptString(r, "userDistrict");
    e.userFigure = cacheOptString(r, "userFigure");
    e.userPhotos.clear();
    core::Json photos = r.json("userPhotos");
    if (photos.is_array())
        for (const auto& p : photos)
            if (p.is_string()) e.userPhotos.push_back(p.get<std::string>());
    e.onLineDate = u32("onLineDate");
    e.summary = cacheOptString(r, "summary");
}

void transformFromMWRankClassMetaDataToBGVCDRankInfo(const MWRankClassMetaData& c,
                                                     store::ManagedObject& info) {
    info.setValue("rankID", c.baseID);
    info.setValue("title", c.title);
    info.setValue("iconURL", c.iconURL);
    info.setValue("type", c.type);
    info.setValue("ctype", c.ctype);
}

void transformFromBGVCDRankInfoToMWRankClassMetaData(store::ManagedObject& info, MWRankClassMetaData& c) {
    c.baseID = static_cast<int32_t>(info.integer("rankID"));
    c.title = cacheOptString(info, "title");
    c.iconURL = cacheOptString(info, "iconURL");
    c.type = static_cast<int32_t>(info.integer("type"));
    c.ctype = static_cast<int32_t>(info.integer("ctype"));
}

void transformFromMWMatchDataToBGVCDMatch(const MWMatchData& m, store::ManagedObject& s) {
    s.setValue("matchID", m.ID);
    s.setValue("audioInfoUrl", m.audioInfoUrl);
    s.setValue("activityId", m.activityId);
    s.setValue("audioLength", m.audioLength);
    s.setValue("introduce", m.introduce);
    s.setValue("title", m.title);
    s.setValue("titles", stringFromStringArray(m.titles));
    s.setValue("picUrl", m.picUrl);
    s.setValue("runUrl", m.runUrl);
    s.setValue("desc", m.desc);
    s.setValue("beginTime", m.beginTime);
    s.setValue("endTime", m.endTime);
    s.setValue("hot", m.hot);
    s.setValue("waterMark", m.waterMark);
    s.setValue("hasHot", m.hasHot);
}

void transformFromBGVCDMatchToMWMatchData(store::ManagedObject& s, MWMatchData& m) {
    m.ID = static_cast<int32_t>(s.integer("matchID"));
    m.audioInfoUrl = cacheOptString(s, "audioInfoUrl");
    m.activityId = static_cast<int32_t>(s.integer("activityId"));
    m.audioLength = static_cast<int32_t>(s.integer("audioLength"));
    m.introduce = cacheOptString(s, "introduce");
    m.title = cacheOptString(s, "title");
    if (auto titles = cacheOptString(s, "titles")) m.titles = stringArrayFromString(*titles);
    m.picUrl = cacheOptString(s, "picUrl");
    m.runUrl = cacheOptString(s, "runUrl");
    m.desc = cacheOptString(s, "desc");
    m.beginTime = s.real("beginTime");
    m.endTime = s.real("endTime");
    m.hot = static_cast<int32_t>(s.integer("hot"));
    m.waterMark = cacheOptString(s, "waterMark");
    m.hasHot = s.integer("hasHot") != 0;
}

// ---- BGVCacheHelper ----

std::shared_ptr<MWGVData> BGVCacheHelper::getRankList() {
    {
        std::lock_guard lock(cacheMemoryMutex());
        if (cacheMemoryCopy()) return cacheMemoryCopy();
    }
    auto context = cacheContextHere();
    auto lists = cacheFetch(context, "BGVCDRankList");
    if (!lists || lists.value().empty()) return nullptr;
    auto& stored = lists.value().back();
    auto page = std::make_shared<MWGVData>();
    page->stamp = static_cast<uint32_t>(stored->integer("stamp"));
    page->total = static_cast<uint32_t>(stored->integer("total"));
    cacheObjects infos = cacheMembers(context, *stored, "rankInfos");
    if (infos.size() >= 2) cacheOrderBySort(infos, "rankID", cacheOptString(*stored, "sort"));
    for (const auto& info : infos) {
        auto rankClass = std::make_shared<MWRankClassMetaData>();
        transformFromBGVCDRankInfoToMWRankClassMetaData(*info, *rankClass);
        rankClass->storyChildren = cacheOwnerEntries(context, *info);
        page->classList.push_back(std::move(rankClass));
    }
    std::lock_guard lock(cacheMemoryMutex());
    cacheMemoryCopy() = page;
    return page;
}

void BGVCacheHelper::setRankList(const std::shared_ptr<MWGVData>& list, Completion done) {
    if (!list) return;
    {
        std::lock_guard lock(cacheMemoryMutex());
        cacheMemoryCopy() = list;
    }
    auto classes = std::make_shared<std::vector<cacheClassSnapshot>>();
    for (const auto& c : list->classList) {
        if (!c) continue;
        cacheClassSnapshot snap;
        snap.fields.baseID = c->baseID;
        snap.fields.title = c->title;
        snap.fields.iconURL = c->iconURL;
        snap.fields.type = c->type;
        snap.fields.ctype = c->ctype;
        snap.children = cacheEntrySnapshot(c->storyChildren);
        classes->push_back(std::move(snap));
    }
    cacheEnqueue([stamp = list->stamp, total = list->total,
                  classes] { return cacheWriteRankList(stamp, total, *classes); },
                 std::move(done));
}

std::shared_ptr<MWGVData> BGVCacheHelper::getMatchDataByID(int32_t id, int32_t type) {
    auto context = cacheContextHere();
    auto found = cacheFetch(context, "BGVCDRank", Key("rankID") == id && Key("rankType") == type);
    if (!found || found.value().empty()) return nullptr;
    auto& stored = found.value().back();
    auto page = std::make_shared<MWGVData>();
    page->stamp = static_cast<uint32_t>(stored->integer("stamp"));
    page->total = static_cast<uint32_t>(stored->integer("total"));
    auto entries = cacheOwnerEntries(context, *stored);
    page->itemList.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    return page;
}

void BGVCacheHelper::setMatchData(const std::shared_ptr<MWGVData>& data, int32_t id, int32_t type,
                                  Completion done) {
    if (!data) return;
    auto entries = std::make_shared<std::vector<MWGVMetaData>>(cacheEntrySnapshot(data->itemList));
    cacheEnqueue([id, type, stamp = data->stamp, total = data->total,
                  entries] { return cacheWritePage(id, type, stamp, total, *entries); },
                 std::move(done));
}

std::shared_ptr<MWGVData> BGVCacheHelper::getMatchList() {
    auto context = cacheContextHere();
    auto lists = cacheFetch(context, "BGVCDMatchList");
    if (!lists || lists.value().empty()) return nullptr;
    auto& stored = lists.value().back();
    cacheObjects matches = cacheMembers(context, *stored, "matches");
    if (matches.empty()) return nullptr;
    if (matches.size() >= 2) cacheOrderBySort(matches, "matchID", cacheOptString(*stored, "sort"));
    auto page = std::make_shared<MWGVData>();
    page->stamp = static_cast<uint32_t>(stored->integer("stamp"));
    page->total = static_cast<uint32_t>(stored->integer("total"));
    for (const auto& m : matches) {
        auto match = std::make_shared<MWMatchData>();
        transformFromBGVCDMatchToMWMatchData(*m, *match);
        page->matchList.push_back(std::move(match));
    }
    return page;
}

void BGVCacheHelper::setMatchList(const std::shared_ptr<MWGVData>& list, Completion done) {
    if (!list) return;
    auto matches = std::make_shared<std::vector<MWMatchData>>();
    for (const auto& m : list->matchList)
        if (m) matches->push_back(*m);
    cacheEnqueue([stamp = list->stamp, total = list->total,
                  matches] { return cacheWriteMatchList(stamp, total, *matches); },
                 std::move(done));
}

core::Status BGVCacheHelper::clearCache() {
    auto context = cacheContextHere();
    for (const char* entity :
         {"BGVCDRecord", "BGVCDRank", "BGVCDRankInfo", "BGVCDRankList", "BGVCDMatch", "BGVCDMatchList"}) {
        auto all = cacheFetch(context, entity);
        if (!all) return all.error();
        for (const auto& o : all.value())
            context->deleteObject(o);
    }
    return cacheSave(context);
}

void BGVCacheHelper::releaseKeptObjects() {
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock([] { cacheKeptHere().clear(); }, {}));
}

size_t BGVCacheHelper::keptRecordCount() {
    return cacheKeptHere().records.size();
}

void BGVCacheHelper::forgetMemoryCopy() {
    std::lock_guard lock(cacheMemoryMutex());
    cacheMemoryCopy().reset();
}
