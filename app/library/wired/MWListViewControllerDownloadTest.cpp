// The older list screen's hand-offs to the download engine and the library: the story row's pop-up menu
// (placement, closing, download with the disk guard, badges and fly-in, add to a list), the download-all
// button's state, the local marks and the download-all progress alert, over the real engine and the local
// content server.
#include <gtest/gtest.h>

#include "app/foundation/MWUserDefaults.h"
#include "app/kit/common/MWPopUpMenuView.h"
#include "app/kit/common/MWShowAllDownloaAlert.h"
#include "app/kit/common/ParabolaView.h"
#include "app/library/DownloadTestSupport.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/library/MWStoryCell.h"
#include "app/library/MWTableViewController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace download_test {
namespace {

using Engine = MWDownLoadManager;
using ui::TestDriver;

// The painter draws nothing: the cases use this picture by pointer, to see that the very object a
// row shows is the one handed to the menu and to the flight.
ui::ImagePtr testPicture() {
    return ui::Image::draw(
        ui::Size{45, 45}, 2, [](cairo_t*) {}, "row picture");
}

// A catalogue-like list of story rows that fills itself (no request) and has a download-all button.
class StoryList : public MWListViewController {
public:
    StoryList() { setActionState(StateOwnList); }

    // The base call has to come first: the button goes into the table's header view, which is
    // dereferenced here without a check.
    void initListUI() override {
        MWListViewController::initListUI();
        allButton = ui::Button::create(ui::ButtonType::Custom, ui::Rect(220, 10, 90, 40));
        // The button is handed to the base class nowhere else, so this tag is what lets the list
        // code find it and change its state.
        allButton->setTag(kAllDownloadButtonTag);
        // This picture differs from both pictures the button can be given later, so a case can
        // tell an untouched button from an updated one.
        allButton->setImageNamed("storyDefaultIcon.png");
        tableView()->tableHeaderView()->addSubview(allButton);
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    // shared_from_this() needs the screen to be owned by a shared_ptr already, as SetUp arranges.
    // The cell gets only a weak pointer to it, so a row does not keep its own screen alive.
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath&, const std::string& identifier) override {
        auto cell = std::make_shared<MWStoryCell>(ui::TableViewCellStyle::Default, identifier);
        cell->setStoryDelegate(std::weak_ptr<MWStoryCellDownLoadPressDelegate>(
            std::static_pointer_cast<StoryList>(shared_from_this())));
        return cell;
    }
    using MWListViewController::updateTableViewCell;
    // The picture is set after the story data, so the row ends up with the known picture whatever
    // setStoryData put there. Cells of another type are left alone.
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override {
        if (auto row = dynamic_cast<MWStoryCell*>(&cell)) {
            row->setStoryData(object.as<MWAStory>());
            row->storyImg()->setImage(picture);
            row->updateLocalFlag();
        }
    }
    // Counts the call and cancels nothing, so the alert case can check that the request arrived
    // exactly once.
    void cancelAllDownloadRequest() override { ++cancels; }

