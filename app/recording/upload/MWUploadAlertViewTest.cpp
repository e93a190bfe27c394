#include "app/recording/upload/MWUploadAlertView.h"

#include <gtest/gtest.h>

#include <iostream>

#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/OutputTestSupport.h"

namespace {

class UploadAlertLayoutTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        window->makeKeyAndVisible();
    }

    // The alert's own label that shows `text` (its title), or null.
    static std::shared_ptr<ui::Label> labelShowing(const ui::View& alert, const std::string& text) {
        for (const auto& view : alert.subviews()) {
            auto label = std::dynamic_pointer_cast<ui::Label>(view);
            if (label && label->text() == text) return label;
        }
        return nullptr;
    }
};

// The bar and the percentage sit in the alert between its title and its one button: the alert grows to hold
// them, so neither covers "取消" nor reaches past the alert's edge, and a tap on the button still cancels.
TEST_F(UploadAlertLayoutTest, TheBarAndThePercentageHaveARowOfTheirOwnAboveTheButton) {
    auto panel = MWUploadAlertView::create(window->bounds());
    window->addSubview(panel);
    auto alert = panel->alert();
    ASSERT_TRUE(alert && alert->isVisible());
    panel->updateProgress(0.42f);
    alert->layoutIfNeeded();

    const auto dir = testing_support::outputFolder("upload-alert");
    const std::string path = (dir / "upload-alert.png").string();
    EXPECT_TRUE(ui::Renderer::writeScreenPng(path).ok());
    std::cout << "wrote " << path << "\n";

    auto bar = alert->viewWithTag(MWUploadAlertView::kProgressTag);
    auto label = alert->viewWithTag(MWUploadAlertView::kLabelTag);
    auto title = labelShowing(*alert, "上传中");
    ASSERT_TRUE(bar && label && title);
    ASSERT_EQ(alert->buttons().size(), 1u);
    const ui::Rect button = alert->buttons().front()->frame();
    const ui::Rect box = alert->bounds();
    EXPECT_EQ(panel->progressText(), "42%");

    for (const auto& [name, frame] : {std::pair{"bar", bar->frame()}, std::pair{"label", label->frame()}}) {
        SCOPED_TRACE(name);
        EXPECT_GE(frame.y(), title->frame().maxY()) << "below the title";
        EXPECT_LE(frame.maxY(), button.y()) << "above the button, not over it";
        EXPECT_GE(frame.x(), 0.0);
        EXPECT_LE(frame.maxX(), box.width());
    }
    EXPECT_LE(bar->frame().maxY(), label->frame().y()) << "the percentage under the bar";
    EXPECT_LE(button.maxY(), box.height()) << "the button inside the alert";

    // The button is what a finger at its middle reaches.
    EXPECT_TRUE(ui::TestDriver::tap(alert->buttons().front()));
    EXPECT_FALSE(panel->isShowing());
}

} // namespace
