#pragma once
// The configuration request: asks the story servant for the client's intervals ("getLCConfig") and stores
// them in the settings ("next_req_time", "last_req_302_time", "max_local_story", "next_change_res",
// "next_clear_catch"). It sends nothing while "last_req_302_time" + "next_req_time" has not passed; a
// gated start tells nobody. A failed or refused request changes no setting.
//
// Threads: main thread. Create with std::make_shared.
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWConfigurationRequestService : public MWWupBaseService {
public:
    // SComm with uDevice = "gwretstat", uStamp 0, uLC 141, ePic 0.
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getLCConfig"; }
    std::string wupResponseClass() const override { return "SGetLCConfigResp"; }
};

class MWConfigurationRequestAction : public MWBaseAction {
public:
    void start() override;
    // Delivers the response (its data is the SGetLCConfigResp) to the delegate as MWServiceResponse.
    void receiveData(const MWServiceResponse& response) override;
};
