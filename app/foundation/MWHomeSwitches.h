#pragma once
// MWHomeSwitches: the home feature switches the user turns on and off in the settings, read wherever an
// entry is shown or filtered (the home list, the list result's filter, the cached home entries).
//
// The switches live in the standard user defaults under "ConfigureSwitchList": a dictionary keyed by home
// entry id whose values hold "ConfigureSwitchStatus" (the user's choice) beside the row's title, code and
// position. The home request writes the list and the settings screens change the status
// (MWSettingCellData); this only reads it.
//
//   if (MWHomeSwitches::isSwitchOn(entry->homeID)) show(entry);
//
// Thread contract: any thread (the user defaults guard themselves).
#include <string>

class MWHomeSwitches {
public:
    MWHomeSwitches() = delete;

    static constexpr const char* kSwitchListKey = "ConfigureSwitchList";

    // Whether the home entry is switched on; no list, no entry or no status counts as on.
    static bool isSwitchOn(const std::string& homeId);
};
