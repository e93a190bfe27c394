// The photo wall grid and screens: layout by photo count, my wall's refresh and uploads against the content
// server's wall rules, another user's wall and its failure.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/photowall/MWBigPhoto41View.h"
#include "app/account/photowall/MWPhotoWallActions.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/account/photowall/MWPhotoWallViewController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "platform/core/Files.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/PhotoWallServant.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using content_server::PhotoWallServant;
constexpr int64_t kWallOwner = 4096;

class FixedSource : public MWPhotoWallViewDataSource {
public:
    explicit FixedSource(size_t n) : n_(n) {}
    size_t countOfPhotos() override { return n_; }
    MWPhotoData photoDataAtIndex(size_t index) override {
        MWPhotoData p;
        p.photoID = uint32_t(index + 1);
        p.isDefault = index == 0;
        return p;
    }

private:
    size_t n_;
};

TEST(PhotoWallGridTest, HeightAddTileAndEmptyPictureFollowTheCount) {
    struct Case {
        size_t stored;
        size_t cells;
        double height;
        bool addTile;
        ui::Point addAt;
        bool empty;
    };
    for (const Case& c : {Case{0, 0, 98, true, {19, 25}, true}, Case{3, 3, 98, true, {238, 25}, false},
                          Case{4, 4, 178, true, {19, 103}, false}, Case{7, 7, 178, true, {238, 103}, false},
                          Case{8, 8, 178, false, {}, false}, Case{11, 8, 178, false, {}, false}}) {
        SCOPED_TRACE(c.stored);
        auto source = std::make_shared<FixedSource>(c.stored);
        auto grid = MWPhotoWallView::create(ui::Rect(0, 0, 320, 113));
        grid->setDataSource(source);
        grid->reloadData();
        EXPECT_EQ(grid->cells().size(), c.cells);
        EXPECT_EQ(grid->frame().size.height, c.height);
        ASSERT_EQ(bool(grid->addNewButton()), c.addTile);
        if (c.addTile) {
            EXPECT_EQ(grid->addNewButton()->frame().origin, c.addAt);
        }
        EXPECT_EQ(bool(grid->emptyView()), c.empty);
        if (!grid->cells().empty()) {
            EXPECT_FALSE(grid->cells()[0]->defaultFlag()->isHidden());
            EXPECT_EQ(grid->cells()[0]->shownImage(), ui::Image::named(MWPhotoData::defaultIconName()));
        }
        if (c.cells > 5) {
            EXPECT_EQ(grid->cells()[5]->frame().origin, (ui::Point{92, 93}));
        }
    }
    // Another user's grid: one row up to four photos, no add tile, no empty picture.
    for (auto [n, height] : {std::pair<size_t, double>{0, 98}, {4, 98}, {5, 178}}) {
        auto source = std::make_shared<FixedSource>(n);
        auto grid = MWPhotoWallOtherView::create(ui::Rect(0, 0, 320, 113));
        grid->setDataSource(source);
        grid->reloadData();
        EXPECT_EQ(grid->frame().size.height, height) << n;
        EXPECT_FALSE(grid->addNewButton());
        EXPECT_FALSE(grid->emptyView());
    }
    // Without a data source the grid is empty.
    auto lone = MWPhotoWallView::create(ui::Rect(0, 0, 320, 113));
    lone->reloadData();
    EXPECT_EQ(lone->countOfPhotos(), 0u);
}

