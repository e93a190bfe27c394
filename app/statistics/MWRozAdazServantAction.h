#pragma once
// MWRozAdazServantAction: the one shared sender of the statistics servant's packets. send() hands packet
// bytes to the shared instance, which starts one MWrozAdazServantService per packet and is its delegate.
//
// At most kMaxInFlight exchanges run at once; further packets wait in order and start as exchanges end,
// so a burst (the replay of many held-back calls) neither floods the server's listen queue nor loses calls
// to refused connections.
//
// When an exchange ends with a decoded reply of code 0, the queue it carried is cleared: "listenStory"
// clears the played counts that were sent, "reportIndRecommRawData" the recommendation records that were
// sent (MWStatHelper). A refused reply, a reply that does not decode and a transport failure keep both
// queues for the next activation.
//
// Threads: main thread. The shared instance (a core::SharedSlot) is created on first use and lives for the
// process (releaseAction() drops it; tests do).
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWrozAdazServantService.h"

namespace core {
template <typename T> class SharedSlot;
} // namespace core

class MWRozAdazServantAction : public MWRozAdazServiceCallbackDelegate,
                               public std::enable_shared_from_this<MWRozAdazServantAction> {
public:
    static constexpr size_t kMaxInFlight = 4;

    static std::shared_ptr<MWRozAdazServantAction> sharedInstance();
    // Passes the bytes to the shared sender's start().
    static void send(const JceBytes& data);
    // Sends a queue's rows; the exchange remembers them so that only they are cleared on success.
    static void sendPlayedCounts(const JceBytes& data, std::vector<MWStatStoryPlayedCount> rows);
    static void sendRecommRecords(const JceBytes& data, std::vector<MWRecommModel> rows);
    // Sends a "reportToken" packet; the token is stored when the servant accepts it.
    static void sendToken(const JceBytes& data, std::string token);
    // Drops the shared sender and cancels what it has in flight.
    static void releaseAction();

    // Whether a "listenStory" / "reportIndRecommRawData" exchange is in flight.
    bool isSendingPlayedCounts() const { return playedCounts_.has_value(); }
    bool isSendingRecommRecords() const { return recommRecords_.has_value(); }
    // Exchanges running or waiting to start.
    size_t pendingCount() const { return services_.size() + waiting_.size(); }

    std::shared_ptr<MWrozAdazServantService> start(const JceBytes& data);

    void onServiceSucceed(const std::shared_ptr<MWrozAdazServantService>& service) override;
    void onServiceFailed(const std::shared_ptr<MWrozAdazServantService>& service) override;

private:
    static core::SharedSlot<MWRozAdazServantAction>& slot();
    void enqueue(const std::shared_ptr<MWrozAdazServantService>& service);
    void finish(const std::shared_ptr<MWrozAdazServantService>& service);

    std::vector<std::shared_ptr<MWrozAdazServantService>> services_; // running
    std::deque<std::shared_ptr<MWrozAdazServantService>> waiting_;   // in the order they were sent
    // The rows carried by the exchange in flight (the service is the key).
    std::optional<std::pair<std::weak_ptr<MWrozAdazServantService>, std::vector<MWStatStoryPlayedCount>>>
        playedCounts_;
    std::optional<std::pair<std::weak_ptr<MWrozAdazServantService>, std::vector<MWRecommModel>>>
        recommRecords_;
};
