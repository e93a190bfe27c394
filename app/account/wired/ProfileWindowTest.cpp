// The profile form in the desktop window, worked with the mouse and keyboard as SDL delivers them: the
// album's picker screen gives the avatar, the birthday wheel turns under a drag, the nickname dialog takes
// typing, and the profile then saves through the content server.
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWDesktopPhotoPickerView.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWPhotoPickerStandIn.h"
#include "app/account/MWPickerColumnsView.h"
#include "app/account/MWProfileSheet.h"
#include "app/account/wired/ProfileFormWindowTestSupport.h"
#include "app/account/wired/SignedInServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/KeyboardWindowTestSupport.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/AccountServant.h"

namespace account_test {
namespace {

using Form = MWLoginUserModifyController;
using content_server::AccountServant;

class ProfileWindowTest : public ProfileFormWindowTest {
protected:
    void SetUp() override {
        ProfileFormWindowTest::SetUp();
        if (HasFatalFailure()) return;
        album_ = core::AppFolders::tmp() + "/album";
        core::files::createFolders(album_);
        MWPhotoPickerStandIn::setAlbumFolders(std::vector<std::string>{album_});
    }
    void TearDown() override {
        MWPhotoPickerStandIn::setAlbumFolders(std::nullopt);
        ProfileFormWindowTest::TearDown();
    }
    // Clicks the button titled `title` inside `root`.
    void clickButton(const ui::ViewPtr& root, const std::string& title) {
        for (const auto& button : ui::TestDriver::findAll<ui::Button>(root)) {
            if (button->currentTitle() == title && ui::TestDriver::isVisible(*button)) {
                click(centreOf(*button));
                advance(0.5);
                return;
            }
        }
        ADD_FAILURE() << "no button " << title;
    }
    static std::shared_ptr<MWDesktopPhotoPickerView> pickerScreen() {
        return MWDesktopPhotoPickerView::shown();
    }

    std::string album_;
};

TEST_F(ProfileWindowTest, TheAlbumScreenGivesTheAvatarTheWheelTakesADragAndTheProfileSaves) {
    // A profile without an avatar address: it cannot be saved without a picture.
    writeProfile("小星星", 1300000000); // 2011-03-13
    const auto picture = ui::Image::draw(ui::Size{300, 200}, 1.0, [](auto) {});
    ASSERT_TRUE(picture->writePng(album_ + "/小猫.png"));
    ASSERT_TRUE(core::files::writeAtomically(album_ + "/notes.txt", "not a picture"));
    ASSERT_TRUE(picture->writePng(album_ + "/.hidden.png"));
    auto form = openForm();

    // The camera: the desktop says it has none.
    clickRow(*form, 0, 0);
    ASSERT_TRUE(form->avatarSheet());
    clickButton(form->avatarSheet(), "打开照相机");
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "这台电脑没有照相机，请从相册选择照片");
    clickButton(alert, "我知道了");
    EXPECT_FALSE(ui::Application::shared().topAlert());

    // The album: the app's picker screen lists the folder's pictures; a click on one takes it.
    clickRow(*form, 0, 0);
    clickButton(form->avatarSheet(), "从手机相册获取");
    auto picker = pickerScreen();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->folders().size(), 1u);
    EXPECT_EQ(picker->folders()[0].files, std::vector<std::string>{"小猫.png"});
    picker->layoutIfNeeded();
    picker->tableView()->layoutIfNeeded();
    std::shared_ptr<ui::TableViewCell> row;
    for (const auto& cell : ui::TestDriver::findAll<ui::TableViewCell>(picker)) {
        if (cell->textLabel()->text() == "小猫.png") row = cell;
    }
    ASSERT_TRUE(row) << ui::TestDriver::findAll<ui::TableViewCell>(picker).size() << " cells, table "
                     << picker->tableView()->frame().size.width << "x"
                     << picker->tableView()->frame().size.height;
    click(centreOf(*row));
    advance(0.5);
    EXPECT_FALSE(pickerScreen()) << "the picker screen went";
    EXPECT_TRUE(form->isModifyPhoto());
    ASSERT_TRUE(form->userInfo().image);
    EXPECT_EQ(form->userInfo().image->pixelWidth(), 174);

