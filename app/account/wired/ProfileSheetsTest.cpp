// The profile form's row prompts and sheets as a person works them: each row's tap opens its own, its
// confirmation stores the value in the form (and nothing on disk), its cancel changes nothing; the drawn
// region columns follow the country and province; the avatar comes from the photo picker stand-in.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWDesktopPhotoPickerView.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWPhotoPickerStandIn.h"
#include "app/account/MWPickerColumnsView.h"
#include "app/account/MWProfileSheet.h"
#include "app/account/MWRegionPickerView.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace account_test {
namespace {

using Form = MWLoginUserModifyController;

// The colour of a picture's pixel as 0xRRGGBB.
uint32_t colourAt(const ui::ImagePtr& image, int x, int y) {
    cairo_surface_t* surface = image->surface();
    // Cairo may still hold drawing back; it must be flushed before the pixel memory is read
    // directly.
    cairo_surface_flush(surface);
    // Rows are a stride apart, which can be more than the width times 4. Neither coordinate is
    // checked, so both must lie within the picture.
    const auto* row =
        cairo_image_surface_get_data(surface) + size_t(y) * size_t(cairo_image_surface_get_stride(surface));
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + size_t(x) * 4, 4);
    // Drops the top byte, which holds the alpha in cairo's 32-bit formats.
    return pixel & 0xFFFFFF;
}

// A blue picture of `size` pixels with a red square of `side` at its centre.
ui::ImagePtr markedPicture(ui::Size size, double side) {
    // At scale 1.0 points and pixels are the same. A side of 0 leaves the picture all blue, and a
    // side equal to both dimensions makes it all red.
    return ui::Image::draw(size, 1.0, [size, side](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, (size.width - side) / 2, (size.height - side) / 2, side, side);
        cairo_fill(cr);
    });
}

// Presses the first shown row with this title through its button's own action. A missing title is
// recorded as a failure but does not stop the test.
void tapRow(const std::shared_ptr<MWPickerColumnsView>& columns, int component, const std::string& title) {
    for (const auto& button : columns->rowButtons(component)) {
        if (button->currentTitle() == title) {
            button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            return;
        }
    }
    ADD_FAILURE() << "no row \"" << title << "\" shown in column " << component;
}

std::vector<std::string> shownRows(const std::shared_ptr<MWPickerColumnsView>& columns, int component) {
    std::vector<std::string> titles;
    for (const auto& button : columns->rowButtons(component))
        titles.push_back(button->currentTitle());
    return titles;
}

class ProfileSheetsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Two countries share the province name 广东, so a city list chosen by province alone would
        // mix them. 北京 is a province with a single city of the same name.
        MWRegion::setRegionsForTesting(std::vector<MWRegionInfo>{
            {"中国", "广东", "广州", "440100"},
            {"中国", "广东", "深圳", "440300"},
            {"中国", "北京", "北京", "110000"},
            {"某国", "广东", "港口", "990001"},
        });
        launchLater();
        // Must come before the form is made, which opens on this stored profile. The birthday
        // falls in March 2011; gender and region are not given.
        writeProfile("豆豆", 1300000000, "http://a/1.png");
        form_ = Form::initWithBackButton(true, false);
        MWHelper::selectedNavigationController()->pushViewController(form_, false);
    }
    void TearDown() override {
        form_.reset();
        // The picture file and the region table are shared by the whole process, so they are
        // cleared here to keep them from reaching the next test.
        MWPhotoPickerStandIn::setPictureFile(std::nullopt);
        MWRegion::setRegionsForTesting(std::nullopt);
        ShellTest::TearDown();
    }
    // Calls the table's selection handler directly, without a touch. Section 0 row 0 is the
    // avatar; in section 1 the rows are nickname, gender, birthday and region, from 0 to 3.
    void tap(int section, int row) {
        form_->didSelectRowAtIndexPath(*form_->tableView(), ui::IndexPath{section, row});
    }

    std::shared_ptr<Form> form_;
};

