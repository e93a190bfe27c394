#include "app/account/MWAccountStartup.h"

#include "app/account/GWLoginSetAction.h"
#include "app/account/MWAccountLogoutManager.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/MWGetActionUserInfo.h"
#include "app/account/MWPhotoPickerStandIn.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/account/photowall/MWPhotoWallViewController.h"
#include "app/catalogue/MWAgeConfirmView.h"

void MWAccountStartup::installAtLaunch(std::vector<core::ObserverToken>& observers) {
    MWAccountLogoutManager::initialize();
    observers.push_back(core::NotificationCenter::defaultCenter().addObserver(
        kMWAccountLogoutNotification, [](const core::Notification&) { userLogout(); }));
    // A signed-in child's birthday changed on the age page: the profile takes it, sends it and keeps it.
    MWAgeConfirmView::setProfileBirthdayHandler([](int32_t seconds) {
        auto profile = MWGetActionUserInfo::getInfoFromLocal();
        profile->birthday = seconds;
        GWLoginSetAction::sendInBackGround(*profile);
        profile->saveToLocal();
    });
    // The device's photo picker and album.
    MWPhotoPickerStandIn::install();
    // Another user's photo wall, from their baby-show page.
    MWSomebodyHomePageController::photoWallMaker() =
        [](uint32_t userId) -> std::shared_ptr<ui::ViewController> {
        return MWGetOtherListViewController::initWithUserID(int64_t(userId));
    };
}

void MWAccountStartup::userLogout() {
    MWAccountLogoutManager::deleAllCloudOnlyRecord();
    MWAccountLogoutManager::setAllUploadStatusToDefault(
        [] { MWAccountLogoutManager::pauseAllUploadingRequestInQueue(); });
}
