// The Weibo compose form follows the keyboard: each will-show notice lays the text view out to end 25 points
// above that keyboard, the picture thumbnail 40 points above it and the counter at the text view's foot;
// once the form has gone, notices leave it alone.
#include <gtest/gtest.h>

#include <memory>

#include "app/community/relay/RelayWeiboForm.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace {

class FormDelegate : public RelayWeiboFormDelegate {
public:
    void sendForm(RelayWeiboForm&) override { ++sent; }
    void followAccount() override {}
    void hideFromForm() override {}
    int sent = 0;
};

class RelayWeiboFormTest : public ui::UiTest {
protected:
    static void keyboard(double height) {
        core::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification, nullptr,
                                                       core::Json{{"height", height}, {"duration", 0.25}});
    }
    std::shared_ptr<FormDelegate> delegate = std::make_shared<FormDelegate>();
};

TEST_F(RelayWeiboFormTest, TheTextPictureAndCounterFollowTheKeyboard) {
    auto form = std::make_shared<RelayTencentForm>(delegate);
    // A picture twice as wide as high: the thumbnail is 38 high and 76 wide.
    form->setPicture(ui::Image::draw(ui::Size{200, 100}, 1.0, [](cairo_t*) {}));
    form->setHasAttachment(true);
    auto nav = ui::NavigationController::create(form);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    form->updateCounter();
    // The form sits under the bar: 416 points of it show above the bottom of the screen.
    struct Case {
        double keyboard;
        double textHeight;
        double thumbY;
    };
    // A keyboard 0 high is the desktop's, which shows none on screen: the text reaches the foot.
    for (const Case& c :
         {Case{216, 416 - 216 - 25, 416 - 216 - 40}, Case{252, 416 - 252 - 25, 416 - 252 - 40},
          Case{0, 416 - 25, 416 - 40}, Case{216, 416 - 216 - 25, 416 - 216 - 40}}) {
        SCOPED_TRACE(c.keyboard);
        keyboard(c.keyboard);
        EXPECT_DOUBLE_EQ(form->textView()->frame().height(), c.textHeight);
        EXPECT_DOUBLE_EQ(form->imageView()->frame().y(), c.thumbY);
        EXPECT_DOUBLE_EQ(form->imageView()->frame().height(), 38);
        EXPECT_DOUBLE_EQ(form->imageView()->frame().width(), 76);
        EXPECT_DOUBLE_EQ(form->counter()->frame().y(), c.textHeight - 15);
        EXPECT_DOUBLE_EQ(form->counter()->frame().x(), form->textView()->frame().width() - 165);
    }

    // Gone: a later keyboard (another screen's) does not move it.
    form->viewDidDisappear(false);
    keyboard(300);
    EXPECT_DOUBLE_EQ(form->textView()->frame().height(), 416 - 216 - 25);
}

// Shown as the sharer shows it (loaded, filled, then put under the bar), with no keyboard on screen: the text
// fills the room under the bar but the 25 points at its foot, where the counter stands at the right in bold
// 18-point black; the bar names the service between the actions and the follow box. (Laid out only as it
// loaded, at the full screen's height, the form shrank with its view under the bar and left the counter
// floating mid-page with the lower half blank.)
TEST_F(RelayWeiboFormTest, WithoutAKeyboardTheTextFillsThePageAndTheCounterStandsAtItsFoot) {
    auto form = std::make_shared<RelaySinaForm>(delegate);
    form->view();
    form->textView()->setText("来听听");
    form->updateCounter();
    window->setRootViewController(ui::NavigationController::create(form));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();

    EXPECT_EQ(form->view()->frame(), (ui::Rect{0, 64, 320, 416}));
    EXPECT_EQ(form->textView()->frame(), (ui::Rect{0, 0, 320, 391}));
    EXPECT_EQ(form->counter()->frame(), (ui::Rect{155, 376, 150, 40}));
    EXPECT_EQ(form->counter()->text(), "还能输入137 字");
    EXPECT_EQ(form->counter()->font().pointSize(), 18);
    EXPECT_TRUE(form->counter()->font().isBold());
    EXPECT_EQ(form->counter()->textColor(), ui::Color::black());
    EXPECT_EQ(form->counter()->textAlignment(), ui::TextAlignment::Right);

    auto title = form->titleLabel();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "新浪微博");
    ASSERT_TRUE(title->window());
    const ui::Rect titleBox = title->convertRect(title->bounds(), nullptr);
    const auto& segments = form->navigationItem()->leftBarButtonItem()->customView();
    const ui::Rect segmentBox = segments->convertRect(segments->bounds(), nullptr);
    const ui::Rect followBox = form->followButton()->convertRect(form->followButton()->bounds(), nullptr);
    EXPECT_GE(titleBox.x(), segmentBox.maxX()) << "the title clears the actions";
    EXPECT_LE(titleBox.maxX(), followBox.x()) << "the title clears the follow box";
    EXPECT_LE(title->sizeThatFits({1000, 44}).width, titleBox.width()) << "the whole name fits";
    // The segments still take their taps, the title view lying under them.
    ASSERT_TRUE(ui::TestDriver::tapButton("解除绑定")) << ui::TestDriver::lastFailure();
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "解除绑定");
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(RelayWeiboFormTest, TheCounterAndTheSendKeepToTheLimitOfTheText) {
    // 140 characters without a picture, 115 with one; the form refuses what the sharer's check (1 to 140)
    // would let through.
    struct Case {
        bool picture;
        int length;
        const char* counter;
        bool red;
        const char* refusal; // the alert's title, or nothing when the text is sent
    };
    for (const Case& c : {Case{false, 140, "还能输入0 字", false, nullptr},
                          Case{false, 141, "还能输入-1 字", true, "信息过长."},
                          Case{true, 115, "还能输入0 字", false, nullptr},
                          Case{true, 116, "还能输入-1 字", true, "信息过长."},
                          Case{false, 0, "还能输入140 字", false, "信息为空."}}) {
        SCOPED_TRACE(std::to_string(c.length) + (c.picture ? " with a picture" : ""));
        auto sent = std::make_shared<FormDelegate>();
        auto form = std::make_shared<RelaySinaForm>(sent);
        if (c.picture) form->setPicture(ui::Image::draw(ui::Size{40, 40}, 1.0, [](cairo_t*) {}));
        form->setHasAttachment(c.picture);
        window->setRootViewController(ui::NavigationController::create(form));
        window->makeKeyAndVisible();
        std::string text;
        for (int i = 0; i < c.length; ++i)
            text += "字";
        form->textView()->setText(text);
        form->updateCounter();
        EXPECT_EQ(form->counter()->text(), c.counter);
        EXPECT_EQ(form->counter()->textColor(), c.red ? ui::Color::redColor() : ui::Color::black());

        form->segmentChanged(2);
        auto alert = ui::Application::shared().topAlert();
        if (c.refusal) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), c.refusal);
            EXPECT_EQ(alert->message(), c.length ? "新浪微博最多只能输入140个字." : "信息不能为空.");
            EXPECT_EQ(sent->sent, 0);
            alert->dismissWithClickedButtonIndex(0, false);
        } else {
            EXPECT_FALSE(alert);
            EXPECT_EQ(sent->sent, 1);
        }
    }
}

} // namespace
