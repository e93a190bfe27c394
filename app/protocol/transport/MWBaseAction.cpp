/*
 * Links a screen's delegate to one held service: sendService() connects and sends it, reportData()
 * and reportError() pass the outcome on, and releaseService() or the destructor cuts the link so
 * that no late answer arrives.
 */
#include "app/protocol/transport/MWBaseAction.h"

#include "platform/core/ThreadChecker.h"

MWBaseAction::~MWBaseAction() {
    // Observers go first, so no notification handler can run while the rest of the action is torn
    // down.
    observations_.clear();
    if (service_) {
        service_->cancel();
    }
}

void MWBaseAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service_) {
        service_->sendServiceRequest();
    }
}

void MWBaseAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service_) {
        service_->cancel();
    }
}

std::optional<core::Error> MWBaseAction::onError(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!response.kError) {
        return std::nullopt;
    }
    reportError(*response.kError);
    return response.kError;
}

void MWBaseAction::reportData(const MWActionData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto delegate = actionDelegate_.lock()) {
        delegate->onAction(shared_from_this(), data);
    }
}

void MWBaseAction::reportError(const core::Error& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto delegate = actionDelegate_.lock()) {
        delegate->onAction(shared_from_this(), error);
    }
}

void MWBaseAction::sendService(std::shared_ptr<MWBaseService> service) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The delegate and service_ are both set before sending, so an answer that arrives during the
    // send finds a complete action.
    service->setServiceDelegate(std::static_pointer_cast<MWReceiveDataDelegate>(shared_from_this()));
    service_ = std::move(service);
    service_->sendServiceRequest();
}

void MWBaseAction::releaseService() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service_) {
        // cancel() also clears the service's delegate, which silences it even if something else
        // still holds it.
        service_->cancel();
        service_.reset();
    }
}

void MWBaseAction::observe(const std::string& name, core::NotificationCenter::Handler handler) {
    STORYAPP_DCHECK_MAIN_THREAD();
    observations_.push_back(core::NotificationCenter::defaultCenter().addObserver(name, std::move(handler)));
}
