/*
 * Turns raw 64-bit draws from next() into bounded integers, reals and byte strings, so a subclass
 * supplies just the engine. Both sources lock their own engine per draw, while a separate mutex
 * guards the process-wide pointer. Secure bytes bypass these engines and come straight from
 * libsodium, which also seeds SystemRandom.
 */
#include "platform/core/Random.h"

#include <sodium.h>

#include <stdexcept>

namespace core {

namespace {

void ensureSodium() {
    // The result is kept, so after one failed start every later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("libsodium failed to initialise");
    }
}

std::mutex& sharedRandomMutex() {
    static auto* m = new std::mutex; // never destroyed: used by threads that outlive statics
    return *m;
}

std::shared_ptr<Random>& sharedRandomSlot() {
    static auto* random = new std::shared_ptr<Random>(std::make_shared<SystemRandom>());
    return *random;
}

} // namespace

int64_t Random::uniform(int64_t lo, int64_t hi) {
    if (hi <= lo) {
        return lo;
    }
    uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
    // Here span + 1 would wrap to 0 and the modulo below would divide by zero.
    if (span == UINT64_MAX) {
        return static_cast<int64_t>(next());
    }
    uint64_t range = span + 1;
    // Rejection sampling keeps every value equally likely.
    uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
    uint64_t v;
    // For uniform(-2, 2) range is 5 and limit is UINT64_MAX - 1, so just the top value is redrawn.
    do {
        v = next();
    } while (v > limit);
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + v % range);
}

uint32_t Random::below(uint32_t n) {
    if (n == 0) {
        return 0;
    }
    return static_cast<uint32_t>(uniform(0, static_cast<int64_t>(n) - 1));
}

double Random::uniformReal(double lo, double hi) {
    // Keeps the top 53 bits, which a double holds exactly, and scales them by 2^-53 into [0, 1).
    double unit = static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
    return lo + (hi - lo) * unit;
}

std::vector<uint8_t> Random::bytes(size_t count) {
    std::vector<uint8_t> out(count);
    // Low byte first: 13 bytes take two draws, and the last three bytes of the second are dropped.
    for (size_t i = 0; i < count; i += 8) {
        uint64_t v = next();
        for (size_t j = 0; j < 8 && i + j < count; ++j) {
            out[i + j] = static_cast<uint8_t>(v >> (8 * j));
        }
    }
    return out;
}

std::shared_ptr<Random> Random::shared() {
    std::lock_guard<std::mutex> lock(sharedRandomMutex());
    return sharedRandomSlot();
}

void Random::setShared(std::shared_ptr<Random> random) {
    std::lock_guard<std::mutex> lock(sharedRandomMutex());
    // Callers still holding the old pointer keep drawing from the old source.
    sharedRandomSlot() = random ? std::move(random) : std::make_shared<SystemRandom>();
}

uint64_t SeededRandom::next() {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_();
}

SystemRandom::SystemRandom() {
    uint64_t seed = 0;
    secureRandomBytes(&seed, sizeof seed);
    engine_.seed(seed);
}

uint64_t SystemRandom::next() {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_();
}

void secureRandomBytes(void* buffer, size_t size) {
    ensureSodium();
    randombytes_buf(buffer, size);
}

std::vector<uint8_t> secureRandomBytes(size_t size) {
    std::vector<uint8_t> out(size);
    if (size > 0) {
        secureRandomBytes(out.data(), size);
    }
    return out;
}

} // namespace core
