#pragma once
// The "new" marks of catalogue lists (categories, albums) in the story folder's "bookFile.plist": under a
// key per item, {"plistBookUpdateTime": the item's server stamp as decimal text, "plistBookShowNew": bool}.
//
// An item is new when its stamp changed since it was last seen and is later than the launch stamp
// "LanchTime2" (the first launch of the installed version); it stays new until opened (setBookIsOld) or
// until its stamp changes again. Other features keep their own keys in the same file, so the file is read
// and written whole.
//
// Thread contract: main thread only (the list actions answer there).
#include <cstdint>
#include <string>

#include "platform/core/Json.h"

class MWCatalogueNewMarks {
public:
    MWCatalogueNewMarks() = delete;

    // "%d_cagegory" (sic: the stored key reads so) and "<bookID>_album".
    static std::string categoryKey(int64_t categoryID) { return std::to_string(categoryID) + "_cagegory"; }
    static std::string albumKey(const std::string& bookID) { return bookID + "_album"; }

    // The dictionary of "bookFile.plist"; an empty object when missing or unreadable.
    static core::Json readBookFile();
    static void writeBookFile(const core::Json& book);
    // The launch stamp "LanchTime2" in whole seconds since 1970; 0 when absent.
    static int64_t launchStamp();
    // Applies the rule above to the entry under `key` of `book` (changing it when the stamp changed) and
    // answers whether the item shows its mark.
    static bool updateMark(core::Json& book, const std::string& key, uint32_t stamp, int64_t launch);
};
