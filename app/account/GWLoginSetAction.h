#pragma once
// GWLoginSetAction: saves a child's profile on the user service (command 701). Success reaches the delegate
// as onAction with no data; a failure as the reply's error.
//
//   auto action = std::make_shared<GWLoginSetAction>(*profile);
//   action->setActionDelegate(owner);
//   action->start();
//
// The background save (the age page's changed birthday): sendInBackGround() hands the shared background
// action the given profile and starts it; the action is its own delegate and destroys itself on its
// answer, success or error (which are forgotten). A save asked for while an earlier one is in flight is
// sent, with the newest profile, when the earlier one is answered (the server applies saves in order).
//
// Threads and ownership as MWBaseAction.
#include <memory>

#include "app/account/MWGetActionUserInfo.h"
#include "app/protocol/transport/MWBaseAction.h"

class GWLoginSetAction : public MWBaseAction, public MWBaseActionDelegate {
public:
    explicit GWLoginSetAction(MWGetActionUserInfo profile) : profile_(std::move(profile)) {}
    static std::shared_ptr<GWLoginSetAction> initWithUserInfo(const MWGetActionUserInfo& profile) {
        return std::make_shared<GWLoginSetAction>(profile);
    }

    // Sends command 701 with the profile; nothing while one is in flight.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    const MWGetActionUserInfo& userInfo() const { return profile_; }
    void setUserInfo(MWGetActionUserInfo profile) { profile_ = std::move(profile); }

    // The shared background action: made with the profile when there is none, else given the profile.
    static std::shared_ptr<GWLoginSetAction> instance(const MWGetActionUserInfo& profile);
    // Cancels and forgets the shared action.
    static void destroy();
    static void sendInBackGround(const MWGetActionUserInfo& profile);
    // The shared action, or null (tests).
    static std::shared_ptr<GWLoginSetAction> currentBackgroundAction();

    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;

private:
    MWGetActionUserInfo profile_;
    bool resendWhenAnswered_ = false; // background save: a newer profile waits for the one in flight
};
