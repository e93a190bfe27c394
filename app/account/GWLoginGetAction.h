#pragma once
// GWLoginGetAction: reads the signed-in child's profile from the user service (command 702) and hands the
// delegate a new MWGetActionUserInfo (onAction with data), or the error of the reply.
//
//   auto action = std::make_shared<GWLoginGetAction>();
//   action->setActionDelegate(owner);
//   action->start();
//
// The reply's figure address gets the avatar size appended ("174" on a screen of scale above 1, else
// "87"); a reply without a figure gives a profile without an address. Members of another type read as
// absent. Threads and ownership as MWBaseAction.
#include <memory>

#include "app/account/MWGetActionUserInfo.h"
#include "app/protocol/transport/MWBaseAction.h"

class GWLoginGetAction : public MWBaseAction {
public:
    // Sends command 702; nothing while one is in flight.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    // The profile of a reply's "response" object (no network).
    static std::shared_ptr<MWGetActionUserInfo> profileFromResponse(const core::Json& response, double scale);
};
