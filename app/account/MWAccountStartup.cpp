#include "app/account/MWAccountStartup.h"

#include "app/account/MWAccountLogoutManager.h"
#include "app/account/MWAccountNotifications.h"

void MWAccountStartup::installAtLaunch(std::vector<core::ObserverToken>& observers) {
    MWAccountLogoutManager::initialize();
    observers.push_back(core::NotificationCenter::defaultCenter().addObserver(
        kMWAccountLogoutNotification, [](const core::Notification&) { userLogout(); }));
}

void MWAccountStartup::userLogout() {
    MWAccountLogoutManager::deleAllCloudOnlyRecord();
    MWAccountLogoutManager::setAllUploadStatusToDefault(
        [] { MWAccountLogoutManager::pauseAllUploadingRequestInQueue(); });
}
