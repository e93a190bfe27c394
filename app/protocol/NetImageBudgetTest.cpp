// Network pictures under the pictures' memory budget: a list of views showing server pictures far larger
// than the views (2048 × 2048 JPEGs from the disk cache) holds each at its view's pixels, not 16 MB each,
// and with a budget smaller than the list's pictures it stays within the budget while every picture still
// shows.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/protocol/MWNetImageView.h"
#include "platform/core/AppFolders.h"
#include "platform/net/ImageCache.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/ui/ImageMemoryBudget.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/JpegTestSupport.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// A grey JPEG made by libjpeg, of one level throughout.
std::string greyJpeg(int width, int height, int level) {
    std::vector<uint8_t> bytes =
        testing_support::encodeJpeg(width, height, 1, [level](int, std::vector<JSAMPLE>& row) {
            std::fill(row.begin(), row.end(), static_cast<JSAMPLE>(level));
        });
    return std::string(bytes.begin(), bytes.end());
}

// A fresh picture queue and cache in an app home of its own; the pictures are put in the disk cache, so
// no server is needed.
class NetImageBudgetTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        net::ImageRequestQueue::resetShared();
        net::ImageCache::resetShared();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::ImageMemoryBudget::shared().setLimit(ui::ImageMemoryBudget::kDefaultLimit);
        ui::ImageMemoryBudget::shared().collectRetired();
        net::ImageRequestQueue::resetShared();
        net::ImageCache::resetShared();
        ui::UiTest::TearDown();
    }

    testing_support::TempDir dir;
    core::AppHomeScope home{(dir / "home").string()};
};

TEST_F(NetImageBudgetTest, BigServerPicturesInSmallViewsHoldTheViewsPixelsAndStayWithinTheBudget) {
    // Six 60-point views in a row, each with its own 2048 × 2048 picture in the disk cache.
    auto cache = MWNetImageView::sharedImageCache();
    std::vector<std::shared_ptr<MWNetImageView>> views;
    for (int i = 0; i < 6; ++i) {
        const std::string address = "http://pics.test/big/" + std::to_string(i + 1) + ".jpg";
        ASSERT_TRUE(cache->storeData(greyJpeg(2048, 2048, 40 + 30 * i), address));
        auto view = std::make_shared<MWNetImageView>(ui::Rect(0, 10 + 70 * i, 60, 60));
        window->addSubview(view);
        view->setUrlPath(address);
        ASSERT_TRUE(view->image()) << i; // from the disk copy, at once
        views.push_back(view);
    }
    auto& budget = ui::ImageMemoryBudget::shared();
    const size_t before = budget.decodedBytes();
    ui::Renderer::render(*window);
    for (const auto& view : views) {
        EXPECT_LE(view->image()->decodedPixelSize().width, 120.0);
        EXPECT_LE(view->image()->decodedPixelSize().height, 120.0);
    }
    EXPECT_LE(budget.decodedBytes() - before, size_t(6 * 120 * 120 * 4));

    // A budget for two of them: the frame stays within it, and every view still shows its own grey.
    budget.setLimit(2 * 120 * 120 * 4);
    EXPECT_LE(budget.decodedBytes(), size_t(2 * 120 * 120 * 4));
    const ui::ImagePtr frame = ui::Renderer::render(*window);
    EXPECT_LE(budget.decodedBytes(), size_t(2 * 120 * 120 * 4));
    for (int i = 0; i < 6; ++i) {
        const uint32_t pixel = frame->pixel(60, 2 * (10 + 70 * i) + 60);
        const int level = 40 + 30 * i;
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), level, 3) << i;
        EXPECT_NEAR(int(pixel & 0xFF), level, 3) << i;
    }
}

} // namespace
