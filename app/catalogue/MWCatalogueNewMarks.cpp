#include "app/catalogue/MWCatalogueNewMarks.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"

namespace {
constexpr const char* kBookFileName = "bookFile";
constexpr const char* kUpdateTimeKey = "plistBookUpdateTime";
constexpr const char* kShowNewKey = "plistBookShowNew";
} // namespace

core::Json MWCatalogueNewMarks::readBookFile() {
    return MWUtilityClass::readPlistFileWithPath(kBookFileName, 0).value_or(core::Json::object());
}

void MWCatalogueNewMarks::writeBookFile(const core::Json& book) {
    MWUtilityClass::writeDataToPlistFile(book, kBookFileName);
}

int64_t MWCatalogueNewMarks::launchStamp() {
    return MWUserDefaults::integerForKey("LanchTime2");
}

bool MWCatalogueNewMarks::updateMark(core::Json& book, const std::string& key, uint32_t stamp,
                                     int64_t launch) {
    const std::string text = std::to_string(stamp);
    auto entry = book.find(key);
    if (entry != book.end() && entry->is_object()) {
        auto time = entry->find(kUpdateTimeKey);
        if (time != entry->end() && time->is_string() && time->get<std::string>() == text) {
            auto show = entry->find(kShowNewKey);
            return show != entry->end() && show->is_boolean() && show->get<bool>();
        }
    }
    // Compared as signed 64-bit numbers: a stamp past 2^31 is later than any launch, not earlier.
    const bool isNew = static_cast<int64_t>(stamp) > launch;
    book[key] = core::Json{{kUpdateTimeKey, text}, {kShowNewKey, isNew}};
    return isNew;
}
