#pragma once
// Random numbers through an injectable source: the program uses a non-deterministic one, tests install a
// seeded one (Random::setShared) to make shuffles and random picks repeatable. Keys, nonces and other
// secrets never come from here: use secureRandomBytes().
//
// Thread contract: every method may be called from any thread (the shared sources lock internally).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace core {

class Random {
public:
    virtual ~Random() = default;
    // 64 random bits.
    virtual uint64_t next() = 0;

    // A whole number in [lo, hi], both ends included (lo > hi answers lo).
    int64_t uniform(int64_t lo, int64_t hi);
    // A whole number in [0, n), like arc4random_uniform (0 when n is 0).
    uint32_t below(uint32_t n);
    // A real number in [lo, hi).
    double uniformReal(double lo, double hi);
    std::vector<uint8_t> bytes(size_t count);

    // The process-wide source. Never null.
    static std::shared_ptr<Random> shared();
    // nullptr restores the non-deterministic source.
    static void setShared(std::shared_ptr<Random> random);
};

// A repeatable sequence for tests.
class SeededRandom : public Random {
public:
    explicit SeededRandom(uint64_t seed) : engine_(seed) {}
    uint64_t next() override;

private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

// Seeded once from the system's cryptographic source.
class SystemRandom : public Random {
public:
    SystemRandom();
    uint64_t next() override;

private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

// Cryptographic random bytes (libsodium), for keys, nonces and OAuth states.
void secureRandomBytes(void* buffer, size_t size);
std::vector<uint8_t> secureRandomBytes(size_t size);

} // namespace core
