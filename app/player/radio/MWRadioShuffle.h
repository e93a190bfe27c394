#pragma once
// In-place shuffle of a list (the forward Fisher–Yates form): position i, from the first on, takes a
// uniformly chosen element of the part not yet fixed, j = i + (r mod (n - i)) with a fresh 32-bit random r
// from core::Random::shared(), and the two are exchanged (also when j = i). Tests make it repeatable by
// installing a seeded or scripted source.
//
// Thread contract: any thread; the list must not be touched elsewhere meanwhile.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Random.h"

namespace mwradio {

template <typename T> void shuffle(std::vector<T>& list) {
    // Lists past 2^32 elements do not occur; the count is kept in the 32 bits the random numbers have.
    const auto n = static_cast<uint32_t>(list.size());
    auto random = core::Random::shared();
    for (uint32_t i = 0; i < n; ++i) {
        const auto r = static_cast<uint32_t>(random->next());
        const uint32_t j = i + r % (n - i);
        using std::swap;
        swap(list[i], list[j]);
    }
}

} // namespace mwradio
