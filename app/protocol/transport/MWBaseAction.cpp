#include "app/protocol/transport/MWBaseAction.h"

MWBaseAction::~MWBaseAction() {
    observations_.clear();
    if (service_) {
        service_->cancel();
    }
}

void MWBaseAction::start() {
    if (service_) {
        service_->sendServiceRequest();
    }
}

void MWBaseAction::cancel() {
    if (service_) {
        service_->cancel();
    }
}

std::optional<core::Error> MWBaseAction::onError(const MWServiceResponse& response) {
    if (!response.kError) {
        return std::nullopt;
    }
    reportError(*response.kError);
    return response.kError;
}

void MWBaseAction::reportData(const MWActionData& data) {
    if (auto delegate = actionDelegate_.lock()) {
        delegate->onAction(shared_from_this(), data);
    }
}

void MWBaseAction::reportError(const core::Error& error) {
    if (auto delegate = actionDelegate_.lock()) {
        delegate->onAction(shared_from_this(), error);
    }
}

void MWBaseAction::sendService(std::shared_ptr<MWBaseService> service) {
    service->setServiceDelegate(std::static_pointer_cast<MWReceiveDataDelegate>(shared_from_this()));
    service_ = std::move(service);
    service_->sendServiceRequest();
}

void MWBaseAction::releaseService() {
    if (service_) {
        service_->cancel();
        service_.reset();
    }
}

void MWBaseAction::observe(const std::string& name, core::NotificationCenter::Handler handler) {
    observations_.push_back(core::NotificationCenter::defaultCenter().addObserver(name, std::move(handler)));
}
