// The catalogue floor's questions, answered by the start engine's tab bar.
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"

void installCatalogueHooks() {
    MWAgeConfirmView::homeTabLeaver() = [] {
        if (auto engine = MWIPhoneStartEngine::sharedInstance()) {
            if (auto tabs = engine->tabBarController(); tabs && tabs->selectedIndex() == 0)
                tabs->setSelectedIndex(1);
        }
    };
}
