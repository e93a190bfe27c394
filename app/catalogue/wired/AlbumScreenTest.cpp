// The album story list against the local content server, inside the app's tab bar: paging through an
// album, the picture and bar following the scroll, a tap playing the album through the player with the
// playing mark, the error view only over an empty list, and a failed page keeping what is shown.
#include <gtest/gtest.h>

#include "app/catalogue/MWAlbumActions.h"
#include "app/catalogue/MWCheckAlbumInfoViewController.h"
#include "app/catalogue/MWOneBookStoryActionsBridge.h"
#include "app/catalogue/MWOneBookStorysController.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/AlbumServant.h"
#include "testing/content-server/LibraryCatalogue.h"

namespace album_screen_test {

using content_server::AlbumServant;
using content_server::LibraryAlbum;
using content_server::LibraryCatalogue;

// The stories and albums the server answers from. Expected ids, names and counts are taken from
// here, so they follow the catalogue when it changes.
const LibraryCatalogue& library() {
    return LibraryCatalogue::shared();
}

// Shows the album screen inside the app's real tab bar and navigation, fed by the local content
// server. A test opens a screen with open(), lets waitFor() run the main loop until the answer has
// been taken in, then compares the rows with the catalogue.
class AlbumScreenTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        // The application, store, players and data manager are shared by the whole process, so
        // each is reset before the start engine builds its controllers on top of them.
        ui::Application::reset();
        GWStore::resetRegistry();
        GWStore::init();
        player_testing::resetSharedPlayers();
        MWDataManager::destroyInstance();
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        MWUserDefaults::setCurrentPlayingModeNormal(true);
        // Videos are shown by default here; the test about hidden videos switches them off itself
        // before it opens its screen.
        MWUserDefaults::setBool(true, "videoEnable");
        installFloorHooks(); // a tapped story plays on the start engine's playing screen, as at start-up
        window = std::make_shared<ui::Window>();
        engine = MWIPhoneStartEngine::sharedInstance();
        // The controllers have to be built before the tab bar controller can become the window's
        // root and its second entry can be taken as the navigation.
        engine->initUIControllers();
        window->setRootViewController(engine->tabBarController());
        window->makeKeyAndVisible();
        navigation = std::dynamic_pointer_cast<ui::NavigationController>(
            engine->tabBarController()->viewControllers().at(1));
        ASSERT_TRUE(navigation);
        // Screens are pushed onto the navigation of tab 1, so that tab has to be the selected one
        // for them to be on screen.
        engine->tabBarController()->setSelectedIndex(1);
        ui::TestDriver::runDue();
    }
    void TearDown() override {
        // A request still running would report to the screen, so it is cancelled while the screen
        // exists. The check for null is needed because TearDown also runs when an assertion in
        // SetUp failed.
        if (screen) screen->cancelAction();
        screen.reset();
        navigation.reset();
        // The player, engine and window are let go from the inside out, and the main loop is
        // cleared only after them, so that work they queued while closing does not run in the next
        // test.
        MWStoryPlayerAction::clearPlayer();
        engine.reset();
        MWIPhoneStartEngine::releaseInstance();
        window.reset();
        player_testing::resetSharedPlayers();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        ui::Application::reset();
        GWStore::resetRegistry();
        MWDataManager::destroyInstance();
        ServerCallTest::TearDown();
    }

    // Makes the book a list would hand to the album screen. An id the catalogue does not know
    // gives an empty title, no video flag and age plan 1 instead of reading through a null album.
    static std::shared_ptr<MWBook> bookOf(uint32_t albumID, bool withPicture = true) {
        const auto* album = library().album(albumID);
        auto book = std::make_shared<MWBook>();
        book->setBookID(std::to_string(albumID));
        book->setTitle(album ? album->name : "");
        book->setIsVideo(album && album->type == 1);
        book->setAgeID(album ? album->ageID : 1);
        if (withPicture) book->setPicURL("bundle://albumDefalutPic.png");
        return book;
    }
    // Takes the place of the screen held so far without closing it. A test that opens several in a
    // row has to cancel and pop the old one first.
    void open(std::shared_ptr<MWOneBookStorysController> s) {
        screen = std::move(s);
        navigation->pushViewController(screen, false);
        ui::TestDriver::runDue();
    }
    // Runs the main loop until pred() holds (bounded).
    static bool waitFor(const std::function<bool()>& pred) {
        return core::RunLoop::main()->runUntil(pred, std::chrono::milliseconds(10000));
    }
    // True whenever no request is running, which includes the time after a failed one. Waits for
    // new content therefore also ask for a row count or for the error view.
    bool loaded() const { return !screen->currentAction(); }
    // Looks only at the last packet the server received. It gives nothing when that packet called
    // another function, so it has to be asked right after the page in question has loaded.
    static std::optional<SGetAlbumStorysReq> lastStoriesRequest() {
        auto received = protocol().lastReceived(content_server::ServerPaths::kWup);
        if (!received || !received->packet || received->packet->sFuncName != "getAlbumStorys")
            return std::nullopt;
        return received->packet->getObjectAttr<SGetAlbumStorysReq>("req");
    }
    int rows() const { return screen->tableView()->numberOfRowsInSection(0); }
    // Reads the screen's data and not a cell, so it works for rows scrolled out of sight as well.
    std::shared_ptr<MWAStory> shownStory(size_t i) const { return screen->itemArray().at(i).as<MWAStory>(); }
    // Playback depends on the fixture's clock as well as on the main loop, so waiting for the
    // player goes through this and not through waitFor().
    bool playUntil(const std::function<bool()>& pred) { return player_testing::playUntil(clock_, pred); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWIPhoneStartEngine> engine;
    std::shared_ptr<ui::NavigationController> navigation;
    // Shared with the navigation controller; this reference keeps the screen readable for the test
    // whatever the navigation does with it.
    std::shared_ptr<MWOneBookStorysController> screen;
};

