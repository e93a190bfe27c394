// Texts a view draws itself (View::ownTexts, drawViewText): they paint as the labels they stand for, and the
// driver, the dump and the claims' lookup find them as they find a label's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "platform/ui/testing/ViewDump.h"

namespace ui {
namespace {

// A view that draws the texts it lists, and notes where taps land on it.
class TextsView : public View {
public:
    TextsView(Rect frame, std::vector<ViewText> texts) : View(frame), texts_(std::move(texts)) {}
    std::vector<ViewText> ownTexts() const override { return texts_; }
    void draw(cairo_t* cr, const Rect&) const override {
        for (const ViewText& t : texts_) {
            drawViewText(cr, t);
        }
    }
    bool handleTap(const Touch& touch) override {
        taps.push_back(touch.locationIn(*this));
        return true;
    }
    std::vector<Point> taps;

private:
    std::vector<ViewText> texts_;
};

ViewText line(const std::string& text, Rect box, double size = 12,
              TextAlignment alignment = TextAlignment::Left) {
    return ViewText{text, box, Font::system(size), Color{0.4039, 0.4039, 0.4039, 1.0}, alignment};
}

using ViewTextTest = UiTest;

// Each text against a clear label with the same frame, font, colour and alignment, on the same spot of a
// window-sized picture: the very same pixels, truncated or not, at whole and half points.
TEST_F(ViewTextTest, OwnTextsPaintAsLabelsWithTheirBoxes) {
    const std::vector<ViewText> cases = {
        line("小兔子乖乖 12", Rect(82, 18, 180, 18), 17),
        line("03:05", Rect(102, 40, 35, 12), 12, TextAlignment::Center),
        line("《一个很长很长很长很长的专辑名字》 王老师讲故事", Rect(142, 40, 130, 12)),
        line("Right", Rect(10.5, 60.5, 100, 20), 15, TextAlignment::Right),
        line("", Rect(10, 90, 100, 20)),
    };
    for (const ViewText& t : cases) {
        SCOPED_TRACE(t.text);
        auto own = make<View>(Rect(0, 0, 320, 120));
        own->setBackgroundColor(Color::whiteColor());
        own->addSubview(make<TextsView>(Rect(0, 0, 320, 120), std::vector<ViewText>{t}));

        auto labelled = make<View>(Rect(0, 0, 320, 120));
        labelled->setBackgroundColor(Color::whiteColor());
        auto label = make<Label>(t.box);
        label->setBackgroundColor(Color::clear());
        label->setText(t.text);
        label->setFont(t.font);
        label->setTextColor(t.color);
        label->setTextAlignment(t.alignment);
        labelled->addSubview(label);

        EXPECT_TRUE(TestDriver::samePixels(*Renderer::render(*own), *Renderer::render(*labelled)));
    }
}

TEST_F(ViewTextTest, DriverFindsReadsAndTapsOwnTexts) {
    auto row =
        make<TextsView>(Rect(0, 100, 320, 70), std::vector<ViewText>{line("故事一", Rect(82, 18, 180, 18)),
                                                                     line("03:05", Rect(82, 40, 35, 12)),
                                                                     line("王老师", Rect(122, 40, 150, 12))});
    window->addSubview(row);
    window->makeKeyAndVisible();

    EXPECT_EQ(TestDriver::findView("03:05"), row);
    EXPECT_EQ(TestDriver::findViews("王老师").size(), 1u);
    EXPECT_FALSE(TestDriver::findView("03:0")) << "whole texts only";
    EXPECT_EQ(TestDriver::textsOf(*row), (std::vector<std::string>{"故事一", "03:05", "王老师"}));
    EXPECT_EQ(TestDriver::textOf(*row), std::nullopt) << "no one text stands for the view";

    // A tap on a text lands on the text's box, not on the middle of the view.
    ASSERT_TRUE(TestDriver::tapText("王老师"));
    ASSERT_EQ(row->taps.size(), 1u);
    EXPECT_EQ(row->taps[0], (Point{197, 46}));

    row->setHidden(true);
    EXPECT_FALSE(TestDriver::findView("03:05")) << "a hidden view shows no text";
}

TEST_F(ViewTextTest, DumpShowsOwnTextsWithTheirBoxes) {
    auto row =
        make<TextsView>(Rect(0, 0, 320, 70), std::vector<ViewText>{line("故事一", Rect(82, 18, 180, 18)),
                                                                   line("03:05", Rect(82, 40.5, 35, 12))});
    EXPECT_EQ(dumpView(*row),
              "TextsView (0,0,320,70) text(82,18,180,18)=\"故事一\" text(82,40.5,35,12)=\"03:05\"\n");
}

} // namespace
} // namespace ui