// A cell follows the downloader's posts: its own photo's icon replaces the placeholder where it stands,
// while posts of the full image or of another photo change nothing; another user's cells follow nothing.
TEST(PhotoWallGridTest, AnIconArrivingWhileShownReplacesThePlaceholderWithoutAReload) {
    testing_support::TempDir dir;
    const std::string iconFile = dir.str() + "/2_icon.png";
    const auto bytes = ui::Image::draw(ui::Size{30, 30}, 1.0, [](cairo_t*) {})->pngData();
    ASSERT_TRUE(core::files::writeAtomically(
        iconFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    auto source = std::make_shared<FixedSource>(2);
    auto grid = MWPhotoWallView::create(ui::Rect(0, 0, 320, 113));
    auto other = MWPhotoWallOtherView::create(ui::Rect(0, 0, 320, 113));
    for (const std::shared_ptr<MWPhotoWallView>& g : {grid, std::shared_ptr<MWPhotoWallView>(other)}) {
        g->setDataSource(source);
        g->reloadData();
    }
    const auto mine = grid->cells();
    const auto placeholder = ui::Image::named(MWPhotoData::defaultIconName());
    ASSERT_TRUE(placeholder) << "the placeholder is a bundle picture";
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[1]->shownImage(), placeholder);
    EXPECT_EQ(std::static_pointer_cast<MWPhotoWallOtherCell>(other->cells()[1])->netImage()->defaultImage(),
              placeholder);
    const auto otherBefore = other->cells()[1]->shownImage();
    ASSERT_EQ(mine[1]->data().photoID, 2u);
    auto& center = core::NotificationCenter::defaultCenter();
    struct Post {
        int type;
        int64_t id;
        bool withPath;
    };
    // The full image (type 1), another photo, and a post without a path.
    for (const Post& p : {Post{1, 2, true}, Post{0, 3, true}, Post{0, 2, false}}) {
        core::Json info{{"type", p.type}, {"id", p.id}};
        if (p.withPath) info["path"] = iconFile;
        center.post(MWPhotoWallDataUpdated, nullptr, info);
        EXPECT_EQ(mine[1]->shownImage(), placeholder) << info;
    }
    center.post(MWPhotoWallDataUpdated, nullptr, core::Json{{"type", 0}, {"id", 2}, {"path", iconFile}});
    EXPECT_EQ(grid->cells(), mine) << "the grid was not rebuilt";
    ASSERT_TRUE(mine[1]->shownImage());
    EXPECT_NE(mine[1]->shownImage(), placeholder);
    EXPECT_EQ(mine[1]->shownImage()->size().width, 15) << "30 pixels at the screen's scale of 2";
    EXPECT_EQ(mine[0]->shownImage(), placeholder);
    EXPECT_EQ(other->cells()[1]->shownImage(), otherBefore) << "another user's cells follow nothing";
    // A cell dropped by a reload no longer listens.
    grid->reloadData();
    center.post(MWPhotoWallDataUpdated, nullptr, core::Json{{"type", 0}, {"id", 2}, {"path", iconFile}});
}

class PhotoWallScreensTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        PhotoWallServant::shared().reset();
        launchLater();
        account_test::writeLoginRecord("ticket-1", "open-1", std::to_string(kWallOwner));
        account_test::writeProfile("Baby");
    }
    void TearDown() override {
        MWPhotoWallViewController::imagePicker() = nullptr;
        MWPhotoWallViewController::saveToAlbum() = nullptr;
        PhotoWallServant::shared().reset();
        CommandServerTest::TearDown();
        server_->protocol().reset();
    }

    template <typename Page> std::shared_ptr<Page> push(std::shared_ptr<Page> page) {
        MWHelper::selectedNavigationController()->pushViewController(page, false);
        settle(page);
        return page;
    }
    template <typename Page> void settle(const std::shared_ptr<Page>& page) {
        EXPECT_TRUE(
            core::RunLoop::main()->runUntil([&] { return !page->isBusy(); }, std::chrono::seconds(10)));
        drainWorkQueue();
    }
    static std::string topAlertMessage() {
        auto alert = ui::Application::shared().topAlert();
        return alert ? alert->message() : "";
    }
    // The title the page hangs into the bar, and whether it has its own way back there (the base screen
    // hides the system back button, so a page without one would be a dead end).
    static std::string shownTitle(const MWBaseViewController& page) {
        auto view = page.customTitleView();
        auto labels =
            view ? ui::TestDriver::findAll<ui::Label>(view) : std::vector<std::shared_ptr<ui::Label>>{};
        return labels.empty() ? "" : labels.front()->text();
    }
    static ui::ImagePtr picture() {
        return ui::Image::draw(ui::Size{40, 40}, 1.0, [](cairo_t*) {});
    }
};

