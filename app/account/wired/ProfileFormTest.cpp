// The profile form: its row texts and edits, the checks before a save, and saving through the local
// content server (command 701 and the avatar upload, alone, together and failing).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/account/AccountTestSupport.h"
#include "app/account/GWLoginSetAction.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/MWAccountProgressOverlay.h"
#include "app/account/MWLoginPersonInfoImageCell.h"
#include "app/account/MWLoginPersonInfoLabelCell.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/wired/SignedInServerTestSupport.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "testing/content-server/AccountServant.h"

namespace account_test {
namespace {

using Form = MWLoginUserModifyController;
using content_server::AccountServant;

// The limit is counted in UTF-16 units, so a Chinese character takes one and the emoji takes two.
// Nine letters plus the emoji make 11 units and the cut at 10 would fall inside the pair, so the
// result is the nine letters alone. Eight letters plus the emoji make exactly 10 and only the
// trailing xyz goes.
TEST(ProfileFormTextTest, NicknameIsCutToTenUnitsWithoutSplittingACharacter) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    // The literal with U+2006 is written in two pieces because a hex escape takes in every hex
    // digit that follows it, and the letter b is one.
    const std::vector<Case> cases = {
        {"twelve characters", "一二三四五六七八九十甲乙", "一二三四五六七八九十"},
        {"a pair across the cut is dropped whole", "abcdefghi\xF0\x9F\x98\x80", "abcdefghi"},
        {"a pair that fits is kept", "abcdefgh\xF0\x9F\x98\x80xyz", "abcdefgh\xF0\x9F\x98\x80"},
        {"U+2006 removed after the cut",
         "a\xE2\x80\x86"
         "b",
         "ab"},
        {"short text unchanged", "豆豆", "豆豆"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Form::nicknameFromInput(c.input), c.expected);
    }
}

// An empty address and an absent one both count as no avatar, and a non-empty one is judged by its
// scheme.
TEST(ProfileFormTextTest, AvatarAddressesOfBothSchemesCount) {
    for (const auto& [figure, ok] :
         std::vector<std::pair<std::optional<std::string>, bool>>{{"http://a/1.png", true},
                                                                  {"https://a/1.png", true},
                                                                  {"ftp://a/1.png", false},
                                                                  {"", false},
                                                                  {std::nullopt, false}}) {
        // The fallback text is there for the failure message, since the last pair holds no string
        // to print.
        EXPECT_EQ(Form::hasAvatarAddress(figure), ok) << figure.value_or("(none)");
    }
}

// A city named like its province is written once, while differing names are joined by a space.
// Gender 0 has its own text, and the out-of-range 5 reads as unfilled. Picker rows are one lower
// than the stored values: gender 1 sits in row 0 and gender 2 in row 1.
TEST(ProfileFormTextTest, RegionAndGenderTexts) {
    // Either part may be absent, which lets a region object without any names be told apart from
    // no region at all; both must read as not selected.
    auto region = [](std::optional<std::string> province, std::optional<std::string> city) {
        MWRegion r;
        r.setProvince(std::move(province));
        r.setCity(std::move(city));
        return r;
    };
    EXPECT_EQ(Form::regionText(std::nullopt), "未选择");
    EXPECT_EQ(Form::regionText(region(std::nullopt, std::nullopt)), "未选择");
    EXPECT_EQ(Form::regionText(region("北京", "北京")), "北京");
    EXPECT_EQ(Form::regionText(region("广东", "深圳")), "广东 深圳");
    EXPECT_EQ(Form::genderText(0), "未知");
    EXPECT_EQ(Form::genderText(1), "男宝宝");
    EXPECT_EQ(Form::genderText(2), "女宝宝");
    EXPECT_EQ(Form::genderText(5), "未填写");
    EXPECT_EQ(Form::genderPickerRow(2), 1);
    EXPECT_EQ(Form::genderPickerRow(1), 0);
}

// Hosts the form on a navigation controller of its own, above a plain root page. The root gives
// the form something to return to, so closing it shows as a change of the top page.
class ProfileFormPageTest : public ShellTest {
protected:
    // The push is not animated, so the form is the top page as soon as this returns. Each call
    // replaces the navigation controller, and closed() then refers to the latest one.
    std::shared_ptr<Form> open(bool back = true) {
        auto form = Form::initWithBackButton(back, false);
        navigation_ = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        navigation_->pushViewController(form, false);
        return form;
    }
    // Compares the top page only, so a page pushed above the form would count as closed too.
    bool closed(const std::shared_ptr<Form>& form) const { return navigation_->topViewController() != form; }
    std::shared_ptr<ui::NavigationController> navigation_;
};

// The rows are the form's own cells, each with the disclosure arrow; the avatar row shows the picture
// chosen on the form, else the saved user.png, else the avatar address, over the bundle's default.
TEST_F(ProfileFormPageTest, TheAvatarRowShowsThePickedThenTheSavedThenTheAddressedPicture) {
    writeProfile("豆豆", 0, "http://127.0.0.1:1/avatar.png");
    auto form = open();
    ASSERT_TRUE(form->view()); // loads the page and its table
    ASSERT_TRUE(form->tableView());
    auto& table = *form->tableView();
    // Asks the form for the row anew on each call, because the test changes the picture sources
    // between calls and needs the cell as it is built from the current ones.
    auto avatarRow = [&] {
        return std::dynamic_pointer_cast<MWLoginPersonInfoImageCell>(
            form->cellForRowAtIndexPath(table, ui::IndexPath{0, 0}));
    };
    // Section 1 holds nickname, gender, birthday and region as rows 0 to 3, and a cell's type has
    // to equal its row number.
    for (int row = 0; row < 4; ++row) {
        auto cell = std::dynamic_pointer_cast<MWLoginPersonInfoLabelCell>(
            form->cellForRowAtIndexPath(table, ui::IndexPath{1, row}));
        // The cast gives null for a cell of another class, so the test must stop here before the
        // cell is used.
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->type(), row);
        EXPECT_EQ(cell->titleLabel()->text(), Form::rowTitle(1, row));
        EXPECT_EQ(cell->contentLabel()->text(), form->rowContent(1, row));
        EXPECT_EQ(cell->disclosureView()->image(), ui::Image::named("myPage_disclosure.png"));
    }
    EXPECT_EQ(form->cellForRowAtIndexPath(table, ui::IndexPath{1, 0})->selectionStyle(),
              ui::TableViewCellSelectionStyle::None);

