#include "app/home/MWHomeScreens.h"

#include "app/catalogue/MWGetAgesAction.h"
#include "app/community/MWWebViewController.h"
#include "app/courses/MWNewEducationController.h"
#include "app/foundation/MWWebAddress.h"
#include "app/home/MWBannerHelper.h"
#include "app/home/MWNewHomeAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "platform/core/Log.h"

void MWHomeScreens::registerScreens() {
    // The home request waits for the age plans; it starts their request when none is running.
    MWNewHomeAction::ageRequestStarter() = [] {
        if (!MWGetAgesAction::actionIsActive()) MWGetAgesAction::instance()->start();
    };
    MWBannerHelper::registerScreen(
        kMWScreenWebPage, [](const MWScreenRequest& r) -> std::shared_ptr<ui::ViewController> {
            // Addresses from the server reach the in-app browser only when they are web addresses.
            if (!MWIsWebAddress(r.url)) {
                LOG_INFO("router", "refused an in-app page whose address is not http or https");
                return nullptr;
            }
            // A home entry hands on its bar colour and asks for the page's tool bar; a link does neither.
            auto page = MWWebViewController::initWithUrlAndColor(r.url, r.color);
            page->setShowToolBar(r.showToolBar);
            page->setTheTitle(r.title);
            return page;
        });
    MWBannerHelper::registerScreen(kMWScreenCourses, [](const MWScreenRequest& r) {
        return std::make_shared<MWNewEducationController>(r.mainID, r.title, r.color);
    });
    // The one radio screen of the process: a link or an entry shows it again rather than a second one.
    // The first visit makes it and starts the stream without a tap; later visits play it from outside.
    MWBannerHelper::registerScreen(kMWScreenRadio, [](const MWScreenRequest& r) {
        auto manager = MWRadioManager::shareInstance();
        auto radio = manager->existingController();
        if (!radio) {
            radio = std::make_shared<MWStreamingRadioController>(r.mainID, r.title, r.color);
            manager->setStreamingRadioController(radio);
            radio->playStreamRadio();
        } else {
            // The screen keeps its own title ("儿童电台" once the programme shows, or the chosen radio's).
            radio->onOtherClickPlayButton();
        }
        return radio;
    });
}