TEST_F(ProfileSheetsTest, NicknamePromptTakesTheTextOnlyWhenItHasSome) {
    tap(1, 0);
    auto alert = form_->nicknameAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "昵称设定");
    auto field = alert->textFieldAtIndex(0);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "豆豆");
    EXPECT_TRUE(field->isFirstResponder());
    field->setText("");
    // An empty field must keep "确定" from being pressed.
    EXPECT_FALSE(form_->alertViewShouldEnableFirstOtherButton(*alert));
    // Return on a lone U+2006 (what some keyboards leave) takes nothing.
    field->insertText("\xE2\x80\x86");
    EXPECT_FALSE(form_->textFieldShouldReturn(*field));
    field->setText("");
    field->insertText("一二三四五六七八九十甲乙");
    EXPECT_TRUE(form_->alertViewShouldEnableFirstOtherButton(*alert));
    alert->clickButtonAtIndex(1);
    // Twelve characters went in and ten remain: the last two, 甲乙, are cut off.
    EXPECT_EQ(form_->rowContent(1, 0), "一二三四五六七八九十");
    EXPECT_EQ(MWGetActionUserInfo::getInfoFromLocal()->userName, "豆豆") << "stored only by a save";

    // "取消" keeps the nickname; white space alone is refused by "确定".
    for (const auto& [text, button] : std::vector<std::pair<std::string, int>>{{"别的", 0}, {" \n ", 1}}) {
        tap(1, 0);
        auto prompt = form_->nicknameAlert();
        prompt->textFieldAtIndex(0)->setText(text);
        prompt->clickButtonAtIndex(button);
        EXPECT_EQ(form_->rowContent(1, 0), "一二三四五六七八九十") << text;
    }
}

// The emoji keyboard types nothing into the nickname; every other keyboard does.
TEST_F(ProfileSheetsTest, NicknamePromptTakesNothingFromTheEmojiKeyboard) {
    tap(1, 0);
    auto field = form_->nicknameAlert()->textFieldAtIndex(0);
    ASSERT_TRUE(field);
    field->setText("");
    // The flag tells whether the field takes the text. "宝宝☀" is refused as a whole, not trimmed to
    // its ordinary characters. The digit with a keycap mark, the flag and the heart with its
    // variation selector are emoji made of several code points, so looking at the first one alone
    // would not do.
    const std::vector<std::pair<std::string, bool>> typed = {
        {"😀", false},           {"宝宝☀", false},
        {"⭐", false},           {"1\xE2\x83\xA3", false},
        {"🇨🇳", false},          {"❤\xEF\xB8\x8F", false},
        {"宝宝", true},         {"Tom", true},
        {"\xE2\x80\x86", true}, {"ü", true},
    };
    std::string expected;
    for (const auto& [text, taken] : typed) {
        SCOPED_TRACE(text);
        EXPECT_EQ(field->insertText(text), taken);
        // Only accepted texts are added, so each refusal is also checked to leave the earlier text
        // untouched.
        if (taken) expected += text;
        EXPECT_EQ(field->text(), expected);
    }
}