    // Only the address: the default picture shows while it loads.
    auto cell = avatarRow();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), "头像(必填)");
    EXPECT_EQ(cell->disclosureView()->image(), ui::Image::named("myPage_disclosure.png"));
    // Images are compared by pointer, so the row has to use the very object that the bundle cache
    // hands out, not a second decoding of the same file.
    const auto defaultPicture = MWNetImageView::cachedBundleImage("bundle://userDefaultPic.png");
    ASSERT_TRUE(defaultPicture);
    EXPECT_EQ(cell->avatarView()->defaultImage(), defaultPicture);
    EXPECT_EQ(cell->avatarView()->urlPath(), "http://127.0.0.1:1/avatar.png");
    EXPECT_FALSE(cell->avatarView()->isLoaded());
    // Ends the load of the address, so it is not left running while the next sources are tried.
    cell->avatarView()->stopLoading();

    // A saved avatar goes before the address.
    const auto saved = ui::Image::draw(ui::Size{20, 20}, 1.0, [](auto) {});
    // The avatar's folder may not exist yet in a fresh environment, and writing the picture needs
    // it.
    core::files::createFolders(
        std::filesystem::path(MWGetActionUserInfo::avatarPicturePath()).parent_path().string());
    ASSERT_TRUE(saved->writePng(MWGetActionUserInfo::avatarPicturePath()));
    cell = avatarRow();
    ASSERT_TRUE(cell->avatarView()->image());
    // The width identifies the source: the saved file is 20 wide, while the picture chosen below
    // is 174.
    EXPECT_EQ(cell->avatarView()->image()->size().width, 20);

    // The picture chosen on the form goes first.
    const auto picked = ui::Image::draw(ui::Size{174, 174}, 1.0, [](auto) {});
    // The saved file and the address are both still in place, so getting the picked object back
    // proves that it outranks them.
    form->takePicture(picked);
    EXPECT_EQ(avatarRow()->avatarView()->image(), picked);
}

// No profile is written first, so the form opens on its defaults. The birthday row shows today
// although the stored value stays 0, and that difference alone makes the form count as changed.
TEST_F(ProfileFormPageTest, NewUserStartsWithTodayAndUnfilledRows) {
    auto form = open();
    EXPECT_EQ(form->rowContent(1, 0), "未填写");
    EXPECT_EQ(form->rowContent(1, 1), "未知");
    EXPECT_EQ(form->rowContent(1, 2), MWUtilityClass::stringWithNSDateTime(static_cast<int64_t>(kNoon)));
    EXPECT_EQ(form->rowContent(1, 3), "未选择");
    EXPECT_EQ(form->userOldInfo().birthday, 0);
    EXPECT_TRUE(form->infoDiffers()) << "today differs from the stored 0, so a save sends it";
}

