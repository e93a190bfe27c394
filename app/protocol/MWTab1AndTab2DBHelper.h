#pragma once
// MWTab1AndTab2DBHelper: the last known home entries and each age plan's category list, kept in the store
// "MWHomeAndCategoryDB" so that the first two tabs show them before (or instead of) a server answer. The
// read results carry the time the list was fetched, which the screens compare with the cache interval.
//
// Thread contract: the save operations copy the values they are given, return at once and do their work
// as one operation on MWSingleOperationQueue (no completion, failures are logged by the store layer); the
// caller may go on changing its values. The reads run on the
// calling thread (the screens: the main thread) in its context, and see a save once the queue's save has
// been merged into the main context. New marks are read afresh from "bookFile.plist" on every read.
#include <cstdint>
#include <memory>
#include <vector>

class MWCategoryData;
class MWHomeData;
class MWListInfo;

class MWTab1AndTab2DBHelper {
public:
    MWTab1AndTab2DBHelper() = delete;

    // Replaces the stored home list: entries in array order, one pull time.
    static void saveHomeData(const std::vector<std::shared_ptr<MWHomeData>>& entries);
    // Replaces the age plan's ordered category list (category rows are shared between ages).
    static void saveCategoryData(const std::vector<std::shared_ptr<MWCategoryData>>& categories,
                                 uint32_t ageID);
    // The stored home entries in order (MWHomeData), leaving out those the user switched off; stamp = the
    // pull time in whole seconds since 1970 (0 with none stored).
    static std::shared_ptr<MWListInfo> getHomeDatas();
    // The age plan's stored categories in order (MWCategoryData); nothing when none were stored for it.
    static std::shared_ptr<MWListInfo> getCategorysByAgeID(uint32_t ageID);
};
