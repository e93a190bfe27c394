// The live radio's screen while the content server's stream plays, through the real start-up: the home
// entry opens the radio, the stream starts on the first visit, and once it plays the screen says so — the
// button's word is what a tap does ("暂停"), the status reads "正在直播", the board shows the programme's
// picture instead of "正在加载，请稍后", and nothing beside the button (the spinner, the cycling sound waves)
// reads as the loading ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/catalogue/MWGetAgesAction.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/driver/RadioCommandTestSupport.h"
#include "app/home/MWHomeController.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/radioui/MWStreamingRadioHelper.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/HomeServant.h"

namespace live_radio_face_test {

// The opaque pixels of a picture around its centre, at the size it is drawn: a 24-point square sampled every
// half point (cells outside the picture are clear), so two pictures compare as they look on screen.
std::vector<bool> shapeOf(const ui::Image& image) {
    constexpr int kCells = 48;
    constexpr double kStep = 0.5;
    std::vector<bool> shape(kCells * kCells);
    const double cx = image.pixelWidth() / 2.0, cy = image.pixelHeight() / 2.0, scale = image.scale();
    for (int gy = 0; gy < kCells; ++gy) {
        for (int gx = 0; gx < kCells; ++gx) {
            const double dx = (gx - kCells / 2 + 0.5) * kStep, dy = (gy - kCells / 2 + 0.5) * kStep;
            const auto x = static_cast<int>(std::floor(cx + dx * scale));
            const auto y = static_cast<int>(std::floor(cy + dy * scale));
            shape[static_cast<size_t>(gy * kCells + gx)] = (image.pixel(x, y) >> 24) > 128;
        }
    }
    return shape;
}

// How much two shapes cover the same cells (shared / either), 0 to 1.
double overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
    size_t both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either == 0 ? 0 : static_cast<double>(both) / static_cast<double>(either);
}

// Every picture a visible view under `view` shows, its animation's frames included, with the view.
void collectPictures(const ui::ViewPtr& view, std::vector<std::pair<ui::ViewPtr, ui::ImagePtr>>& out) {
    if (view->isHidden() || view->alpha() <= 0.01) return;
    if (auto imageView = std::dynamic_pointer_cast<ui::ImageView>(view)) {
        if (imageView->image()) out.emplace_back(view, imageView->image());
        for (const auto& frame : imageView->animationImages())
            if (frame) out.emplace_back(view, frame);
    }
    for (const auto& sub : view->subviews())
        collectPictures(sub, out);
}

using LiveRadioFaceTest = radio_command_test::RadioCommandTest;

TEST_F(LiveRadioFaceTest, WhileTheStreamPlaysTheScreenShowsPlayingAndNoLoadingRing) {
    launchToTheHomeList();
    auto lines = run("open radio\n");
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[1], "ok");
    auto radio = std::dynamic_pointer_cast<MWStreamingRadioController>(top());
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->homeID(), static_cast<int32_t>(content_server::HomeServant::kRadioID));

    // The stream starts by itself on the first visit; the face is looked at in the turn that saw it play.
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return radio->getRadioPlayState() == MWStreamingRadioController::RadioPlaying;
        },
        std::chrono::seconds(20)))
        << "the live radio did not start playing";
    EXPECT_FALSE(radio->loadingState());
    EXPECT_TRUE(radio->playImageView()->isHidden()) << "the spinner shows while the stream plays";
    EXPECT_FALSE(radio->playButton()->isHidden());
    EXPECT_EQ(ui::TestDriver::findButton("暂停"), radio->playButton()) << "playing, a tap stops it";
    EXPECT_EQ(ui::TestDriver::findButton("播放"), nullptr);
    EXPECT_EQ(radio->timeLabel()->text(), "正在直播");

    // The board's loading picture gives way to the programme's own.
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return radio->pictureImageView()->isLoaded();
        },
        std::chrono::seconds(20)))
        << "the programme's picture did not come";
    EXPECT_NE(radio->pictureImageView()->image(), MWStreamingRadioHelper::loadImage());

    // Nothing shown beside the button has the loading ring's shape (a frame of the sound waves drawn as a
    // ring read as "still loading" while the radio played). A ring like the spinner's shares about 0.7 of
    // its cells with it; a solid picture about 0.2, the ring's share of the square.
    const auto ring = shapeOf(*ui::Image::named("radio_loading.png"));
    std::vector<std::pair<ui::ViewPtr, ui::ImagePtr>> pictures;
    collectPictures(radio->zirudaziBg(), pictures);
    ASSERT_FALSE(pictures.empty());
    EXPECT_FALSE(radio->waves()->animationImages().empty());
    for (const auto& [view, picture] : pictures) {
        EXPECT_LT(overlap(shapeOf(*picture), ring), 0.4)
            << "a picture at " << view->frame().origin.x << "," << view->frame().origin.y
            << " reads as the loading ring (" << picture->name() << ")";
    }
}

} // namespace live_radio_face_test
