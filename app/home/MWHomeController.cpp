#include "app/home/MWHomeController.h"

#include "platform/core/NotificationCenter.h"

MWHomeController::MWHomeController() {
    setTabBarStyle(TabBarStyleTabButtons);
}

void MWHomeController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    core::NotificationCenter::defaultCenter().post(kMWHomeControllerWillAppearNotification);
}
