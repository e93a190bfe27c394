#pragma once
// MWShareCountAction / MWShareCountService: tells the server that an item was shared (JSON command 519,
// body {"id": the item's id}), so that its share count grows. The answer carries nothing: the delegate hears
// onAction(action, error) for a failure and onAction(action, no data) for success.
//
//   auto action = std::make_shared<MWShareCountAction>(recordId);
//   action->setActionDelegate(owner);
//   action->start();
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <functional>
#include <memory>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWShareCountService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 519;

    explicit MWShareCountService(uint64_t shareId) : shareId_(shareId) {}
    static std::shared_ptr<MWShareCountService> initServiceWithId(uint64_t shareId) {
        return std::make_shared<MWShareCountService>(shareId);
    }

    int64_t theCID() override { return kCID; }
    // {"id": shareId} as an unsigned number.
    core::Json postObject() override;
    uint64_t shareId() const { return shareId_; }

private:
    uint64_t shareId_;
};

class MWShareCountAction : public MWBaseAction {
public:
    explicit MWShareCountAction(uint64_t shareId) : shareId_(shareId) {}

    // Sends the count request; nothing while one is in flight.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    uint64_t shareId() const { return shareId_; }

    // The app's one sender of share counts (the start-up engine keeps the running request and cancels it
    // for a newer one); screens call send(). Without a sender nothing is sent.
    using Sender = std::function<void(uint64_t shareId)>;
    static Sender& sender();
    static void send(uint64_t shareId);

private:
    uint64_t shareId_;
};
