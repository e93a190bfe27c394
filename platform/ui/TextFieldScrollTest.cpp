// A text field holds one line: a text wider than the field is scrolled, never wrapped; its start shows
// while the field is not edited, its end (where the caret is) while it is. Changes made by typing, by the
// clear button or by editing beginning and ending show on the next picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ui/DirtyAreas.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class TextFieldScrollTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->makeKeyAndVisible();
    }
};

// How many pixels of the screen picture inside `rect` (points) are darker than mid grey.
int darkPixels(const Rect& rect) {
    auto picture = Renderer::renderScreen(2.0);
    int dark = 0;
    for (int y = int(rect.minY() * 2); y < int(rect.maxY() * 2); ++y) {
        for (int x = int(rect.minX() * 2); x < int(rect.maxX() * 2); ++x) {
            const uint32_t p = picture->pixel(x, y);
            if (((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128) {
                ++dark;
            }
        }
    }
    return dark;
}

TEST_F(TextFieldScrollTest, ALongTextStaysOnOneLineScrolledToTheCaretWhileEditing) {
    // The search bar's field: 195 points wide, the clear button showing while editing.
    auto field = make<TextField>(Rect(40, 100, 195, 40));
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    window->addSubview(field);
    struct Case {
        const char* text;
        bool wider; // than the field's text area (176 points while editing, 195 otherwise)
    };
    const Case cases[] = {
        {"小红帽", false},
        {"open lists", false},
        {"创建自定义列表创建自定义列表", true},                       // 14 characters of 17 points
        {"小兔子乖乖把门开开快点开开我要进来不开不开我不开呀", true}, // 25
        {"the quick brown fox jumps over the lazy dog and runs home", true},
        // A pasted text's line breaks: still one line, its end at the caret.
        {"小兔子乖乖\n把门开开", false},
        {"小兔子乖乖把门开开\r\n快点开开我要进来不开不开我不开呀", true},
        {"the quick brown fox\u2028jumps over the lazy dog and runs home", true},
    };
    for (const Case& c : cases) {
        for (bool editing : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.text << (editing ? ", editing" : ""));
            field->setText(c.text);
            if (editing) {
                ASSERT_TRUE(field->becomeFirstResponder());
            } else {
                ASSERT_TRUE(field->resignFirstResponder());
            }
            const Rect area = field->textRect();
            // The text's dark pixels, in pixels of the picture at scale 2 (the clear button is light grey).
            auto picture = Renderer::render(*field, 2.0);
            double x0 = 1e9, y0 = 1e9, x1 = -1, y1 = -1;
            for (int y = 0; y < 80; ++y) {
                for (int x = 0; x < 390; ++x) {
                    const uint32_t p = picture->pixel(x, y);
                    if (((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100) {
                        x0 = std::min<double>(x0, x), y0 = std::min<double>(y0, y);
                        x1 = std::max<double>(x1, x + 1), y1 = std::max<double>(y1, y + 1);
                    }
                }
            }
            ASSERT_GE(x1, 0);
            const Rect ink(x0, y0, x1 - x0, y1 - y0);
            // One line in the field's middle: no second line, none pushed up or cut off.
            EXPECT_LT(ink.height(), 17 * 2);
            EXPECT_NEAR(ink.midY(), area.midY() * 2, 8.0);
            EXPECT_GE(ink.minX(), area.minX() * 2);
            EXPECT_LE(ink.maxX(), area.maxX() * 2);
            if (c.wider && editing) {
                // The end of the text at the area's right end (its start cut off at the left).
                EXPECT_GT(ink.maxX(), area.maxX() * 2 - 8);
            } else {
                EXPECT_LT(ink.minX(), area.minX() * 2 + 8);
            }
            if (c.wider) {
                EXPECT_GT(ink.width(), area.width() * 2 - 16) << "the field is filled";
            }
        }
    }
}

TEST_F(TextFieldScrollTest, TheClearButtonTypingAndEditingShowOnTheNextPicture) {
    auto field = make<TextField>(Rect(40, 100, 195, 40));
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    window->addSubview(field);
    const Rect onScreen = field->frame();
    EXPECT_EQ(darkPixels(onScreen), 0);
    ASSERT_TRUE(TestDriver::tap(field));
    ASSERT_TRUE(TestDriver::typeText(field, "小兔子乖乖把门开开快点开开我要进来不开不开我不开呀"));
    const int typed = darkPixels(onScreen);
    EXPECT_GT(typed, 0);
    // The clear button empties the field, and the picture with it.
    ASSERT_TRUE(TestDriver::tapAt(field->convertRect(field->clearButtonRect(), nullptr).center()));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(darkPixels(onScreen), 0);
    // Whatever the text's length and its lines.
    std::string longest;
    for (int i = 0; i < 40; ++i)
        longest += "小兔子乖乖把门开开\n";
    ASSERT_TRUE(field->insertText(longest)); // pasted
    EXPECT_GT(darkPixels(onScreen), 0);
    ASSERT_TRUE(TestDriver::tapAt(field->convertRect(field->clearButtonRect(), nullptr).center()));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(darkPixels(onScreen), 0);
    // Editing ending scrolls the long text back to its start.
    field->setText("the quick brown fox jumps over the lazy dog and runs home");
    const int whileEditing = darkPixels(Rect(onScreen.x(), onScreen.y(), 60, onScreen.height()));
    ASSERT_TRUE(field->resignFirstResponder());
    const int afterwards = darkPixels(Rect(onScreen.x(), onScreen.y(), 60, onScreen.height()));
    EXPECT_NE(whileEditing, afterwards) << "the start of the text shows again";
}

// A window that keeps its pixels (the desktop window) draws again only what changed: typing, the clear
// button and editing beginning and ending each mark the field.
TEST_F(TextFieldScrollTest, EditingMarksTheFieldForTheNextFrame) {
    auto field = make<TextField>(Rect(40, 100, 195, 40));
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    window->addSubview(field);
    DirtyAreas::Tracking tracking;
    DirtyAreas::take();
    auto marked = [&] {
        const DirtyAreas::Taken taken = DirtyAreas::take();
        if (taken.everything) return true;
        for (const Rect& r : taken.areas) {
            if (r.contains(field->clearButtonRect().offsetBy(40, 100))) return true;
        }
        return false;
    };
    EXPECT_FALSE(marked());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(marked()) << "editing began";
    ASSERT_TRUE(field->insertText("小兔子乖乖"));
    EXPECT_TRUE(marked()) << "typed";
    ASSERT_TRUE(TestDriver::tapAt(field->convertRect(field->clearButtonRect(), nullptr).center()));
    ASSERT_EQ(field->text(), "");
    EXPECT_TRUE(marked()) << "cleared";
    ASSERT_TRUE(field->insertText("晚安"));
    marked();
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_TRUE(marked()) << "editing ended";
}

} // namespace
} // namespace ui
