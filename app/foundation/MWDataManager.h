#pragma once
// MWDataManager: the in-memory cache of catalogue answers. List actions look here before asking the
// server, append every page they receive to the list kept here and hand the cached object to their screens.
// Nothing is persisted; the whole cache is dropped with destroyInstance() (the start-up engine does so when
// the app returns to the foreground after the configured interval) and rebuilt empty on next use.
//
// Values belong to the features that fill them (lists, album headers, age plans ...), so the containers
// hold MWCacheValue: any object held by shared_ptr, read back with its exact type.
//
// Thread contract: main thread only (actions start and report there); the shared instance is a
// core::SharedSlot.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Clock.h"

// One cached object of any type.
class MWCacheValue {
public:
    MWCacheValue() = default;
    template <typename T>
    MWCacheValue(std::shared_ptr<T> object) : object_(std::move(object)), type_(typeid(T)) {}

    // The object when it was stored as shared_ptr<T>, else null.
    template <typename T> std::shared_ptr<T> as() const {
        return object_ && type_ == std::type_index(typeid(T)) ? std::static_pointer_cast<T>(object_)
                                                              : nullptr;
    }
    // The same without taking a reference: valid while this value holds the object.
    template <typename T> T* get() const {
        return object_ && type_ == std::type_index(typeid(T)) ? static_cast<T*>(object_.get()) : nullptr;
    }
    explicit operator bool() const { return object_ != nullptr; }
    const void* identity() const { return object_.get(); }

private:
    std::shared_ptr<void> object_;
    std::type_index type_ = typeid(void);
};

using MWCacheDictionary = std::map<std::string, MWCacheValue>;
using MWCacheArray = std::vector<MWCacheValue>;

// A list of cached values that several holders read without copying it: a screen keeps the very list an
// answer handed it. The list itself never changes once shared; a holder that wants other values makes a
// new list (copy on write). Empty when made from nothing.
class MWSharedCacheArray {
public:
    MWSharedCacheArray() = default;
    MWSharedCacheArray(MWCacheArray values)
        : values_(values.empty() ? nullptr : std::make_shared<const MWCacheArray>(std::move(values))) {}
    MWSharedCacheArray(std::initializer_list<MWCacheValue> values)
        : MWSharedCacheArray(MWCacheArray(values)) {}
    MWSharedCacheArray(std::shared_ptr<const MWCacheArray> values) : values_(std::move(values)) {}

    const MWCacheArray& operator*() const { return values_ ? *values_ : none(); }
    const MWCacheArray* operator->() const { return &**this; }
    // The shared list itself (null when empty from the start).
    const std::shared_ptr<const MWCacheArray>& shared() const { return values_; }

private:
    static const MWCacheArray& none() {
        static const MWCacheArray empty;
        return empty;
    }
    std::shared_ptr<const MWCacheArray> values_;
};

// One city of the bundle's region table.
struct MWRegionInfo {
    std::string country;
    std::string province;
    std::string city;
    std::string code;
    bool operator==(const MWRegionInfo&) const = default;
};

class MWDataManager {
public:
    static std::shared_ptr<MWDataManager> shareInstance();
    static void destroyInstance();

    // Keys: "%d" and "%d_%d".
    static std::string key(int64_t a) { return std::to_string(a); }
    static std::string key(int64_t a, int64_t b) { return std::to_string(a) + "_" + std::to_string(b); }

    MWDataManager() = default;

