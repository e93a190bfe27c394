// The category tab: the grid from a cold and from a stale stored list, failures over an empty and over a
// stored grid, the tiles' colours and taps, the video switch and a change of age.
#include "app/catalogue/MWStoryCategoryViewController.h"

#include "app/catalogue/CategoryTestSupport.h"
#include "app/catalogue/MWCatalogueHandOffs.h"
#include "app/catalogue/MWGetCatrgorysAction.h"
#include "app/catalogue/MWStoryBookViewController.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"

#include <cairo.h>

namespace category_test {
namespace {

// Common start for the tests: age 2, video on, a stored list good for 3600 seconds and a new
// screen that has not been shown. Tests script the server through replies and move time through
// clock_.
class MWStoryCategoryViewControllerTest : public CategoryScreenTest {
protected:
    void SetUp() override {
        CategoryScreenTest::SetUp();
        MWUserDefaults::setInteger(2, "userSelectAgeID");
        MWUserDefaults::setBool(true, "videoEnable");
        MWUserDefaults::setInteger(3600, "next_clear_catch");
        // The age is read when the screen appears, so a test can still change it between here and
        // showRoot().
        tab = std::make_shared<MWStoryCategoryViewController>();
    }
    void TearDown() override {
        // The screen is released before the base fixture takes down what it set up.
        tab.reset();
        CategoryScreenTest::TearDown();
    }

    // Ids count up from firstID, and titles() builds the matching names: 3 from 201 gives 201, 202
    // and 203 in both.
    static std::vector<SCategory> wireCategories(int count, uint32_t firstID = 101) {
        std::vector<SCategory> out;
        for (int i = 0; i < count; ++i)
            out.push_back(wireCategory(firstID + i, "分类" + std::to_string(firstID + i)));
        return out;
    }
    static std::shared_ptr<MWCategoryData> category(int32_t id, int32_t isVideo = 0) {
        auto c = std::make_shared<MWCategoryData>();
        c->categoryID = id;
        c->title = "分类" + std::to_string(id);
        c->isVideo = isVideo;
        return c;
    }
    // Stores the list for the age as an answer at the current time would.
    static void store(uint32_t ageID, const MWCategoryArray& list) {
        MWTab1AndTab2DBHelper::saveCategoryData(list, ageID);
        // Saving finishes on the work queue; without draining it, an appearance straight
        // afterwards could miss the list.
        drainWorkQueue();
    }

    // The titles of the shown tiles, row by row.
    std::vector<std::string> tileTitles() {
        std::vector<std::string> out;
        auto table = tab->tableView();
        // Layout comes first so that the table has built its cells before they are asked for.
        table->layoutIfNeeded();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell =
                std::dynamic_pointer_cast<MWStoryCategoryCell>(table->cellForRowAtIndexPath({0, row}));
            // A row without a cell is skipped, so the result covers the rows the table has built,
            // not necessarily the whole grid.
            if (!cell) continue;
            for (const auto& view : {cell->leftView(), cell->middleView(), cell->rightView()}) {
                // Both tests are needed: a tile hidden by a later draw still holds the category of
                // the earlier one.
                if (!view->isHidden() && view->data()) out.push_back(view->data()->title);
            }
        }
        return out;
    }
    static std::vector<std::string> titles(int count, int firstID = 101) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back("分类" + std::to_string(firstID + i));
        return out;
    }
    std::string shownTitle() {
        auto labels = ui::TestDriver::findAll<ui::Label>(tab->customTitleView());
        return labels.empty() ? std::string("<none>") : labels.front()->text();
    }
    // Waits until the screen has no action left. This is also true when none was ever started, so
    // tests that care whether a request was made check replies.calls() as well.
    bool waitForAction() {
        return waitFor([&] { return tab->currentAction() == nullptr; });
    }

    std::shared_ptr<MWStoryCategoryViewController> tab;
};

