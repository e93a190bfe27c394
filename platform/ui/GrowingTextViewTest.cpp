// Text views: the placeholder while empty, the return key through the delegate's should-change question,
// and the growing text view's height that follows its text's lines between its bounds, scrolling to the
// end of a longer text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/GrowingTextView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// Lines of Chinese and Latin text, one per line break: each line as tall as the font's lineHeight().
std::string linesOfText(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) {
        if (!text.empty()) text += "\n";
        text += "W国 " + std::to_string(i);
    }
    return text;
}

class SendKeyDelegate : public TextViewDelegate {
public:
    bool textViewShouldChangeText(TextView& view, TextRange, const std::string& replacement) override {
        if (replacement != TextView::kReturnKeyText) return true;
        sent.push_back(view.text());
        return false;
    }
    std::vector<std::string> sent;
};

class GrowingTextViewTest : public UiTest {};

TEST_F(GrowingTextViewTest, TheReturnKeyTypesALineBreakUnlessTheDelegateTakesItAsAnAction) {
    auto plain = make<TextView>(Rect(0, 0, 200, 100));
    plain->setText("a");
    EXPECT_TRUE(plain->pressReturn());
    EXPECT_EQ(plain->text(), "a\n");
    EXPECT_EQ(plain->numberOfLinesOfText(), 2);

    auto send = make<TextView>(Rect(0, 0, 200, 100));
    send->setReturnKeyType(ReturnKeyType::Send);
    auto delegate = std::make_shared<SendKeyDelegate>();
    send->setDelegate(delegate);
    send->setText("hello");
    EXPECT_FALSE(send->pressReturn());
    EXPECT_EQ(send->text(), "hello");
    EXPECT_EQ(delegate->sent, std::vector<std::string>{"hello"});
    // Other typing still reaches the text.
    EXPECT_TRUE(send->insertText("!"));
    EXPECT_EQ(send->text(), "hello!");
}

TEST_F(GrowingTextViewTest, ThePlaceholderShowsOnlyWhileTheTextIsEmpty) {
    const Rect frame(0, 0, 200, 40);
    auto bare = make<TextView>(frame);
    auto hinted = make<TextView>(frame);
    hinted->setPlaceholder("回复小明:");
    EXPECT_FALSE(TestDriver::samePixels(*Renderer::render(*bare), *Renderer::render(*hinted)));
    EXPECT_EQ(TestDriver::textOf(*hinted).value_or(""), "回复小明:");

    bare->setText("好听");
    hinted->setText("好听");
    EXPECT_TRUE(TestDriver::samePixels(*Renderer::render(*bare), *Renderer::render(*hinted)));
    EXPECT_EQ(TestDriver::textOf(*hinted).value_or(""), "好听");
}

// Text of 1, 3 and 8 lines: the view takes 1, 3 and 6 lines, keeping its top edge, and its holder hears
// each change before it is made; shrinking works the same way back.
TEST_F(GrowingTextViewTest, TheHeightFollowsTheLinesWithinTheBoundsAndKeepsTheTop) {
    auto view = make<GrowingTextView>(Rect(6, 20, 300, 0));
    window->addSubview(view);
    EXPECT_EQ(view->frame().height(), view->heightForLines(1));
    std::vector<std::pair<double, double>> told;
    view->setHeightChangeHandler([&](double from, double to) {
        // Told before the frame changes.
        EXPECT_EQ(view->frame().height(), from);
        told.emplace_back(from, to);
    });
    struct Case {
        int lines;
        int shown;
    };
    double height = view->frame().height();
    for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{8, 6}, Case{2, 2}, Case{0, 1}}) {
        SCOPED_TRACE(c.lines);
        told.clear();
        view->setText(linesOfText(1, c.lines));
        EXPECT_EQ(view->shownNumberOfLines(), c.shown);
        EXPECT_EQ(view->frame().height(), view->heightForLines(c.shown));
        EXPECT_EQ(view->frame().y(), 20);
        if (view->frame().height() == height) {
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_EQ(told, (std::vector<std::pair<double, double>>{{height, view->frame().height()}}));
        }
        height = view->frame().height();
    }
    // Typing grows it the same way as setting the text.
    view->setText("");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(view->pressReturn());
    EXPECT_EQ(view->frame().height(), view->heightForLines(4));
}

TEST_F(GrowingTextViewTest, WrappedTextCountsItsLinesAndTheBoundsCanBeSet) {
    auto view = make<GrowingTextView>(Rect(0, 0, 160, 0));
    view->setFont(Font::system(15));
    // A long line of Chinese wraps over several lines in 160 points.
    std::string longLine;
    for (int i = 0; i < 40; ++i)
        longLine += "国";
    view->setText(longLine);
    const int lines = view->numberOfLinesOfText();
    EXPECT_GT(lines, 3);
    EXPECT_EQ(view->shownNumberOfLines(), std::min(lines, 6));
    view->setNumberOfLinesRange(2, 3);
    EXPECT_EQ(view->frame().height(), view->heightForLines(3));
    view->setText("");
    EXPECT_EQ(view->frame().height(), view->heightForLines(2));
    // A wider view wraps the text anew.
    view->setText("国国国国国国国国国国国国国国国国国国国国");
    const int narrow = view->numberOfLinesOfText();
    view->setFrame(Rect(0, 0, 400, view->frame().height()));
    EXPECT_LT(view->numberOfLinesOfText(), narrow);
    EXPECT_EQ(view->frame().height(), view->heightForLines(std::max(2, view->numberOfLinesOfText())));
}

// Past the most lines the end of the text shows: its first line is scrolled out of sight (changing it
// changes no pixel) while its last line is in sight.
TEST_F(GrowingTextViewTest, ALongerTextScrollsToItsEnd) {
    // Each drawn inside a holder, as on screen (a picture of a scroll view alone starts at its content's
    // top).
    auto pictureOf = [](const std::string& text) {
        auto holder = make<View>(Rect(0, 0, 200, 200));
        auto view = make<GrowingTextView>(Rect(0, 0, 200, 0));
        holder->addSubview(view);
        view->setText(text);
        return Renderer::render(*holder);
    };
    auto longer = make<GrowingTextView>(Rect(0, 0, 200, 0));
    longer->setText(linesOfText(1, 8));
    ASSERT_EQ(longer->frame().height(), longer->heightForLines(6));
    EXPECT_EQ(longer->contentSize().height, longer->textContentHeight());
    EXPECT_EQ(longer->contentOffset().y, longer->contentSize().height - longer->frame().height());

    const auto picture = pictureOf(linesOfText(1, 8));
    EXPECT_TRUE(TestDriver::samePixels(*picture, *pictureOf("X书 0\n" + linesOfText(2, 7))));
    EXPECT_FALSE(TestDriver::samePixels(*picture, *pictureOf(linesOfText(1, 7) + "\nX书 0")));

    // Shorter again: back at the top.
    longer->setText(linesOfText(1, 2));
    EXPECT_EQ(longer->contentOffset().y, 0);
}

} // namespace
} // namespace ui
