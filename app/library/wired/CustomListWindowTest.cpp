// The custom-list dialog in the desktop window: its name is typed with the keyboard (SDL events, and the
// command mode's type and key, which take the same path), edited with Backspace and the clear button, and
// saved into a new list.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sstream>

#include "app/driver/CommandMode.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/KeyboardWindowTestSupport.h"

namespace {

class CustomListWindowTest : public ui::KeyboardWindowTest<CommandServerTest> {
protected:
    void SetUp() override {
        ui::KeyboardWindowTest<CommandServerTest>::SetUp();
        launchLater();
    }
    bool command(const std::string& line) {
        std::ostringstream out;
        const auto reply = mode_.execute(line, out);
        EXPECT_TRUE(reply.ok) << line << ": " << reply.reason;
        return reply.ok;
    }
    CommandMode mode_;
};

TEST_F(CustomListWindowTest, TheListNameIsTypedIntoTheDialogAndTheListIsMade) {
    // The launch's splash goes first.
    advance(6);
    ASSERT_TRUE(command("open lists"));
    advance(0.5);
    ASSERT_TRUE(command("row 1 0"));
    advance(0.5);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    auto field = alert->textFieldAtIndex(0);
    ASSERT_TRUE(field && field->isFirstResponder());

    typeText("睡前");
    typeText("故事");
    pressKey(SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "睡前故");
    const ui::Rect clear = field->convertRect(field->clearButtonRect(), nullptr);
    click({clear.midX(), clear.midY()});
    EXPECT_EQ(field->text(), "");
    typeText("儿歌");
    // The command mode types along the same path, into the dialog in front.
    ASSERT_TRUE(command("type 时间"));
    ASSERT_TRUE(command("key backspace"));
    EXPECT_EQ(field->text(), "儿歌时");

    for (const auto& button : alert->buttons()) {
        if (button->currentTitle() == "保存") click(centreOf(*button));
    }
    EXPECT_FALSE(ui::Application::shared().topAlert());
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [] { return MWLocalStoryHandler::FolderByName("儿歌时") != nullptr; }, std::chrono::seconds(10)));
}

} // namespace
