// The Weibo compose form follows the keyboard: each will-show notice lays the text view out to end 25 points
// above that keyboard, the picture thumbnail 40 points above it and the counter at the text view's foot;
// once the form has gone, notices leave it alone.
#include <gtest/gtest.h>

#include <memory>

#include "app/community/relay/RelayWeiboForm.h"
#include "platform/core/NotificationCenter.h"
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

} // namespace
