// A test program where one test crashes, one hangs and one fails: the shard runner reports each and still
// runs the tests after them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

TEST(Crashing, Before) {
    std::puts("output of a passing test");
}
TEST(Crashing, Aborts) {
    std::puts("output of the crashing test");
    std::fflush(stdout);
    std::abort();
}
TEST(Crashing, After) {
    std::puts("output of a passing test");
}
TEST(Crashing, Hangs) {
    std::puts("output of the hanging test");
    std::fflush(stdout);
    for (;;)
        ::pause(); // until the runner's time-out stops the program
}
TEST(Crashing, Fails) {
    EXPECT_EQ(1, 2) << "the failure's own message";
}
TEST(Crashing, Last) {
    std::puts("output of a passing test");
}
