#pragma once
// The command tests of the radio screens: the command mode's server fixture with the age request of an
// earlier case forgotten (the home list waits for stored age plans; with some stored it asks at once), and
// the live radio stopped and forgotten after each case.
#include <gtest/gtest.h>

#include "app/catalogue/MWGetAgesAction.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/player/MWStreamingRadioController.h"

namespace radio_command_test {

class RadioCommandTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        MWGetAgesAction::destroyInstance();
    }
    void TearDown() override {
        if (auto radio = MWRadioManager::shareInstance()->existingController()) {
            radio->stopMoviePlayerController();
            radio->cancel();
        }
        MWRadioManager::destroyInstance();
        CommandServerTest::TearDown();
    }

    // A later launch with age plans stored, on until the home list has its first answer.
    void launchToTheHomeList() {
        storeAgePlans();
        launchLater();
        waitForTheHomeList();
    }
};

} // namespace radio_command_test
