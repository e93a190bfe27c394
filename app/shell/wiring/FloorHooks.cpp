#include "app/shell/wiring/FloorHooks.h"

void installFloorHooks() {
    installFoundationHooks();
    installKitHooks();
    installPlayerHooks();
    installCatalogueHooks();
    installAccountHooks();
    installRecordingHooks();
    installHomeHooks();
    installContestHooks();
    installSettingsHooks();
}