TEST_F(MWStoryCategoryViewControllerTest, GridRowsHoldThreeTilesAndThePaletteRepeatsEveryThirteen) {
    struct Case {
        int count;
        int rows;
        size_t lastRowTiles;
    };
    // No items, a single one, one full row, and two partly filled last rows: 7 = 3 + 3 + 1 and 14
    // = 4 * 3 + 2.
    for (const Case& c : std::vector<Case>{{0, 0, 0}, {1, 1, 1}, {3, 1, 3}, {7, 3, 1}, {14, 5, 2}}) {
        SCOPED_TRACE(c.count);
        MWBaseTableViewController::Items items;
        for (int i = 0; i < c.count; ++i)
            items.emplace_back(category(i + 1));
        // Needs no shown screen: with video on, the list given here is the grid itself.
        tab->setItemArray(items);
        ui::TableView table;
        EXPECT_EQ(tab->numberOfRowsInSection(table, 0), c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(tab->categoriesAtRow(c.rows - 1).size(), c.lastRowTiles);
        }
    }
    EXPECT_EQ(MWStoryCategoryViewController::tileColor(0, 0), ui::Color::rgb(255, 164, 83));
    // Index 3 * 1 + 1 = 4, the fifth palette entry.
    EXPECT_EQ(MWStoryCategoryViewController::tileColor(1, 1), ui::Color::rgb(95, 172, 237));
    EXPECT_EQ(MWStoryCategoryViewController::tileColor(4, 1), ui::Color::rgb(255, 164, 83))
        << "the 14th category starts the palette again";
    // Index 3 * 4 + 0 = 12, the last entry before the palette wraps.
    EXPECT_EQ(MWStoryCategoryViewController::tileColor(4, 0), ui::Color::rgb(255, 146, 198));
}

TEST_F(MWStoryCategoryViewControllerTest, ColdCacheShowsTheWaitingViewThenTheGridOfTheCurrentAge) {
    // Nothing is stored for age 2, so the grid starts empty and the request comes from the base
    // class's appearance rule.
    replies.set(2, wireCategories(7));
    showRoot(tab);
    ASSERT_TRUE(waitForAction());

    EXPECT_EQ(replies.lastRequest()->uAgeID, 2u);
    EXPECT_FALSE(tab->waitingView());
    EXPECT_FALSE(tab->tableView()->isHidden());
    EXPECT_EQ(tileTitles(), titles(7));
    // Seven tiles fill rows 0 and 1; row 2 holds index 6 alone, in its left tile.
    auto lastRow =
        std::dynamic_pointer_cast<MWStoryCategoryCell>(tab->tableView()->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(lastRow);
    EXPECT_FALSE(lastRow->leftView()->isHidden());
    EXPECT_TRUE(lastRow->middleView()->isHidden());
    EXPECT_TRUE(lastRow->rightView()->isHidden());
    EXPECT_EQ(lastRow->leftView()->backgroundColor(), MWStoryCategoryViewController::tileColor(2, 0));
    EXPECT_EQ(shownTitle(), "age 2");
}

TEST_F(MWStoryCategoryViewControllerTest, StoredListIsShownAtOnceAndRefreshedOnlyWhenStale) {
    // Stored ids 1 and 2 differ from the answer's 201 to 203, so the titles tell which list is on
    // screen.
    store(2, {category(1), category(2)});
    replies.set(2, wireCategories(3, 201));

    clock_.advance(3600); // not older than "next_clear_catch"
    showRoot(tab);
    // Gives an unwanted request the chance to start before the checks that there was none.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"分类1", "分类2"}));
    EXPECT_FALSE(tab->currentAction());
    EXPECT_EQ(replies.calls(), 0u) << "a fresh stored list is not asked again";

    // The list is now 3601 seconds old, one past the limit, and the second appearance asks again.
    clock_.advance(1);
    tab->viewWillAppear(false);
    EXPECT_FALSE(tab->waitingView()) << "a stale list refreshes in the background";
    // Read before waiting for the action: the stored tiles must stay up while the refresh runs.
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"分类1", "分类2"}));
    ASSERT_TRUE(waitForAction());
    EXPECT_EQ(replies.calls(), 1u);
    EXPECT_EQ(tileTitles(), titles(3, 201)) << "the answer replaces the stored grid";
}

