// The catalogue floor's questions, answered by the start engine's tab bar, the account's sign-in and the
// platform's advertising identifier.
#include "app/account/MWAccountCommonMethod.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWCatalogueHandOffs.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AdvertisingIdentifier.h"

void installCatalogueHooks() {
    MWAgeConfirmView::homeTabLeaver() = [] {
        if (auto engine = MWIPhoneStartEngine::sharedInstance()) {
            if (auto tabs = engine->tabBarController(); tabs && tabs->selectedIndex() == 0)
                tabs->setSelectedIndex(1);
        }
    };
    MWAgeConfirmView::signedInCheck() = [] { return MWAccountCommonMethod::isLogin(); };
    // The category tab keeps the identifier only while the user allows advertising tracking.
    MWCatalogueHandOffs::advertisingIdentifier() = []() -> std::optional<std::string> {
        if (!core::AdvertisingIdentifier::isAdvertisingTrackingEnabled()) return std::nullopt;
        return core::AdvertisingIdentifier::advertisingIdentifier();
    };
}