    std::shared_ptr<ui::Button> allButton;
    ui::ImagePtr picture = testPicture();
    int cancels = 0;
};

// Holds a window, a navigation stack and the list as its root. A case puts its stories up with
// show() and then looks up rows, menu and flights afresh, since these come and go. The free-space
// source, the chooser maker and the progress alert are static, so they are put back after each
// case.
class ListDownloadTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        installKitHooks(); // the download engine behind the menu's download button
        // Ten gibibytes, so the disk guard's answer does not depend on the machine running the
        // tests.
        setFreeSpace(10ull << 30);
        // The maker is process-wide and every launch of the app installs the real chooser: the cases
        // start without one and install their own.
        MWListViewController::setListChooserFactory(nullptr);
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
        screen = std::make_shared<StoryList>();
        nav = ui::NavigationController::create(screen);
    }
    void TearDown() override {
        // The engine's folder writes wait for the main loop to merge them: let them finish first.
        EXPECT_TRUE(drainWorkQueue());
        // The window goes before the application is reset, and the base fixture is torn down last,
        // the reverse of SetUp.
        window.reset();
        ui::Application::reset();
        MWListViewController::setListChooserFactory(nullptr);
        MWShowAllDownloaAlert::destroySharedInstance();
        core::files::setFreeSpaceSource(nullptr);
        DownloadTest::TearDown();
    }
    // Gives the same answer for every path. The number is captured by value, and a later call
    // replaces the earlier source.
    static void setFreeSpace(uint64_t bytes) {
        core::files::setFreeSpaceSource(
            [bytes](const std::string&) { return std::optional<uint64_t>(bytes); });
    }
    // Makes a bare story that the engine does not know yet. A case that needs it to be "already
    // had" must add it to the engine itself.
    static std::shared_ptr<MWAStory> story(int64_t id, bool video = false) {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("story " + std::to_string(id));
        s->setIsVideo(video);
        return s;
    }
    // The items are set before the window becomes visible, so the screen's first appearance
    // already has its rows. The due work is then run so that the rows can be looked up straight
    // away.
    void show(const std::vector<std::shared_ptr<MWAStory>>& stories) {
        MWBaseTableViewController::Items items;
        for (const auto& s : stories)
            items.push_back(MWCacheValue(s));
        screen->setItemArray(items);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        TestDriver::runDue();
    }
    // Null when the table has no cell for the row or the cell is of another type.
    std::shared_ptr<MWStoryCell> row(int index) {
        return std::dynamic_pointer_cast<MWStoryCell>(screen->tableView()->cellForRowAtIndexPath({0, index}));
    }
    // The menu is found inside the table, so its frame is in content coordinates and does not
    // change with the scroll offset. Null means that no menu is open.
    std::shared_ptr<MWPopUpMenuView> menu() {
        return std::dynamic_pointer_cast<MWPopUpMenuView>(
            screen->tableView()->viewWithTag(MWListViewController::kPopMenuTag));
    }
    std::shared_ptr<ui::Button> closer() {
        return std::dynamic_pointer_cast<ui::Button>(
            screen->tableView()->viewWithTag(MWListViewController::kPopMenuCloseButtonTag));
    }
    // Looks at the table's direct subviews only. A lookup by tag yields a single view and would
    // hide a second menu left behind; a count shows it.
    size_t countTag(int tag) {
        size_t n = 0;
        for (const auto& v : screen->tableView()->subviews())
            n += v->tag() == tag ? 1 : 0;
        return n;
    }
    std::vector<std::shared_ptr<ParabolaView>> flights() {
        return TestDriver::findAll<ParabolaView>(screen->view());
    }
    // A missing picture becomes an empty name, so a comparison fails with a message instead of
    // dereferencing null.
    static std::string imageName(const ui::ImagePtr& image) { return image ? image->name() : ""; }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<StoryList> screen;
    std::shared_ptr<ui::NavigationController> nav;
};

