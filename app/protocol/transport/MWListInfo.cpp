#include "app/protocol/transport/MWListInfo.h"

#include "app/settings/MWSettingCellData.h"

namespace {
std::vector<MWListInfo::HomeIdReader>& readers() {
    static std::vector<MWListInfo::HomeIdReader> list;
    return list;
}

std::optional<std::string> homeIdOf(const MWCacheValue& entry) {
    for (const auto& reader : readers()) {
        if (auto id = reader(entry)) return id;
    }
    return std::nullopt;
}
} // namespace

std::shared_ptr<MWListInfo> MWListInfo::keptIn(const MWCacheDictionary& cache, const std::string& key) {
    auto found = cache.find(key);
    return found != cache.end() ? found->second.as<MWListInfo>() : nullptr;
}

void MWListInfo::registerHomeIdReader(HomeIdReader reader) {
    readers().push_back(std::move(reader));
}

const MWListInfo::Entries& MWListInfo::filteredResult() {
    filteredResult_.clear();
    for (const auto& entry : result_) {
        auto homeId = homeIdOf(entry);
        if (!homeId || MWSettingCellData::isSwitchOnWithCategoryId(*homeId)) {
            filteredResult_.push_back(entry);
        }
    }
    return filteredResult_;
}