TEST_F(ProfileSheetsTest, GenderAndBirthdaySheetsStoreTheirPickOnDoneOnly) {
    tap(1, 1);
    auto gender = form_->genderSheet();
    ASSERT_TRUE(gender && gender->isShown());
    auto columns = std::dynamic_pointer_cast<MWPickerColumnsView>(gender->content());
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->selectedTitle(0), "男宝宝") << "gender 0 opens on the first row";
    tapRow(columns, 0, "女宝宝");
    gender->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(gender->isShown());
    // The row picked before the cancel lived only in the sheet; the form still has no gender.
    EXPECT_EQ(form_->rowContent(1, 1), "未知");
    tap(1, 1);
    // The sheet is asked for again after each tap, since the one before it has been closed.
    gender = form_->genderSheet();
    tapRow(std::dynamic_pointer_cast<MWPickerColumnsView>(gender->content()), 0, "女宝宝");
    gender->doneButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(form_->rowContent(1, 1), "女宝宝");
    tap(1, 1);
    EXPECT_EQ(
        std::dynamic_pointer_cast<MWPickerColumnsView>(form_->genderSheet()->content())->selectedTitle(0),
        "女宝宝");
    form_->genderSheet()->doneButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);

    tap(1, 2);
    auto birthday = form_->birthdaySheet();
    ASSERT_TRUE(birthday && birthday->isShown());
    auto dates = form_->birthdayColumns();
    EXPECT_EQ(dates->selectedTitle(0), "2011年") << "opens on the stored birthday";
    EXPECT_EQ(dates->selectedTitle(1), "3月");
    EXPECT_EQ(shownRows(dates, 0).front(), "2009年");
    // The day stays within the month; the years end with this one.
    form_->selectBirthday(2012, 2, 31);
    // 2012 is a leap year, so day 31 in February is brought back to 29.
    EXPECT_EQ(dates->selectedTitle(2), "29日");
    form_->selectBirthday(2099, 1, 1);
    // 2099 is past the end of the column, so the selection lands on its last year.
    EXPECT_EQ(dates->selectedTitle(0), "2014年");
    // Goes back to the shortened date, so that "完成" is tested with a day the sheet itself
    // corrected.
    form_->selectBirthday(2012, 2, 31);
    birthday->doneButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(birthday->isShown());
    EXPECT_EQ(form_->rowContent(1, 2), "2012年2月29日");
}

TEST_F(ProfileSheetsTest, RegionSheetListsCitiesByCountryAndProvinceAndSavesTheCode) {
    tap(1, 3);
    auto sheet = form_->currentActionSheet();
    ASSERT_TRUE(sheet && sheet->isShown());
    auto picker = std::dynamic_pointer_cast<MWRegionPickerView>(sheet->content());
    ASSERT_TRUE(picker);
    auto columns = picker->columns();
    // No region is stored, so the columns open on the first country and province, 中国 and 广东.
    EXPECT_EQ(shownRows(columns, 2), (std::vector<std::string>{"广州", "深圳"}));
    tapRow(columns, 0, "某国");
    EXPECT_EQ(columns->selectedTitle(1), "广东");
    EXPECT_EQ(shownRows(columns, 2), (std::vector<std::string>{"港口"})) << "the other country's 广东";
    // The region picker brings its own cancel and done buttons, unlike the gender and birthday
    // sheets, where they belong to the sheet.
    picker->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(sheet->isShown());
    EXPECT_FALSE(form_->userInfo().district);

    tap(1, 3);
    picker = std::dynamic_pointer_cast<MWRegionPickerView>(form_->currentActionSheet()->content());
    // Only the province is tapped. The city column follows to its single city, and that is where
    // the code 110000 comes from.
    tapRow(picker->columns(), 1, "北京");
    picker->doneButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(form_->currentActionSheet());
    EXPECT_EQ(form_->rowContent(1, 3), "北京");
    ASSERT_TRUE(form_->userInfo().district);
    EXPECT_EQ(form_->userInfo().district->code(), "110000");
    // Reopened, the columns stand on the chosen region.
    tap(1, 3);
    picker = std::dynamic_pointer_cast<MWRegionPickerView>(form_->currentActionSheet()->content());
    EXPECT_EQ(picker->columns()->selectedTitle(1), "北京");
    // Leaving the page takes its sheet away.
    auto open = form_->currentActionSheet();
    form_->closePage();
    EXPECT_FALSE(open->isShown());
}