TEST_F(PhotoWallScreensTest, MyWallShowsTheServersWallAndAnUploadEndsInAFreshList) {
    PhotoWallServant::shared().setPhotos(kWallOwner, {{12, true, true}, {11, true, false}});
    auto page = push(std::make_shared<MWPhotoWallViewController>());
    EXPECT_EQ(shownTitle(*page), MWPhotoWallViewController::kTitle);
    ASSERT_TRUE(page->leftItemButton());
    EXPECT_TRUE(ui::TestDriver::isVisible(*page->leftItemButton()));
    EXPECT_EQ(page->wallView()->cells().size(), 2u);
    ASSERT_TRUE(page->wallView()->addNewButton());
    EXPECT_FALSE(page->wallView()->emptyView());

    // The add tile offers the camera and the album; the camera picture is saved and the crop uploaded.
    std::vector<ui::ImagePtr> saved;
    MWPhotoWallViewController::saveToAlbum() = [&](const ui::ImagePtr& image) { saved.push_back(image); };
    const auto original = picture();
    MWPhotoWallViewController::imagePicker() = [&](MWImagePickerSource source, const auto&, auto picked) {
        EXPECT_EQ(source, MWImagePickerSource::Camera);
        picked(picture(), original);
        return true;
    };
    page->wallView()->addNewButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("拍照"));
    EXPECT_TRUE(page->isWaiting());
    settle(page);
    EXPECT_FALSE(page->isWaiting());
    EXPECT_FALSE(ui::Application::shared().topAlert()) << topAlertMessage();
    EXPECT_EQ(page->wallView()->cells().size(), 3u);
    EXPECT_EQ(PhotoWallServant::shared().photos(kWallOwner).size(), 3u);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], original);

    // An album picture is not saved again; no crop is an error with nothing uploaded.
    page->imagePicked(MWImagePickerSource::PhotoLibrary, nullptr, original);
    EXPECT_EQ(topAlertMessage(), "未知错误，请重新上传");
    EXPECT_FALSE(page->isBusy());
    drainWorkQueue();
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(PhotoWallScreensTest, AFullWallRefusesTheUploadAndShowsTheLimit) {
    std::vector<PhotoWallServant::Photo> eight;
    for (uint32_t id = 1; id <= 8; ++id)
        eight.push_back({id, true, id == 1});
    PhotoWallServant::shared().setPhotos(kWallOwner, eight);
    auto page = push(std::make_shared<MWPhotoWallViewController>());
    EXPECT_EQ(page->wallView()->cells().size(), 8u);
    EXPECT_FALSE(page->wallView()->addNewButton());

    page->imagePicked(MWImagePickerSource::PhotoLibrary, picture(), nullptr);
    settle(page);
    EXPECT_EQ(topAlertMessage(), "已达到照片墙上限，请删除一些照片再上传");
    EXPECT_FALSE(page->isWaiting());
    EXPECT_EQ(page->wallView()->cells().size(), 8u);
}

TEST_F(PhotoWallScreensTest, ATapOpensThePagerOnceASecond) {
    PhotoWallServant::shared().setPhotos(kWallOwner, {{22, true, true}, {21, true, false}});
    auto page = push(std::make_shared<MWPhotoWallViewController>());
    auto window = ui::Application::shared().keyWindow();
    auto pagers = [&] {
        size_t n = 0;
        for (const auto& v : window->subviews())
            n += std::dynamic_pointer_cast<MWBigPhoto41View>(v) != nullptr;
        return n;
    };
    ASSERT_EQ(page->wallView()->cells().size(), 2u);
    page->wallView()->onClickCell(*page->wallView()->cells()[1]);
    page->wallView()->onClickCell(*page->wallView()->cells()[1]);
    EXPECT_EQ(pagers(), 1u);
    advance(1.1);
    page->wallView()->onClickCell(*page->wallView()->cells()[0]);
    EXPECT_EQ(pagers(), 2u);
    // Lets the launch's and the pagers' animations end inside the case.
    advance(5);
}

