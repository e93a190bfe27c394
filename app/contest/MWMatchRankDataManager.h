#pragma once
// MWMatchRankDataManager: the in-memory cache of contest rank pages (the last page of every contest's
// hottest, newest and overall list, key "match_<contest>_<client type>") with a 30-minute freshness rule
// and the persistent contest cache behind it, and the reference-audio lists (hotRecommendData, by contest
// id). Dropped with the catalogue cache when the application returns after "next_clear_catch" and when the
// start engine goes.
//
//   auto page = MWMatchRankDataManager::sharedInstance()->getInfoWithMatchID(42, kMatchRankHot);
//   if (!page || page->isNeedRequest) { ...request, then saveInfo(answer, 42, kMatchRankHot)... }
//
// A page stored or confirmed at most 1800 s ago is fresh (isNeedRequest false); older ones, and any when the
// clock was set back before the stored time (the age is taken on unsigned 32-bit seconds), are still
// answered with isNeedRequest true. A page found only in the persistent cache is kept in memory, stamped
// now, and answered with isNeedRequest true.
//
// Thread contract: main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Json.h"

class MWMatchRankDataManager {
public:
    static constexpr uint32_t kFreshSeconds = 1800;

    static std::shared_ptr<MWMatchRankDataManager> sharedInstance();
    static std::shared_ptr<MWMatchRankDataManager> shareInstance() { return sharedInstance(); }
    static void destroyInstance();
    static bool exists();

    std::shared_ptr<MWGVData> getInfoWithMatchID(int32_t matchID, int32_t type);
    // Stores the page in memory (stamped now) and in the persistent cache.
    void saveInfo(const std::shared_ptr<MWGVData>& info, int32_t matchID, int32_t type);
    // Marks a page in memory as confirmed now; nothing when memory has none.
    void modifyStampWithMatchID(int32_t matchID, int32_t type);
    // Reference-audio lists by contest id ("%d"); kept by the reference-audio page.
    std::map<std::string, std::shared_ptr<MWGVData>>& hotRecommendData() { return hotRecommendData_; }

    // Any key: store {info, now}, read the info, and whether `interval` seconds passed since the stamp.
    void saveInfo(const std::shared_ptr<MWGVData>& info, const std::string& key);
    std::shared_ptr<MWGVData> getInfo(const std::string& key) const;
    bool enableRequest(const std::string& key, uint32_t interval) const;

    static std::string key(int32_t matchID, int32_t type) {
        return "match_" + std::to_string(matchID) + "_" + std::to_string(type);
    }

private:
    struct Entry {
        std::shared_ptr<MWGVData> info;
        uint32_t stamp = 0; // seconds since 1970 when stored or confirmed
    };
    static uint32_t now32();
    std::map<std::string, Entry> pages_;
    std::map<std::string, std::shared_ptr<MWGVData>> hotRecommendData_;
};
