// The engine's local-notification test, as the launched engine answers a button's tap: the button's normal
// title takes a random colour from the shared source (each tap a new one), nothing else of the button
// changes; the maker of the test button puts nothing on screen.
#include <gtest/gtest.h>

#include "app/foundation/MWViewCategories.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/testing/ViewDump.h"

namespace {

class LocalNotificationTestButtonTest : public ShellTest {
protected:
    void TearDown() override {
        core::Random::setShared(nullptr);
        ShellTest::TearDown();
    }
};

TEST_F(LocalNotificationTestButtonTest, ATapGivesTheNormalTitleANewRandomColour) {
    auto engine = launchLater();
    advance(2); // the splash leaves
    ASSERT_TRUE(engine);

    // The colours the shared source gives, in order, for a source seeded as the app's will be.
    core::Random::setShared(std::make_shared<core::SeededRandom>(7));
    const ui::Color first = MWViewCategories::randomColor();
    const ui::Color second = MWViewCategories::randomColor();
    ASSERT_NE(first, second);
    core::Random::setShared(std::make_shared<core::SeededRandom>(7));

    auto window = engine->window();
    ASSERT_TRUE(window);
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{100, 200, 120, 40});
    button->setTitle("本地推送", ui::ControlStateNormal);
    const ui::Color highlighted(0.2, 0.4, 0.6, 1.0);
    button->setTitleColor(highlighted, ui::ControlStateHighlighted);
    button->addTarget(engine, &MWIPhoneStartEngine::testLocalPushNotification, ui::ControlEventTouchUpInside);
    window->addSubview(button);
    core::RunLoop::main()->runUntilIdle();

    ASSERT_TRUE(ui::TestDriver::tap(button));
    EXPECT_EQ(button->titleColorForState(ui::ControlStateNormal), first);
    ASSERT_TRUE(ui::TestDriver::tap(button));
    EXPECT_EQ(button->titleColorForState(ui::ControlStateNormal), second) << "each tap a new colour";
    EXPECT_EQ(button->titleColorForState(ui::ControlStateHighlighted), highlighted);
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "本地推送");
    button->removeFromSuperview();

    const std::string before = ui::dumpScreen();
    engine->testPushButton();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(ui::dumpScreen(), before) << "no test button is put on screen";
}

} // namespace
