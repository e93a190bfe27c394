// The account's waiting overlay: an opaque busy box over a cover that dims the window and takes its taps, so
// the form under "保存中" neither shows through the box nor answers touches while it saves.
#include <gtest/gtest.h>

#include "app/account/MWAccountProgressOverlay.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace account_test {
namespace {

// The tag that every call in the test passes to show, isShown and remove; viewWithTag finds the
// cover by the same number.
constexpr int kSavingTag = 123462;

// Puts one button in a 320 x 480 key window and counts its taps in taps_, so a test can tell
// whether a touch got past the cover. GoogleTest builds a new fixture for each test, so the count
// starts at 0.
class AccountProgressOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::reset();
        window_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        window_->makeKeyAndVisible();
        button_ = ui::Button::create(ui::ButtonType::System, ui::Rect{100, 200, 120, 40});
        button_->setTitle("保存");
        button_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { ++taps_; });
        window_->addSubview(button_);
    }
    void TearDown() override {
        window_.reset();
        ui::Application::reset();
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::Button> button_;
    int taps_ = 0;
};

TEST_F(AccountProgressOverlayTest, SavingCoversTheWindowWithAnOpaqueBoxOverADimmedCover) {
    MWAccountProgressOverlay::show("保存中", kSavingTag);
    // The repeated call must leave a single cover: a second one under the same tag could outlive
    // the one remove below and keep isShown true.
    MWAccountProgressOverlay::show("保存中", kSavingTag); // shown once
    auto cover = window_->viewWithTag(kSavingTag);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->frame(), (ui::Rect{0, 0, 320, 480}));
    EXPECT_GT(cover->backgroundColor().alpha(), 0.2) << "dims what lies under it";
    EXPECT_LT(cover->backgroundColor().alpha(), 1.0) << "the screen stays in sight around the box";
    ASSERT_EQ(cover->subviews().size(), 1u);
    auto box = cover->subviews().front();
    // Centred in the window: x = (320 - 120) / 2 = 100 and y = (480 - 100) / 2 = 190.
    EXPECT_EQ(box->frame(), (ui::Rect{100, 190, 120, 100}));
    EXPECT_EQ(box->backgroundColor().alpha(), 1.0) << "nothing shows through the box";
    EXPECT_EQ(ui::TestDriver::findAll<ui::ActivityIndicatorView>(box).size(), 1u);
    EXPECT_TRUE(ui::TestDriver::findView("保存中", box));
    // Part frames are in the box's own coordinates, so the limits are its size, 120 x 100, and not
    // its place in the window.
    for (const auto& part : box->subviews()) {
        const ui::Rect f = part->frame();
        EXPECT_TRUE(f.origin.x >= 0 && f.origin.y >= 0 && f.origin.x + f.size.width <= 120 &&
                    f.origin.y + f.size.height <= 100);
    }

    ui::TestDriver::tapAt(ui::Point{110, 210}); // on the button, beside the box
    EXPECT_EQ(taps_, 0) << "the cover takes the touches while it saves";
    MWAccountProgressOverlay::remove(kSavingTag);
    EXPECT_FALSE(MWAccountProgressOverlay::isShown(kSavingTag));
    // The same point now reaches the button, which proves that the 0 above came from the cover and
    // not from a tap that missed.
    ui::TestDriver::tapAt(ui::Point{110, 210});
    EXPECT_EQ(taps_, 1);
}

} // namespace
} // namespace account_test
