// Toasts show their whole text where they are put, and an alert's extra view leaves its buttons free to
// be tapped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

class AlertTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->makeKeyAndVisible();
    }
};

TEST_F(AlertTest, AToastShowsEveryLineOfItsTextInsideItsFrame) {
    struct Case {
        std::string text;
        int minLines;
        int maxLines;
    };
    const std::vector<Case> cases = {
        {"已收藏", 1, 1},
        {"《小兔子乖乖》成功加入下载队列～\n请在“我”中查看", 2, 2},
        {"《小兔子乖乖》成功加入下载队列～\n请在“我”中查看！", 2, 2},
        {"下载失败", 1, 1},
        // One line too wide for the screen: it wraps, and the toast stays within the screen.
        {"这是一条很长很长的提示，它比屏幕还要宽，所以要折成好几行才能让小朋友和爸爸妈妈都看得清清楚楚", 2,
         6},
        {"A rather long English message that needs wrapping to fit the toast on a small phone screen", 2, 6},
        // Chinese around full-width brackets and a hyphenated Latin word: broken where the lines allow.
        {"没有找到打开链接的程序（xdg-open），链接没有打开", 2, 3},
        {"没有找到可以打开网页的程序，链接没有打开。请在这台电脑上装一个浏览器后再试", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto toast = Toast::show(c.text, 1.0);
        const Rect frame = toast->frame();
        EXPECT_LE(frame.width(), 300.0);
        RenderRecorder recorder;
        ASSERT_TRUE(Renderer::render(*toast, 2.0));
        ASSERT_EQ(recorder.texts().size(), 1u);
        const DrawnText& drawn = recorder.texts().front();
        EXPECT_FALSE(drawn.ellipsized);
        EXPECT_GE(drawn.lineCount, c.minLines);
        EXPECT_LE(drawn.lineCount, c.maxLines);
        ASSERT_EQ(static_cast<int>(drawn.lineInk.size()), drawn.lineCount);
        // Drawn at scale 2 in the toast's own space: every line's glyphs within its bounds and not cut by
        // the label's box.
        const Rect inside(0, 0, frame.width() * 2, frame.height() * 2);
        for (const Rect& line : drawn.lineInk) {
            EXPECT_TRUE(inside.contains(line))
                << line.x() << "," << line.y() << " " << line.width() << "x" << line.height();
            EXPECT_TRUE(drawn.box.contains(line));
        }
        toast->dismiss();
    }
}

TEST_F(AlertTest, AToastShowsNearTheFootOrCentred) {
    auto foot = Toast::show("已收藏", 1.0);
    EXPECT_EQ(foot->center(), (Point{160, 400}));
    auto centred = Toast::showCentred("下载失败", 1.0);
    EXPECT_EQ(centred->center(), (Point{160, 240}));
    EXPECT_EQ(Application::shared().visibleToasts().size(), 2u);
    advance(1.1);
    EXPECT_TRUE(Application::shared().visibleToasts().empty());
}

struct Clicks : AlertViewDelegate {
    std::vector<int> indices;
    void alertViewClickedButtonAtIndex(AlertView&, int index) override { indices.push_back(index); }
};

TEST_F(AlertTest, AnExtraViewSitsUnderTheTitleWithTheButtonsBelowIt) {
    auto clicks = std::make_shared<Clicks>();
    auto plain = std::make_shared<AlertView>("正在下载", "", clicks, "取消");
    plain->layoutIfNeeded();
    const double plainHeight = plain->bounds().height();
    const double plainButtonTop = plain->buttons()[0]->frame().y();

    // A tall view given with a y that would put it over the button: the alert moves it under the title and
    // the button under it.
    auto alert = std::make_shared<AlertView>("正在下载", "", clicks, "取消");
    auto extra = std::make_shared<View>(Rect(30, 40, 225, 90));
    alert->setContentView(extra);
    alert->show();
    EXPECT_EQ(extra->superview(), alert);
    const Rect e = extra->frame();
    EXPECT_EQ(e.x(), 30);
    EXPECT_EQ(e.width(), 225);
    EXPECT_EQ(e.height(), 90);
    EXPECT_EQ(e.y(), plainButtonTop - 12 + 8); // 8 under the title, where the plain alert had its gap
    auto cancel = alert->buttons()[0];
    EXPECT_EQ(cancel->frame().y(), e.maxY() + 12);
    EXPECT_EQ(alert->bounds().height(), plainHeight + 8 + 90);

    // A person's tap at the button's centre reaches it through the window.
    ASSERT_TRUE(TestDriver::tap(cancel));
    EXPECT_EQ(clicks->indices, std::vector<int>{0});
    EXPECT_FALSE(alert->isVisible());

    // Replacing and removing the extra view.
    auto other = std::make_shared<AlertView>("删除中");
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    other->setContentView(extra);
    other->setContentView(spinner);
    EXPECT_FALSE(extra->superview());
    EXPECT_EQ(spinner->superview(), other);
    other->layoutIfNeeded();
    const double withSpinner = other->bounds().height();
    other->setContentView(nullptr);
    EXPECT_FALSE(spinner->superview());
    other->layoutIfNeeded();
    EXPECT_EQ(other->bounds().height(), withSpinner - 8 - 37);
}

// The mean red level (0..255) of the screen as drawn over a small square of points around `p`.
int meanRed(const Image& screen, Point p) {
    int sum = 0;
    int count = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            sum += static_cast<int>(
                (screen.pixel(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy) >> 16) & 0xFF);
            ++count;
        }
    }
    return sum / count;
}

// A failure told while a dialog is up (an upload's failure under its progress alert, in the same middle of
// the screen) is seen: the toast is drawn over the alert, and the alert under it still takes keys and taps.
TEST_F(AlertTest, AToastShowsAboveAnAlertThatStillTakesKeysAndTaps) {
    auto clicks = std::make_shared<Clicks>();
    auto alert = std::make_shared<AlertView>("上传中", "", clicks, "取消", std::vector<std::string>{"确定"});
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    alert->show();
    auto field = alert->textFieldAtIndex(0);
    ASSERT_TRUE(field && field->becomeFirstResponder());

    auto toast = Toast::showCentred("上传失败", 1.0);
    const Rect face = toast->frame();
    ASSERT_TRUE(alert->frame().contains(face)) << "the toast lies where the alert is";
    // Left of its text, inside its dark face: the toast's face, not the alert's light one.
    const Point inside{face.x() + 6, face.midY()};
    auto screen = Renderer::renderScreen(1.0);
    ASSERT_TRUE(screen);
    EXPECT_LT(meanRed(*screen, inside), 100);
    toast->dismiss();
    screen = Renderer::renderScreen(1.0);
    ASSERT_TRUE(screen);
    EXPECT_GT(meanRed(*screen, inside), 200) << "the alert's face once the toast is gone";

    // A toast up again: keys reach the alert's field and a finger its buttons, through the toast's window.
    Toast::showCentred("上传失败", 1.0);
    EXPECT_TRUE(Application::shared().sendText("小白兔"));
    EXPECT_EQ(field->text(), "小白兔");
    ASSERT_TRUE(TestDriver::tap(alert->buttons()[1]));
    EXPECT_EQ(clicks->indices, std::vector<int>{1});
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(Application::shared().visibleToasts().size(), 1u);
}

} // namespace
} // namespace ui
