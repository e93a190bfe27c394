#pragma once
// MWContestRequestAction: the contest's one-request actions. start() sends the service that makeService()
// builds, unless one is already in flight. On the reply the service is released first; a service error goes
// to the delegate as it came (MWBaseAction::onError), and otherwise the delegate hears what answer() makes
// of the reply: data, or an error of the subclass's own.
//
//   class MWSomeAction : public MWContestRequestAction {
//       std::shared_ptr<MWBaseService> makeService() const override { return std::make_shared<...>(...); }
//       core::Result<MWActionData> answer(const core::Json& reply) override { return MWActionData(...); }
//   };
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <memory>

#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/Error.h"

class MWContestRequestAction : public MWBaseAction {
public:
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

protected:
    // The request to send; called by start() only while none is held.
    virtual std::shared_ptr<MWBaseService> makeService() const = 0;
    // What the delegate hears for a reply that carries no service error.
    virtual core::Result<MWActionData> answer(const core::Json& reply) = 0;
};
