/*
 * Checks that equal seeds give equal sequences, that results respect their bounds, and that the
 * shared source can be replaced. Seeds are fixed, so those checks repeat exactly; the secure bytes
 * are compared just for inequality.
 */
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(RandomTest, SeededSourceRepeatsAndStaysInRange) {
    core::SeededRandom a(42), b(42);
    std::set<int64_t> seen;
    for (int i = 0; i < 1000; ++i) {
        int64_t v = a.uniform(-2, 2);
        EXPECT_EQ(v, b.uniform(-2, 2));
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 2);
        seen.insert(v);
        uint32_t u = a.below(3);
        // Result unused: b must make the same draws as a, or the next comparison would be out of
        // step.
        b.below(3);
        EXPECT_LT(u, 3u);
        double r = a.uniformReal(1.0, 2.0);
        b.uniformReal(1.0, 2.0);
        EXPECT_GE(r, 1.0);
        EXPECT_LT(r, 2.0);
    }
    EXPECT_EQ(seen.size(), 5u); // both ends reachable
    EXPECT_EQ(a.uniform(5, 5), 5);
    EXPECT_EQ(a.uniform(5, 1), 5);
    EXPECT_EQ(a.below(0), 0u);
    EXPECT_EQ(a.bytes(13).size(), 13u);
}

TEST(RandomTest, SharedSourceIsInjectable) {
    core::Random::setShared(std::make_shared<core::SeededRandom>(7));
    auto first = core::Random::shared()->uniform(0, 1000000);
    core::Random::setShared(std::make_shared<core::SeededRandom>(7));
    EXPECT_EQ(core::Random::shared()->uniform(0, 1000000), first);
    // Puts the system source back so later tests don't inherit the seeded one.
    core::Random::setShared(nullptr);
}

TEST(RandomTest, SecureBytesDiffer) {
    EXPECT_NE(core::secureRandomBytes(32), core::secureRandomBytes(32));
}

} // namespace
