#pragma once
// MWMatchRankDataManager: the in-memory cache of contest rank pages; dropped together with the catalogue
// cache when the application returns after the configured interval.
// Thread contract: main thread.
#include <memory>

class MWMatchRankDataManager {
public:
    static std::shared_ptr<MWMatchRankDataManager> sharedInstance();
    static void destroyInstance();
    static bool exists();
};