TEST_F(ProfileSheetsTest, AvatarIsTheLargeEditOrTheOriginalsCentreScaledTo174) {
    // A 400 x 200 original with a red 100-point square at its centre: cut to its centred square, the red
    // reaches 50 points from the avatar's left edge; stretched whole, it would not.
    const auto original = markedPicture(ui::Size{400, 200}, 100);
    struct Case {
        const char* what;
        ui::ImagePtr edited;
        uint32_t atLeftMiddle;
    };
    // The edits that must be refused are all blue, so taking one would turn the pixel at the left
    // middle blue. The last is wide enough at 700 but only 600 high: both sides have to reach 640.
    const Case cases[] = {
        {"an edit of 640 or more is taken", markedPicture(ui::Size{800, 800}, 800), 0xFF0000},
        {"a smaller edit: the original's centred square", markedPicture(ui::Size{300, 300}, 0), 0xFF0000},
        {"no edit: the original's centred square", nullptr, 0xFF0000},
        {"an edit 640 wide but lower", markedPicture(ui::Size{700, 600}, 0), 0xFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto avatar = Form::avatarFromPicked(c.edited, original);
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->pixelWidth(), 174);
        EXPECT_EQ(avatar->pixelHeight(), 174);
        EXPECT_EQ(colourAt(avatar, 50, 87), c.atLeftMiddle);
        // The left middle is red in every case, so the corner tells the sources apart: red comes
        // from the 800-point edit, blue from the original.
        EXPECT_EQ(colourAt(avatar, 5, 5), c.edited && c.edited->size().width == 800 ? 0xFF0000u : 0x0000FFu);
    }
    EXPECT_FALSE(Form::avatarFromPicked(nullptr, nullptr));
}

TEST_F(ProfileSheetsTest, AvatarSheetPicksFromTheAlbumStandIn) {
    const std::string file = core::AppFolders::tmp() + "/album.png";
    ASSERT_TRUE(markedPicture(ui::Size{900, 700}, 100)->writePng(file));
    const std::string junk = core::AppFolders::tmp() + "/junk.png";
    // Has the name of a picture but cannot be read as one.
    ASSERT_TRUE(core::files::writeAtomically(junk, "not a picture"));

    // A file that is not a picture, the camera the desktop lacks (it says so), the album's picker screen
    // cancelled: nothing changes.
    MWPhotoPickerStandIn::setAlbumFolders(std::vector<std::string>{core::AppFolders::tmp()});
    // With a file set, the album button takes that file without showing a screen; with none, it
    // opens the picker. The camera case has a good file set, to show that the camera button does
    // not use it.
    for (const auto& [path, button] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {junk, "从手机相册获取"}, {file, "打开照相机"}, {std::nullopt, "从手机相册获取"}}) {
        MWPhotoPickerStandIn::setPictureFile(path);
        tap(0, 0);
        auto sheet = form_->avatarSheet();
        ASSERT_TRUE(sheet);
        // The button is found by its title, so the test does not depend on the order in the sheet.
        sheet->clickButtonAtIndex(sheet->indexOfButtonWithTitle(button));
        if (button == "打开照相机") {
            auto alert = ui::Application::shared().topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), MWPhotoPickerStandIn::kNoCameraMessage);
            // The message has to be dismissed before the next pass opens the sheet again.
            alert->clickButtonAtIndex(0);
        } else if (!path) {
            auto picker = MWDesktopPhotoPickerView::shown();
            ASSERT_TRUE(picker);
            ASSERT_EQ(picker->folders().size(), 1u) << "the album folder's pictures are listed";
            auto listed = picker->folders()[0].files;
            // Sorted because the test does not rely on the order in which the folder is listed.
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, (std::vector<std::string>{"album.png", "junk.png"}));
            picker->cancel();
        }
        EXPECT_FALSE(form_->isModifyPhoto()) << path.value_or("(none)") << " " << button;
    }
    MWPhotoPickerStandIn::setAlbumFolders(std::nullopt);
    MWPhotoPickerStandIn::setPictureFile(file);
    tap(0, 0);
    form_->avatarSheet()->clickButtonAtIndex(form_->avatarSheet()->indexOfButtonWithTitle("从手机相册获取"));
    EXPECT_TRUE(form_->isModifyPhoto());
    ASSERT_TRUE(form_->userInfo().image);
    // The 900 x 700 picture ends as a 174-pixel avatar held in the form.
    EXPECT_EQ(form_->userInfo().image->pixelWidth(), 174);
    EXPECT_FALSE(form_->uploadAction()) << "the profile has an avatar already: no photo-wall upload";
}

} // namespace
} // namespace account_test
