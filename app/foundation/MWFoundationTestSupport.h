#pragma once
// Test support for the foundation's file-backed classes: a fresh app home in a temporary folder, a
// manual clock and a pinned time zone for the life of a test.
#include <gtest/gtest.h>

#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "testing/support/TempDirTestSupport.h"

class MWFoundationTestHome : public ::testing::Test {
protected:
    // 2014-05-01 12:00:00 in Shanghai.
    static constexpr core::TimePoint kNoon = 1398916800.0;

    MWFoundationTestHome() : home_(dir_.str()), clock_(kNoon), zone_("Asia/Shanghai") {}

    // Opens the same home again, as a new launch of the app would (in-process caches start over).
    void reopen() {
        home_.reset();
        home_.emplace(dir_.str());
    }

    testing_support::TempDir dir_;
    std::optional<core::AppHomeScope> home_;
    core::ManualClockScope clock_;
    core::TimeZoneScope zone_;
};
