#pragma once
// The statistics servant "stat" of the content server: it decodes each call, checks its fields against
// what the servant expects (version 2, the request under "req" or the radio call's three attributes, lc
// 141, a registered device where one is needed, the user field of each call, the value ranges), keeps what
// it received for tests to read, and answers:
//
// - "regist": code 0 with "uDevice" = the device id it hands out (setDeviceID(), 123456 by default);
// - "reports": code 0 with "uTime" (setUTime());
// - every other function: code 0 alone.
// A call whose fields are wrong is answered with code 1 and kept with the problem found.
//
// Tests can make it misbehave for every call until told otherwise: answer a non-zero code, answer bytes
// that are no packet, or drop the connection without an answer.
//
// Thread contract: every member may be called from any thread (handlers run on the server's workers).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/UniPacket.h"
#include "platform/core/Json.h"

namespace content_server {

class ProtocolDispatch;

struct StatCall {
    std::string function;
    core::Json request;                 // the decoded request as JSON (radio: {"comm", "radio", "opt"})
    std::optional<std::string> problem; // what the field check found wrong
};

class StatServant {
public:
    static constexpr uint32_t kDefaultDeviceID = 123456;
    static constexpr uint32_t kDefaultUTime = 1400000000;

    enum class Answer {
        Normal,
        ErrorCode, // a decoded reply with a non-zero code
        Garbage,   // HTTP 200 with bytes that are no packet
        NoAnswer,  // the connection drops before any reply
    };

    // Registers the servant's functions on the dispatch.
    void install(ProtocolDispatch& dispatch);

    std::vector<StatCall> calls() const;
    std::vector<StatCall> calls(const std::string& function) const;
    // Forgets what arrived and goes back to normal answers and the default device id.
    void reset();

    void setAnswer(Answer answer, int32_t code = 5);
    Answer answer() const;
    int32_t errorCode() const;
    void setDeviceID(uint32_t id);
    void setUTime(uint32_t t);

    // Decodes and checks one call; answers the problem, nothing when the call is sound.
    static std::optional<std::string> check(const UniPacket& packet, core::Json& decoded);

private:
    mutable std::mutex mutex_;
    std::vector<StatCall> calls_;
    Answer answer_ = Answer::Normal;
    int32_t code_ = 5;
    uint32_t deviceID_ = kDefaultDeviceID;
    uint32_t uTime_ = kDefaultUTime;
};

} // namespace content_server
