// MWIPhoneStartEngine: the services kept for the older screens: the custom tab bar slot, the gift-eggs
// counter reset, the older splash download action and the local-notification test.
#include "app/foundation/MWUtilityClass.h"
#include "app/foundation/MWViewCategories.h"
#include "app/shell/MWGiftEggsAction.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

void MWIPhoneStartEngine::hideTabBar(bool hide) {
    if (!tabCtr_) {
        return;
    }
    auto container = tabCtr_->view();
    double screenHeight = ui::Screen::main().bounds().height();
    double height = hide ? screenHeight : screenHeight - ui::TabBarController::kTabBarHeight;
    ui::View::animate(0, [&] {
        for (const auto& sub : container->subviews()) {
            ui::Rect f = sub->frame();
            if (std::dynamic_pointer_cast<ui::TabBar>(sub)) {
                sub->setFrame(ui::Rect(f.x(), height, f.width(), f.height()));
            } else {
                sub->setFrame(ui::Rect(f.x(), f.y(), f.width(), height));
            }
        }
    });
}

void MWIPhoneStartEngine::resetGiftEggsCount() {
    MWGiftEggsAction::resetRetryCancelFlag();
    if (MWUtilityClass::isNowDateEqualsToDateString(lastDisplaySplashDate_)) {
        return;
    }
    auto plist = MWUtilityClass::readPlistFileWithPath(kGiftEggsPlistName, 0);
    if (!plist || !plist->is_object()) {
        return;
    }
    (*plist)["played_count"] = 0;
    (*plist)["done_times"] = 0;
    MWUtilityClass::writeDataToPlistFile(*plist, kGiftEggsPlistName);
}

void MWIPhoneStartEngine::setSplashAction(std::shared_ptr<MWSplashAction> action) {
    if (splashAction_ && splashAction_ != action) {
        cleanSplashAction();
    }
    splashAction_ = std::move(action);
    if (splashAction_) {
        splashAction_->setDelegate(std::weak_ptr<MWSplashActionnDelegate>(weak_from_this()));
    }
}

void MWIPhoneStartEngine::cleanSplashAction() {
    if (auto action = std::exchange(splashAction_, nullptr)) {
        action->setDelegate({});
        action->setActionDelegate({});
        action->cancel();
    }
}

void MWIPhoneStartEngine::didFinishGetSplashAction(const std::shared_ptr<MWSplashAction>&) {
    cleanSplashAction();
}

void MWIPhoneStartEngine::didGetSplashError(const core::Error&) {
    cleanSplashAction();
}

void MWIPhoneStartEngine::testLocalPushNotification(ui::Button& button) {
    button.setTitleColor(MWViewCategories::randomColor(), ui::ControlStateNormal);
}

void MWIPhoneStartEngine::testPushButton() {}