// No banner is ever shown: the identifier is kept only where the shell allows a banner and tracking is on,
// the SDK's callbacks change nothing on screen, and hiding takes away whatever header the table had.
TEST_F(MWStoryCategoryViewControllerTest, TheBannerOperationsShowNothing) {
    // The hand-offs outlive a single screen, and the lambdas below refer to this test's own cases.
    // Restoring them in a destructor also covers a test that ends early.
    struct Restore {
        ~Restore() {
            MWCatalogueHandOffs::categoryBannerAllowed() = [] { return false; };
            MWCatalogueHandOffs::advertisingIdentifier() = [] { return std::nullopt; };
        }
    } restore;
    store(2, {category(1), category(2)});
    struct Case {
        bool allowed;
        std::optional<std::string> identifier;
        std::string kept;
    };
    // In order: the shell forbids a banner, so the identifier is not kept; a banner is allowed but
    // there is no identifier; both are present.
    const Case cases[] = {
        {false, "AD-1", ""},
        {true, std::nullopt, ""},
        {true, "AD-2", "AD-2"},
    };
    for (const auto& c : cases) {
        // A new screen for each case, because an appearance without an identifier leaves an
        // earlier adUUid_ in place.
        auto screen = std::make_shared<MWStoryCategoryViewController>();
        MWCatalogueHandOffs::categoryBannerAllowed() = [&c] { return c.allowed; };
        MWCatalogueHandOffs::advertisingIdentifier() = [&c] { return c.identifier; };
        showRoot(screen);
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(screen->adUUid(), c.kept) << c.allowed;
        EXPECT_FALSE(screen->tableView()->tableHeaderView()) << c.allowed;
    }

    auto screen = tab;
    showRoot(screen);
    core::RunLoop::main()->runUntilIdle();
    auto table = screen->tableView();
    EXPECT_FALSE(screen->bannerView());
    screen->bannerViewDidReceived();
    EXPECT_TRUE(screen->isBannerReady());
    screen->showBannerView();
    // Half a second is longer than the 0.3 second animation, so a header would be in place by now
    // if one had been set.
    ui::TestDriver::advance(0.5);
    EXPECT_FALSE(table->tableHeaderView()) << "there is no banner to show";
    screen->bannerViewFailToReceived(core::Error{"ads", 1, "no fill"});
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"分类1", "分类2"}));

    // A header put in by hand gives hideBannerView() something to remove; the tiles below must
    // come through the reload unchanged.
    table->setTableHeaderView(std::make_shared<ui::View>(ui::Rect{0, 0, 320, 50}));
    screen->hideBannerView();
    ui::TestDriver::advance(0.5);
    EXPECT_FALSE(table->tableHeaderView());
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"分类1", "分类2"}));
}

TEST_F(MWStoryCategoryViewControllerTest, AFailedRefreshKeepsTheStoredGridOnScreen) {
    store(2, {category(1), category(2)});
    // Well past the limit of 3600, so the appearance does send a request.
    clock_.advance(7200);
    replies.setFailing(true);
    showRoot(tab);
    ASSERT_TRUE(waitForAction());
    // Shows that a request was made and failed; otherwise the checks below would also pass with no
    // request at all.
    ASSERT_EQ(replies.calls(), 1u);

    EXPECT_FALSE(tab->errorView()) << "no error view over a grid that can be read";
    EXPECT_FALSE(tab->tableView()->isHidden());
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"分类1", "分类2"}));
    // The stored list is still stale, so this starts another refresh; the grid is read before that
    // one ends.
    tab->viewWillAppear(false); // the next appearance shows it again
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"分类1", "分类2"}));
}

TEST_F(MWStoryCategoryViewControllerTest, AFailureOverAnEmptyGridShowsTheErrorViewWithRetry) {
    replies.setFailing(true);
    showRoot(tab);
    ASSERT_TRUE(waitForAction());
    ASSERT_TRUE(tab->errorView());
    // Hidden by actionDidFail() because the grid has no tile.
    EXPECT_TRUE(tab->tableView()->isHidden());

    replies.setFailing(false);
    replies.set(2, wireCategories(4));
    ASSERT_TRUE(ui::TestDriver::tap(tab->errorView()));
    // The retry empties nothing, as the grid was already empty; it replaces the error view with
    // the waiting view until the answer arrives.
    EXPECT_TRUE(tab->waitingView());
    ASSERT_TRUE(waitForAction());
    EXPECT_FALSE(tab->errorView());
    EXPECT_FALSE(tab->tableView()->isHidden());
    EXPECT_EQ(tileTitles(), titles(4));
}

TEST_F(MWStoryCategoryViewControllerTest, AnEmptyOrBrokenReplyForAnUnknownAgeShowsNoTiles) {
    MWUserDefaults::setInteger(77, "userSelectAgeID"); // an age the server does not know: an empty list
    showRoot(tab);
    ASSERT_TRUE(waitForAction());
    EXPECT_TRUE(tileTitles().empty());
    // An empty answer is still a success, so an empty grid alone does not bring up the error view.
    EXPECT_FALSE(tab->errorView());
    EXPECT_EQ(shownTitle(), "age 77");
}