TEST_F(AlbumScreenTest, PagesThroughTheAlbumBelowItsBarAndOverItsPicture) {
    const uint32_t albumID = LibraryCatalogue::kHundredAlbumID; // 120 stories
    open(MWOneCategoryController::initWithBook(bookOf(albumID)));
    EXPECT_TRUE(screen->hideNavigationBarWhenPush());
    // The first answer brings 99 of the 120 stories. The total comes with it, and as 99 is less
    // than 120 the footer for loading more is shown.
    ASSERT_TRUE(waitFor([&] { return loaded() && rows() == 99; }));
    EXPECT_EQ(screen->netCount(), 120u);
    ASSERT_TRUE(screen->loadMoreFooter());

    // The header: a clear 87 points over the picture, then the operation view with the album's title.
    auto header = screen->tableView()->tableHeaderView();
    ASSERT_TRUE(header);
    // 87 points of clear space and 154 points of operation view make a header 241 points high.
    EXPECT_EQ(header->frame().height(), 87 + 154);
    ASSERT_TRUE(screen->btOpView());
    EXPECT_EQ(screen->btOpView()->frame().y(), 87);
    EXPECT_EQ(screen->btOpView()->title(), library().album(albumID)->name);
    ASSERT_TRUE(screen->imgProfile());
    EXPECT_EQ(screen->imgProfile()->frame(), ui::Rect(0, 0, 320, 152));
    // The last subview is the one drawn in front.
    EXPECT_EQ(screen->view()->subviews().back()->tag(), MWOneBookStorysController::kNavBarTag)
        << "the bar stays in front of the picture added after it";

    // The next page starts after the 99th story and completes the album.
    screen->reloadTableViewDataSource();
    // The second page brings the missing 21 stories, 99 + 21 = 120, and with the total reached the
    // footer goes.
    ASSERT_TRUE(waitFor([&] { return loaded() && rows() == 120; }));
    auto request = lastStoriesRequest();
    ASSERT_TRUE(request);
    // Index 98 is the 99th story: the request names the last story already received, and the
    // server goes on after it.
    EXPECT_EQ(request->sComm.uLastID, library().storiesOfAlbum(albumID)[98].id);
    EXPECT_FALSE(screen->loadMoreFooter());
    // Comparing each row with the catalogue finds a story repeated or skipped where the two pages
    // meet, which the count alone could hide.
    for (int i = 0; i < rows(); ++i) {
        ASSERT_EQ(shownStory(i)->storyID(), library().storiesOfAlbum(albumID)[i].id);
    }

    // Pulled down 48 points the picture grows, centred; pushed up it scrolls; the bar's background follows.
    struct Case {
        double offset;
        ui::Rect picture;
        double barAlpha;
    };
    // The picture is 320 by 152 at rest. Pulled down 48 points it is 200 high, and keeping its
    // proportions makes it about 421.05 wide, so it starts at about -50.53 to stay centred.
    const double w = 200.0 * 320 / 152;
    // The cases build on each other. The pull comes first and enlarges the picture; the next two
    // expect that size to remain while the picture moves up by the offset. 129 and 130 stand on
    // the two sides of the step at which the bar's background appears.
    const Case cases[] = {
        {-48, ui::Rect(-(w - 320) / 2, 0, w, 200), 0.0},
        {129, ui::Rect(-(w - 320) / 2, -129, w, 200), 0.0},
        {130, ui::Rect(-(w - 320) / 2, -130, w, 200), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // The offset is set and the scroll callback is then called by hand, so that the screen
        // takes in exactly this position before its frame is read.
        screen->tableView()->setContentOffset(ui::Point{0, c.offset});
        screen->scrollViewDidScroll(*screen->tableView());
        ui::TestDriver::advance(0.3);
        const ui::Rect f = screen->imgProfile()->frame();
        // The enlarged width is not a whole number, so the frame is compared with a small
        // tolerance, while the alpha is expected to be exactly 0 or 1.
        EXPECT_NEAR(f.x(), c.picture.x(), 0.01);
        EXPECT_NEAR(f.y(), c.picture.y(), 0.01);
        EXPECT_NEAR(f.width(), c.picture.width(), 0.01);
        EXPECT_NEAR(f.height(), c.picture.height(), 0.01);
        EXPECT_EQ(screen->oneBookNavBarView()->oneBookBgView()->alpha(), c.barAlpha);
    }
}

TEST_F(AlbumScreenTest, WithVideosHiddenTheNextPageStartsAfterTheLastStoryReceived) {
    // A video album, answered 10 stories a page; the list shows none of them while videos are off.
    const LibraryAlbum* video = nullptr;
    // More than 20 stories are needed so that two pages of ten do not use up the album.
    for (const auto& a : library().albums()) {
        if (a.type == 1 && a.storyCount > 20) {
            video = &a;
            break;
        }
    }
    ASSERT_TRUE(video);
    // Copied into the handler below, which runs later, when a request arrives.
    const std::string base = server().baseUrl() + "/";
    // Replaces the server's usual answer with pages of ten, so the position the client sends can
    // be checked after a small number of stories.
    protocol().handleWup("story", "getAlbumStorys", [base](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetAlbumStorysReq>("req");
        const auto stories = library().storiesOfAlbum(request->uAlbumID);
        auto answer = std::make_shared<SGetAlbumStorysResp>();
        // The total is that of the whole album and not of the page, which tells the client that
        // more can be loaded.
        answer->uTotal = static_cast<uint32_t>(stories.size());
        // The list is an optional field, so it has to be created before stories are added; an
        // empty page is then still a present list.
        answer->vecStorys.emplace();
        for (const auto* s : LibraryCatalogue::pageAfter(stories, request->sComm.uLastID, 10))
            answer->vecStorys->push_back(LibraryCatalogue::wireStory(*s, base));
        return content_server::WupReply{0, "resp", answer};
    });
    // Switched off before the screen opens, so that the first page is already filtered.
    MWUserDefaults::setBool(false, "videoEnable");
    open(MWOneCategoryController::initWithBook(bookOf(video->id)));
    ASSERT_TRUE(waitFor([&] { return loaded() && screen->receivedItems().size() == 10; }));
    // All ten stories are videos and hidden, yet the footer has to be there: with no rows shown,
    // the album still has more to load.
    EXPECT_EQ(rows(), 0);
    ASSERT_TRUE(screen->loadMoreFooter());

    screen->reloadTableViewDataSource();
    ASSERT_TRUE(waitFor([&] { return loaded() && screen->receivedItems().size() == 20; }));
    auto request = lastStoriesRequest();
    ASSERT_TRUE(request);
    // The visible list is empty and offers no last story. The position has to come from the
    // received ones, where index 9 is the tenth; taken from the rows, it would ask for the first
    // page again.
    EXPECT_EQ(request->sComm.uLastID, library().storiesOfAlbum(video->id)[9].id);
    // Index 19 as the last of 20 shows that the second page followed the first without repeating
    // it.
    EXPECT_EQ(screen->receivedItems().back().as<MWAStory>()->storyID(),
              library().storiesOfAlbum(video->id)[19].id);
}

TEST_F(AlbumScreenTest, ATapPlaysTheAlbumFromTheStoryAndMarksItPlaying) {
    // A small audio album whose stories play the sample MP3s.
    const LibraryAlbum* small = nullptr;
    for (const auto& a : library().albums()) {
        // With fewer than 20 stories the album comes in one answer, so the rows can be compared
        // with its full count and no footer is expected.
        if (a.type == 0 && a.storyCount < 20) {
            small = &a;
            break;
        }
    }
    ASSERT_TRUE(small);
    open(MWOneCategoryController::initWithBook(bookOf(small->id)));
    ASSERT_TRUE(waitFor([&] { return loaded() && rows() == static_cast<int>(small->storyCount); }));
    EXPECT_FALSE(screen->loadMoreFooter());

    // Taken before the tap, so the comparison does not depend on what the list does once the story
    // plays.
    const int64_t chosen = shownStory(2)->storyID();
    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 2}));
    auto player = MWStoryPlayerAction::sharedPlayer();
    ASSERT_TRUE(playUntil([&] { return player->state() == MWStoryPlayerAction::StatePlaying; }));
    // Checked before the story is read through it on the next line.
    ASSERT_TRUE(MWPlayerHelper::currentStoryData());
    EXPECT_EQ(MWPlayerHelper::currentStoryData()->storyID(), chosen);
    // Goes through all rows, because the mark has to be on the tapped story and on no other.
    for (int i = 0; i < rows(); ++i) {
        EXPECT_EQ(shownStory(i)->isPlaying(), i == 2) << "row " << i;
    }
}

