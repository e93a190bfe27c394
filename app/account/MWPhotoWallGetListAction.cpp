/*
 * Sends one list request at a time and turns its reply into either the error report or an empty
 * success.
 */
#include "app/account/MWPhotoWallGetListAction.h"

#include "platform/core/ThreadChecker.h"

void MWPhotoWallGetListAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWPhotoWallGetListService>());
}

void MWPhotoWallGetListAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Keeps the action alive until the method returns, even if reporting drops its last owner.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    reportData(MWActionData());
}
