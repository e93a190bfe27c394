#include "platform/core/ThreadChecker.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

#ifndef NDEBUG
TEST(ThreadCheckerDeathTest, AbortsOffItsThreadAndRebindsWhenDetached) {
    core::ThreadChecker checker;
    EXPECT_TRUE(checker.calledOnValidThread());
    bool other = true;
    std::thread([&] { other = checker.calledOnValidThread(); }).join();
    EXPECT_FALSE(other);

    checker.detach();
    std::thread([&] { other = checker.calledOnValidThread(); }).join();
    EXPECT_TRUE(other);
    EXPECT_FALSE(checker.calledOnValidThread()); // now bound to the thread that asked first

    EXPECT_DEATH(
        {
            std::thread([] { STORYAPP_DCHECK_MAIN_THREAD(); }).join();
        },
        "thread check failed");
}
#endif

} // namespace
