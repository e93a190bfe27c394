// The app's text fields that offer a clear button, reached as a person does in the launched app: the search
// bar (while editing), the story-list name dialog (always; the dialog also empties itself when editing
// begins) and the nickname prompt (always). A tap on the drawn button empties the field and the screen
// follows.
#include <gtest/gtest.h>

#include <functional>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/foundation/MWHelper.h"
#include "app/home/MWHomeController.h"
#include "app/home/discover/MWBSearchBar.h"
#include "app/home/discover/MWSearchController.h"
#include "app/library/MWCustomListContrller.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"

namespace {

using ui::TestDriver;

// Whether the field's picture shows the clear button's grey disc (a point below its centre, off the cross).
bool drawsClearButton(ui::TextField& field) {
    const ui::Rect r = field.clearButtonRect();
    auto picture = ui::Renderer::render(field, 2.0);
    const uint32_t pixel = picture->pixel(int(r.midX() * 2), int((r.midY() + r.height() * 0.3) * 2));
    const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    return red == green && green == blue && red > 160 && red < 200;
}

// A finger on the field's clear button, on whatever window the field is in (an alert has its own).
bool tapClearButton(ui::TextField& field) {
    const ui::Point inWindow = field.convertPoint(field.clearButtonRect().center(), nullptr);
    auto window = field.window();
    return TestDriver::tapAt(window ? window->convertPointToSuperview(inWindow) : inWindow);
}

class ClearButtonFieldsTest : public ShellTest {
public:
    // What the cases' steps reach: the selected tab's navigation and the clock.
    std::shared_ptr<ui::NavigationController> nav_;
    void pass(double seconds) { advance(seconds); }

protected:
    void SetUp() override {
        ShellTest::SetUp();
        launchLater();
        advance(5); // the splash leaves
        account_test::writeProfile("豆豆", 1300000000, "http://a/1.png");
        nav_ = MWHelper::selectedNavigationController();
        ASSERT_TRUE(nav_);
    }
    void TearDown() override {
        nav_.reset();
        ShellTest::TearDown();
    }
};

TEST_F(ClearButtonFieldsTest, EachFieldClearsByItsButtonAndTheScreenFollows) {
    struct Case {
        const char* name;
        // Opens the field by taps; answers it editing.
        std::function<std::shared_ptr<ui::TextField>(ClearButtonFieldsTest&)> open;
        bool shownWhileNotEditing;
        bool clearsWhenEditingBegins;
        // What the screen shows once the field was emptied by its button.
        std::function<void(ClearButtonFieldsTest&, const std::shared_ptr<ui::TextField>&)> afterClear;
    };
    const Case cases[] = {
        {"search bar",
         [](ClearButtonFieldsTest& t) -> std::shared_ptr<ui::TextField> {
             auto home = std::dynamic_pointer_cast<MWHomeController>(t.nav_->viewControllers().front());
             // The bar's search button (what its tap sends).
             if (!home || !home->leftItemButton()) return nullptr;
             home->searchItemClicked(*home->leftItemButton());
             t.pass(1);
             auto search = std::dynamic_pointer_cast<MWSearchController>(t.nav_->topViewController());
             if (!search) return nullptr;
             auto field = search->searchBar()->textField();
             if (!TestDriver::tap(field)) return nullptr;
             t.pass(0.5); // the bar's move to its active layout
             return field;
         },
         false, false,
         [](ClearButtonFieldsTest& t, const std::shared_ptr<ui::TextField>& field) {
             auto search = std::dynamic_pointer_cast<MWSearchController>(t.nav_->topViewController());
             ASSERT_TRUE(search);
             EXPECT_TRUE(field->isFirstResponder());
             TestDriver::pressReturn(field);
             EXPECT_FALSE(search->resultController()) << "the search key searches nothing";
         }},
        {"story-list name",
         [](ClearButtonFieldsTest& t) -> std::shared_ptr<ui::TextField> {
             auto lists = std::make_shared<MWCustomListContrller>();
             t.nav_->pushViewController(lists, false);
             t.pass(1);
             if (!TestDriver::selectRow(lists->tableView(), {1, 0})) return nullptr;
             t.pass(0.5);
             auto alert = ui::Application::shared().topAlert();
             return alert && alert->title() == "新建故事列表" ? alert->textFieldAtIndex(0) : nullptr;
         },
         true, true,
         [](ClearButtonFieldsTest& t, const std::shared_ptr<ui::TextField>&) {
             auto lists = std::dynamic_pointer_cast<MWCustomListContrller>(t.nav_->topViewController());
             auto alert = ui::Application::shared().topAlert();
             ASSERT_TRUE(lists && alert);
             EXPECT_EQ(alert->title(), "新建故事列表");
             EXPECT_FALSE(lists->isSaveButtonEnabled()) << "保存 waits for a name";
         }},
        {"nickname",
         [](ClearButtonFieldsTest& t) -> std::shared_ptr<ui::TextField> {
             auto form = MWLoginUserModifyController::initWithBackButton(true, false);
             t.nav_->pushViewController(form, false);
             t.pass(1);
             if (!TestDriver::selectRow(form->tableView(), {1, 0})) return nullptr;
             t.pass(0.5);
             auto alert = ui::Application::shared().topAlert();
             auto field = alert && alert->title() == "昵称设定" ? alert->textFieldAtIndex(0) : nullptr;
             if (field) EXPECT_EQ(field->text(), "豆豆") << "the prompt starts with the nickname";
             return field;
         },
         true, false,
         [](ClearButtonFieldsTest& t, const std::shared_ptr<ui::TextField>&) {
             auto form = std::dynamic_pointer_cast<MWLoginUserModifyController>(t.nav_->topViewController());
             auto alert = ui::Application::shared().topAlert();
             ASSERT_TRUE(form && alert);
             EXPECT_FALSE(form->alertViewShouldEnableFirstOtherButton(*alert)) << "确定 waits for a name";
             ASSERT_TRUE(TestDriver::clickAlertButton("确定"));
             EXPECT_EQ(form->rowContent(1, 0), "豆豆") << "an emptied prompt takes nothing";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = c.open(*this);
        ASSERT_TRUE(field);
        ASSERT_TRUE(field->isFirstResponder());
        field->setText("");
        ASSERT_TRUE(TestDriver::typeText(field, "小红帽"));
        TestDriver::runDue();
        EXPECT_TRUE(field->isClearButtonShown());
        EXPECT_TRUE(drawsClearButton(*field));

        // Editing ends and begins again: the button's mode and the empty start show.
        ASSERT_TRUE(field->resignFirstResponder());
        EXPECT_EQ(field->isClearButtonShown(), c.shownWhileNotEditing);
        EXPECT_EQ(drawsClearButton(*field), c.shownWhileNotEditing);
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(field->text(), c.clearsWhenEditingBegins ? "" : "小红帽");

        // The drawn button empties the field; the screen hears of it as of any edit.
        field->setText("");
        ASSERT_TRUE(TestDriver::typeText(field, "小红帽"));
        TestDriver::runDue();
        ASSERT_TRUE(tapClearButton(*field));
        TestDriver::runDue();
        EXPECT_EQ(field->text(), "");
        EXPECT_FALSE(field->isClearButtonShown());
        advance(0.5);
        c.afterClear(*this, field);

        while (auto alert = ui::Application::shared().topAlert())
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        nav_->popToRootViewController(false);
        advance(1);
    }
}

} // namespace
