#pragma once
// The paged lists the catalogue keeps in MWDataManager's dictionaries: an MWListInfo under the list's key
// holds every page received so far, in order, and the server's total (countInNet). A first page (last id
// 0) is answered from the cache when it holds any entry; a later page is appended.
//
//     if (auto info = cachedFirstPage(cache, key, lastID)) return reportData(MWActionData(info));
//     ... on the reply:
//     auto info = appendCachedPage(cache, key, MWListInfo::keptIn(cache, key), std::move(page), total);
//
// Threads: main thread only, like the cache.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "app/foundation/MWDataManager.h"
#include "app/protocol/transport/MWListInfo.h"

// Counts and versions from the server are unsigned; the records hold signed 32-bit numbers. Anything past
// the signed range is read as the largest value rather than as a negative one.
inline int32_t catalogueInt32(uint32_t v) {
    return static_cast<int32_t>(std::min<uint32_t>(v, std::numeric_limits<int32_t>::max()));
}

// The cached list when a first page is asked for and the cache holds entries for it; else null (ask).
inline std::shared_ptr<MWListInfo> cachedFirstPage(const MWCacheDictionary& cache, const std::string& key,
                                                   uint32_t lastID) {
    if (lastID != 0) {
        return nullptr;
    }
    auto info = MWListInfo::keptIn(cache, key);
    return info && !info->result().empty() ? info : nullptr;
}

// Appends a page to `held` (the list cached under the key, or null: the page then starts a list that is
// cached under the key) and sets the server's total. Returns the list.
inline std::shared_ptr<MWListInfo> appendCachedPage(MWCacheDictionary& cache, const std::string& key,
                                                    std::shared_ptr<MWListInfo> held,
                                                    MWListInfo::Entries page, int32_t countInNet) {
    if (held) {
        for (auto& entry : page) {
            held->editableResult().push_back(std::move(entry));
        }
    } else {
        held = std::make_shared<MWListInfo>();
        held->setResult(std::move(page));
        cache[key] = MWCacheValue(held);
    }
    held->setCountInNet(countInNet);
    return held;
}
