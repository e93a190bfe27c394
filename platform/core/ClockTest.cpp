#include "platform/core/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, ConversionsBetweenEpochs) {
    EXPECT_EQ(core::millisSince2001(core::kReferenceDate1970), 0);
    EXPECT_EQ(core::millisSince2001(core::kReferenceDate1970 + 1.2345), 1234);
    EXPECT_EQ(core::millisSince2001(core::kReferenceDate1970 - 0.0005), -1); // floors
    EXPECT_DOUBLE_EQ(core::fromMillisSince2001(1500), core::kReferenceDate1970 + 1.5);
    EXPECT_EQ(core::millisSince1970(1.5e9 + 0.25), 1500000000250);
    EXPECT_DOUBLE_EQ(core::fromSystemTime(core::toSystemTime(1.5e9 + 0.5)), 1.5e9 + 0.5);
}

TEST(ClockTest, ScopeInstallsAndRestoresAManualClock) {
    auto before = core::Clock::shared();
    {
        core::ManualClockScope scope(1000.0);
        EXPECT_TRUE(core::Clock::shared()->isManual());
        EXPECT_DOUBLE_EQ(core::Clock::current(), 1000.0);
        scope.advance(2.5);
        EXPECT_DOUBLE_EQ(core::Clock::current(), 1002.5);
    }
    EXPECT_EQ(core::Clock::shared(), before);
    EXPECT_FALSE(core::Clock::shared()->isManual());
    EXPECT_GT(core::Clock::current(), 1.6e9);
}

} // namespace

namespace {

// What a waiter on another thread relies on: every jump of the shared clock is announced, a clock that is
// not the shared one stays silent, and a removed observer is never called again.
TEST(ClockTest, MoveObserversHearEveryJumpOfTheSharedClockOnly) {
    int heard = 0;
    uint64_t id = core::Clock::addMoveObserver([&] { ++heard; });
    {
        core::ManualClockScope scope(1000.0); // replacing the shared clock is a jump
        EXPECT_EQ(heard, 1);
        scope.advance(1);
        scope.set(5000);
        EXPECT_EQ(heard, 3);

        core::ManualClock other(0);
        other.advance(10);
        other.set(20);
        EXPECT_EQ(heard, 3);
    } // restoring the system clock is a jump too
    EXPECT_EQ(heard, 4);

    core::Clock::removeMoveObserver(id);
    core::ManualClockScope scope(1000.0);
    scope.advance(1);
    EXPECT_EQ(heard, 4);
}

} // namespace
