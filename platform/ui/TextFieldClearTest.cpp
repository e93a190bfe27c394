// The text field's clearing: the clear button is drawn where a tap on it clears, and a field that clears
// when editing begins asks its delegate first and empties before the delegate hears that editing began.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// What the delegate hears, in order, with the text the field holds at that moment.
class ClearLog : public TextFieldDelegate {
public:
    bool allowClear = true;
    std::vector<std::string> entries;
    bool textFieldShouldClear(TextField& f) override {
        entries.push_back("shouldClear:" + f.text());
        return allowClear;
    }
    void textFieldDidBeginEditing(TextField& f) override { entries.push_back("didBegin:" + f.text()); }
};

// Whether the field's picture shows the clear button's grey disc: a point of the disc below its centre,
// off the white cross.
bool drawsClearButton(TextField& field) {
    const Rect r = field.clearButtonRect();
    auto picture = Renderer::render(field, 2.0);
    const uint32_t pixel = picture->pixel(int(r.midX() * 2), int((r.midY() + r.height() * 0.3) * 2));
    const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    return red == green && green == blue && red > 160 && red < 200;
}

class TextFieldClearTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->makeKeyAndVisible();
    }
};

TEST_F(TextFieldClearTest, TheClearButtonIsDrawnWhereItShowsAndATapThereClears) {
    auto field = make<TextField>(Rect(20, 320, 200, 30));
    window->addSubview(field);
    field->setText("小红帽");
    struct Case {
        TextFieldViewMode mode;
        bool editing;
        bool shown;
    };
    const Case cases[] = {
        {TextFieldViewMode::Never, true, false},         {TextFieldViewMode::WhileEditing, false, false},
        {TextFieldViewMode::WhileEditing, true, true},   {TextFieldViewMode::UnlessEditing, false, true},
        {TextFieldViewMode::UnlessEditing, true, false}, {TextFieldViewMode::Always, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << (c.editing ? " editing" : ""));
        field->setClearButtonMode(c.mode);
        if (c.editing) {
            ASSERT_TRUE(field->becomeFirstResponder());
        } else {
            ASSERT_TRUE(field->resignFirstResponder());
        }
        EXPECT_EQ(field->isClearButtonShown(), c.shown);
        EXPECT_EQ(drawsClearButton(*field), c.shown);
    }
    // A tap on the drawn button of a field that is not editing clears it and starts editing.
    field->setClearButtonMode(TextFieldViewMode::Always);
    ASSERT_TRUE(field->resignFirstResponder());
    ASSERT_TRUE(TestDriver::tapAt(field->convertRect(field->clearButtonRect(), nullptr).center()));
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(drawsClearButton(*field)) << "nothing left to clear";
}

TEST_F(TextFieldClearTest, ClearingOnBeginAsksTheDelegateAndEmptiesBeforeEditingBegins) {
    struct Case {
        bool clearsOnBegin;
        bool allowClear;
        std::vector<std::string> heard;
        std::string textAfter;
    };
    const Case cases[] = {
        {false, true, {"didBegin:晚安"}, "晚安"},
        {true, true, {"shouldClear:晚安", "didBegin:"}, ""},
        {true, false, {"shouldClear:晚安", "didBegin:晚安"}, "晚安"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clearsOnBegin << c.allowClear);
        auto field = make<TextField>(Rect(20, 320, 200, 30));
        window->addSubview(field);
        auto log = std::make_shared<ClearLog>();
        log->allowClear = c.allowClear;
        field->setDelegate(log);
        int changes = 0;
        field->addHandler(ControlEventEditingChanged, [&changes](Control&) { ++changes; });
        field->setClearsOnBeginEditing(c.clearsOnBegin);
        field->setText("晚安");
        ASSERT_TRUE(TestDriver::tap(field));
        EXPECT_EQ(log->entries, c.heard);
        EXPECT_EQ(field->text(), c.textAfter);
        EXPECT_EQ(changes, 0) << "nobody edited";
        // Editing that goes on clears nothing more; the next beginning clears again.
        ASSERT_TRUE(field->insertText("好梦"));
        ASSERT_TRUE(TestDriver::tap(field));
        EXPECT_EQ(field->text(), c.textAfter + "好梦");
        ASSERT_TRUE(field->resignFirstResponder());
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(field->text(), c.clearsOnBegin && c.allowClear ? "" : c.textAfter + "好梦");
        field->removeFromSuperview();
    }
}

} // namespace
} // namespace ui
