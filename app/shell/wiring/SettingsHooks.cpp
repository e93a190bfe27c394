// The settings floor's questions, answered by the root's welcome pages.
#include "app/settings/MWSettingCellClickedManager.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/wiring/FloorHooks.h"

void installSettingsHooks() {
    MWSettingCellClickedManager::welcomePagesShower() = [] { MWNewSplash40View::show(); };
}
