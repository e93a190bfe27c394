// The command mode's discovery screens: arguments are checked before anything is pushed.
#include <gtest/gtest.h>

#include "app/driver/DiscoverScreens.h"
#include "app/home/discover/MWRanksController.h"
#include "app/home/discover/MWWellChosenController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace {

class DiscoverScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::reset();
        // The stack starts with one plain root controller, the 1 that the size check of the bad
        // arguments compares with.
        nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    }
    void TearDown() override { ui::Application::reset(); }
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(DiscoverScreensTest, BadArgumentsPushNothing) {
    // Letters, a sign, a number above UINT32_MAX (4294967295), two numbers and a trailing letter
    // must fail as numbers. The empty and the zero id are refused for a collection only, as it has
    // no default.
    const std::pair<const char*, const char*> bad[] = {
        {"rank", "abc"},    {"rank", "-1"},      {"newest", "99999999999"}, {"collections", "1 2"},
        {"collection", ""}, {"collection", "0"}, {"collection", "4001x"},
    };
    for (const auto& [name, arg] : bad) {
        SCOPED_TRACE(std::string(name) + " " + arg);
        EXPECT_FALSE(openDiscoverScreen(nav, name, arg).ok);
        // One stack serves the whole loop, so a screen pushed by one pair would fail this check
        // for the later pairs too.
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
}

TEST_F(DiscoverScreensTest, ScreensOpenForTheirIds) {
    ASSERT_TRUE(openDiscoverScreen(nav, "rank", "202").ok);
    auto ranks = std::dynamic_pointer_cast<MWRanksController>(nav->topViewController());
    ASSERT_TRUE(ranks);
    EXPECT_EQ(ranks->homeID(), 202);
    // This screen goes on top of the ranks, so the top controller is now the collection; its id
    // reads back as text.
    ASSERT_TRUE(openDiscoverScreen(nav, "collection", "4001").ok);
    auto collection = std::dynamic_pointer_cast<MWOneCollectionStorysController>(nav->topViewController());
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->albumid(), "4001");
    EXPECT_TRUE(collection->isCollect());
    EXPECT_TRUE(isDiscoverScreen("search"));
    EXPECT_FALSE(isDiscoverScreen("album"));
}

} // namespace
