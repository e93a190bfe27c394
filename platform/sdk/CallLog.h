#pragma once
// The record every SDK stand-in keeps of the calls the app made on it: the operation's name and its
// arguments as JSON, in call order. Tests read it to assert what the app asked of an outside service.
//
// Bound: the log keeps the last kCapacity calls (a few hundred kilobytes at most); a call beyond that drops
// the oldest one (counted by dropped()). The stand-ins live as long as the program, which records analytics
// events, page views and the like for as long as it runs, a dozen or more for every story played: an
// unbounded log would grow with every one. Tests assert on the few calls a case makes, well inside it.
//
// Thread contract: record, read and clear from any thread (one lock guards the list).
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace sdk {

struct Call {
    std::string name;
    core::Json args; // an object of the named arguments (null when the call has none)
};

class CallLog {
public:
    static constexpr size_t kCapacity = 256;

    void record(std::string name, core::Json args = nullptr);
    // The calls kept, oldest first.
    std::vector<Call> calls() const;
    // The calls of one operation kept, in order.
    std::vector<Call> callsNamed(const std::string& name) const;
    size_t count(const std::string& name) const;
    // The last call of the operation; a call with an empty name when there is none.
    Call last(const std::string& name) const;
    // The calls dropped to keep the bound since the last clear().
    size_t dropped() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<Call> calls_;
    size_t dropped_ = 0;
};

} // namespace sdk
