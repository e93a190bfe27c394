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
    for (const Case& c :
         {Case{216, 416 - 216 - 25, 416 - 216 - 40}, Case{252, 416 - 252 - 25, 416 - 252 - 40},
          Case{216, 416 - 216 - 25, 416 - 216 - 40}}) {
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
