// The device orientation: what a change posts, and which values are refused.
#include "platform/ui/Device.h"

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"

namespace {

TEST(DeviceTest, AChangePostsOnceAndOutOfRangeValuesChangeNothing) {
    auto& device = ui::Device::current();
    int posts = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        ui::Device::kOrientationDidChangeNotification, [&posts](const core::Notification&) { ++posts; });
    // The device is shared by the whole process, so this holds only if earlier code left it at its
    // initial portrait.
    ASSERT_EQ(device.orientation(), ui::Device::kPortrait);

    EXPECT_TRUE(device.setOrientation(ui::Device::kLandscapeHomeRight));
    // A repeat is accepted but returns before the post, so the count stays at 1.
    EXPECT_TRUE(device.setOrientation(ui::Device::kLandscapeHomeRight));
    EXPECT_EQ(posts, 1);
    // -1 and 7 lie just outside the accepted range.
    for (int32_t bad : {-1, 7, INT32_MAX}) {
        EXPECT_FALSE(device.setOrientation(bad)) << bad;
    }
    EXPECT_EQ(device.orientation(), ui::Device::kLandscapeHomeRight);
    EXPECT_EQ(posts, 1);
    // The second real change, from 3 to 1, which also leaves the shared device at portrait again.
    EXPECT_TRUE(device.setOrientation(ui::Device::kPortrait));
    EXPECT_EQ(posts, 2);
}

} // namespace
