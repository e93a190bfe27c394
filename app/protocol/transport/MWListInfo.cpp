#include "app/protocol/transport/MWListInfo.h"

#include <utility>

#include "app/foundation/MWHomeSwitches.h"

namespace {
struct Reader {
    std::type_index type;
    MWListInfo::HomeIdReader read;
};

// Main thread only, like the lists; created once and never destroyed.
std::vector<Reader>& readers() {
    static auto* list = new std::vector<Reader>();
    return *list;
}

std::optional<std::string> homeIdOf(const MWCacheValue& entry) {
    for (const auto& reader : readers()) {
        if (auto id = reader.read(entry)) return id;
    }
    return std::nullopt;
}
} // namespace

std::shared_ptr<MWListInfo> MWListInfo::keptIn(const MWCacheDictionary& cache, const std::string& key) {
    auto found = cache.find(key);
    return found != cache.end() ? found->second.as<MWListInfo>() : nullptr;
}

void MWListInfo::registerHomeIdReader(std::type_index type, HomeIdReader reader) {
    for (auto& existing : readers()) {
        if (existing.type == type) {
            existing.read = std::move(reader);
            return;
        }
    }
    readers().push_back({type, std::move(reader)});
}

void MWListInfo::resetHomeIdReaders() {
    readers().clear();
}

size_t MWListInfo::homeIdReaderCount() {
    return readers().size();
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
        if (!homeId || MWHomeSwitches::isSwitchOn(*homeId)) {
            filteredResult_.push_back(entry);
        }
    }
    return filteredResult_;
}
