#pragma once
// The day's programme columns of one radio ("getRadioColumn" of the story servant).
//
//     auto action = std::make_shared<MWRadioColumnsAction>(radioID);
//     action->setActionDelegate(radioScreen);
//     action->start();
//
// The answer is the shared schedule: MWActionData holding std::shared_ptr<MWRadioColumManager>, already
// replaced by the answer's columns and clock. A failure reports onAction(action, error) and leaves the
// schedule as it was.
//
// - start(): when the foundation's radio-columns cache holds a value under the decimal radio id, hands that
//   value over synchronously and sends nothing; otherwise sends the request (one at a time).
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// "getRadioColumn": SRadioColumnReq {uID = the radio id, sComm (uLastID 0, uCount 99, ePic 0)}; reply "rsp".
class MWRadioColumnsService : public MWWupBaseService {
public:
    explicit MWRadioColumnsService(int32_t radioID) : radioID_(radioID) {}
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getRadioColumn"; }
    std::string wupResponseClass() const override { return "SRadioColumnRsp"; }
    std::string wupRespond() const override { return "rsp"; }
    int32_t radioID() const { return radioID_; }

private:
    int32_t radioID_;
};

class MWRadioColumnsAction : public MWBaseAction {
public:
    explicit MWRadioColumnsAction(int32_t radioID) : radioID_(radioID) {}

    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    int32_t radioID() const { return radioID_; }

private:
    int32_t radioID_;
};
