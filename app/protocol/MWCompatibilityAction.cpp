#include "app/protocol/MWCompatibilityAction.h"

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "platform/core/SharedSlot.h"

std::shared_ptr<JceObject> MWCompatibilityService::getJceObj() {
    auto request = std::make_shared<SCompatibilityReq>();
    for (int64_t id : storyIDs_)
        request->vecStoryID.push_back(static_cast<uint32_t>(id));
    return request;
}

// The base's destructor cancels a request still in flight; it may run on the work queue's thread (the last
// reference can be a queued completion dropped with its queue), where releaseService() may not be called.
MWCompatibilityAction::~MWCompatibilityAction() = default;

std::shared_ptr<MWCompatibilityAction> MWCompatibilityAction::instance() {
    // A request in flight is cancelled when the instance leaves the slot.
    static auto* slot = new core::SharedSlot<MWCompatibilityAction>(
        {.retire = [](const std::shared_ptr<MWCompatibilityAction>& gone) { gone->cancel(); }});
    return slot->get();
}

void MWCompatibilityAction::start() {
    releaseService();
    sendService(std::make_shared<MWCompatibilityService>(array_));
}

void MWCompatibilityAction::receiveData(const MWServiceResponse& response) {
    auto self = std::static_pointer_cast<MWCompatibilityAction>(shared_from_this());
    releaseService();
    if (onError(response)) return;
    auto answer = response.dataAs<SCompatibilityResp>();
    if (!answer) {
        reportError(MWServiceError(0));
        return;
    }
    auto report = std::make_shared<MWCompatibilityReport>();
    for (const auto& record : answer->vecStorys)
        if (auto story = getStoryWithJceStoryX(record)) report->found.push_back(story);
    if (answer->vecNotFount)
        for (uint32_t id : *answer->vecNotFount)
            report->unfound.push_back(id);
    report->array = array_;

    const bool isShared = self == instance();
    // The completion hands its reference over on the main thread: when the delegate drops the action
    // while it is told, the action must end there, not on the work queue's thread when the queue
    // releases the block.
    auto held = std::make_shared<std::shared_ptr<MWCompatibilityAction>>(std::move(self));
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [report] {
            MWLocalStoryHandler::updateStorys_4_3(report->found);
            MWLocalStoryHandler::updateUnfoundStorys_4_3(report->unfound);
        },
        [held, report, isShared] {
            auto action = std::move(*held);
            if (!action) return;
            if (isShared) MWUserDefaults::setIsUpdateToLastest(true);
            action->reportData(MWActionData(report));
        }));
}