// The side depends on where the row's top is on the screen, 61 + row * 57 - offset. Row 4
// unscrolled is at 289 and opens downwards, row 5 at 346 opens upwards. Scrolled by 100, row 5 is
// at 246 and opens downwards, while row 7 at 360 opens upwards. The menu's y is the row's top in
// the content plus or minus 50: 339 for row 4, 296 for row 5 unscrolled and 396 for it scrolled.
TEST_F(ListDownloadTest, MenuOpensBelowRowsNearTheTopAndAboveRowsNearTheBottom) {
    // Rows of 57 points under the 61-point header on the 480-point screen: the menu needs 61 points
    // below the row, less a row and the header.
    struct Case {
        int row;
        double offset;
        bool up;
        double menuY;
    };
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (int i = 0; i < 10; ++i)
        stories.push_back(story(9000 + i));
    show(stories);
    for (const Case& c :
         {Case{0, 0, false, 61 + 50}, Case{4, 0, false, 61 + 4 * 57 + 50}, Case{5, 0, true, 61 + 5 * 57 - 50},
          Case{5, 100, false, 61 + 5 * 57 + 50}, Case{7, 100, true, 61 + 7 * 57 - 50}}) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " offset " << c.offset);
        screen->tableView()->setContentOffset(ui::Point{0, c.offset}, false);
        // The scrolled table gets its turn to lay out here, before the row is asked for.
        TestDriver::runDue();
        auto cell = row(c.row);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(TestDriver::tap(cell->downloadBtn()));
        auto shown = menu();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->isShowUP(), c.up);
        EXPECT_EQ(shown->frame().y(), c.menuY);
        EXPECT_EQ(shown->story(), stories[static_cast<size_t>(c.row)]);
        EXPECT_EQ(shown->storyImage(), screen->picture);
        EXPECT_EQ(shown->type(), 1) << "a catalogue list's menu";
        ASSERT_NE(closer(), nullptr);
        // The close button lies in the scrolling content, so it has to start at the offset to
        // cover the part in view. Scrolling is off meanwhile, or the button would slide away from
        // under the finger.
        EXPECT_EQ(closer()->frame(), ui::Rect(0, c.offset, 320, 480 - 70));
        EXPECT_FALSE(screen->tableView()->isScrollEnabled());

        // Opening again replaces the menu; the first touch anywhere else closes it.
        screen->storyCell(cell, screen->picture);
        EXPECT_EQ(countTag(MWListViewController::kPopMenuTag), 1u);
        EXPECT_EQ(countTag(MWListViewController::kPopMenuCloseButtonTag), 1u);
        ASSERT_TRUE(TestDriver::tap(closer()));
        EXPECT_EQ(menu(), nullptr);
        EXPECT_EQ(closer(), nullptr);
        EXPECT_TRUE(screen->tableView()->isScrollEnabled());
    }
}

// The checks up to the wait cover what the tap does at once; those after it cover what follows
// once the engine has fetched the story from the local server.
TEST_F(ListDownloadTest, DownloadFromTheMenuQueuesTheStoryCountsItAndFliesIn) {
    auto had = story(8100);
    auto wanted = serveStory(8101, patternBytes(40000, 5));
    auto engine = Engine::sharedInstance();
    engine->addStoriesToLocalAndDownloadingArray({had});
    show({had, wanted});
    // The mark is attached to or taken off the row, not hidden, so its superview tells whether it
    // shows.
    EXPECT_NE(row(0)->localFlag()->superview(), nullptr) << "a story the user has is marked";
    EXPECT_EQ(row(1)->localFlag()->superview(), nullptr);
    ASSERT_TRUE(TestDriver::tap(row(1)->downloadBtn()));
    ASSERT_NE(menu(), nullptr);
    ASSERT_TRUE(TestDriver::tap(menu()->button(MWPopUpMenuView::kDownloadTag)));

    EXPECT_TRUE(engine->isInMyStoryList(wanted));
    auto listed = engine->downLoadingStorys();
    EXPECT_TRUE(
        std::any_of(listed.begin(), listed.end(), [](const auto& s) { return s->storyID() == 8101; }));
    // The flag is expected as soon as the story is queued; nothing has waited for its bytes yet.
    EXPECT_TRUE(wanted->bIsInLocal());
    // An audio story raises the downloading count and the tab's count by one each and leaves the
    // video count at zero.
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 1);
    EXPECT_EQ(MWUserDefaults::integerForKey("downloadingVideoBadgeCount"), 0);
    EXPECT_EQ(MWUserDefaults::integerForKey("tabBarBadgeValue"), 1);
    auto flown = flights();
    ASSERT_EQ(flown.size(), 1u);
    // The start follows the row: row 1 gives y = 57 + 85 = 142, with the table unscrolled.
    EXPECT_EQ(flown[0]->startPoint(), (ui::Point{52, 1 * 57 + 85}));
    EXPECT_EQ(flown[0]->mc()->image(), screen->picture);
    EXPECT_TRUE(flown[0]->isRunning());
    EXPECT_EQ(menu(), nullptr);
    EXPECT_TRUE(screen->tableView()->isScrollEnabled());

    // The engine announces the queued story: the rows and the download-all button follow.
    ASSERT_TRUE(waitUntilLocal(8101));
    EXPECT_EQ(readFile(finishedPath(8101)), patternBytes(40000, 5));
    EXPECT_NE(row(1)->localFlag()->superview(), nullptr);
    // Both rows are now stories the user has, so nothing is left to download and the button is
    // switched off.
    EXPECT_EQ(imageName(screen->allButton->imageForState(ui::ControlStateNormal)), "allHasDownloadBtn.png");
    EXPECT_FALSE(screen->allButton->isEnabled());
    TestDriver::advance(1);
    EXPECT_TRUE(flights().empty()) << "the flight ends and leaves";
}