TEST_F(AlbumScreenTest, RowMenusAndTheBatchRowReachTheAlbumStoryActions) {
    // Installs the object that the screens call for menus and downloads. It is held statically and
    // so outlives the screen; the test takes it out again at its end.
    MWOneBookStoryActionsBridge::install(); // what the app does at start-up
    open(MWOneCategoryController::initWithBook(bookOf(LibraryCatalogue::kHundredAlbumID)));
    ASSERT_TRUE(waitFor([&] { return loaded() && rows() == 99; }));
    auto download = screen->btOpView()->batchView()->downloadButton();
    EXPECT_EQ(download->title(), "全部下载") << "nothing of the album is local";

    auto bridge = std::dynamic_pointer_cast<MWOneBookStoryActionsBridge>(
        MWOneBookStorysController::albumStoryActions());
    ASSERT_TRUE(bridge);
    // The actions belong to one screen, so they are fetched for the screen just opened and their
    // menu is watched below.
    auto actions = bridge->actionsFor(*screen);
    // The rows share what the screen found for them: itself as their delegate, and the default picture.
    const auto defaultIcon = MWOneBookStorysCell::defaultIcon();
    ASSERT_TRUE(defaultIcon);
    for (const auto& shown : screen->tableView()->visibleCells()) {
        auto row = std::dynamic_pointer_cast<MWOneBookStorysCell>(shown);
        ASSERT_TRUE(row);
        // The screen is cast to the delegate's type so that both sides are pointers of one kind
        // and are compared by identity.
        EXPECT_EQ(row->oneDelegate(), std::dynamic_pointer_cast<MWOneBookStoryDelete>(screen));
        // The same picture object is expected in each visible row, not an equal copy made for
        // each.
        EXPECT_EQ(row->iconView()->defaultImage(), defaultIcon);
        EXPECT_FALSE(row->hasMenuButton()) << "shown rows make no menu button before a touch";
    }
    const ui::IndexPath second{0, 1};
    // The second row is brought into view and laid out first, because a cell can be fetched and
    // touched only when it is on screen at its final place.
    screen->tableView()->scrollToRowAtIndexPath(second, ui::TableViewScrollPosition::None, false);
    window->layoutIfNeeded();
    auto cell =
        std::dynamic_pointer_cast<MWOneBookStorysCell>(screen->tableView()->cellForRowAtIndexPath(second));
    ASSERT_TRUE(cell);
    // Checked before the touch, so the menu found afterwards can only come from it.
    EXPECT_FALSE(actions->menuView());
    // A touch where the row draws its menu picture.
    ASSERT_TRUE(
        ui::TestDriver::tapAt(cell->convertPoint(MWOneBookStorysCell::menuButtonFrame().center(), nullptr)));
    EXPECT_TRUE(cell->hasMenuButton());
    ASSERT_TRUE(actions->menuView()) << "the row's menu button opens the story menu";
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // content ends in the assertion below.
    auto held = std::any_cast<std::shared_ptr<MWAStory>>(&actions->menuView()->userInfo());
    ASSERT_TRUE(held);
    // The menu has to hold the very story object of the row, not a copy, so that what it changes
    // is seen by the list.
    EXPECT_EQ(*held, shownStory(1));
    // Taken out so that screens opened by later tests do not reach this bridge.
    MWOneBookStorysController::setAlbumStoryActions(nullptr);
}

