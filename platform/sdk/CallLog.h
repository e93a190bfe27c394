#pragma once
// The record every SDK stand-in keeps of the calls the app made on it: the operation's name and its
// arguments as JSON, in call order. Tests read it to assert what the app asked of an outside service.
//
// Thread contract: record, read and clear from any thread (one lock guards the list).
#include <cstddef>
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
    void record(std::string name, core::Json args = nullptr);
    std::vector<Call> calls() const;
    // The calls of one operation, in order.
    std::vector<Call> callsNamed(const std::string& name) const;
    size_t count(const std::string& name) const;
    // The last call of the operation; a call with an empty name when there is none.
    Call last(const std::string& name) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

} // namespace sdk