// The four cases run on one screen and one engine, so badges, list and flights pile up from case
// to case. Each case therefore compares with the numbers taken just before it acts.
TEST_F(ListDownloadTest, TheDiskGuardAndStoriesAlreadyHadStopADownload) {
    struct Case {
        std::string name;
        bool video;
        bool lowSpace;
        bool alreadyHad;
        bool queued;
        bool alert;
        bool menuStaysOpen;
    };
    auto engine = Engine::sharedInstance();
    engine->setDownloadAllowedSource([] { return false; }); // listed paused: nothing goes to the server
    int64_t id = 8200;
    for (const Case& c : {Case{"audio, disk full", false, true, false, false, true, true},
                          Case{"video, disk full (not guarded)", true, true, false, true, false, false},
                          Case{"audio already had", false, false, true, false, false, false},
                          Case{"audio", false, false, false, true, false, false}}) {
        SCOPED_TRACE(c.name);
        // A new id for each case, 8201 to 8204, so a story queued by one case does not count as
        // already had in the next.
        auto s = story(++id, c.video);
        // Done before the "before" numbers are read, so this addition is not mistaken for a
        // download the menu queued.
        if (c.alreadyHad) engine->addStoriesToLocalAndDownloadingArray({s});
        setFreeSpace(c.lowSpace ? 1000 : 10ull << 30);
        // Only the first case puts the window up; the later ones swap the single row and reload.
        if (!window->rootViewController()) {
            show({s});
        } else {
            screen->setItemArray({MWCacheValue(s)});
            screen->tableView()->reloadData();
        }
        const auto listedBefore = engine->downLoadingStorys().size();
        const int64_t badgeBefore = MWMyStoryBadgeHelper::returnDownloadingBadgeCounts();
        const int64_t videoBefore = MWUserDefaults::integerForKey("downloadingVideoBadgeCount");
        const int64_t tabBefore = MWUserDefaults::integerForKey("tabBarBadgeValue");
        const size_t flightsBefore = flights().size();

        // Opens the menu first, so that the case can see whether the download closes it. Only the
        // refusal for lack of space leaves it open; a story already had closes it without an
        // alert.
        screen->storyCell(row(0), screen->picture);
        screen->popMenuDownload(s, screen->picture);

        EXPECT_EQ(engine->downLoadingStorys().size(), listedBefore + (c.queued ? 1 : 0));
        EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), badgeBefore + (c.queued ? 1 : 0));
        EXPECT_EQ(MWUserDefaults::integerForKey("downloadingVideoBadgeCount"),
                  videoBefore + (c.queued && c.video ? 1 : 0));
        EXPECT_EQ(MWUserDefaults::integerForKey("tabBarBadgeValue"), tabBefore + (c.queued ? 1 : 0));
        EXPECT_EQ(flights().size(), flightsBefore + (c.queued ? 1 : 0));
        auto alert = ui::Application::shared().topAlert();
        EXPECT_EQ(alert != nullptr, c.alert);
        EXPECT_EQ(menu() != nullptr, c.menuStaysOpen);
        if (alert) {
            // The alert has to go, or topAlert() would find it again in the next case.
            ASSERT_TRUE(TestDriver::clickAlertButton("知道了"));
        }
        // The disk-full case leaves its menu open; it is closed here so that the next case starts
        // without one.
        screen->removePopMenu();
    }
}

