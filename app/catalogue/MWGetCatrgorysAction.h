#pragma once
// The categories of one age plan ("getCategorys" of the story servant).
//
//   auto action = std::make_shared<MWGetCatrgorysAction>(ageID, 0);
//   action->setActionDelegate(screen);
//   action->start();
//
// The answer is an MWActionData holding std::shared_ptr<MWCategoryArray>: the categories in the server's
// order, their "new" marks set (bookFile.plist "%d_cagegory" entries, rewritten on every answer). The
// list is also stored for the age (MWTab1AndTab2DBHelper, on the work queue), replacing the stored list,
// also when it is empty.
//
// A fresh installation has no age plan yet: start() then waits for "GetAgeFinishNotification", starting
// the age-plan request unless it already runs, and asks for the categories once the plans arrived (an
// age-plan failure is this action's failure). A second start() while waiting registers nothing more.
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWCategoryData;
struct SCategory;
using MWCategoryArray = std::vector<std::shared_ptr<MWCategoryData>>;

// "getCategorys": SGetCategorysReq {uAgeID, sComm (uCount 99, uLastID, uAgeplanID = age, ePic 0)}.
class MWGetCategorysService : public MWWupBaseService {
public:
    MWGetCategorysService(uint32_t ageID, uint32_t lastID);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupResponseClass() const override { return "SGetCategorysResp"; }
    std::string wupFunction() const override { return "getCategorys"; }
    uint32_t ageID() const { return ageID_; }
    uint32_t lastID() const { return lastID_; }

private:
    uint32_t ageID_;
    uint32_t lastID_;
};

class MWGetCatrgorysAction : public MWBaseAction {
public:
    MWGetCatrgorysAction(uint32_t ageID, uint32_t lastID);

    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // The age plans arrived (or failed: user info "kError", or a core::Error user object).
    void getAgeFinish(const core::Notification& notification);

    // One category of a reply, "new" mark left unset.
    static std::shared_ptr<MWCategoryData> categoryFromReply(const SCategory& source);

    uint32_t ageID() const { return ageID_; }
    uint32_t lastID() const { return lastID_; }
    bool isWaitingForAgePlans() const { return waitingForAges_; }

private:
    uint32_t lastID_;
    uint32_t ageID_;
    bool waitingForAges_ = false;
};
