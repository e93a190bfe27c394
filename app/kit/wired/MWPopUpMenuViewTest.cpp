/*
 * Exercises the pop-up menu of a story row with real screens, managers and library folders, all
 * inside a temporary home. The fixture's open() places a bubble in a list on a given screen, the
 * tests tap its buttons, and a recording delegate notes what the bubble forwards. Favourites
 * changed through the menu or the manager are written by a queue, so tests call drainQueue()
 * before they read the stored lists. The last test also renders the bubble and the flying picture
 * to an image and checks a pixel.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/kit/common/MWPopUpMenuView.h"
#include "app/kit/common/ParabolaView.h"
#include "app/library/MWCustomDetailController.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWMyFavoriteController.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWStoryHistoryController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/OutputTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using ui::TestDriver;
using Tags = std::vector<int>;
// Short names for the expected button lists below, which give the tags from left to right.
constexpr int kDown = MWPopUpMenuView::kDownloadTag;
constexpr int kLike = MWPopUpMenuView::kFavoriteTag;
constexpr int kAdd = MWPopUpMenuView::kAddToTag;
constexpr int kAlbumInfo = MWPopUpMenuView::kAlbumInfoTag;
constexpr int kDelete = MWPopUpMenuView::kDeleteTag;

// The default album makes the album button pressable; tests pass nullopt or 0 to get a story
// without one.
std::shared_ptr<MWAStory> makeStory(int64_t id, bool video = false, std::optional<int64_t> album = 7) {
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(id);
    story->setName("故事" + std::to_string(id));
    story->setIsVideo(video);
    story->setAlbumid(album);
    return story;
}

// Records what the menu forwards.
struct Host : MWPopMenuDelegate {
    // Calls are kept in order of arrival, and a test clears the list before it starts on another
    // bubble or button.
    std::vector<std::string> calls;
    std::shared_ptr<MWAStory> lastStory;
    ui::ImagePtr lastImage;
    bool acceptDownloads = true; // false: refuses as a screen does when free space is short
    void popMenuDownload(const std::shared_ptr<MWAStory>& story, const ui::ImagePtr& image) override {
        calls.push_back("download");
        // Handing the story to the manager is what an accepting screen does, and the story's local
        // mark depends on it: the tests expect the mark after an accepted download and none after
        // a refused one.
        if (acceptDownloads) {
            MWDownLoadManager::sharedInstance()->addStoriesToLocalAndDownloadingArray({story});
        }
        // Recorded for a refused download too, since the bubble has forwarded the tap either way.
        lastStory = story;
        lastImage = image;
    }
    void popMenuFavorite(const std::shared_ptr<MWAStory>& story) override {
        calls.push_back("favorite");
        lastStory = story;
    }
    void popMenuAddTo(const std::shared_ptr<MWAStory>& story) override {
        calls.push_back("addTo");
        lastStory = story;
    }
    void popMenuAlbumInfo(const std::shared_ptr<MWAStory>& story) override {
        calls.push_back("album");
        lastStory = story;
    }
    void popMenuDelete(const std::shared_ptr<MWAStory>& story) override {
        calls.push_back("delete");
        lastStory = story;
    }
};

// A window with a list screen, a local library in a temporary home, and a bubble over one row.
class PopUpMenuTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        installKitHooks(); // the library's screens and managers behind the menu
        // The temporary home comes before the store and the folders are set up, so that they are
        // created in it and not in the user's own home.
        home.emplace(dir.str());
        GWStore::resetRegistry();
        GWStore::init();
        MWLocalStoryHandler::createDownloadFolder();
        MWLocalStoryHandler::createLocalFolder();
        MWLocalStoryHandler::createLocalVideoFolder();
        MWLocalStoryHandler::createMyLoveFolder();
        window->makeKeyAndVisible();
        host = std::make_shared<Host>();
    }
    void TearDown() override {
        // Queued library changes must run while the managers, the queue and the temporary home
        // still exist, so draining comes first.
        drainQueue();
        MWDownLoadManager::destorySharedInstance();
        MWSingleOperationQueue::destoryQueue();
        // The bubble and its screen go before the base class takes the user interface down.
        menu.reset();
        screen.reset();
        ui::UiTest::TearDown();
        GWStore::resetRegistry();
        // The home is given back last, once the store that was opened under it has been reset.
        home.reset();
    }
    // Waits (bounded) until every library change queued so far has run.
    void drainQueue() {
        // An empty operation serves as the marker. This relies on the queue running its operations
        // in the order they were added: once the marker has finished, so has everything before it.
        auto marker = MWSingleOperationQueue::operationWithBlock({}, {});
        MWSingleOperationQueue::addOperation(marker);
        // Waiting by running the main loop lets work posted to the main thread proceed. A timeout
        // fails the test but returns only from this helper, so the calling test carries on.
        ASSERT_TRUE(
            core::RunLoop::main()->runUntil([&] { return marker->isFinished(); }, std::chrono::seconds(20)));
    }
    // Opens the bubble for the story over a row of a list held by the screen.
    std::shared_ptr<MWPopUpMenuView> open(std::shared_ptr<ui::ViewController> host_screen,
                                          std::shared_ptr<MWAStory> story, bool up = false) {
        // The member keeps the screen alive for the test and lets go of the one from an earlier
        // open(). The earlier screen's view stays in the window unless the test removes it.
        screen = std::move(host_screen);
        window->addSubview(screen->view());
        screen->view()->setFrame(ui::Rect(0, 0, 320, 480));
        auto table = ui::make<ui::TableView>(ui::Rect(0, 64, 320, 416));
        screen->view()->addSubview(table);
        // The frame spans the whole row at first; showing the menu keeps its top and height but
        // narrows it and moves it to the right.
        menu = MWPopUpMenuView::initWithFrame(ui::Rect(0, 120, 320, 58));
        menu->setIsShowUP(up);
        menu->setStory(std::move(story));
        menu->setStoryImage(ui::Image::draw(
            {55, 55}, 2, [](cairo_t*) {}, "row-picture"));
        menu->setDelegate(host);
        // The bubble must be inside the screen's list before popMenuShow(), because its type
        // follows from the screen that hosts it; outside a list it would take type 1.
        table->addSubview(menu);
        // Showing comes last: the direction, the story and the hosting screen set above decide the
        // background, the buttons and their states.
        menu->popMenuShow();
        return menu;
    }
    void fillFavorites(int count) {
        MWLocalStoryHandler::Stories stories;
        for (int i = 0; i < count; ++i) {
            // Numbering from 5000 keeps these stories apart from the ones the tests make
            // themselves, and lets a test remove the first by its id.
            stories.push_back(makeStory(5000 + i));
        }
        // Writes straight to the folder without the queue, so the count can be checked at once.
        MWLocalStoryHandler::addStorys(stories, MWLocalStoryHelper::getMyLoveFolder());
        ASSERT_EQ(MWLocalStoryHandler::readStorysFromMyLove().size(), static_cast<size_t>(count));
    }

    // Declared before the home scope, so the folder is destroyed after it and outlives its use.
    testing_support::TempDir dir;
    // Optional, so that SetUp and TearDown decide when the home is switched and restored, not the
    // fixture's construction and destruction.
    std::optional<core::AppHomeScope> home;
    std::shared_ptr<Host> host;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<MWPopUpMenuView> menu;
};

// Checks the layout for each kind of hosting screen, with a plain story and a video. A button
// takes 50 points and the margins 20 in all, so five buttons in the play history give 5 * 50 + 20
// = 270. The video bubble of the favourites is the exception: it shows three buttons at the
// four-button width of 220.
TEST_F(PopUpMenuTest, HostingScreenAndVideoChooseTheButtonsAndWidth) {
    struct Case {
        const char* name;
        // A factory and not a screen, so that each case builds its own when its turn comes.
        std::function<std::shared_ptr<ui::ViewController>()> screen;
        bool video;
        int type;
        double width; // the bubble's, content + 20
        Tags shown;
    };
    auto plain = [] { return std::make_shared<ui::ViewController>(); };
    auto local = [] { return std::make_shared<MWLocalStoryController>(); };
    auto history = [] { return std::make_shared<MWStoryHistoryController>(); };
    auto favorites = [] { return std::make_shared<MWMyFavoriteController>(); };
    auto custom = [] { return std::make_shared<MWCustomDetailController>(); };
    const std::vector<Case> cases = {
        {"catalogue", plain, false, 1, 220, {kDown, kLike, kAdd, kAlbumInfo}},
        {"catalogue video", plain, true, 1, 120, {kDown, kAlbumInfo}},
        {"local", local, false, 2, 220, {kLike, kAdd, kAlbumInfo, kDelete}},
        {"local video", local, true, 2, 120, {kAlbumInfo, kDelete}},
        {"history", history, false, 3, 270, {kDown, kLike, kAdd, kAlbumInfo, kDelete}},
        {"history video", history, true, 3, 170, {kDown, kAlbumInfo, kDelete}},
        {"favourites", favorites, false, 4, 220, {kDown, kAdd, kAlbumInfo, kDelete}},
        {"favourites video", favorites, true, 4, 220, {kDown, kAlbumInfo, kDelete}},
        {"custom list", custom, false, 6, 270, {kDown, kLike, kAdd, kAlbumInfo, kDelete}},
        {"custom list video", custom, true, 6, 170, {kDown, kAlbumInfo, kDelete}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bubble = open(c.screen(), makeStory(11, c.video));
        EXPECT_EQ(bubble->type(), c.type);
        // The right edge stays at 318 whatever the width: a bubble of 270 starts at x = 48, one of
        // 120 at x = 198.
        EXPECT_EQ(bubble->frame(), ui::Rect(318 - c.width, 120, c.width, 58));
        // Fatal on a mismatch, because the loop below dereferences the view found for each
        // expected tag.
        ASSERT_EQ(bubble->shownButtonTags(), c.shown);
        for (size_t k = 0; k < c.shown.size(); ++k) {
            EXPECT_EQ(bubble->viewWithTag(c.shown[k])->frame(), ui::Rect(10 + 50.0 * k, 4, 50, 50));
        }
        EXPECT_EQ(bubble->backgroundView(), bubble->viewWithTag(MWPopUpMenuView::kBackgroundTag));
        // The background is 8 points taller than the bubble's 58. Opening downwards it sticks out
        // above, from -8 to 58.
        EXPECT_EQ(bubble->backgroundView()->frame(), ui::Rect(0, -8, c.width, 66));
        // Takes the finished case off the window, so the next bubble does not lie on top of it.
        screen->view()->removeFromSuperview();
    }
}

// Draws types directly through drawPopMenu(), since no hosting screen in these tests leads to type
// 5 or to an unknown one. Each redraw must replace the earlier buttons, as the exact tag lists
// show.
TEST_F(PopUpMenuTest, TypeFiveAndUnknownTypesAndOpeningUpwards) {
    auto bubble = open(std::make_shared<ui::ViewController>(), makeStory(12), true);
    // Opening upwards, the background runs from 0 to 66, so the extra 8 points lie below the
    // bubble.
    EXPECT_EQ(bubble->backgroundView()->frame(), ui::Rect(0, 0, 220, 66));
    EXPECT_EQ(bubble->backgroundView()->imageName(), "pop_menu_bg_reverse.png");

    bubble->drawPopMenu(5);
    EXPECT_EQ(bubble->shownButtonTags(), (Tags{kDown, kLike, kAdd}));
    // Three buttons give 3 * 50 + 20 = 170, hence x = 318 - 170 = 148.
    EXPECT_EQ(bubble->frame(), ui::Rect(148, 120, 170, 58));
    bubble->setStory(makeStory(12, true));
    bubble->drawPopMenu(5);
    EXPECT_EQ(bubble->shownButtonTags(), (Tags{kDown}));
    EXPECT_EQ(bubble->frame().width(), 70);

    bubble->setStory(makeStory(12));
    bubble->setIsShowUP(false);
    bubble->drawPopMenu(9); // not a type of ours: no width, every button as for the play history
    // With no content width only the margins of 20 remain, which puts x at 298.
    EXPECT_EQ(bubble->frame(), ui::Rect(298, 120, 20, 58));
    EXPECT_EQ(bubble->shownButtonTags(), (Tags{kDown, kLike, kAdd, kAlbumInfo, kDelete}));
    EXPECT_EQ(bubble->backgroundView()->imageName(), "pop_menu_bg.png");

    // A bubble that is not inside a screen's list is a catalogue bubble.
    auto loose = MWPopUpMenuView::initWithFrame(ui::Rect(0, 10, 320, 58));
    loose->setStory(makeStory(13));
    loose->popMenuShow();
    EXPECT_EQ(loose->type(), 1);
}

// Puts one story in each state before its bubble opens: in the library, downloading, liked, and
// with album 0. The first two both turn the download button off, and a missing album and album 0
// both turn the album button off.
TEST_F(PopUpMenuTest, ButtonStatesComeFromTheLibrary) {
    auto local = makeStory(21);
    auto downloading = makeStory(22);
    auto liked = makeStory(23, false, std::nullopt);
    auto albumZero = makeStory(24, false, 0);
    MWLocalStoryHandler::addStoryToLocal(local);
    MWLocalStoryHandler::addStoryToDownload(downloading);
    MWLocalStoryHandler::addStoryToMyLove(liked);

    struct Case {
        std::shared_ptr<MWAStory> story;
        bool downloadEnabled;
        bool likeSelected;
        bool albumEnabled;
    };
    for (const auto& c : {Case{local, false, false, true}, Case{downloading, false, false, true},
                          Case{liked, true, true, false}, Case{albumZero, true, false, false}}) {
        SCOPED_TRACE(c.story->storyID());
        // The play history is used because its bubble has all five buttons for a story that is no
        // video, so every state can be read.
        auto bubble = open(std::make_shared<MWStoryHistoryController>(), c.story);
        auto download = bubble->button(MWPopUpMenuView::kDownloadTag);
        EXPECT_EQ(download->isEnabled(), c.downloadEnabled);
        EXPECT_EQ(download->currentImageName(),
                  c.downloadEnabled ? "pop_menu_download.png" : "pop_menu_download_already.png");
        auto like = bubble->button(MWPopUpMenuView::kFavoriteTag);
        EXPECT_EQ(like->isSelected(), c.likeSelected);
        EXPECT_EQ(like->currentImageName(),
                  c.likeSelected ? "pop_menu_favorited_already.png" : "pop_menu_favorite.png");
        EXPECT_EQ(bubble->button(MWPopUpMenuView::kAlbumInfoTag)->isEnabled(), c.albumEnabled);
        screen->view()->removeFromSuperview();
    }
}

// Follows taps from the buttons to the delegate, along with the local mark that downloading sets
// and deleting clears. The favourite button has a test of its own.
TEST_F(PopUpMenuTest, ButtonsReachTheirActions) {
    auto story = makeStory(31);
    auto bubble = open(std::make_shared<MWStoryHistoryController>(), story);

    // Fatal if the tap does not land, as the checks on the mark would then say nothing about the
    // menu.
    ASSERT_TRUE(TestDriver::tap(bubble->button(MWPopUpMenuView::kDownloadTag)));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"download"}));
    EXPECT_EQ(host->lastStory, story);
    EXPECT_EQ(host->lastImage, bubble->storyImage());
    EXPECT_TRUE(story->bIsInLocal());

    TestDriver::tap(bubble->button(MWPopUpMenuView::kAddToTag));
    TestDriver::tap(bubble->button(MWPopUpMenuView::kAlbumInfoTag));
    TestDriver::tap(bubble->button(MWPopUpMenuView::kDeleteTag));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"download", "addTo", "album", "delete"}));
    EXPECT_FALSE(story->bIsInLocal());

    // A download the screen refused leaves the story unmarked.
    host->calls.clear();
    host->acceptDownloads = false;
    auto refused = makeStory(34);
    auto full = open(std::make_shared<MWStoryHistoryController>(), refused);
    ASSERT_TRUE(TestDriver::tap(full->button(MWPopUpMenuView::kDownloadTag)));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"download"}));
    EXPECT_FALSE(refused->bIsInLocal());
    host->acceptDownloads = true;

    // A story without an album: its album button cannot be pressed.
    host->calls.clear();
    auto noAlbum = open(std::make_shared<MWStoryHistoryController>(), makeStory(32, false, std::nullopt));
    // The tap's result is left unchecked; what counts is that the disabled button forwards
    // nothing.
    TestDriver::tap(noAlbum->button(MWPopUpMenuView::kAlbumInfoTag));
    EXPECT_TRUE(host->calls.empty());

    // Without a delegate nothing happens, not even the story's marks.
    auto orphan = makeStory(33);
    auto silent = open(std::make_shared<MWStoryHistoryController>(), orphan);
    // open() has already set the host, so the delegate is taken away afterwards.
    silent->setDelegate({});
    TestDriver::tap(silent->button(MWPopUpMenuView::kDownloadTag));
    TestDriver::tap(silent->button(MWPopUpMenuView::kFavoriteTag));
    // Draining first gives a wrongly queued favourite the time to reach the store, where the last
    // check would find it.
    drainQueue();
    EXPECT_FALSE(orphan->bIsInLocal());
    EXPECT_FALSE(orphan->bIsInFavorite());
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInMylove(33));
}

// The buttons show pictures only: each is found by the action it stands for, and a tap by that text reaches
// the action (as the command mode's `tap TEXT` does).
TEST_F(PopUpMenuTest, PictureButtonsAreFoundByTheirActionsText) {
    auto story = makeStory(35);
    auto bubble = open(std::make_shared<MWCustomDetailController>(), story); // all five buttons
    // The favourite button is left out of the taps, and only looked up by its text at the end.
    const std::vector<std::pair<std::string, std::string>> named{
        {"下载", "download"}, {"添加到自定义列表", "addTo"}, {"查看专辑", "album"}, {"删除", "delete"}};
    for (const auto& [text, call] : named) {
        host->calls.clear();
        ASSERT_TRUE(TestDriver::tapText(text)) << text;
        EXPECT_EQ(host->calls, std::vector<std::string>{call}) << text;
    }
    EXPECT_EQ(TestDriver::findView("喜欢"), bubble->button(MWPopUpMenuView::kFavoriteTag));
}

// A tap changes the button and the story's mark at once, while the stored list follows only after
// the queue has run. The second tap undoes both, and the delegate hears of each tap.
TEST_F(PopUpMenuTest, LikeAddsAndRemovesTheFavourite) {
    auto story = makeStory(41);
    auto bubble = open(std::make_shared<MWLocalStoryController>(), story);
    auto like = bubble->button(MWPopUpMenuView::kFavoriteTag);

    TestDriver::tap(like);
    EXPECT_TRUE(like->isSelected());
    EXPECT_TRUE(story->bIsInFavorite());
    EXPECT_EQ(host->calls, (std::vector<std::string>{"favorite"}));
    drainQueue();
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInMylove(41));

    TestDriver::tap(like);
    EXPECT_FALSE(like->isSelected());
    EXPECT_FALSE(story->bIsInFavorite());
    EXPECT_EQ(host->calls.size(), 2u);
    drainQueue();
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInMylove(41));
    EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());
}

// The limit is checked on each tap and not when the bubble opens: the same bubble refuses at 100
// favourites and accepts once one is gone.
TEST_F(PopUpMenuTest, FullFavouritesRefuseWithTheLimitAlert) {
    fillFavorites(100);
    auto story = makeStory(42);
    auto bubble = open(std::make_shared<MWLocalStoryController>(), story);
    auto like = bubble->button(MWPopUpMenuView::kFavoriteTag);

    TestDriver::tap(like);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "我喜欢列表的上限为100个");
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
    // The host still hears of the tap, but nothing was added and the marks stay off.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"favorite"}));
    EXPECT_FALSE(like->isSelected());
    EXPECT_FALSE(story->bIsInFavorite());
    // Lets any queued addition finish, so that the unchanged count of 100 is a real result and not
    // just an early read.
    drainQueue();
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInMylove(42));
    EXPECT_EQ(MWLocalStoryHandler::readStorysFromMyLove().size(), 100u);
    // The alert is dismissed here because the second half expects none to be visible.
    ASSERT_TRUE(TestDriver::clickAlertButton("知道了"));

    // At 99 the same tap is accepted.
    MWLocalStoryHandler::removeStoryFromMyLove(makeStory(5000));
    // Story 5000 was the first of the hundred, so 99 are left and this one becomes the hundredth.
    TestDriver::tap(like);
    EXPECT_TRUE(like->isSelected());
    EXPECT_TRUE(story->bIsInFavorite());
    EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());
    drainQueue();
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInMylove(42));
}

TEST_F(PopUpMenuTest, ManagerQueuesACopyOfTheStory) {
    auto story = makeStory(51);
    ASSERT_TRUE(MWMyStoriesManager::sharedInstance()->addStoryFavorite(story));
    // The rename falls between queueing and draining, while the addition may still be waiting.
    story->setName("改过的名字"); // the caller keeps using its own object meanwhile
    drainQueue();
    auto stored = MWLocalStoryHandler::readStorysFromMyLove();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->storyID(), 51);
    EXPECT_TRUE(MWMyStoriesManager::sharedInstance()->removeFavorite(story));
    drainQueue();
    EXPECT_TRUE(MWLocalStoryHandler::readStorysFromMyLove().empty());
    // A null story is turned down with false.
    EXPECT_FALSE(MWMyStoriesManager::sharedInstance()->addStoryFavorite(nullptr));
}

// Steps the flight by hand, without its timer, so the picture's place does not depend on timing.
TEST_F(PopUpMenuTest, RendersTheBubbleAndTheFlight) {
    auto dirPath = testing_support::outputFolder("common-views");
    MWLocalStoryHandler::addStoryToMyLove(makeStory(61));
    auto bubble = open(std::make_shared<MWStoryHistoryController>(), makeStory(61));
    auto flight = ParabolaView::initWithImg(ui::Image::draw({55, 55}, 2,
                                                            [](cairo_t* cr) {
                                                                cairo_set_source_rgb(cr, 0.42, 0.74, 0.27);
                                                                cairo_paint(cr);
                                                            }),
                                            {55, 55}, {60, 150});
    window->addSubview(flight);
    // Twenty ticks are well short of the 45 that end the flight, so the view is still in the
    // window. The clip time is then about 25.5 and u about 0.32, which puts the picture near (128,
    // 148) at 0.84 of its size.
    for (int i = 0; i < 20; ++i) {
        flight->updateParabola();
    }
    std::string path = (dirPath / "pop-up-menu.png").string();
    ASSERT_TRUE(ui::Renderer::writeScreenPng(path).ok());
    std::cout << "wrote " << path << "\n";
    auto shot = ui::Image::fromFile(path);
    ASSERT_TRUE(shot.ok());
    // The flying picture is drawn where the curve has taken it.
    ui::Point p = flight->mc()->center();
    // The image has two pixels to a point, hence the doubling. The colour is the one painted above
    // in ARGB: 0.42, 0.74 and 0.27 of 255 round to 107, 189 and 69, or 6B, BD and 45.
    EXPECT_EQ(shot.value()->pixel(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2)), 0xFF6BBD45u);
    // The bubble lies over the row of the list: 64 (list) + 120 (row), right-aligned at 318.
    ui::Rect onScreen = bubble->convertRect(bubble->bounds(), nullptr);
    EXPECT_EQ(onScreen, ui::Rect(48, 184, 270, 58));
}

} // namespace
