#include "platform/core/ThreadChecker.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/RunLoop.h"
#include "platform/core/Timer.h"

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

    EXPECT_DEATH({ std::thread([] { STORYAPP_DCHECK_MAIN_THREAD(); }).join(); }, "thread check failed");
}

TEST(ThreadCheckerDeathTest, TimersAndLoopsAreDrivenOnTheLoopsThread) {
    EXPECT_DEATH(
        {
            core::Timer timer;
            timer.start(
                1.0, false, [] {}, core::RunLoop::main());
            std::thread([&] { timer.invalidate(); }).join();
        },
        "thread check failed");
    EXPECT_DEATH(
        {
            core::Timer timer;
            std::thread([&] {
                timer.start(
                    1.0, false, [] {}, core::RunLoop::main());
            }).join();
        },
        "thread check failed");
    EXPECT_DEATH(std::thread([] { core::RunLoop::main()->runUntilIdle(); }).join(), "thread check failed");

    // A timer that has fired may be dropped by any thread.
    auto timer = std::make_unique<core::Timer>();
    timer->start(
        0, false, [] {}, core::RunLoop::main());
    core::RunLoop::main()->runUntilIdle();
    std::thread([&] { timer.reset(); }).join();
}
#endif

} // namespace
