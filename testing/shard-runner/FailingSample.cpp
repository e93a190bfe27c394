// A test program with one failing test among passing ones: the shard runner prints only the failure.
#include <gtest/gtest.h>

#include <cstdio>

TEST(Failing, PassesFirst) {
    std::puts("output of a passing test");
}
TEST(Failing, Fails) {
    std::puts("output of the failing test");
    EXPECT_EQ(1, 2) << "the failure's own message";
}
TEST(Failing, PassesLast) {
    std::puts("output of a passing test");
}