    // The birthday wheel: the year column dragged down two rows shows two years earlier.
    clickRow(*form, 1, 2);
    auto wheel = form->birthdayColumns();
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->selectedTitle(0), "2011年");
    const ui::Rect columns = wheel->convertRect(wheel->bounds(), nullptr);
    const ui::Point start{columns.x() + columns.width() / 6, columns.midY()};
    drag(start, {start.x, start.y + 2 * MWPickerColumnsView::kRowHeight});
    EXPECT_EQ(wheel->selectedTitle(0), "2009年");
    // Up past the last year: the wheel stops at this year (the clock's 2014).
    drag(start, {start.x, start.y - 8 * MWPickerColumnsView::kRowHeight});
    EXPECT_EQ(wheel->selectedTitle(0), "2014年");
    drag(start, {start.x, start.y + 3 * MWPickerColumnsView::kRowHeight});
    EXPECT_EQ(wheel->selectedTitle(0), "2011年");
    // A finger let go outside the window is no drag: the wheel goes back.
    drag(start, {start.x, start.y + 8 * MWPickerColumnsView::kRowHeight});
    EXPECT_EQ(wheel->selectedTitle(0), "2011年");
    // A drag along the month column turns the months only.
    const ui::Point months{columns.midX(), columns.midY()};
    drag(months, {months.x, months.y - MWPickerColumnsView::kRowHeight});
    EXPECT_EQ(wheel->selectedTitle(1), "4月");
    click(centreOf(*form->birthdaySheet()->doneButton()));
    advance(0.5);
    EXPECT_EQ(form->rowContent(1, 2), "2011年4月13日");

    // Saved: the birthday and the avatar reach the server, and the form closes.
    click(centreOf(*form->rightItemButton()));
    ASSERT_TRUE(wait([&] {
        advance(0.05);
        return MWHelper::selectedNavigationController()->topViewController() != form;
    }));
    EXPECT_EQ(AccountServant::shared().avatarUploadCount(), 1u);
    const auto user = std::stoll(*MWAccountCommonMethod::tencentGarrowUser());
    const auto saved = core::dateComponents(double(AccountServant::shared().profileOf(user).birthday));
    EXPECT_EQ(saved.year * 100 + saved.month, 201104);
}

TEST_F(ProfileWindowTest, TheNicknameDialogTakesTypingBackspaceAndItsClearButton) {
    writeProfile("豆豆", 1300000000, "http://a/1.png");
    auto form = openForm();
    clickRow(*form, 1, 0);
    auto alert = form->nicknameAlert();
    ASSERT_TRUE(alert);
    auto field = alert->textFieldAtIndex(0);
    EXPECT_EQ(field->text(), "豆豆");

    // ⊗ empties the field; typing and Backspace edit it.
    const ui::Rect clear = field->convertRect(field->clearButtonRect(), nullptr);
    click({clear.midX(), clear.midY()});
    EXPECT_EQ(field->text(), "");
    typeText("小月亮");
    typeText("呀");
    pressKey(SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "小月亮");
    clickButton(alert, "确定");
    EXPECT_EQ(form->rowContent(1, 0), "小月亮");

    // Return takes the text too, and closes the dialog.
    clickRow(*form, 1, 0);
    typeText("!");
    pressKey(SDLK_RETURN);
    EXPECT_FALSE(form->nicknameAlert() && form->nicknameAlert()->isVisible());
    EXPECT_EQ(form->rowContent(1, 0), "小月亮!");
}

// "确定" takes no empty nickname: it greys out as the field empties (the clear button, Backspace) and a
// click on it then leaves the dialog up; the first typed character brings it back. A prompt opened over a
// profile without a nickname starts with it greyed.
TEST_F(ProfileWindowTest, TheNicknameDialogsConfirmWaitsForText) {
    writeProfile("豆豆", 1300000000, "http://a/1.png");
    auto form = openForm();
    clickRow(*form, 1, 0);
    auto alert = form->nicknameAlert();
    ASSERT_TRUE(alert);
    auto field = alert->textFieldAtIndex(0);
    auto confirm = alert->buttons().at(size_t(alert->firstOtherButtonIndex()));
    EXPECT_TRUE(confirm->isEnabled()) << "a nickname is there to take";

    const ui::Rect clear = field->convertRect(field->clearButtonRect(), nullptr);
    click({clear.midX(), clear.midY()});
    advance(0.1);
    EXPECT_FALSE(confirm->isEnabled()) << "the emptied field";
    click(centreOf(*confirm));
    advance(0.5);
    EXPECT_TRUE(alert->isVisible()) << "a click on the greyed button does nothing";

    typeText("月");
    advance(0.1);
    EXPECT_TRUE(confirm->isEnabled());
    pressKey(SDLK_BACKSPACE);
    advance(0.1);
    EXPECT_FALSE(confirm->isEnabled()) << "Backspace emptied it again";
    typeText("星");
    advance(0.1);
    clickButton(alert, "确定");
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(form->rowContent(1, 0), "星");

    // Without a stored nickname the prompt opens with the button greyed.
    form->userInfo().userName.reset();
    clickRow(*form, 1, 0);
    auto fresh = form->nicknameAlert();
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->buttons().at(size_t(fresh->firstOtherButtonIndex()))->isEnabled());
}

} // namespace
} // namespace account_test
