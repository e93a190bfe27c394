#pragma once
// MWHomeSwitches: the home feature switches the user turns on and off in the settings, read wherever an
// entry is shown or filtered (the home list, the list result's filter, the cached home entries).
//
// The switches live in the standard user defaults under "ConfigureSwitchList": a dictionary keyed by home
// entry id whose values hold "ConfigureSwitchStatus" (the user's choice) beside the row's title, code and
// position. The home request writes the list and the settings screens change the status
// (MWSettingCellData); this reads it and hands out the rows' codes.
//
//   if (MWHomeSwitches::isSwitchOn(entry->homeID)) show(entry);
//
// Thread contract: any thread (the user defaults guard themselves).
#include <cstdint>
#include <string>

class MWHomeSwitches {
public:
    MWHomeSwitches() = delete;

    static constexpr const char* kSwitchListKey = "ConfigureSwitchList";

    // Whether the home entry is switched on; no list, no entry or no status counts as on.
    static bool isSwitchOn(const std::string& homeId);
    // A fresh switch-row code ("ConfigureSwitchEnum") from the process-wide counter: 36881, then 16 more at
    // every call, so each has style 1 and none equals a fixed settings row's code.
    static uint32_t nextSwitchRowCode();
};
