#pragma once
// CDMItemHelper: the companion catalogue's rows (CDMItem): lookups in the calling thread's context, and
// the saves, deletes and package uninstalls as jobs on the serial work queue (MWSingleOperationQueue).
//
// Thread contract: lookups on any thread (its own context); the queueing operations from any thread, their
// completions on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/companion/CDMItem.h"

struct MWSceneData;

class CDMItemHelper {
public:
    CDMItemHelper() = delete;
    using Items = std::vector<std::shared_ptr<MWSceneData>>;

    // Rows of one kind, newest catalogue stamp first; nothing when the fetch fails.
    static std::optional<CDMItem::Objects> getSceneItemsWithType(uint32_t type);
    // Installed rows of one kind, latest install first; nothing when the fetch fails.
    static std::optional<CDMItem::Objects> getLocalSceneItemsWithType(uint32_t type);
    // Queues one job that updates (by id and kind) or adds a row per item, then saves.
    static void saveSceneItems(const Items& items);
    // Queues one job that deletes the rows of one kind (not saved until the queue's next save).
    static void deleteItemsWith(uint32_t type);
    static Items CDObjectToMemoryObject(const CDMItem::Objects& rows);
    // The first row with that catalogue id, or null.
    static std::shared_ptr<CDMItem> findItemWith(int32_t zireID);
    // Uninstalls the listed packages of one kind (one job): rows marked not installed, their suits and
    // events deleted (touch objects forget the events), the current suit reset to 2 when a background suit
    // that is current goes, and the packages' files removed (MWMZipAnalysis::removePackageFiles) once the
    // store no longer lists their suits. A suit of those packages stored under another type than the kind
    // (installed before such packages were refused) goes too, unless an installed catalogue row of its own
    // type claims it. Catalogue id 0 (the built-in suits') takes no suit and no file. Then, on the main
    // thread, "ZiruDaziNeedReload" is posted and `done` (when given) is told whether every suit of the
    // packages is gone and the store saved.
    static void deleteLocalSceneItems(uint32_t type, const std::vector<int64_t>& zireIDs,
                                      std::function<void(bool removed)> done = nullptr);
};