// The cells are pictures only: each answers to its position as text, so a tap by text (the command mode's
// "tap 照片 2") opens the pager on that photo, on my wall and on another user's.
TEST_F(PhotoWallScreensTest, APhotoAnswersToItsTextAndOpensThePagerOnIt) {
    PhotoWallServant::shared().setPhotos(kWallOwner, {{22, true, true}, {21, true, false}});
    PhotoWallServant::shared().setPhotos(777, {{31, true, true}, {32, true, false}});
    auto window = ui::Application::shared().keyWindow();
    auto pagerOnTop = [&]() -> std::shared_ptr<MWBigPhoto41View> {
        for (auto it = window->subviews().rbegin(); it != window->subviews().rend(); ++it)
            if (auto pager = std::dynamic_pointer_cast<MWBigPhoto41View>(*it)) return pager;
        return nullptr;
    };
    auto mine = push(std::make_shared<MWPhotoWallViewController>());
    ASSERT_EQ(mine->wallView()->cells().size(), 2u);
    const uint32_t second = mine->wallView()->cells()[1]->data().photoID;
    advance(5); // the launch's splash leaves the screen
    ASSERT_TRUE(ui::TestDriver::tapText("照片 2"));
    auto pager = pagerOnTop();
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->selectedPhotoID(), second);
    EXPECT_FALSE(std::dynamic_pointer_cast<MWBigPhotoOther41View>(pager));
    ASSERT_TRUE(ui::TestDriver::tapText(MWBigPhoto41View::kCloseLabel));
    advance(1.1);
    EXPECT_FALSE(pagerOnTop());

    auto other = push(MWGetOtherListViewController::initWithUserID(777));
    ASSERT_EQ(other->wallView()->cells().size(), 2u);
    ASSERT_TRUE(ui::TestDriver::tapText("照片 1"));
    auto readOnly = std::dynamic_pointer_cast<MWBigPhotoOther41View>(pagerOnTop());
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(readOnly->selectedPhotoID(), 31u);
    advance(5);
}

TEST_F(PhotoWallScreensTest, AnotherUsersWallLoadsOrTellsTheFailureAndCloses) {
    PhotoWallServant::shared().setPhotos(777, {{31, true, true}, {32, true, false}, {33, false, false}});
    auto nav = MWHelper::selectedNavigationController();
    const auto depth = nav->viewControllers().size();
    auto page = push(MWGetOtherListViewController::initWithUserID(777));
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(shownTitle(*page), MWGetOtherListViewController::kTitle);
    ASSERT_TRUE(page->leftItemButton());
    EXPECT_TRUE(ui::TestDriver::isVisible(*page->leftItemButton()));
    ASSERT_EQ(page->photos().size(), 3u);
    EXPECT_EQ(page->photos()[0].photoID, 31u);
    EXPECT_EQ(page->wallView()->cells().size(), 3u);
    EXPECT_EQ(page->wallView()->frame().size.height, 98);
    nav->popViewController(false);
    drainWorkQueue();

    // A user id of 0 asks nothing and keeps the loading view.
    auto none = push(MWGetOtherListViewController::initWithUserID(0));
    EXPECT_TRUE(none->isLoading());
    nav->popViewController(false);

    // A refused list: the page tells it and closes.
    server_->protocol().handleCommand(524, [](const core::Json&) { return core::Json{{"ret", 1}}; });
    auto failing = push(MWGetOtherListViewController::initWithUserID(777));
    EXPECT_FALSE(failing->isLoading());
    EXPECT_EQ(topAlertMessage(), MWGetOtherListViewController::kFailedMessage);
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("我知道了"));
    advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), depth);
}