// Follows each edit through the form's working copy. The blank name is refused and leaves the old
// one, the twelve characters are cut to ten, and picker row 1 becomes gender 2. The stored profile
// must still hold the old name at the end.
TEST_F(ProfileFormPageTest, EditsStayInTheFormAndBlankNicknamesAreRefused) {
    writeProfile("豆豆", 1300000000, "http://a/1.png");
    auto form = open();
    EXPECT_FALSE(form->infoDiffers()) << "the stored birthday is the opening one; no region on both sides";
    EXPECT_FALSE(form->takeNickname(" \n\t"));
    EXPECT_EQ(form->userInfo().userName, "豆豆");
    ASSERT_TRUE(form->takeNickname("一二三四五六七八九十甲乙"));
    EXPECT_EQ(form->rowContent(1, 0), "一二三四五六七八九十");
    form->takeGenderRow(1);
    EXPECT_EQ(form->userInfo().gender, 2);
    // A birthday before the earliest allowed one is raised to that bound instead of being refused.
    form->takeBirthday(0);
    EXPECT_EQ(form->userInfo().birthday, Form::kEarliestBirthday);
    EXPECT_EQ(MWGetActionUserInfo::getInfoFromLocal()->userName, "豆豆") << "nothing stored before a save";
    EXPECT_TRUE(form->infoDiffers());
}

// Each refused case breaks one condition only, so the alert shows which check stopped the save.
// The stored birthday is not 0, because otherwise the form would put in today, find a difference
// and have something to send in the last case.
TEST_F(ProfileFormPageTest, SaveChecksNicknameAndAvatarFirst) {
    struct Case {
        const char* what;
        std::optional<std::string> name;
        std::optional<std::string> figure;
        std::string alert; // empty: the page closes with nothing to send
    };
    const std::vector<Case> cases = {
        {"no nickname", std::nullopt, "http://a/1.png", "“昵称”为必填项，请填写！"},
        {"no avatar", "豆豆", std::nullopt, "“头像”为必填项，请添加！"},
        {"an address of another scheme", "豆豆", "ftp://a/1.png", "“头像”为必填项，请添加！"},
        {"an https avatar counts", "豆豆", "https://a/1.png", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeProfile(c.name, 1300000000, c.figure);
        int logins = 0;
        auto token = core::NotificationCenter::defaultCenter().addObserver(
            kMWAccountLoginNotification, [&](const core::Notification&) { ++logins; });
        // Without a back button the form is part of signing in, so closing it must post the login
        // notification exactly once, and a refused save must not post it.
        auto form = open(false);
        form->confirmUserInfo();
        auto alert = ui::Application::shared().topAlert();
        if (c.alert.empty()) {
            EXPECT_EQ(alert, nullptr);
            EXPECT_TRUE(closed(form));
            EXPECT_EQ(logins, 1) << "a page without back button completes the sign-in";
        } else {
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->message(), c.alert);
            EXPECT_FALSE(closed(form));
            EXPECT_EQ(logins, 0);
            // The alert has to go before the next case, which would otherwise find it as the top
            // alert.
            alert->dismissWithClickedButtonIndex(0, false);
        }
    }
}

// Runs the form inside the app's own selected navigation controller with a signed-in user, so that
// saves travel to the local content server.
class ProfileFormSaveTest : public SignedInServerTest {
protected:
    void SetUp() override {
        SignedInServerTest::SetUp();
        // A fatal assertion in the base set-up returns from that function only, so the failure has
        // to be checked here before anything relies on the sign-in.
        if (HasFatalFailure()) return;
        navigation_ = MWHelper::selectedNavigationController();
        ASSERT_TRUE(navigation_);
    }
    static ui::ImagePtr picture() {
        return ui::Image::draw(ui::Size{174, 174}, 1.0, [](auto) {});
    }
    std::shared_ptr<ui::NavigationController> navigation_;
};

