#pragma once
// The entities of the contest cache store "VideRadurCacheModel" (file "VideRadurCacheModel_DB.sqlite" in
// Documents): rank classes (BGVCDRankList, BGVCDRankInfo), pages of rank lists and contest tabs
// (BGVCDRank), entries (BGVCDRecord, one row per record id however many owners link it) and the contest
// list (BGVCDMatchList, BGVCDMatch). The to-many relationships are sets: each owner keeps its members' ids
// in list order in its "sort" text ("812/77/5120").
//
// A page (BGVCDRank) and a rank class (BGVCDRankInfo) also keep their entries as they read back, in list
// order, in one value ("entries", BGVCacheEntries.h), so a read is one indexed lookup of the owner and no
// lookup per entry. Every write that changes a stored entry writes the entries of each owner that links
// it again in the same save, so the two never disagree. Files from before the "entries" value open as they
// are (the value is added empty): an owner without it, or with one that does not decode, is read from its
// linked entries and gets the value with its next write.
//
// Thread contract: objects are used on the thread of their context (BGVCacheHelper reads on the caller's
// thread and writes on the serial work queue).
#include "app/foundation/NSManagedObject+ActiveRecord.h"
#include "platform/store/Model.h"

class BGVCDRecord : public ActiveRecord<BGVCDRecord> {
public:
    static constexpr const char* kEntityName = "BGVCDRecord";
};
class BGVCDRankInfo : public ActiveRecord<BGVCDRankInfo> {
public:
    static constexpr const char* kEntityName = "BGVCDRankInfo";
};
class BGVCDRankList : public ActiveRecord<BGVCDRankList> {
public:
    static constexpr const char* kEntityName = "BGVCDRankList";
};
class BGVCDRank : public ActiveRecord<BGVCDRank> {
public:
    static constexpr const char* kEntityName = "BGVCDRank";
};
class BGVCDMatchList : public ActiveRecord<BGVCDMatchList> {
public:
    static constexpr const char* kEntityName = "BGVCDMatchList";
};
class BGVCDMatch : public ActiveRecord<BGVCDMatch> {
public:
    static constexpr const char* kEntityName = "BGVCDMatch";
};

// Declares the six entities with their attributes, relationships and key indexes.
void declareVideRadurCacheModel(store::Model& model);