TEST_F(AlbumScreenTest, ErrorViewOnlyOverAnEmptyListAndAFailedPageKeepsTheRows) {
    const uint32_t albumID = LibraryCatalogue::kLargestAlbumID;
    // The failing answer is set before the screen opens, so even the first page fails and there
    // are no rows to keep.
    protocol().handleWup("story", "getAlbumStorys", AlbumServant::failing(AlbumServant::Fault::ErrorCode));
    open(MWOneCategoryController::initWithBook(bookOf(albumID)));
    ASSERT_TRUE(waitFor([&] { return loaded() && screen->errorView(); }));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(screen->errorView()->frame().y(), MWOneBookStorysController::kWaitingTop);

    // Retry with the server back to normal: the first page shows and the error view goes.
    protocol().reset();
    // Retrying puts up the waiting view at once, before the main loop has run, which is why it can
    // be checked without a wait.
    screen->retryAction();
    ASSERT_TRUE(screen->waitingView());
    EXPECT_EQ(screen->waitingView()->frame().y(), MWOneBookStorysController::kWaitingTop);
    ASSERT_TRUE(waitFor([&] { return loaded() && rows() == 99; }));
    EXPECT_FALSE(screen->errorView());

    // Failed next pages, in every way a reply can fail, keep the rows, the header and no error view.
    const AlbumServant::Fault faults[] = {AlbumServant::Fault::ErrorCode, AlbumServant::Fault::Garbage,
                                          AlbumServant::Fault::Drop, AlbumServant::Fault::WrongRecord};
    // Kept to compare the pointer later: a failed page must leave this same header in place, not
    // build a new one.
    auto header = screen->tableView()->tableHeaderView();
    for (auto fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        // Each round replaces the handler of the round before, so the faults are met one at a time
        // on the same screen and its 99 rows.
        protocol().handleWup("story", "getAlbumStorys", AlbumServant::failing(fault));
        screen->reloadTableViewDataSource();
        // A failed page brings no new row count to wait for, so the end of the request is the only
        // sign.
        ASSERT_TRUE(waitFor([&] { return loaded(); }));
        EXPECT_EQ(rows(), 99);
        EXPECT_FALSE(screen->errorView());
        EXPECT_EQ(screen->tableView()->tableHeaderView(), header);
    }
}