    MWCacheDictionary& bookStoryDic() { return bookStoryDic_; }
    MWCacheDictionary& bookListDic() { return bookListDic_; }
    MWCacheDictionary& oneBookHeaderDic() { return oneBookHeaderDic_; }
    MWCacheDictionary& categoryRecommandStorys() { return categoryRecommandStorys_; }
    MWCacheArray& agePlans() { return agePlans_; }
    void setAgePlans(MWCacheArray v) { agePlans_ = std::move(v); }
    MWCacheDictionary& lastestDicInfo() { return lastestDicInfo_; }
    MWCacheDictionary& collectDicInfo() { return collectDicInfo_; }
    MWCacheDictionary& oneChoosenHeaderDic() { return oneChoosenHeaderDic_; }
    MWCacheDictionary& collectStorysDicInfo() { return collectStorysDicInfo_; }
    // Keyed by home entry; each value is an inner MWCacheDictionary keyed by rank list.
    std::map<std::string, MWCacheDictionary>& ranklistsDic() { return ranklistsDic_; }
    MWCacheDictionary& radioDicInfo() { return radioDicInfo_; }
    MWCacheDictionary& radioColumns() { return radioColumns_; }
    MWCacheDictionary& chosenDicInfo() { return chosenDicInfo_; }
    MWCacheDictionary& educationDicInfo() { return educationDicInfo_; }
    MWCacheDictionary& businessDic() { return businessDic_; }
    MWCacheDictionary& oneChosenListDic() { return oneChosenListDic_; }
    MWCacheDictionary& lastestStoryHeaderInfo() { return lastestStoryHeaderInfo_; }
    MWCacheDictionary& riddleHeaderDic() { return riddleHeaderDic_; }
    MWCacheDictionary& riddleListDic() { return riddleListDic_; }
    MWCacheDictionary& rankClassDic() { return rankClassDic_; }
    MWCacheDictionary& rankStoryListDic() { return rankStoryListDic_; }
    MWCacheDictionary& albumsDicInfo() { return albumsDicInfo_; }
    MWCacheDictionary& albumStorysDicInfo() { return albumStorysDicInfo_; }
    MWCacheDictionary& diffAgeCategorys() { return diffAgeCategorys_; }
    MWCacheArray& radioHistoryArray() { return radioHistoryArray_; }
    // Absent until set.
    std::optional<MWCacheArray>& sotfWareArray() { return sotfWareArray_; }

    // The home entry list and a further list; empty (null) until a feature stores its list object.
    const MWCacheValue& homeArrayInfo() const { return homeArrayInfo_; }
    void setHomeArrayInfo(MWCacheValue v) { homeArrayInfo_ = std::move(v); }
    const MWCacheValue& bigCategoryArrayInfo() const { return bigCategoryArrayInfo_; }
    void setBigCategoryArrayInfo(MWCacheValue v) { bigCategoryArrayInfo_ = std::move(v); }

    // The bundle's "regionMap.plist", read on first use: one entry per city, in file order. A missing or
    // unreadable file gives an empty list, kept until the cache is dropped.
    const std::vector<MWRegionInfo>& regions();
    // The same reading of any region file (an array of provinces with "Country", "State" and "Cities",
    // each city with "city" and "regionCode"); malformed entries are skipped.
    static std::vector<MWRegionInfo> readRegions(const std::string& path);

    const std::optional<core::TimePoint>& lastRequestHotWordsDate() const { return lastRequestHotWordsDate_; }
    void setLastRequestHotWordsDate(std::optional<core::TimePoint> v) { lastRequestHotWordsDate_ = v; }

    // The all-ages plan id (99), read once from the age source and kept.
    uint32_t allAgeID();
    void setAllAgeID(uint32_t v) { allAgeID_ = v; }
    // The current age plan, read once from the age source and kept.
    uint32_t getCurrentAgeID();
    // Keeps the plan and stores it in the settings ("userSelectAgeID").
    void setGetCurrentAgeID(uint32_t v);

    // Where allAgeID() and getCurrentAgeID() read from. The catalogue subsystem installs its own
    // (MWTab2CommonMethods); until then all ages is 99 and the current plan is the one chosen in the
    // settings, else all ages. An empty function keeps the current source.
    static void setAgeSources(std::function<uint32_t()> allAges, std::function<uint32_t()> currentAge);

private:
    MWCacheDictionary bookStoryDic_, bookListDic_, oneBookHeaderDic_, categoryRecommandStorys_;
    MWCacheArray agePlans_;
    MWCacheDictionary lastestDicInfo_, collectDicInfo_, oneChoosenHeaderDic_, collectStorysDicInfo_;
    std::map<std::string, MWCacheDictionary> ranklistsDic_;
    MWCacheDictionary radioDicInfo_, radioColumns_, chosenDicInfo_, educationDicInfo_, businessDic_;
    MWCacheDictionary oneChosenListDic_, lastestStoryHeaderInfo_, riddleHeaderDic_, riddleListDic_,
        rankClassDic_, rankStoryListDic_, albumsDicInfo_, albumStorysDicInfo_, diffAgeCategorys_;
    MWCacheArray radioHistoryArray_;
    std::optional<MWCacheArray> sotfWareArray_;
    MWCacheValue homeArrayInfo_, bigCategoryArrayInfo_;
    std::optional<std::vector<MWRegionInfo>> regions_;
    std::optional<core::TimePoint> lastRequestHotWordsDate_;
    uint32_t allAgeID_ = 0;
    uint32_t currentAgeID_ = 0;
};
