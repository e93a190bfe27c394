#include "app/account/GWLoginSetAction.h"

#include "app/account/GWLoginProfileService.h"
#include "platform/core/ThreadChecker.h"

namespace {
std::shared_ptr<GWLoginSetAction>& backgroundAction() {
    static auto* action = new std::shared_ptr<GWLoginSetAction>();
    return *action;
}
} // namespace

void GWLoginSetAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<GWLoginSetService>(profile_));
}

void GWLoginSetAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (resendWhenAnswered_) {
        // A newer profile came while this save was on its way: it goes out now, after the older one has
        // been answered, so the server cannot apply the two out of order.
        resendWhenAnswered_ = false;
        start();
        return;
    }
    if (onError(response)) return;
    reportData(MWActionData());
}

std::shared_ptr<GWLoginSetAction> GWLoginSetAction::instance(const MWGetActionUserInfo& profile) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& action = backgroundAction();
    if (!action) {
        action = std::make_shared<GWLoginSetAction>(profile);
    } else {
        action->setUserInfo(profile);
    }
    return action;
}

void GWLoginSetAction::destroy() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& action = backgroundAction();
    if (!action) return;
    auto gone = std::move(action);
    action.reset();
    gone->cancel();
    gone->setActionDelegate({});
}

void GWLoginSetAction::sendInBackGround(const MWGetActionUserInfo& profile) {
    auto action = instance(profile);
    action->setActionDelegate(action);
    // An earlier save still in flight may already have reached the server: cancelling it could let it land
    // after this one. The newest profile is sent once the earlier save is answered.
    if (action->service()) {
        action->resendWhenAnswered_ = true;
        return;
    }
    action->start();
}

std::shared_ptr<GWLoginSetAction> GWLoginSetAction::currentBackgroundAction() {
    return backgroundAction();
}

void GWLoginSetAction::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error&) {
    if (action == backgroundAction()) destroy();
}
void GWLoginSetAction::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData&) {
    if (action == backgroundAction()) destroy();
}
