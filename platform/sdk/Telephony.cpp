/*
 * Simulated call events travel from any thread to the handlers of the living CallCenter objects.
 * create registers each centre weakly in a shared list; simulateCallEvent posts the event to one
 * telephony thread, which looks up the centres and calls their handlers there. Handlers therefore
 * never run on the thread that simulates the event, unless that is the telephony thread itself,
 * and flush lets a test wait for them.
 */
#include "platform/sdk/Telephony.h"

#include <future>
#include <vector>

#include "platform/core/RunLoop.h"

namespace sdk {

namespace {

struct TelephonyState {
    std::mutex mutex;
    std::vector<std::weak_ptr<CallCenter>> centres;
    uint64_t nextCall = 1;
};

TelephonyState& telephonyState() {
    // Never destroyed: used from any thread, also while statics go at exit.
    static auto* s = new TelephonyState;
    return *s;
}

// The telephony framework's thread: made on first use, lives for the process.
core::RunLoopThread& telephonyThread() {
    static auto* thread = new core::RunLoopThread("telephony");
    return *thread;
}

} // namespace

const char* callStateName(CallState state) {
    switch (state) {
    case CallState::Dialing:
        return "CTCallStateDialing";
    case CallState::Incoming:
        return "CTCallStateIncoming";
    case CallState::Connected:
        return "CTCallStateConnected";
    case CallState::Disconnected:
        return "CTCallStateDisconnected";
    }
    return "";
}

std::shared_ptr<CallCenter> CallCenter::create() {
    std::shared_ptr<CallCenter> centre(new CallCenter());
    auto& s = telephonyState();
    std::lock_guard lock(s.mutex);
    // Expired entries are dropped only here, so delivery has to skip them itself.
    std::erase_if(s.centres, [](const auto& w) { return w.expired(); });
    s.centres.push_back(centre);
    return centre;
}

CallCenter::~CallCenter() = default;

void CallCenter::setCallEventHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void CallCenter::deliver(const CTCall& call) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Copied so that it runs without the lock and may call setCallEventHandler itself.
        handler = handler_;
    }
    if (handler) {
        handler(call);
    }
}

void TelephonyService::simulateCallEvent(CallState callState, const std::string& callID) {
    CTCall call{callID, callState};
    {
        auto& s = telephonyState();
        std::lock_guard lock(s.mutex);
        if (call.callID.empty()) {
            // An empty id gets the next number: "call-1", then "call-2".
            call.callID = "call-" + std::to_string(s.nextCall++);
        }
    }
    telephonyThread().loop()->post([call] {
        // Strong references keep the centres alive during delivery, and with the lock released a
        // handler may create another centre.
        std::vector<std::shared_ptr<CallCenter>> live;
        {
            auto& s = telephonyState();
            std::lock_guard lock(s.mutex);
            for (const auto& w : s.centres) {
                if (auto c = w.lock()) {
                    live.push_back(std::move(c));
                }
            }
        }
        for (const auto& c : live) {
            c->deliver(call);
        }
    });
}

bool TelephonyService::flush(std::chrono::milliseconds maxWait) {
    // Shared with the posted task, which may still run after the wait has timed out and this
    // function has returned.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    telephonyThread().loop()->post([done] { done->set_value(); });
    return future.wait_for(maxWait) == std::future_status::ready;
}

} // namespace sdk
