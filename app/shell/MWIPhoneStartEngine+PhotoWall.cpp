// The photo-wall refresh at each activation while signed in: one list request at a time, dropped at the
// first list notification (whichever list action posted it, as the engine only needs to know that the
// wall was refreshed).
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/photowall/MWPhotoWallActions.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/shell/MWIPhoneStartEngine.h"

void MWIPhoneStartEngine::refreshPhotoWallOnActivation() {
    if (!MWAccountCommonMethod::isLogin() || getPhotoListAction()) return;
    auto action = std::make_shared<MWPhotoWallGetListAction>();
    actionSlots_[static_cast<size_t>(ActionSlot::getPhotoList)] = action;
    std::weak_ptr<MWIPhoneStartEngine> weak = weak_from_this();
    photoListObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        MWPhotoWallGetListNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->clearGetPhotoListAction();
        });
    action->start();
}

void MWIPhoneStartEngine::clearGetPhotoListAction() {
    photoListObserver_.reset();
    actionSlots_[static_cast<size_t>(ActionSlot::getPhotoList)].reset();
}
