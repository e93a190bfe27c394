#include "app/protocol/transport/MWListInfo.h"

#include <utility>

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

const MWListInfo::Entries& MWListInfo::noEntries() {
    static const Entries none;
    return none;
}

MWListInfo::Entries& MWListInfo::editableResult() {
    if (!result_) {
        result_ = std::make_shared<Entries>();
    } else if (result_.use_count() > 1) {
        result_ = std::make_shared<Entries>(*result_);
    }
    return *result_;
}

const MWListInfo::Entries& MWListInfo::filteredResult() {
    filteredResult_.clear();
    for (const auto& entry : result()) {
        auto homeId = homeIdOf(entry);
        if (!homeId || MWSettingCellData::isSwitchOnWithCategoryId(*homeId)) {
            filteredResult_.push_back(entry);
        }
    }
    return filteredResult_;
}
