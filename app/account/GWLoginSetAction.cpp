#include "app/account/GWLoginSetAction.h"

#include "app/account/GWLoginProfileService.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

namespace {
// The save sent in the background; cancelled, and deaf to its answer, when it leaves the slot.
core::SharedSlot<GWLoginSetAction>& backgroundActionSlot() {
    static auto* slot = new core::SharedSlot<GWLoginSetAction>({.retire = [](const auto& gone) {
        gone->cancel();
        gone->setActionDelegate({});
    }});
    return *slot;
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
    bool made = false;
    auto action = backgroundActionSlot().get([&] {
        made = true;
        return std::make_shared<GWLoginSetAction>(profile);
    });
    if (!made) action->setUserInfo(profile);
    return action;
}

void GWLoginSetAction::destroy() {
    STORYAPP_DCHECK_MAIN_THREAD();
    backgroundActionSlot().reset();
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
    return backgroundActionSlot().peek();
}

void GWLoginSetAction::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error&) {
    if (action == backgroundActionSlot().peek()) destroy();
}
void GWLoginSetAction::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData&) {
    if (action == backgroundActionSlot().peek()) destroy();
}