TEST_F(MWStoryCategoryViewControllerTest, TappingATileClearsItsMarkAndOpensTheCategoryInTheTileColour) {
    MWUserDefaults::setInteger(1000, "LanchTime2");
    // A logo that cannot load: the tile passes its palette colour on.
    auto wire = wireCategories(5);
    // Index 4 is row 1, middle column (3 * 1 + 1), the tile tapped below.
    wire[4] = wireCategory(105, "分类105", 5000, 0, server().baseUrl() + "/images/lib/missing/0");
    replies.set(2, wire);
    showRoot(tab);
    ASSERT_TRUE(waitForAction());
    // The condition is never true, so the loop runs for the full 200 ms and gives the logo request
    // time to fail.
    core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(200));
    auto row =
        std::dynamic_pointer_cast<MWStoryCategoryCell>(tab->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    auto tile = row->middleView();
    ASSERT_EQ(tile->data()->categoryID, 105);
    EXPECT_FALSE(tile->newFlag()->isHidden());
    EXPECT_FALSE(tile->logoView()->isLoaded());
    // Drops events recorded so far, so that the comparison at the end sees the tap alone.
    sdk::TapLog::reset();

    ASSERT_TRUE(ui::TestDriver::tap(tile));
    // Lets the push animation finish before the top screen is read.
    ui::TestDriver::advance(1.0);
    auto opened = std::dynamic_pointer_cast<MWStoryBookViewController>(navigation->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->categoryID(), 105);
    EXPECT_EQ(opened->ageID(), 2u);
    EXPECT_EQ(opened->navTitle(), "分类105");
    // With no loaded logo, tap() falls back to the tile's background, the palette colour at index
    // 4.
    EXPECT_EQ(opened->bgColor(), MWStoryCategoryViewController::tileColor(1, 1));
    EXPECT_FALSE(tile->data()->isNew);
    EXPECT_EQ(bookFile()["105_cagegory"]["plistBookShowNew"], false) << "cleared for later launches too";
    EXPECT_EQ(events(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"MWStat_4_3_category_album", "分类合集ID:<105>"}, {"MWStat_4_4_category_album", "105"}}));
}

TEST_F(MWStoryCategoryViewControllerTest, TheTileColourOfALoadedLogoIsItsTopLeftPixel) {
    // Pure red at half opacity: the expected red is 1.0 * 0.5 = 0.5. Scaling by alpha twice would
    // give 0.25, and not at all 1.0. The tolerance allows for 8-bit channels, where half is
    // 128/255.
    auto image = ui::Image::draw(ui::Size{4, 4}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgba(cr, 1.0, 0.0, 0.0, 0.5);
        cairo_paint(cr);
    });
    const ui::Color c = MWStoryCategoryCell::mostColor(image);
    EXPECT_NEAR(c.alpha(), 0.5, 0.01);
    EXPECT_NEAR(c.red(), 0.5, 0.01) << "the bitmap's premultiplied component";
    EXPECT_NEAR(c.green(), 0.0, 0.01);
    EXPECT_EQ(MWStoryCategoryCell::mostColor(nullptr), ui::Color::rgb(85, 176, 248));
}

TEST_F(MWStoryCategoryViewControllerTest, VideoCategoriesAreLeftOutWhileVideoIsOff) {
    MWUserDefaults::setBool(false, "videoEnable");
    replies.set(2, {wireCategory(1, "a"), wireCategory(2, "video", 1, 1), wireCategory(3, "b")});
    showRoot(tab);
    ASSERT_TRUE(waitForAction());
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"a", "b"}));

    MWUserDefaults::setBool(true, "videoEnable");
    // The next appearance replaces the received list with the stored one, so the answer must have
    // been saved first. It was saved whole, which is why the video category returns without a new
    // request.
    drainWorkQueue(); // the answer's list is stored
    tab->viewWillAppear(false);
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"a", "video", "b"}));
}

