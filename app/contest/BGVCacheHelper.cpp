#include "app/contest/BGVCacheHelper.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "app/contest/BGVCacheModel.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"

namespace {

constexpr const char* kTag = "BGVCacheHelper";

using Object = std::shared_ptr<store::ManagedObject>;
using Objects = std::vector<Object>;
using store::Key;

// ---- The memory copy of the rank classes ----

std::mutex& memoryMutex() {
    static auto* m = new std::mutex; // reached until exit
    return *m;
}
std::shared_ptr<MWGVData>& memoryCopy() {
    static auto* p = new std::shared_ptr<MWGVData>;
    return *p;
}

// ---- Value snapshots handed to the work queue ----

struct ClassSnapshot {
    MWRankClassMetaData fields; // storyChildren left empty
    std::vector<MWGVMetaData> children;
};

std::vector<MWGVMetaData> entrySnapshot(const std::vector<std::shared_ptr<MWParticipatedData>>& items) {
    std::vector<MWGVMetaData> out;
    out.reserve(items.size());
    for (const auto& item : items)
        if (auto entry = std::dynamic_pointer_cast<MWGVMetaData>(item)) out.push_back(*entry);
    return out;
}
std::vector<MWGVMetaData> entrySnapshot(const std::vector<std::shared_ptr<MWGVMetaData>>& items) {
    std::vector<MWGVMetaData> out;
    out.reserve(items.size());
    for (const auto& item : items)
        if (item) out.push_back(*item);
    return out;
}

// ---- Store helpers (the calling thread's context) ----

std::shared_ptr<store::Context> contextHere() {
    return BGVCDRecord::contextForCurrentThread();
}

core::Result<Objects> fetch(const std::shared_ptr<store::Context>& context, const char* entity,
                            std::optional<store::Predicate> predicate = std::nullopt) {
    store::FetchRequest request(entity);
    if (predicate) request.predicate = *predicate;
    return context->execute(request);
}

// Orders members by the position of their key in the owner's id text. Members whose id is missing from
// the text keep their relative order after the listed ones.
void orderBySort(Objects& members, const char* keyName, const std::optional<std::string>& sort) {
    std::unordered_map<int64_t, size_t> position;
    auto ids = idsFromString(sort);
    for (size_t i = 0; i < ids.size(); ++i)
        position.emplace(ids[i], i);
    std::vector<std::pair<size_t, Object>> keyed;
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

std::optional<std::string> optString(store::ManagedObject& o, const char* key) {
    auto v = o.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::shared_ptr<MWGVMetaData> entryFromRecord(store::ManagedObject& record) {
    auto entry = std::make_shared<MWGVMetaData>();
    transformFromBGVCDRecordToMWGVMetaData(record, *entry);
    return entry;
}

// Finds (by recordID, one fetch for the whole list) or creates the records of the entries, copies each
// entry into its record, and answers the records (each once) with the ids in list order.
core::Status upsertRecords(const std::shared_ptr<store::Context>& context,
                           const std::vector<MWGVMetaData>& entries, Objects& records,
                           std::vector<int64_t>& ids) {
    std::vector<store::Value> wanted;
    wanted.reserve(entries.size());
    for (const auto& e : entries)
        wanted.emplace_back(e.recordID);
    std::unordered_map<int64_t, Object> byID;
    if (!wanted.empty()) {
        auto found = fetch(context, "BGVCDRecord", Key("recordID").in(std::move(wanted)));
        if (!found) return found.error();
        for (auto& r : found.value())
            byID[r->integer("recordID")] = r; // the last one fetched wins
    }
    std::set<const store::ManagedObject*> linked;
    for (const auto& e : entries) {
        Object& record = byID[e.recordID];
        if (!record) record = context->insertNewObject("BGVCDRecord");
        if (!record) return core::Error{kTag, -1, "the contest cache has no record entity"};
        transformFromMWGVMetaDataToBGVCDRecord(e, *record);
        ids.push_back(e.recordID);
        if (linked.insert(record.get()).second) records.push_back(record);
    }
    return {};
}

bool linkedNowhere(store::ManagedObject& record) {
    return record.count("rankInfos") == 0 && record.count("ranks") == 0;
}

void deleteOrphanRecords(const std::shared_ptr<store::Context>& context, const Objects& candidates) {
    for (const auto& r : candidates)
        if (!r->isDeleted() && linkedNowhere(*r)) context->deleteObject(r);
}

core::Status save(const std::shared_ptr<store::Context>& context) {
    auto status = GWStore::saveContext(context);
    if (!status) LOG_ERROR(kTag, "contest cache save failed: " << status.error().describe());
    return status;
}

// Queues `write` on the serial work queue; `done` hears its status on the main loop.
void enqueue(std::function<core::Status()> write, BGVCacheHelper::Completion done) {
    auto status = std::make_shared<core::Status>();
    auto op = MWSingleOperationQueue::operationWithBlock(
        [write = std::move(write), status] {
            auto context = contextHere();
            *status = write();
            if (!*status) {
                LOG_ERROR(kTag, "contest cache write failed: " << status->error().describe());
                if (context) context->reset(); // drop the half-made change
            }
        },
        [status, done = std::move(done)] {
            if (done) done(*status);
        });
    MWSingleOperationQueue::addOperation(op);
}

core::Status writeRankList(uint32_t stamp, uint32_t total, const std::vector<ClassSnapshot>& classes) {
    auto context = contextHere();
    auto oldLists = fetch(context, "BGVCDRankList");
    if (!oldLists) return oldLists.error();
    Objects oldInfos;
    for (const auto& list : oldLists.value()) {
        for (auto& info : list->objects("rankInfos"))
            oldInfos.push_back(std::move(info));
        context->deleteObject(list);
    }
    auto list = context->insertNewObject("BGVCDRankList");
    if (!list) return core::Error{kTag, -1, "the contest cache has no rank list entity"};
    list->setValue("stamp", stamp);
    list->setValue("total", total);

    Objects infos, orphanCandidates;
    std::vector<int64_t> classIDs;
    std::set<const store::ManagedObject*> kept;
    for (const auto& c : classes) {
        auto found = fetch(context, "BGVCDRankInfo", Key("rankID") == c.fields.baseID);
        if (!found) return found.error();
        Object info =
            found.value().empty() ? context->insertNewObject("BGVCDRankInfo") : found.value().back();
        for (auto& r : info->objects("theRecords"))
            orphanCandidates.push_back(std::move(r));
        transformFromMWRankClassMetaDataToBGVCDRankInfo(c.fields, *info);
        Objects records;
        std::vector<int64_t> ids;
        if (auto status = upsertRecords(context, c.children, records, ids); !status) return status;
        info->setObjects("theRecords", records);
        info->setValue("sort", stringFromIds(ids));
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
    deleteOrphanRecords(context, orphanCandidates);
    return save(context);
}

core::Status writePage(int32_t id, int32_t type, uint32_t stamp, uint32_t total,
                       const std::vector<MWGVMetaData>& entries) {
    auto context = contextHere();
    auto found = fetch(context, "BGVCDRank", Key("rankID") == id && Key("rankType") == type);
    if (!found) return found.error();
    Object page;
    if (found.value().empty()) {
        page = context->insertNewObject("BGVCDRank");
        if (!page) return core::Error{kTag, -1, "the contest cache has no page entity"};
        page->setValue("rankID", id);
        page->setValue("rankType", type);
    } else {
        page = found.value().back();
    }
    page->setValue("stamp", stamp);
    page->setValue("total", total);
    Objects records;
    std::vector<int64_t> ids;
    if (auto status = upsertRecords(context, entries, records, ids); !status) return status;
    Objects old = page->objects("theRecords");
    page->setObjects("theRecords", records);
    page->setValue("sort", stringFromIds(ids));
    deleteOrphanRecords(context, old);
    return save(context);
}

core::Status writeMatchList(uint32_t stamp, uint32_t total, const std::vector<MWMatchData>& matches) {
    auto context = contextHere();
    auto oldLists = fetch(context, "BGVCDMatchList");
    if (!oldLists) return oldLists.error();
    Objects oldMatches;
    for (const auto& list : oldLists.value()) {
        for (auto& m : list->objects("matches"))
            oldMatches.push_back(std::move(m));
        context->deleteObject(list);
    }
    auto list = context->insertNewObject("BGVCDMatchList");
    if (!list) return core::Error{kTag, -1, "the contest cache has no contest list entity"};
    list->setValue("stamp", stamp);
    list->setValue("total", total);

    std::vector<store::Value> wanted;
    for (const auto& m : matches)
        wanted.emplace_back(m.ID);
    std::unordered_map<int64_t, Object> byID;
    if (!wanted.empty()) {
        auto found = fetch(context, "BGVCDMatch", Key("matchID").in(std::move(wanted)));
        if (!found) return found.error();
        for (auto& m : found.value())
            byID[m->integer("matchID")] = m;
    }
    Objects stored;
    std::vector<int64_t> ids;
    std::set<const store::ManagedObject*> kept;
    for (const auto& m : matches) {
        Object& object = byID[m.ID];
        if (!object) object = context->insertNewObject("BGVCDMatch");
        transformFromMWMatchDataToBGVCDMatch(m, *object);
        ids.push_back(m.ID);
        if (kept.insert(object.get()).second) stored.push_back(object);
    }
    list->setObjects("matches", stored);
    list->setValue("sort", stringFromIds(ids));
    for (const auto& m : oldMatches)
        if (!kept.count(m.get()) && !m->isDeleted()) context->deleteObject(m);
    return save(context);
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

void transformFromMWGVMetaDataToBGVCDRecord(const MWGVMetaData& e, store::ManagedObject& r) {
    r.setValue("recordID", e.recordID);
    r.setValue("recordName", e.recordName);
    r.setValue("duration", e.duration);
    r.setValue("audioUrl", e.audioUrl);
    r.setValue("picUrl", e.picUrl);
    r.setValue("iconPicUrl", e.iconPicUrl);
    r.setValue("basepicurl", e.basepicurl);
    r.setValue("zoompicurl", e.zoompicurl);
    r.setValue("author", e.author);
    r.setValue("authorID", e.authorID);
    r.setValue("userName", e.userName);
    r.setValue("babyName", e.babyName);
    r.setValue("babyAge", e.babyAge);
    r.setValue("babyGender", e.babyGender);
    r.setValue("perPraiseCount", e.perPraiseCount);
    r.setValue("perPlayCount", e.perPlayCount);
    r.setValue("recordTotalCount", e.recordTotalCount);
    r.setValue("verifyType", e.verifyType);
    r.setValue("reviewNote", e.reviewNote);
    r.setValue("audioCreateTime", e.creatTime);
    r.setValue("gameCount", e.gameCount);
    r.setValue("gamePraise", e.gamePraise);
    r.setValue("shareCount", e.sharecount);
    r.setValue("shareURL", e.shareURL);
    r.setValue("commentCount", e.commentNum);
    r.setValue("userDistrict", e.userDistrict);
    r.setValue("userFigure", e.userFigure);
    r.setValue("userPhotos", core::Json(e.userPhotos));
    r.setValue("onLineDate", e.onLineDate);
    // An entry without a summary keeps the one stored earlier for the same record.
    if (e.summary && !e.summary->empty()) r.setValue("summary", *e.summary);
}

void transformFromBGVCDRecordToMWGVMetaData(store::ManagedObject& r, MWGVMetaData& e) {
    auto i32 = [&](const char* key) { return static_cast<int32_t>(r.integer(key)); };
    auto u32 = [&](const char* key) { return static_cast<uint32_t>(r.integer(key)); };
    e.recordID = i32("recordID");
    e.recordName = optString(r, "recordName");
    e.duration = i32("duration");
    e.audioUrl = optString(r, "audioUrl");
    e.picUrl = optString(r, "picUrl");
    e.iconPicUrl = optString(r, "iconPicUrl");
    e.basepicurl = optString(r, "basepicurl");
    e.zoompicurl = optString(r, "zoompicurl");
    e.author = optString(r, "author");
    e.authorID = i32("authorID");
    e.userName = optString(r, "userName");
    e.babyName = optString(r, "babyName");
    e.babyAge = i32("babyAge");
    e.babyGender = i32("babyGender");
    e.perPraiseCount = i32("perPraiseCount");
    e.perPlayCount = i32("perPlayCount");
    e.recordTotalCount = i32("recordTotalCount");
    e.verifyType = i32("verifyType");
    e.reviewNote = optString(r, "reviewNote");
    e.creatTime = u32("audioCreateTime");
    e.gameCount = u32("gameCount");
    e.gamePraise = u32("gamePraise");
    e.sharecount = u32("shareCount");
    e.shareURL = optString(r, "shareURL");
    e.commentNum = i32("commentCount");
    e.userDistrict = optString(r, "userDistrict");
    e.userFigure = optString(r, "userFigure");
    e.userPhotos.clear();
    core::Json photos = r.json("userPhotos");
    if (photos.is_array())
        for (const auto& p : photos)
            if (p.is_string()) e.userPhotos.push_back(p.get<std::string>());
    e.onLineDate = u32("onLineDate");
    e.summary = optString(r, "summary");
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
    c.title = optString(info, "title");
    c.iconURL = optString(info, "iconURL");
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
    m.audioInfoUrl = optString(s, "audioInfoUrl");
    m.activityId = static_cast<int32_t>(s.integer("activityId"));
    m.audioLength = static_cast<int32_t>(s.integer("audioLength"));
    m.introduce = optString(s, "introduce");
    m.title = optString(s, "title");
    if (auto titles = optString(s, "titles")) m.titles = stringArrayFromString(*titles);
    m.picUrl = optString(s, "picUrl");
    m.runUrl = optString(s, "runUrl");
    m.desc = optString(s, "desc");
    m.beginTime = s.real("beginTime");
    m.endTime = s.real("endTime");
    m.hot = static_cast<int32_t>(s.integer("hot"));
    m.waterMark = optString(s, "waterMark");
    m.hasHot = s.integer("hasHot") != 0;
}

// ---- BGVCacheHelper ----

std::shared_ptr<MWGVData> BGVCacheHelper::getRankList() {
    {
        std::lock_guard lock(memoryMutex());
        if (memoryCopy()) return memoryCopy();
    }
    auto context = contextHere();
    auto lists = fetch(context, "BGVCDRankList");
    if (!lists || lists.value().empty()) return nullptr;
    auto& stored = lists.value().back();
    auto page = std::make_shared<MWGVData>();
    page->stamp = static_cast<uint32_t>(stored->integer("stamp"));
    page->total = static_cast<uint32_t>(stored->integer("total"));
    Objects infos = stored->objects("rankInfos");
    if (infos.size() >= 2) orderBySort(infos, "rankID", optString(*stored, "sort"));
    for (const auto& info : infos) {
        auto rankClass = std::make_shared<MWRankClassMetaData>();
        transformFromBGVCDRankInfoToMWRankClassMetaData(*info, *rankClass);
        Objects records = info->objects("theRecords");
        if (!records.empty()) orderBySort(records, "recordID", optString(*info, "sort"));
        for (const auto& r : records)
            rankClass->storyChildren.push_back(entryFromRecord(*r));
        page->classList.push_back(std::move(rankClass));
    }
    std::lock_guard lock(memoryMutex());
    memoryCopy() = page;
    return page;
}

void BGVCacheHelper::setRankList(const std::shared_ptr<MWGVData>& list, Completion done) {
    if (!list) return;
    {
        std::lock_guard lock(memoryMutex());
        memoryCopy() = list;
    }
    auto classes = std::make_shared<std::vector<ClassSnapshot>>();
    for (const auto& c : list->classList) {
        if (!c) continue;
        ClassSnapshot snap;
        snap.fields.baseID = c->baseID;
        snap.fields.title = c->title;
        snap.fields.iconURL = c->iconURL;
        snap.fields.type = c->type;
        snap.fields.ctype = c->ctype;
        snap.children = entrySnapshot(c->storyChildren);
        classes->push_back(std::move(snap));
    }
    enqueue(
        [stamp = list->stamp, total = list->total, classes] { return writeRankList(stamp, total, *classes); },
        std::move(done));
}

std::shared_ptr<MWGVData> BGVCacheHelper::getMatchDataByID(int32_t id, int32_t type) {
    auto context = contextHere();
    auto found = fetch(context, "BGVCDRank", Key("rankID") == id && Key("rankType") == type);
    if (!found || found.value().empty()) return nullptr;
    auto& stored = found.value().back();
    Objects records = stored->objects("theRecords");
    if (records.size() >= 2) orderBySort(records, "recordID", optString(*stored, "sort"));
    auto page = std::make_shared<MWGVData>();
    page->stamp = static_cast<uint32_t>(stored->integer("stamp"));
    page->total = static_cast<uint32_t>(stored->integer("total"));
    page->itemList.reserve(records.size());
    for (const auto& r : records)
        page->itemList.push_back(entryFromRecord(*r));
    return page;
}

void BGVCacheHelper::setMatchData(const std::shared_ptr<MWGVData>& data, int32_t id, int32_t type,
                                  Completion done) {
    if (!data) return;
    auto entries = std::make_shared<std::vector<MWGVMetaData>>(entrySnapshot(data->itemList));
    enqueue([id, type, stamp = data->stamp, total = data->total,
             entries] { return writePage(id, type, stamp, total, *entries); },
            std::move(done));
}

std::shared_ptr<MWGVData> BGVCacheHelper::getMatchList() {
    auto context = contextHere();
    auto lists = fetch(context, "BGVCDMatchList");
    if (!lists || lists.value().empty()) return nullptr;
    auto& stored = lists.value().back();
    Objects matches = stored->objects("matches");
    if (matches.empty()) return nullptr;
    if (matches.size() >= 2) orderBySort(matches, "matchID", optString(*stored, "sort"));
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
    enqueue([stamp = list->stamp, total = list->total,
             matches] { return writeMatchList(stamp, total, *matches); },
            std::move(done));
}

core::Status BGVCacheHelper::clearCache() {
    auto context = contextHere();
    for (const char* entity :
         {"BGVCDRecord", "BGVCDRank", "BGVCDRankInfo", "BGVCDRankList", "BGVCDMatch", "BGVCDMatchList"}) {
        auto all = fetch(context, entity);
        if (!all) return all.error();
        for (const auto& o : all.value())
            context->deleteObject(o);
    }
    return save(context);
}

void BGVCacheHelper::forgetMemoryCopy() {
    std::lock_guard lock(memoryMutex());
    memoryCopy().reset();
}
