// A test program whose tests all pass: the shard runner's check cuts it into shards.
#include <gtest/gtest.h>

#include <cstdio>

TEST(Passing, One) {
    std::puts("output of a passing test");
}
TEST(Passing, Two) {
    EXPECT_EQ(2, 1 + 1);
}
TEST(Passing, Three) {
    EXPECT_TRUE(true);
}
TEST(Passing, Four) {
    SUCCEED();
}
TEST(Passing, Five) {
    EXPECT_NE(1, 2);
}
TEST(Passing, Six) {
    EXPECT_LT(1, 2);
}
