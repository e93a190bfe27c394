/*
 * Sends statistics calls through one shared sender that runs a limited number at once and queues
 * the rest in order. Calls carrying stored rows remember those rows beside their service. When the
 * service answers, the rows are cleared from the local store only if the server accepted them.
 * Either outcome ends in finish(), which frees the place and starts waiting calls.
 */
#include "app/statistics/MWRozAdazServantAction.h"

#include <algorithm>

#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

// What the sender has in flight is cancelled when it leaves the slot.
core::SharedSlot<MWRozAdazServantAction>& MWRozAdazServantAction::slot() {
    // Allocated once and never deleted, so the slot stays usable while other static objects are
    // destroyed at exit.
    static auto* slot = new core::SharedSlot<MWRozAdazServantAction>(
        {.retire = [](const std::shared_ptr<MWRozAdazServantAction>& gone) {
            for (auto& service : gone->services_)
                service->cancel();
            // Cancelled services and the remembered rows are dropped together, so no late answer
            // can match a batch and clear it.
            gone->services_.clear();
            gone->playedCounts_.reset();
            gone->recommRecords_.reset();
        }});
    return *slot;
}

std::shared_ptr<MWRozAdazServantAction> MWRozAdazServantAction::sharedInstance() {
    return slot().get();
}

void MWRozAdazServantAction::send(const JceBytes& data) {
    sharedInstance()->start(data);
}

void MWRozAdazServantAction::sendPlayedCounts(const JceBytes& data,
                                              std::vector<MWStatStoryPlayedCount> rows) {
    auto self = sharedInstance();
    auto service = self->start(data);
    // Ties the rows to the service that carries them, so that another call's answer cannot clear
    // them. One batch is remembered at a time.
    self->playedCounts_.emplace(service, std::move(rows));
}

void MWRozAdazServantAction::sendRecommRecords(const JceBytes& data, std::vector<MWRecommModel> rows) {
    auto self = sharedInstance();
    auto service = self->start(data);
    self->recommRecords_.emplace(service, std::move(rows));
}

void MWRozAdazServantAction::sendToken(const JceBytes& data, std::string token) {
    auto service = MWrozAdazServantService::initWithData(data);
    // The token is set before enqueue(), which may start the service at once.
    service->setReportedToken(std::move(token));
    auto self = sharedInstance();
    service->setDelegate(self);
    self->enqueue(service);
}

void MWRozAdazServantAction::releaseAction() {
    slot().reset();
}

std::shared_ptr<MWrozAdazServantService> MWRozAdazServantAction::start(const JceBytes& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto service = MWrozAdazServantService::initWithData(data);
    // The service gets only a weak reference, as the sender already owns the service.
    service->setDelegate(weak_from_this());
    enqueue(service);
    return service;
}

void MWRozAdazServantAction::enqueue(const std::shared_ptr<MWrozAdazServantService>& service) {
    // The check for an empty queue keeps the order: a new call may not overtake one already
    // waiting.
    if (services_.size() < kMaxInFlight && waiting_.empty()) {
        // Listed before it starts, so that an answer arriving during start() finds it in the list.
        services_.push_back(service);
        service->start();
    } else {
        waiting_.push_back(service);
    }
}

void MWRozAdazServantAction::onServiceSucceed(const std::shared_ptr<MWrozAdazServantService>& service) {
    auto keep = shared_from_this();
    // An answer can arrive and still be a refusal; only return code 0 counts as accepted.
    const bool accepted = service->returnCode() == 0;
    // Only an accepted call clears, and only the rows it carried: rows queued meanwhile wait for the next.
    if (playedCounts_ && playedCounts_->first.lock() == service) {
        // The rows are moved out and the batch is forgotten whether accepted or not; refused rows
        // stay in the store.
        auto rows = std::move(playedCounts_->second);
        playedCounts_.reset();
        if (accepted && service->funcName() == "listenStory") MWStatHelper::clearPlayedCount(rows);
    }
    if (recommRecords_ && recommRecords_->first.lock() == service) {
        auto rows = std::move(recommRecords_->second);
        recommRecords_.reset();
        if (accepted && service->funcName() == "reportIndRecommRawData") {
            MWStatHelper::clearRecommModel(rows);
        }
    }
    finish(service);
}

void MWRozAdazServantAction::onServiceFailed(const std::shared_ptr<MWrozAdazServantService>& service) {
    auto keep = shared_from_this();
    // Forgets the batch without clearing the stored rows, which remain available for a later
    // report.
    if (playedCounts_ && playedCounts_->first.lock() == service) playedCounts_.reset();
    if (recommRecords_ && recommRecords_->first.lock() == service) recommRecords_.reset();
    finish(service);
}

void MWRozAdazServantAction::finish(const std::shared_ptr<MWrozAdazServantService>& service) {
    services_.erase(std::remove(services_.begin(), services_.end(), service), services_.end());
    // With every place taken and two calls waiting, one finished call starts the older of the two
    // and leaves the other queued.
    while (services_.size() < kMaxInFlight && !waiting_.empty()) {
        auto next = std::move(waiting_.front());
        // Taken off the queue before it starts, so that a nested finish() cannot start it twice.
        waiting_.pop_front();
        services_.push_back(next);
        next->start();
    }
}
