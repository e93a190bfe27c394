#include "app/shell/wiring/FloorHooks.h"

void installFloorHooks() {
    installFoundationHooks();
    installKitHooks();
    installStatisticsHooks();
    installPlayerHooks();
    installLibraryHooks();
    installCatalogueHooks();
    installAccountHooks();
    installRecordingHooks();
    installHomeHooks();
    installContestHooks();
    installSettingsHooks();
}
