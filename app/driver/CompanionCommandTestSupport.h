#pragma once
// The command tests of the companion's screens: the command mode's server fixture with the server's
// recordings forgotten and the companion's launch state reset, launched as an installed version.
#include <gtest/gtest.h>

#include "app/companion/MWCompanionLaunch.h"
#include "app/driver/CommandServerTestSupport.h"

namespace companion_command_test {

class CompanionCommandTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        MWCompanionLaunch::reset();
        launchLater();
    }
    void TearDown() override {
        MWCompanionLaunch::reset();
        CommandServerTest::TearDown();
    }
};

} // namespace companion_command_test
