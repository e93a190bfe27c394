#pragma once
// MWListInfo: the list result that list actions hand to screens and that the catalogue cache keeps per list:
// the entries of every page fetched so far, the server's total, a view filtered by the home switches, the
// removed entries of an incremental answer, a stamp, and the owner totals of personal pages.
//
// Entries are any objects (stories, albums, radios, home entries ...), held as MWCacheValue. Only entries
// whose type registered a home-id reader take part in filtering, against the home switches
// (MWHomeSwitches); the home page's list is the one that does. The root registers the home entry's reader
// at launch (installHomeHooks); without it every entry passes the filter.
//
// Threads: main thread only. Held by std::shared_ptr (screens and the cache share one object).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "app/foundation/MWDataManager.h"

class MWListInfo {
public:
    using Entries = std::vector<MWCacheValue>;
    // Answers the entry's home id when the entry is of a type the reader knows; nothing otherwise.
    using HomeIdReader = std::function<std::optional<std::string>(const MWCacheValue&)>;

    MWListInfo() = default;

    // The home-id reader of entries stored as std::shared_ptr<T> (at start-up, main thread); registering
    // again for T replaces T's reader, so an install that runs twice leaves one.
    template <typename T> static void registerHomeIdReader(std::function<std::string(const T&)> read) {
        registerHomeIdReader(std::type_index(typeid(T)), [read = std::move(read)](const MWCacheValue& entry) {
            const T* typed = entry.get<T>();
            return typed ? std::optional<std::string>(read(*typed)) : std::nullopt;
        });
    }
    // Forgets every reader (tests that prove who registers them).
    static void resetHomeIdReaders();
    static size_t homeIdReaderCount();
    // The list kept under `key` in one of MWDataManager's dictionaries, or null.
    static std::shared_ptr<MWListInfo> keptIn(const MWCacheDictionary& cache, const std::string& key);

    bool isNewMessage() const { return isNewMessage_; }
    void setIsNewMessage(bool v) { isNewMessage_ = v; }
    bool isFromMemory() const { return isFromMemory_; }
    void setIsFromMemory(bool v) { isFromMemory_ = v; }
    bool isUseFilter() const { return isUseFilter_; }
    void setIsUseFilter(bool v) { isUseFilter_ = v; }
    int32_t totalPlayCount() const { return totalPlayCount_; }
    void setTotalPlayCount(int32_t v) { totalPlayCount_ = v; }
    int32_t totalPraiseCount() const { return totalPraiseCount_; }
    void setTotalPraiseCount(int32_t v) { totalPraiseCount_ = v; }
    uint32_t stamp() const { return stamp_; }
    void setStamp(uint32_t v) { stamp_ = v; }
    // The entries. Screens share them (sharedResult()) instead of copying. result() only reads;
    // editableResult() is for writing and first copies entries that are shared, so a list handed out never
    // changes under its holder (ask for it only to write: it copies shared entries even if nothing changes).
    const Entries& result() const { return result_ ? *result_ : noEntries(); }
    Entries& editableResult();
    void setResult(Entries v) { result_ = std::make_shared<Entries>(std::move(v)); }
    // The entries as they are now, kept unchanged for the holder (null while there are none yet).
    std::shared_ptr<const Entries> sharedResult() const { return result_; }
    // Rebuilt on every read from result(): the entries whose home entry is switched on, in order. The same
    // array object is answered every time.
    const Entries& filteredResult();
    void setFilteredResult(Entries v) { filteredResult_ = std::move(v); }
    int32_t countInNet() const { return countInNet_; }
    void setCountInNet(int32_t v) { countInNet_ = v; }
    int32_t totalComment() const { return totalComment_; }
    void setTotalComment(int32_t v) { totalComment_ = v; }
    int32_t totalShare() const { return totalShare_; }
    void setTotalShare(int32_t v) { totalShare_ = v; }
    Entries& delList() { return delList_; }
    void setDelList(Entries v) { delList_ = std::move(v); }
    int32_t countInDataManager() const { return static_cast<int32_t>(result().size()); }

private:
    static void registerHomeIdReader(std::type_index type, HomeIdReader reader);
    static const Entries& noEntries();

    bool isNewMessage_ = false;
    bool isFromMemory_ = false;
    bool isUseFilter_ = false;
    int32_t totalPlayCount_ = 0;
    int32_t totalPraiseCount_ = 0;
    uint32_t stamp_ = 0;
    std::shared_ptr<Entries> result_;
    Entries filteredResult_;
    int32_t countInNet_ = 0;
    int32_t totalComment_ = 0;
    int32_t totalShare_ = 0;
    Entries delList_;
};
