#include "app/account/MWRegion.h"

#include "platform/core/Config.h"
#include "platform/core/PropertyList.h"

namespace {

std::optional<std::vector<MWRegionTableEntry>>& overrideTable() {
    static auto* table = new std::optional<std::vector<MWRegionTableEntry>>();
    return *table;
}

const std::string* regionText(const core::Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

} // namespace

std::vector<MWRegionTableEntry> MWRegion::loadTable(const std::string& path) {
    std::vector<MWRegionTableEntry> table;
    auto root = core::PropertyList::read(path);
    if (!root || !root->is_array()) return table;
    for (const auto& state : *root) {
        if (!state.is_object()) continue;
        const std::string* country = regionText(state, "Country");
        const std::string* province = regionText(state, "State");
        auto cities = state.find("Cities");
        if (!country || !province || cities == state.end() || !cities->is_array()) continue;
        for (const auto& city : *cities) {
            if (!city.is_object()) continue;
            const std::string* name = regionText(city, "city");
            const std::string* code = regionText(city, "regionCode");
            if (!name || !code) continue;
            table.push_back({*country, *province, *name, *code});
        }
    }
    return table;
}

const std::vector<MWRegionTableEntry>& MWRegion::regions() {
    if (overrideTable()) return *overrideTable();
    // Built once and kept for the whole run.
    static const auto* table =
        new std::vector<MWRegionTableEntry>(loadTable(core::Config::bundlePath() + "/regionMap.plist"));
    return *table;
}

void MWRegion::setRegionsForTesting(std::optional<std::vector<MWRegionTableEntry>> table) {
    overrideTable() = std::move(table);
}

void MWRegion::setCode(std::optional<std::string> code) {
    if (code == code_) return;
    code_ = std::move(code);
    if (!code_ || (country_ && province_ && city_)) return;
    for (const auto& entry : regions()) {
        if (entry.code == *code_) {
            country_ = entry.country;
            province_ = entry.province;
            city_ = entry.city;
            return;
        }
    }
}

void MWRegion::synchroCode() {
    if (!country_ || !province_ || !city_) return;
    for (const auto& entry : regions()) {
        if (entry.country == *country_ && entry.province == *province_ && entry.city == *city_) {
            code_ = entry.code;
            return;
        }
    }
}
