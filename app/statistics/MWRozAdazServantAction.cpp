#include "app/statistics/MWRozAdazServantAction.h"

#include <algorithm>

#include "platform/core/ThreadChecker.h"

namespace {
std::mutex& servantActionMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::shared_ptr<MWRozAdazServantAction>& servantActionInstance() {
    static auto* p = new std::shared_ptr<MWRozAdazServantAction>;
    return *p;
}
} // namespace

std::shared_ptr<MWRozAdazServantAction> MWRozAdazServantAction::sharedInstance() {
    std::lock_guard lock(servantActionMutex());
    if (!servantActionInstance()) servantActionInstance() = std::make_shared<MWRozAdazServantAction>();
    return servantActionInstance();
}

void MWRozAdazServantAction::send(const JceBytes& data) {
    sharedInstance()->start(data);
}

void MWRozAdazServantAction::sendPlayedCounts(const JceBytes& data,
                                              std::vector<MWStatStoryPlayedCount> rows) {
    auto self = sharedInstance();
    auto service = self->start(data);
    self->playedCounts_.emplace(service, std::move(rows));
}

void MWRozAdazServantAction::sendRecommRecords(const JceBytes& data, std::vector<MWRecommModel> rows) {
    auto self = sharedInstance();
    auto service = self->start(data);
    self->recommRecords_.emplace(service, std::move(rows));
}

void MWRozAdazServantAction::sendToken(const JceBytes& data, std::string token) {
    auto service = MWrozAdazServantService::initWithData(data);
    service->setReportedToken(std::move(token));
    auto self = sharedInstance();
    service->setDelegate(self);
    self->enqueue(service);
}

void MWRozAdazServantAction::releaseAction() {
    std::shared_ptr<MWRozAdazServantAction> gone;
    {
        std::lock_guard lock(servantActionMutex());
        gone.swap(servantActionInstance());
    }
    if (!gone) return;
    for (auto& service : gone->services_)
        service->cancel();
    gone->services_.clear();
    gone->playedCounts_.reset();
    gone->recommRecords_.reset();
}

std::shared_ptr<MWrozAdazServantService> MWRozAdazServantAction::start(const JceBytes& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto service = MWrozAdazServantService::initWithData(data);
    service->setDelegate(weak_from_this());
    enqueue(service);
    return service;
}

void MWRozAdazServantAction::enqueue(const std::shared_ptr<MWrozAdazServantService>& service) {
    if (services_.size() < kMaxInFlight && waiting_.empty()) {
        services_.push_back(service);
        service->start();
    } else {
        waiting_.push_back(service);
    }
}

void MWRozAdazServantAction::onServiceSucceed(const std::shared_ptr<MWrozAdazServantService>& service) {
    auto keep = shared_from_this();
    const bool accepted = service->returnCode() == 0;
    // Only an accepted call clears, and only the rows it carried: rows queued meanwhile wait for the next.
    if (playedCounts_ && playedCounts_->first.lock() == service) {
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
    if (playedCounts_ && playedCounts_->first.lock() == service) playedCounts_.reset();
    if (recommRecords_ && recommRecords_->first.lock() == service) recommRecords_.reset();
    finish(service);
}

void MWRozAdazServantAction::finish(const std::shared_ptr<MWrozAdazServantService>& service) {
    services_.erase(std::remove(services_.begin(), services_.end(), service), services_.end());
    while (services_.size() < kMaxInFlight && !waiting_.empty()) {
        auto next = std::move(waiting_.front());
        waiting_.pop_front();
        services_.push_back(next);
        next->start();
    }
}
