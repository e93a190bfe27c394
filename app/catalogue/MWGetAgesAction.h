#pragma once
// The age-plan request ("getAgePlans" of the story servant) and its process-wide action, which stores the
// list and announces it.
//
//   MWGetAgesAction::instance()->start();   // start-up does this once per launch
//   // observers of kGetAgeFinishNotification hear the outcome: userInfo null when a new list was stored,
//   // {"kError": {"domain", "code", "message"}} (and the core::Error as user object) when the request
//   // failed or the server sent no plans.
//
// start() answers from MWDataManager::agePlans() when that holds plans (no request, nothing posted);
// otherwise it sends the stored stamp. A reply whose non-zero stamp equals the stored one means "unchanged":
// nothing is posted and nothing is rewritten. A failed request or an empty list (error "GW" 1) leaves the
// plan file and the in-memory list as they were. Every ending of a reply ends the process-wide action
// (actionIsActive() is false again), so the next caller starts a fresh request.
//
// Threads: main thread only; the notification is posted synchronously from receiveData(). The process-wide
// action is its own delegate; other actions made with make_shared take the delegate they are given.
#include <memory>
#include <string>

#include "app/catalogue/MWAgeObject.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

inline constexpr const char* kGetAgeFinishNotification = "GetAgeFinishNotification";
inline constexpr const char* kAgePlanErrorDomain = "GW";

// "getAgePlans": the request is a bare SComm {uLC 141, uDevice "gwretstat", uStamp the stored stamp, ePic 0};
// the reply SGetAgePlansResp under "resp".
class MWGetAgesService : public MWWupBaseService {
public:
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupResponseClass() const override { return "SGetAgePlansResp"; }
    std::string wupFunction() const override { return "getAgePlans"; }
};

class MWGetAgesAction : public MWBaseAction, public MWBaseActionDelegate {
public:
    // The process-wide action, made on first call with itself as its delegate.
    static std::shared_ptr<MWGetAgesAction> instance();
    static bool actionIsActive();
    // Clears the delegate, cancels and forgets the process-wide action; nothing when there is none.
    static void destroyInstance();

    MWGetAgesAction() = default;
    ~MWGetAgesAction() override;

    // Marks each plan whose id is the current age plan (MWDataManager::getCurrentAgeID()), unmarks the rest.
    static void updataWitharr(const MWAgePlans& plans);

    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    // The delivered data is std::shared_ptr<MWAgePlans> (the plans held in MWDataManager).
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;

    // The plans held in MWDataManager::agePlans(), in order.
    static MWAgePlans cachedPlans();

private:
    void finish(); // ends the process-wide action when this is it
};