TEST_F(AlbumScreenTest, AnAnswerOfAnotherShapeGivesAnEmptyListAndTheDefaultPicture) {
    open(MWOneCategoryController::initWithBook(bookOf(LibraryCatalogue::kHundredAlbumID)));
    ASSERT_TRUE(waitFor([&] { return loaded() && rows() == 99; }));
    screen->setPicURL("");
    // A plain list record stands where the album's own answer type is expected. Its count of 5
    // must not be taken over, which the expected netCount of 0 shows.
    auto plain = std::make_shared<MWListInfo>();
    plain->setCountInNet(5);
    // Hands the answer straight to the screen without a request, so the type of the record is the
    // only thing that differs from a normal answer.
    screen->onAction(std::make_shared<MWBaseAction>(), MWActionData(plain));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(screen->netCount(), 0u);
    ASSERT_TRUE(screen->btOpView());
    // The operation view is still made, but without the album record it has no details to show.
    EXPECT_FALSE(screen->btOpView()->detailLabel());
    EXPECT_EQ(screen->imgProfile()->urlPath(), MWOneBookStorysController::kDefaultPictureAddress);
}

TEST_F(AlbumScreenTest, AStoryWithoutAgePlanOrAlbumNameOpensItsAlbumUnderAllAges) {
    // The story is given only an id, an old album number and the video flag. Age plan and album
    // name stay unset, so the screen has to find them elsewhere.
    const auto& stored = library().storiesOfAlbum(LibraryCatalogue::kHundredAlbumID)[3];
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(stored.id);
    story->setAlbumid(1); // stale: the server's record names the album
    story->setIsVideo(false);
    open(MWCheckAlbumInfoViewController::initWithStory(story));
    ASSERT_TRUE(waitFor([&] { return loaded() && rows() == 99; }));
    EXPECT_EQ(screen->bookTitle(), library().album(LibraryCatalogue::kHundredAlbumID)->name)
        << "the title comes from the header";
    EXPECT_EQ(screen->oneBookNavBarView()->titleLabel()->text(), screen->bookTitle());
    // The cache key joins the album's id and the age plan's id. The 99 at its end shows that the
    // missing plan was taken as all ages, and the id that the server's album replaced the old
    // number 1.
    EXPECT_EQ(MWDataManager::shareInstance()->bookStoryDic().count(
                  std::to_string(LibraryCatalogue::kHundredAlbumID) + "_99"),
              1u);
}

} // namespace album_screen_test