// Another user's wall is a list screen that fills itself: its own request never runs behind the wall, and
// while it is the shown screen of the older tab bar it offers the gift eggs.
TEST_F(PhotoWallScreensTest, AnotherUsersWallIsAListThatFillsItselfAndOffersTheGiftEggs) {
    PhotoWallServant::shared().setPhotos(777, {{31, true, true}});
    auto nav = MWHelper::selectedNavigationController();
    auto page = push(MWGetOtherListViewController::initWithUserID(777));
    EXPECT_EQ(page->actionState(), MWListViewController::StateOwnList);
    EXPECT_FALSE(page->loadingView()) << "the list's own request never started";
    ASSERT_TRUE(page->tableView());
    const auto& subviews = page->view()->subviews();
    EXPECT_LT(std::find(subviews.begin(), subviews.end(), page->tableView()),
              std::find(subviews.begin(), subviews.end(), page->wallView()))
        << "the list's empty table lies under the wall";

    auto tabs = std::make_shared<MWCustomTabBarController>();
    tabs->setViewControllers({nav});
    MWIPhoneStartEngine::sharedInstance()->setTabCtr(tabs);
    core::NotificationCenter::defaultCenter().post("gift_eggs_show_notification", nullptr,
                                                   core::Json{{"run_url", "http://127.0.0.1/prize"}});
    MWIPhoneStartEngine::sharedInstance()->setTabCtr(nullptr);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert) << "the wall offers the gift eggs";
    EXPECT_EQ(alert->title(), "恭喜你获得一次抽奖机会！");
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("取消"));
    EXPECT_EQ(nav->topViewController(), page);
}

// The add tile asks for a source; a source the device lacks does nothing. A camera picture is saved to the
// album even when the upload then fails, and any failure but a full wall reads "未知错误，请重试".
TEST_F(PhotoWallScreensTest, TheAddTileOffersTheSourcesAndOtherFailuresAskToTryAgain) {
    PhotoWallServant::shared().setPhotos(kWallOwner, {{12, true, true}});
    auto page = push(std::make_shared<MWPhotoWallViewController>());
    ASSERT_EQ(page->wallView()->cells().size(), 1u);
    std::vector<ui::ImagePtr> saved;
    MWPhotoWallViewController::saveToAlbum() = [&](const ui::ImagePtr& image) { saved.push_back(image); };
    bool offered = false;
    const auto original = picture();
    MWPhotoWallViewController::imagePicker() = [&](MWImagePickerSource, const auto&, auto picked) {
        if (!offered) return false;
        picked(picture(), original);
        return true;
    };
    auto openSheet = [&]() -> std::shared_ptr<ui::ActionSheet> {
        page->wallView()->addNewButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        const auto& sheets = ui::Application::shared().visibleActionSheets();
        return sheets.empty() ? nullptr : sheets.back();
    };
    sdk::TapLog::log().clear();
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "添加照片");
    std::vector<std::string> titles;
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
        titles.push_back(sheet->buttonTitleAtIndex(i));
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "取消");
    EXPECT_NE(std::find(titles.begin(), titles.end(), "拍照"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "相册"), titles.end());
    core::RunLoop::main()->runUntilIdle();
    ASSERT_EQ(sdk::TapLog::log().callsNamed("event").size(), 1u);
    EXPECT_EQ(sdk::TapLog::log().callsNamed("event")[0].args.value("event", ""),
              "MWStat_4_3_MyBabyAddWallClicked");
    ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("拍照"));
    EXPECT_FALSE(page->isWaiting()) << "a source the device lacks does nothing";
    EXPECT_FALSE(page->isBusy());

    // The server refuses the photo (3): the wall is asked for again and the user asked to try again.
    server_->handle("POST", PhotoWallServant::kUploadPath,
                    [](const httplib::Request&, httplib::Response& res) {
                        res.set_content(R"({"ret":3})", "application/json");
                    });
    offered = true;
    ASSERT_TRUE(openSheet());
    ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("拍照"));
    EXPECT_TRUE(page->isWaiting());
    settle(page);
    EXPECT_EQ(topAlertMessage(), "未知错误，请重试");
    EXPECT_FALSE(page->isWaiting());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], original);
    EXPECT_EQ(page->wallView()->cells().size(), 1u);
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("确定"));

    // The photo is stored but the list that follows fails: the same message, the wall from the store.
    server_->protocol().reset(); // the servants' own routes again, the upload's included
    PhotoWallServant::shared().setPhotos(kWallOwner, {{12, true, true}});
    server_->protocol().handleCommand(524, [](const core::Json&) { return core::Json{{"ret", 1}}; });
    page->imagePicked(MWImagePickerSource::PhotoLibrary, picture(), nullptr);
    settle(page);
    EXPECT_EQ(topAlertMessage(), "未知错误，请重试");
    EXPECT_EQ(PhotoWallServant::shared().photos(kWallOwner).size(), 2u);
    EXPECT_EQ(page->wallView()->cells().size(), 2u) << "the upload's own row is in the store";
    EXPECT_EQ(saved.size(), 1u) << "an album picture is not saved again";
}

