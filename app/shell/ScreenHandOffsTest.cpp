// The start-up hand-offs between screens of different subsystems.
#include <gtest/gtest.h>

#include "app/account/MWMyPageViewController.h"
#include "app/settings/MWSettingViewController.h"
#include "app/shell/MWScreenHandOffs.h"

TEST(ScreenHandOffsTest, TheMyTabsSettingsRowOpensTheSettingsScreen) {
    auto saved = MWMyPageViewController::settingsPageMaker();
    MWMyPageViewController::settingsPageMaker() = nullptr;
    MWScreenHandOffs::registerHandOffs();
    ASSERT_TRUE(MWMyPageViewController::settingsPageMaker());
    auto page = MWMyPageViewController::settingsPageMaker()();
    EXPECT_TRUE(std::dynamic_pointer_cast<MWSettingViewController>(page));
    EXPECT_NE(page, MWMyPageViewController::settingsPageMaker()()); // a fresh screen each time
    MWMyPageViewController::settingsPageMaker() = saved;
}
