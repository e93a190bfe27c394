/*
 * Looks up the region table in both directions, by code and by the three names, with a linear scan
 * in which the first match wins. Both directions read the table through regions(), so an installed
 * override governs them alike.
 */
#include "app/account/MWRegion.h"

namespace {
std::optional<std::vector<MWRegionInfo>>& regionOverride() {
    static auto* table = new std::optional<std::vector<MWRegionInfo>>();
    return *table;
}
} // namespace

const std::vector<MWRegionInfo>& MWRegion::regions() {
    if (regionOverride()) return *regionOverride();
    return MWDataManager::shareInstance()->regions();
}

void MWRegion::setRegionsForTesting(std::optional<std::vector<MWRegionInfo>> table) {
    regionOverride() = std::move(table);
}
void MWRegion::setCode(std::optional<std::string> code) {
    if (code == code_) return;
    code_ = std::move(code);
    // The code is already stored here, so clearing it, or setting it with all names present,
    // leaves the names as they were.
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