// The waiting dialog's 取消 drops the upload: the dialog closes and nothing follows, not even a list.
TEST_F(PhotoWallScreensTest, CancellingTheWaitingDialogDropsTheUpload) {
    auto page = push(std::make_shared<MWPhotoWallViewController>());
    page->imagePicked(MWImagePickerSource::PhotoLibrary, picture(), nullptr);
    auto waiting = ui::Application::shared().topAlert();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->title(), "操作中");
    // A grey spinner under the title, in the middle of the dialog.
    auto spinners = ui::TestDriver::findAll<ui::ActivityIndicatorView>(waiting);
    ASSERT_EQ(spinners.size(), 1u);
    const ui::Rect spin = spinners[0]->frame();
    EXPECT_EQ(spinners[0]->activityIndicatorViewStyle(), ui::ActivityIndicatorStyle::Gray);
    EXPECT_TRUE(spinners[0]->isAnimating());
    EXPECT_NEAR(spin.midX(), waiting->bounds().midX(), 0.5);
    EXPECT_GT(spin.y(), 20) << "under the title";
    EXPECT_LE(spin.maxY(), waiting->bounds().size.height);
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("取消"));
    EXPECT_FALSE(page->isWaiting());
    EXPECT_FALSE(page->isBusy());
    settle(page);
    drainWorkQueue();
    EXPECT_FALSE(ui::Application::shared().topAlert()) << topAlertMessage();
    EXPECT_FALSE(page->isBusy()) << "a cancelled upload starts no list";
}

// A failing list on entering the page says nothing and leaves the stored wall shown.
TEST_F(PhotoWallScreensTest, AFailedListOnEntryKeepsTheStoredWallSilently) {
    PhotoWallServant::shared().setPhotos(kWallOwner, {{12, true, true}, {11, false, false}});
    auto nav = MWHelper::selectedNavigationController();
    push(std::make_shared<MWPhotoWallViewController>());
    nav->popViewController(false);
    server_->protocol().handleCommand(524, [](const core::Json&) { return core::Json{{"ret", 1}}; });
    auto page = push(std::make_shared<MWPhotoWallViewController>());
    EXPECT_FALSE(ui::Application::shared().topAlert()) << topAlertMessage();
    ASSERT_EQ(page->wallView()->cells().size(), 2u);
    EXPECT_FALSE(page->wallView()->cells()[0]->illegalMark()->isHidden()) << "the refused photo is marked";
    EXPECT_TRUE(page->wallView()->cells()[1]->illegalMark()->isHidden());
    EXPECT_FALSE(page->wallView()->cells()[1]->defaultFlag()->isHidden()) << "the cover is flagged";
}

} // namespace
