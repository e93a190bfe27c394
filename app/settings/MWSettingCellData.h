#pragma once
// MWSettingCellData: the feature switches of the home entries, kept in the settings under
// "ConfigureSwitchList" (home id -> {"ConfigureSwitchStatus": bool}). Main thread.
#include <cstdint>
#include <string>

class MWSettingCellData {
public:
    // Whether the home entry is switched on; an entry without a switch (or no list at all) counts as on.
    static bool isSwitchOnWithCategoryId(const std::string& homeId);
    // A fresh settings row code from the process-wide counter (36881, then 16 more at every call). Any
    // thread.
    static uint32_t generateSettingCellURL();
};
