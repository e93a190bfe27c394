/*
 * A lookup that finds nothing usable answers on, so an entry is off just for a stored false or
 * zero.
 */
#include "app/foundation/MWHomeSwitches.h"

#include <atomic>

#include "app/foundation/MWUserDefaults.h"

bool MWHomeSwitches::isSwitchOn(const std::string& homeId) {
    core::Json list = MWUserDefaults::valueForKey(kSwitchListKey);
    if (!list.is_object()) return true;
    auto entry = list.find(homeId);
    if (entry == list.end() || !entry->is_object()) return true;
    auto status = entry->find("ConfigureSwitchStatus");
    if (status == entry->end()) return true;
    if (status->is_boolean()) return status->get<bool>();
    if (status->is_number()) return status->get<double>() != 0;
    return true;
}

uint32_t MWHomeSwitches::nextSwitchRowCode() {
    // Atomic, so threads asking at the same time get different codes: 36881, 36897 and so on.
    static std::atomic<uint32_t> next{36881};
    return next.fetch_add(16);
}