namespace album_screen_test {

TEST_F(AlbumScreenTest, EveryDiscoveryAlbumOpensWithItsStoriesAndNoWaitingViewLeft) {
    // The albums of the newest, search, rank and collection lists, opened as the lists open them: from a
    // story's "查看专辑" (the check-album screen) and by id under all ages (the album link). Each ends with
    // its rows shown, its name in the bar, and neither the waiting view nor the error view on screen.
    const auto leftOver = [&] {
        // Names are collected instead of counted, so that a failure prints which view was left.
        // Only direct subviews of the screen are searched.
        std::vector<std::string> views;
        for (const auto& v : screen->view()->subviews()) {
            if (std::dynamic_pointer_cast<MWNewLoadingView>(v)) views.push_back("waiting");
            if (std::dynamic_pointer_cast<MWNewErrorView>(v)) views.push_back("error");
        }
        return views;
    };
    // Without this check an empty list would let the loop below pass without testing an album.
    ASSERT_FALSE(library().poolAlbums().empty());
    for (const LibraryAlbum& album : library().poolAlbums()) {
        SCOPED_TRACE("album " + std::to_string(album.id));
        const auto stories = library().storiesOfAlbum(album.id);
        // Needed before stories.back() is read below.
        ASSERT_FALSE(stories.empty());
        auto story = std::make_shared<MWAStory>();
        story->setStoryID(stories.back().id);
        story->setAlbumid(album.id);
        story->setAgeID(MWDataManager::shareInstance()->allAgeID());
        story->setCategoryName(album.name);
        story->setIsVideo(album.type == 1);
        // Way 0 starts from a story and way 1 from the album's id; both have to end with the same
        // rows and the same title.
        for (int way = 0; way < 2; ++way) {
            // The screen of the way before, or of the album before, is cancelled and popped first,
            // so that its late answer cannot mix in and the navigation does not grow with each
            // round. On the first round there is none.
            if (screen) {
                screen->cancelAction();
                navigation->popViewController(false);
                ui::TestDriver::runDue();
            }
            if (way == 0) {
                open(MWCheckAlbumInfoViewController::initWithStory(story));
            } else {
                // The title is passed empty here, so the name checked in the bar below has to come
                // with the server's answer.
                open(MWOneCategoryController::initWithAlbumidID(album.id, album.type == 1, "",
                                                                MWDataManager::shareInstance()->allAgeID()));
            }
            // No further page is asked for, so the wait ends only when the first answer brings the
            // whole album.
            ASSERT_TRUE(waitFor([&] { return loaded() && rows() == static_cast<int>(stories.size()); }))
                << "way " << way << ": " << rows() << " rows";
            EXPECT_EQ(leftOver(), std::vector<std::string>{}) << "way " << way;
            EXPECT_EQ(screen->oneBookNavBarView()->titleLabel()->text(), album.name) << "way " << way;
        }
    }
}

} // namespace album_screen_test
