#pragma once
// The listener count of one radio ("getRadioClients" of the story servant).
//
//     auto action = std::make_shared<MWRadioListenPersonsAction>(radioID);
//     action->setActionDelegate(radio);
//     action->start();   // answers MWActionData holding std::shared_ptr<int64_t>, the count
//
// A failure reports onAction(action, error). Nothing is cached.
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// A bare SComm (uLC 141, uLastID = the radio id, uCount 99, ePic 0); the reply attribute "rsp" is a number.
class MWRadioListenPersonsService : public MWWupBaseService {
public:
    explicit MWRadioListenPersonsService(int32_t radioID) : radioID_(radioID) {}
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getRadioClients"; }
    std::string wupRespond() const override { return "rsp"; }
    int32_t radioID() const { return radioID_; }

private:
    int32_t radioID_;
};

class MWRadioListenPersonsAction : public MWBaseAction {
public:
    explicit MWRadioListenPersonsAction(int32_t radioID) : radioID_(radioID) {}

    // Sends the request unless one is pending.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    int32_t radioID() const { return radioID_; }

private:
    int32_t radioID_;
};
