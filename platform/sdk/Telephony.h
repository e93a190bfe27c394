#pragma once
// Stand-in of the telephony call-state centre. A CallCenter's event handler is called for every change of
// a call's state, on the telephony service's own thread (never the main thread), as the platform does:
// handlers must hand work to the main run loop themselves or be thread-safe.
//
// Tests (and the program) play the phone with TelephonyService::simulateCallEvent and wait, bounded, for
// the delivery with flush().
//
// Thread contract: make and destroy CallCenters and set handlers from any thread. Destroying a CallCenter
// (or clearing its handler) stops deliveries to it, except one already running on the telephony thread.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace sdk {

enum class CallState { Dialing, Incoming, Connected, Disconnected };

// The platform's state names: "CTCallStateDialing", "CTCallStateIncoming", "CTCallStateConnected",
// "CTCallStateDisconnected".
const char* callStateName(CallState state);

struct CTCall {
    std::string callID;
    CallState callState = CallState::Dialing;
};

class CallCenter : public std::enable_shared_from_this<CallCenter> {
public:
    using Handler = std::function<void(const CTCall&)>;
    static std::shared_ptr<CallCenter> create();
    ~CallCenter();

    void setCallEventHandler(Handler handler);

private:
    friend class TelephonyService;
    CallCenter() = default;
    void deliver(const CTCall& call);
    std::mutex mutex_;
    Handler handler_;
};

class TelephonyService {
public:
    TelephonyService() = delete;
    // Queues a call event for the telephony thread, which hands it to every live CallCenter. Events keep
    // their order. The call id is "call-<n>" unless given.
    static void simulateCallEvent(CallState state, const std::string& callID = {});
    // Waits until every event queued before the call was delivered; false when that took longer than
    // maxWait (never hangs).
    static bool flush(std::chrono::milliseconds maxWait = std::chrono::milliseconds(5000));
};

} // namespace sdk
