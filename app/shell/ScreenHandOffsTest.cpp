// The start-up hand-offs between screens of different subsystems.
#include <gtest/gtest.h>

#include "app/account/MWMyPageViewController.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/settings/MWSettingViewController.h"
#include "app/shell/MWScreenHandOffs.h"

// Empties the my page's two screen makers, runs the registration, and checks that it fills both
// and that calling them builds the settings and the recordings screen.
TEST(ScreenHandOffsTest, TheMyTabsRowsOpenTheSettingsAndRecordingsScreens) {
    auto savedSettings = MWMyPageViewController::settingsPageMaker();
    auto savedRecordings = MWMyPageViewController::recordingsPageMaker();
    // A maker left by an earlier registration would satisfy the asserts below, so both start
    // empty.
    MWMyPageViewController::settingsPageMaker() = nullptr;
    MWMyPageViewController::recordingsPageMaker() = nullptr;
    MWScreenHandOffs::registerHandOffs();
    // Fatal checks, because both makers are called further down.
    ASSERT_TRUE(MWMyPageViewController::settingsPageMaker());
    ASSERT_TRUE(MWMyPageViewController::recordingsPageMaker());
    auto page = MWMyPageViewController::settingsPageMaker()();
    EXPECT_TRUE(std::dynamic_pointer_cast<MWSettingViewController>(page));
    // The first screen is still held by page, so the second cannot reuse its address and compare
    // equal by chance.
    EXPECT_NE(page, MWMyPageViewController::settingsPageMaker()()); // a fresh screen each time
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MWPersonalViewController>(MWMyPageViewController::recordingsPageMaker()()));
    // The makers outlive this case, so the saved ones go back for whatever runs next.
    MWMyPageViewController::settingsPageMaker() = savedSettings;
    MWMyPageViewController::recordingsPageMaker() = savedRecordings;
}
