#include "app/community/MWShareCountAction.h"

#include "platform/core/ThreadChecker.h"

core::Json MWShareCountService::postObject() {
    return core::Json{{"id", shareId_}};
}

void MWShareCountAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) {
        return;
    }
    sendService(MWShareCountService::initServiceWithId(shareId_));
}

void MWShareCountAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    reportData(MWActionData());
}

MWShareCountAction::Sender& MWShareCountAction::sender() {
    static auto* slot = new Sender();
    return *slot;
}

void MWShareCountAction::send(uint64_t shareId) {
    if (auto& send = sender()) send(shareId);
}
