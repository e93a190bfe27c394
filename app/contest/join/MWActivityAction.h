#pragma once
// The short contest join (command 505 in its join form): a recording the server already holds enters a
// contest without sending anything but its server id.
//
//     auto join = std::make_shared<MWActivityAction>(record->upload_GWService_ID().value_or(""), gameID);
//     join->setRecord(record);     // so that the delegate can tell which recording a reply belongs to
//     join->setActionDelegate(me);
//     join->start();
//     ... onAction(action, data: nothing) on success, onAction(action, error) with the service family's
//     ... error unchanged (the server's code 42, "contest not open", stays 42).
//
// Thread contract: main thread only. The delegate is not retained.
#include <cstdint>
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class CDRecord;

// Command 505, join form: {"story": {"id", "share": 1, "author"}, "gameid"}. The envelope carries the
// signed-in user's server id as a number (0 without one), the open id and the ticket (empty without).
class MWActivityService : public MWMCBaseService {
public:
    static constexpr int64_t kCID = 505;
    MWActivityService(std::string serviceId, int32_t gameID)
        : serviceId_(std::move(serviceId)), gameID_(gameID) {}

    int64_t theCID() override { return kCID; }
    void updateRequestHeader(core::Json& header) override;
    core::Json postObject() override;

    const std::string& serviceId() const { return serviceId_; }
    int32_t gameID() const { return gameID_; }

private:
    std::string serviceId_;
    int32_t gameID_ = 0;
};

class MWActivityAction : public MWBaseAction {
public:
    MWActivityAction(std::string uploadServiceId, int32_t gameID)
        : uploadServiceId_(std::move(uploadServiceId)), gameID_(gameID) {}

    // Sends the request unless one is in flight.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    const std::string& uploadServiceId() const { return uploadServiceId_; }
    int32_t gameID() const { return gameID_; }
    const std::shared_ptr<CDRecord>& record() const { return record_; }
    void setRecord(std::shared_ptr<CDRecord> record) { record_ = std::move(record); }

private:
    std::string uploadServiceId_;
    int32_t gameID_ = 0;
    std::shared_ptr<CDRecord> record_;
};
