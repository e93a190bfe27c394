#include "app/shell/wiring/FloorHooks.h"

void installFloorHooks() {
    installFoundationHooks();
    installKitHooks();
    installStatisticsHooks();
    installPlayerHooks();
    installLibraryHooks();
    installCatalogueHooks();
    installRecordingHooks();
    installCommunityEntryPageHooks();
    installHomeHooks();
    installContestHooks();
    installSettingsHooks();
}
