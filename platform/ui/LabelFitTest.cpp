// A label sized to fit its text draws the whole text on one line at every scale the app draws at: the text
// is measured and drawn with the same metrics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class LabelFitTest : public UiTest {};

TEST_F(LabelFitTest, ALabelSizedToFitDrawsItsWholeTextAtEveryScale) {
    struct Case {
        std::string text;
        Font font;
    };
    const std::vector<Case> cases = {
        {"本地录音", Font::system(13)},
        {"Local recordings 12345", Font::system(13)},
        {"2026-12-16 08:39", Font::system(11)},
        {"正在加载，请稍后", Font::system(15)},
        {"illicit mmm wwwww iiiii", Font::system(12)},
        {"小熊 story 讲故事 1,234", Font::boldSystem(14)},
        {"00:00/03:27", Font::system(9)},
    };
    for (double scale : {1.0, 2.0, 3.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text + " at scale " + std::to_string(scale));
            auto label = make<Label>(Rect(0, 0, 10, 10));
            label->setFont(c.font);
            label->setText(c.text);
            label->sizeToFit();
            RenderRecorder recorder;
            auto picture = Renderer::render(*label, scale);
            ASSERT_TRUE(picture);
            ASSERT_EQ(recorder.texts().size(), 1u);
            const DrawnText& drawn = recorder.texts().front();
            EXPECT_FALSE(drawn.ellipsized);
            EXPECT_EQ(drawn.lineCount, 1);
            EXPECT_LE(drawn.logicalSize.width, label->frame().size.width);
        }
    }
}

// A text is as wide as its glyphs' advances, not those rounded to whole points: the story rows' 35-point
// duration box holds a 12-point "00:03" (34.6 points; 36 with every advance rounded, which cut it to "00:…").
TEST_F(LabelFitTest, ATimeFitsTheDurationBoxOfTheStoryRows) {
    for (const std::string text : {"00:03", "03:05", "59:59"}) {
        SCOPED_TRACE(text);
        EXPECT_LE(Font::system(12).widthOfText(text), 35.0);
        for (double scale : {1.0, 2.0, 3.0}) {
            auto label = make<Label>(Rect(0, 0, 35, 12));
            label->setFont(Font::system(12));
            label->setTextAlignment(TextAlignment::Center);
            label->setText(text);
            RenderRecorder recorder;
            ASSERT_TRUE(Renderer::render(*label, scale));
            ASSERT_EQ(recorder.texts().size(), 1u);
            EXPECT_FALSE(recorder.texts().front().ellipsized) << "at scale " << scale;
        }
    }
}

} // namespace
} // namespace ui
