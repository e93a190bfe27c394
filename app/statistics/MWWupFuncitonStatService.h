#pragma once
// A second builder of the statistics servant's "regist" packet in the WUP service family, with the system
// version as strOS and the bundle version as strOSVer; MWKidFunStatAction sends it and ignores the answer.
// Nothing in the app creates them.
//
// Threads and ownership as MWBaseService / MWBaseAction (main thread; create with std::make_shared).
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWWupFuncitonStatService : public MWWupBaseService {
public:
    std::optional<std::string> getPostData() override;
    std::string wupFunction() const override { return "regist"; }
};

class MWKidFunStatAction : public MWBaseAction {
public:
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
};
