// The library floor's questions, answered by the start engine's tab bars, the web page, the settings screen
// and the catalogue's album screen.
#include "app/catalogue/MWCheckAlbumInfoViewController.h"
#include "app/community/MWWebViewController.h"
#include "app/library/MWCacheCleanController.h"
#include "app/library/MWDownloadingController.h"
#include "app/library/MWMyStoryBaseController.h"
#include "app/library/MWTableViewController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/settings/MWSettingViewController.h"
#include "app/shell/MWGiftEggsAction.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/ui/NavigationController.h"

// Fills the static slots of four library classes with capture-free callbacks. They look up the
// engine, the tab bars or the screen class when they are called, so installing them builds no
// screen, and a later change of tab controller is picked up. The two gift-egg slots work as a
// pair: one finds the navigation controller to use, the other makes the page, and either may
// answer null.
void installLibraryHooks() {
    auto& giftEggs = MWTableViewController::giftEggs();
    giftEggs.selectedNavigation = []() -> std::shared_ptr<ui::NavigationController> {
        auto engine = MWIPhoneStartEngine::sharedInstance();
        // Mixing the result with nullptr makes the conditional yield a temporary, which the const
        // reference keeps alive until the lambda returns.
        const auto& tabs = engine ? engine->tabCtr() : nullptr;
        return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController())
                    : nullptr;
    };
    // Only an http(s) address of our hosts opens.
    giftEggs.pageMaker = [](const std::string& runUrl) -> std::shared_ptr<ui::ViewController> {
        // The check comes before the page is built, so a refused address gives null and creates no
        // web view.
        if (!MWGiftEggsAction::isAllowedAddress(runUrl)) return nullptr;
        auto web = std::make_shared<MWWebViewController>(runUrl);
        web->setTheTitle("活动");
        return web;
    };

    MWCacheCleanController::rootTabBar() = []() -> std::shared_ptr<ui::TabBarController> {
        return MWPlayerHelper::sharedTabBarController();
    };
    MWDownloadingController::settingsScreenMaker() = [] {
        return std::make_shared<MWSettingViewController>();
    };
    MWMyStoryBaseController::albumScreenMaker() =
        [](const MWMyStoryBaseController::Story& story) -> std::shared_ptr<ui::ViewController> {
        return MWCheckAlbumInfoViewController::initWithStory(story);
    };
}