// A changed nickname costs one profile save and a changed picture one avatar upload, and an
// unchanged part sends nothing. The page may close only when the replies to all requests it sent
// are in.
TEST_F(ProfileFormSaveTest, SendsOnlyWhatChangedAndClosesAfterEveryReply) {
    struct Case {
        const char* what;
        bool rename;
        bool newPicture;
        size_t saves;
        size_t uploads;
    };
    const std::vector<Case> cases = {
        {"a new nickname only", true, false, 1, 0},
        {"a new picture only", false, true, 0, 1},
        {"both", true, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AccountServant::shared().reset();
        // A fresh login for the case: reset() forgot the earlier tickets.
        GWSignUpManager::logOutTencent();
        ASSERT_NO_FATAL_FAILURE(signInWithQQ());
        // Written after the sign-in, so that the case starts from this name and avatar whatever
        // the sign-in itself has stored.
        writeProfile("小星星", 1300000000, "http://a/old.png");
        // The old avatar's picture in the shared cache, in memory and on disk.
        auto cache = MWNetImageView::sharedImageCache();
        ASSERT_TRUE(cache->storeData(std::string(reinterpret_cast<const char*>(picture()->pngData().data()),
                                                 picture()->pngData().size()),
                                     "http://a/old.png"));
        cache->storeImage(std::shared_ptr<const ui::Image>(picture()), "http://a/old.png", 1);

        auto form = Form::initWithBackButton(true, false);
        navigation_->pushViewController(form, false);
        if (c.rename) {
            ASSERT_TRUE(form->takeNickname("新名字"));
        }
        if (c.newPicture) form->takePicture(picture());
        form->confirmUserInfo();
        // The expected number is fixed before confirmUserInfo returns, while no reply has been
        // waited for yet: 1 + 1 = 2 when both parts changed, otherwise 1.
        EXPECT_EQ(form->requestNeedBackCount(), int(c.saves + c.uploads));
        ASSERT_TRUE(wait([&] { return navigation_->topViewController() != form; }));
        EXPECT_FALSE(MWAccountProgressOverlay::isShown(Form::kSavingTag));
        EXPECT_EQ(AccountServant::shared().profileSaveCount(), c.saves);
        EXPECT_EQ(AccountServant::shared().avatarUploadCount(), c.uploads);

        // The signed-in user's id is kept as decimal text, while the servant looks profiles up by
        // number.
        const auto user = std::stoll(*MWAccountCommonMethod::tencentGarrowUser());
        const auto server = AccountServant::shared().profileOf(user);
        auto local = MWGetActionUserInfo::getInfoFromLocal();
        EXPECT_EQ(local->userName, c.rename ? "新名字" : "小星星");
        // Without a rename no profile save is sent, so the server's name need not match the one
        // written locally above.
        if (c.rename) {
            EXPECT_EQ(server.name, "新名字");
        }
        if (c.newPicture) {
            EXPECT_EQ(local->figureURL, server.figure) << "the upload's address becomes the avatar";
            EXPECT_TRUE(core::files::exists(MWGetActionUserInfo::avatarPicturePath()));
            EXPECT_FALSE(cache->hasImageForURL("http://a/old.png", true)) << "the old avatar left the cache";
        } else {
            EXPECT_EQ(local->figureURL, "http://a/old.png");
            EXPECT_TRUE(cache->hasImageForURL("http://a/old.png", true));
        }
        // The cache is shared and outlives the case. After a rename alone the old picture is still
        // in it and would be left for later tests.
        cache->removeURL("http://a/old.png", true);
    }
}

// Both requests fail here, so the form must stay open with its edits for another try while the
// stored profile remains as it was.
TEST_F(ProfileFormSaveTest, AFailedSaveKeepsThePageAndItsEdits) {
    writeProfile("小星星", 1300000000, "http://a/old.png");
    auto form = Form::initWithBackButton(true, false);
    navigation_->pushViewController(form, false);
    ASSERT_TRUE(form->takeNickname("新名字"));
    form->takePicture(picture());
    AccountServant::shared().reset(); // the ticket is no longer live: both requests are refused
    form->confirmUserInfo();
    // Waits for the overlay rather than for the page, which is meant to stay. This relies on the
    // overlay being up when confirmUserInfo returns, or the condition would hold at once.
    ASSERT_TRUE(wait([&] { return !MWAccountProgressOverlay::isShown(Form::kSavingTag); }));
    EXPECT_EQ(navigation_->topViewController(), form);
    // Both counters must return to 0, so that a repeated save does not count replies of this
    // attempt.
    EXPECT_EQ(form->requestNeedBackCount(), 0);
    EXPECT_EQ(form->requestHasBackCount(), 0);
    EXPECT_EQ(form->userInfo().userName, "新名字");
    EXPECT_EQ(MWGetActionUserInfo::getInfoFromLocal()->userName, "小星星");
    const auto& toasts = ui::Application::shared().visibleToasts();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back()->text(), "保存失败");
}

} // namespace
} // namespace account_test