// With video off the stored list is not filtered: before this run's first answer the grid counts as empty,
// so a fresh stored list still brings the waiting view and one request; the answer's video-free copy is
// the grid from then on (also over the stored list at later appearances), for its own age only.
TEST_F(MWStoryCategoryViewControllerTest, WithVideoOffTheGridWaitsForThisRunsFirstAnswer) {
    MWUserDefaults::setBool(false, "videoEnable");
    // The stored lists and the answers have different titles, so a stored tile showing up by
    // mistake would be noticed.
    store(2, {category(1), category(2, 1), category(3)});
    store(3, {category(31)});
    replies.set(2, {wireCategory(11, "a"), wireCategory(12, "video", 1, 1), wireCategory(13, "b")});
    replies.set(3, {wireCategory(41, "c"), wireCategory(42, "video3", 1, 1)});

    // The stored list is fresh: only an empty grid asks (the answer may land while the screen is shown, so
    // the request itself is what tells that the stored list did not count).
    showRoot(tab);
    ASSERT_TRUE(waitForAction());
    // One request in total: the background refresh must not run beside the one for the empty grid.
    EXPECT_EQ(replies.calls(), 1u);
    EXPECT_FALSE(tab->waitingView());
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"a", "b"}));

    // Makes sure the second appearance finds the answer in storage, fresh, and has no reason to
    // ask again.
    drainWorkQueue();
    tab->viewWillAppear(false);
    EXPECT_FALSE(tab->waitingView());
    EXPECT_FALSE(tab->currentAction()) << "the answer's copy is shown over the fresh stored list";
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"a", "b"}));

    // Another age: the copy of age 2 is not its grid.
    MWDataManager::shareInstance()->setGetCurrentAgeID(3);
    tab->viewWillAppear(false);
    // Age 3 has a fresh stored list, yet the copy is tagged with age 2, so the grid counts as
    // empty and a request follows.
    EXPECT_TRUE(tileTitles().empty());
    EXPECT_TRUE(tab->waitingView());
    ASSERT_TRUE(waitForAction());
    EXPECT_EQ(replies.calls(), 2u);
    EXPECT_EQ(replies.lastRequest()->uAgeID, 3u);
    // The answer for age 3 is filtered in the same way: "video3" is left out.
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"c"}));
}

// With video off and no answer yet, a failure leaves no tile to read: the error view covers the screen
// (the stored list is there, but none of it is shown).
TEST_F(MWStoryCategoryViewControllerTest, WithVideoOffAFailureBeforeAnyAnswerShowsTheErrorView) {
    MWUserDefaults::setBool(false, "videoEnable");
    store(2, {category(1), category(2)});
    replies.setFailing(true);
    showRoot(tab);
    ASSERT_TRUE(waitForAction());
    // The stored list is fresh, so this single request comes from the grid being empty, not from
    // the list's age.
    EXPECT_EQ(replies.calls(), 1u);
    EXPECT_TRUE(tab->errorView());
    EXPECT_TRUE(tab->tableView()->isHidden());

    replies.setFailing(false);
    replies.set(2, {wireCategory(11, "a")});
    // The retry's answer creates the first video-free copy, and with it the first tile that can be
    // shown.
    ASSERT_TRUE(ui::TestDriver::tap(tab->errorView()));
    ASSERT_TRUE(waitForAction());
    EXPECT_FALSE(tab->errorView());
    EXPECT_FALSE(tab->tableView()->isHidden());
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"a"}));
}

TEST_F(MWStoryCategoryViewControllerTest, ReturningFromTheAgeChooserShowsTheChosenAgesListAndTitle) {
    // Both ages have fresh lists, so the tiles checked below come from storage and need no answer.
    store(2, {category(1)});
    store(3, {category(31), category(32)});
    int presented = 0;
    // Replaces the real chooser with a counter and checks that the screen passes itself as the one
    // to present over.
    MWCatalogueHandOffs::presentAgeChooser() = [&](const std::shared_ptr<ui::ViewController>& over) {
        EXPECT_EQ(over, tab);
        ++presented;
    };
    showRoot(tab);
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"分类1"}));
    sdk::TapLog::reset();
    ASSERT_TRUE(ui::TestDriver::tapButton("年龄"));
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(events(),
              (std::vector<std::pair<std::string, std::string>>{{"MWStat_4_3_SelectAgeButtonClicked", ""}}));

    MWDataManager::shareInstance()->setGetCurrentAgeID(3); // what the chooser does
    // Stands for the return from the chooser: selectAge() itself changes nothing on the screen,
    // and the new age is picked up on appearance.
    tab->viewWillAppear(false);
    EXPECT_EQ(tab->selectAgeID(), 3u);
    EXPECT_EQ(tileTitles(), (std::vector<std::string>{"分类31", "分类32"}));
    EXPECT_EQ(shownTitle(), "age 3");
}

} // namespace
} // namespace category_test
