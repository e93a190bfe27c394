#pragma once
// A random source for tests that hands out the numbers it was given, in order, then zeros.
#include <cstdint>
#include <deque>
#include <utility>

#include "platform/core/Random.h"

namespace testing_support {

class ScriptedRandom : public core::Random {
public:
    explicit ScriptedRandom(std::deque<uint64_t> values) : values_(std::move(values)) {}
    uint64_t next() override {
        if (values_.empty()) return 0;
        const uint64_t v = values_.front();
        values_.pop_front();
        return v;
    }

private:
    std::deque<uint64_t> values_;
};

} // namespace testing_support
