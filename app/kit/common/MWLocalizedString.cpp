#include "app/kit/common/MWLocalizedString.h"

#include "platform/core/AppFolders.h"
#include "platform/core/Json.h"
#include "platform/core/PropertyList.h"

namespace {

// Never destroyed: any thread may look a text up until the process ends.
const core::Json& localizationTable() {
    static const auto* table = [] {
        auto read = core::PropertyList::read(core::AppFolders::bundleResource("Localizable.plist"));
        return new core::Json(read && read->is_object() ? std::move(*read) : core::Json::object());
    }();
    return *table;
}

} // namespace

std::string MWLocalizedString(const std::string& key) {
    const core::Json& table = localizationTable();
    if (auto found = table.find(key); found != table.end() && found->is_string()) {
        return found->get<std::string>();
    }
    return key;
}
