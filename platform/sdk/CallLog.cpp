/*
 * Keeps a bounded list of calls behind one mutex: each reader returns copies or counts, so results
 * stay valid while other threads record or clear.
 */
#include "platform/sdk/CallLog.h"

namespace sdk {

void CallLog::record(std::string name, core::Json args) {
    std::lock_guard lock(mutex_);
    // Evicts before adding, so the size never passes kCapacity: after 300 calls, 256 are kept and
    // dropped_ is 44.
    if (calls_.size() >= kCapacity) {
        calls_.pop_front();
        ++dropped_;
    }
    calls_.push_back({std::move(name), std::move(args)});
}

std::vector<Call> CallLog::calls() const {
    std::lock_guard lock(mutex_);
    return {calls_.begin(), calls_.end()};
}

std::vector<Call> CallLog::callsNamed(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::vector<Call> out;
    for (const auto& c : calls_) {
        if (c.name == name) {
            out.push_back(c);
        }
    }
    return out;
}

// Counts kept calls only; evicted ones show up in dropped(), without their names.
size_t CallLog::count(const std::string& name) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& c : calls_) {
        n += c.name == name ? 1 : 0;
    }
    return n;
}

Call CallLog::last(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // Searched from the newest end, so the first match is the latest call.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->name == name) {
            return *it;
        }
    }
    return {};
}

size_t CallLog::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void CallLog::clear() {
    std::lock_guard lock(mutex_);
    // Swapped out, so that the memory of a long run's calls is given back.
    std::deque<Call>().swap(calls_);
    dropped_ = 0;
}

} // namespace sdk