// The items are judged in order and the walk ends at the first that is no story. In {H, X, N} it
// ends at X before reaching the missing N, so the button stays as it was. In {H, N, X} it meets N
// first and offers the download. Only a list walked to its end with every story had disables the
// button.
TEST_F(ListDownloadTest, DownloadAllButtonFollowsTheItemsUpToTheFirstThatIsNoStory) {
    auto had = story(8300), had2 = story(8301), missing = story(8302);
    Engine::sharedInstance()->addStoriesToLocalAndDownloadingArray({had, had2});
    const MWCacheValue H(had), H2(had2), N(missing), X(std::make_shared<std::string>("a banner"));
    struct Case {
        std::string name;
        MWBaseTableViewController::Items items;
        std::string image; // "storyDefaultIcon.png": as it was
        bool enabled;
    };
    show({});
    for (const Case& c :
         {Case{"a non-story first", {X, N}, "storyDefaultIcon.png", true},
          Case{"a non-story before the missing story", {H, X, N}, "storyDefaultIcon.png", true},
          Case{"a missing story before a non-story", {H, N, X}, "allDownloadBtn.png", true},
          Case{"every story had", {H, H2}, "allHasDownloadBtn.png", false}}) {
        SCOPED_TRACE(c.name);
        // Picture and state are both put back, since an earlier case may have changed them and "as
        // it was" needs a known start.
        screen->allButton->setImageNamed("storyDefaultIcon.png");
        screen->allButton->setEnabled(true);
        screen->setItemArray(c.items);
        screen->checkAllDownLoadButtonEnable();
        EXPECT_EQ(imageName(screen->allButton->imageForState(ui::ControlStateNormal)), c.image);
        EXPECT_EQ(screen->allButton->isEnabled(), c.enabled);
    }
}

TEST_F(ListDownloadTest, AddToAListPushesTheChooserAndLeavingClosesTheMenu) {
    auto s = story(8400);
    show({s});
    // Without a chooser maker the entry only closes the menu.
    screen->storyCell(row(0), screen->picture);
    ASSERT_TRUE(TestDriver::tap(menu()->button(MWPopUpMenuView::kAddToTag)));
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    std::shared_ptr<MWAStory> asked;
    auto chooser = std::make_shared<ui::ViewController>();
    // The maker refers to this case's local variables, so it must not be called once the case has
    // ended; TearDown removes it.
    MWListViewController::setListChooserFactory([&](const std::shared_ptr<MWAStory>& story) {
        asked = story;
        return chooser;
    });
    screen->storyCell(row(0), screen->picture);
    ASSERT_TRUE(TestDriver::tap(menu()->button(MWPopUpMenuView::kAddToTag)));
    // Gives the animated push time to finish before the top of the stack is checked.
    TestDriver::advance(1);
    EXPECT_EQ(asked, s);
    EXPECT_EQ(nav->topViewController(), chooser);
    EXPECT_EQ(menu(), nullptr);

    nav->popViewController(false);
    screen->storyCell(row(0), screen->picture);
    // Pushed without animation and with no time advanced, so the menu must close during the push
    // itself.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_EQ(menu(), nullptr) << "a menu does not outlive its screen's appearance";
    EXPECT_TRUE(screen->tableView()->isScrollEnabled());
}

TEST_F(ListDownloadTest, DownloadProgressAlertReportsItsCancelToTheScreen) {
    show({story(8500)});
    screen->showDownloadProgressAlert();
    auto alert = ui::Application::shared().topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "正在下载");
    // A new alert starts with an empty bar. TearDown destroys the shared instance, so progress
    // from one case cannot show up in another.
    EXPECT_EQ(MWShowAllDownloaAlert::sharedInstance()->progressView()->progress(), 0.0f);
    ASSERT_TRUE(TestDriver::clickAlertButton("取消"));
    EXPECT_EQ(screen->cancels, 1);
}

} // namespace
} // namespace download_test
