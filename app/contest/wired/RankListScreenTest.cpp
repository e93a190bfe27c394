// The rank list screen against the local content server: the percount/lastid table, the footer rule for
// newest classes, rows for 0, 1 and many entries, one request per refresh, and empty and failed answers.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/contest/wired/ContestScreenTestSupport.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testing/content-server/ContestCatalogue.h"

namespace {

using content_server::ContestCatalogue;

// Fixture for one rank list screen. A test calls serveEntries first, then openScreen, and reads
// what was asked through takeRequests; the command handler and the test body share the requests
// vector, so both reach it only under requestsLock.
class RankListScreenTest : public contest_test::CachedContestScreenTest<MWRankListController> {
protected:
    // The order here is type, then ctype, the reverse of MWRankListController::pageRequest. Both
    // are int32_t, so swapped arguments still compile and merely select another page size.
    static std::shared_ptr<MWRankClassMetaData> rankClass(int32_t id, int32_t type, int32_t ctype) {
        auto c = std::make_shared<MWRankClassMetaData>();
        c->baseID = id;
        c->type = type;
        c->ctype = ctype;
        c->title = "Class " + std::to_string(id);
        return c;
    }
    // Serves `count` entries (record ids 1 ... count, or none) for every class and records the requests.
    void serveEntries(size_t count) {
        ContestCatalogue catalogue(core::Clock::current(), "http://127.0.0.1:9/a.mp3");
        auto all = *catalogue.classItems(ContestCatalogue::kHotClass);
        std::vector<core::Json> items;
        for (size_t i = 0; i < count; ++i) {
            // Catalogue entries repeat once count exceeds their number, but the id is overwritten,
            // so ids stay unique and equal to the position counted from 1. The lastid checks
            // depend on that. A count above 0 needs a hot class that isn't empty.
            core::Json item = all[i % all.size()];
            item["id"] = static_cast<int64_t>(i + 1);
            items.push_back(item);
        }
        // The items are captured by value because the local vector is gone by the time a request
        // arrives. Calling serveEntries again has to take over from the handler set before, which
        // the tests that change the answer halfway rely on.
        server_->protocol().handleCommand(539, [this, items](const core::Json& envelope) {
            const auto& request = envelope["request"];
            {
                std::lock_guard<std::mutex> lock(requestsLock);
                requests.push_back(request);
            }
            // The total is the number of all entries, not of those in this page; the screen's
            // footer depends on the difference. The page itself is cut by the lastid and percount
            // the screen sent.
            return core::Json{{"ret", 0},
                              {"stamp", 1},
                              {"response",
                               {{"total", items.size()},
                                {"ctype", 1},
                                {"itemlist", ContestCatalogue::page(items, request["lastid"].get<int64_t>(),
                                                                    request["percount"].get<int64_t>())}}}};
        });
    }
    // Empties the record as it returns it, so each call yields only the requests since the
    // previous one and a size of 1 proves that a single step sent a single request.
    std::vector<core::Json> takeRequests() {
        std::lock_guard<std::mutex> lock(requestsLock);
        return std::exchange(requests, {});
    }
    // Pushes the screen for a class; its first appearance refreshes, and the answer is awaited.
    void openScreen(std::shared_ptr<MWRankClassMetaData> c) {
        screen = std::make_shared<MWRankListController>();
        // The class must be set before the push, because the refresh on first appearance already
        // asks for that class's page.
        screen->setRankClass(std::move(c));
        show(std::make_shared<ui::ViewController>());
        nav->pushViewController(screen, false);
        core::RunLoop::main()->runUntilIdle();
        waitForAnswer();
    }
    std::vector<int32_t> shownIDs() const {
        std::vector<int32_t> ids;
        for (const auto& e : screen->entries())
            ids.push_back(e->recordID);
        return ids;
    }

    std::mutex requestsLock;
    std::vector<core::Json> requests;
};

TEST(RankListPageTable, PageSizeAndLastIDByClass) {
    struct Case {
        int32_t ctype, type, percount, lastid;
    };
    // Given last id 77: hottest and recommended recordings always restart; others page from it.
    for (const Case& c : {Case{1, 2, 51, 0}, Case{1, 3, 51, 0}, Case{1, 1, 21, 77}, Case{1, 9, 21, 77},
                          Case{2, 3, 21, 77}, Case{2, 1, 21, 77}, Case{0, 1, 21, 0}, Case{5, 2, 21, 0}}) {
        auto page = MWRankListController::pageRequest(c.ctype, c.type, 77);
        EXPECT_EQ(page.percount, c.percount) << c.ctype << "/" << c.type;
        EXPECT_EQ(page.lastid, c.lastid) << c.ctype << "/" << c.type;
    }
}

TEST_F(RankListScreenTest, NewestClassLoadsMoreUntilTheTotalAndTheFooterGoes) {
    serveEntries(50);
    auto newest = rankClass(40, 1, 1);
    openScreen(newest);
    auto sent = takeRequests();
    ASSERT_EQ(sent.size(), 1u) << "the first appearance refreshes once";
    EXPECT_EQ(sent[0]["percount"], 21);
    EXPECT_EQ(sent[0]["lastid"], 0);
    EXPECT_EQ(screen->entries().size(), 21u);
    EXPECT_TRUE(screen->listView()->useFooterRefreshView()) << "21 of 50 shown";

    screen->listView()->loadMoreTableFooterDidTriggerRefresh();
    waitForAnswer();
    sent = takeRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["lastid"], 21) << "the last shown entry's record id";
    EXPECT_EQ(screen->entries().size(), 42u);
    EXPECT_TRUE(screen->listView()->useFooterRefreshView());
    EXPECT_FALSE(screen->listView()->isFooterLoading());

    // This request continues after id 42, so the page holds just the remaining 8 entries: 42 + 8 =
    // 50 reaches the total and the footer goes.
    screen->listView()->loadMoreTableFooterDidTriggerRefresh();
    waitForAnswer();
    EXPECT_EQ(screen->entries().size(), 50u);
    EXPECT_FALSE(screen->listView()->useFooterRefreshView()) << "all of the total shown";

    // The class (and the cache) keep the first ten entries and everything loaded.
    ASSERT_EQ(newest->storyChildren.size(), 10u);
    EXPECT_EQ(newest->storyChildren.front()->recordID, 1);
    // The cached copy is polled on the main loop for up to 20 seconds instead of being read once,
    // so it may be stored some time after the answer was shown.
    EXPECT_TRUE(core::RunLoop::main()->runUntil(
        [] {
            auto cached = BGVCacheHelper::getRankDataByID(40);
            return cached && cached->itemList.size() == 50u;
        },
        std::chrono::seconds(20)));

    // A pull replaces everything with a first page again.
    screen->listView()->refresh();
    waitForAnswer();
    EXPECT_EQ(screen->entries().size(), 21u);
    EXPECT_TRUE(screen->listView()->useFooterRefreshView());
}

TEST_F(RankListScreenTest, RowsForNoOneAndManyEntries) {
    struct Case {
        size_t entries;
        int32_t type;
        size_t minimumRows; // filler rows at least fill the screen
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 2, 0}, Case{5, 2, 0}, Case{60, 3, 17}}) {
        serveEntries(c.entries);
        // Each case gets its own class id (50, 51, 55 and 110), so entries cached under one id
        // can't appear in the next case.
        openScreen(rankClass(50 + static_cast<int32_t>(c.entries), c.type, 1));
        auto& table = *screen->listView()->tableView();
        const int screenful = static_cast<int>(table.bounds().height() / MWRankListController::kRowHeight);
        // The cap of 51 is the page size of types 2 and 3, so 60 entries show 51. The only type 1
        // case has no entries, so its smaller page doesn't matter here.
        const size_t shown = std::min<size_t>(c.entries, 51);
        ASSERT_EQ(screen->entries().size(), shown);
        const int rows = table.numberOfRowsInSection(0);
        // Adding 2 before dividing by 3 rounds up to whole rows: 5 entries need (5 + 2) / 3 = 2
        // rows and 51 need 17. When that is less than a screenful, filler rows make up the rest,
        // even for 0 entries.
        EXPECT_EQ(rows, std::max(static_cast<int>((shown + 2) / 3), screenful)) << c.entries;
        EXPECT_GE(static_cast<size_t>(rows), c.minimumRows);
        EXPECT_FALSE(screen->emptyView()) << "an empty page is not an error";
        if (c.entries > 0) {
            auto first = std::dynamic_pointer_cast<BGVBaseCell>(table.cellForRowAtIndexPath({0, 0}));
            ASSERT_TRUE(first);
            EXPECT_EQ(first->leftCellView()->data()->recordID, 1);
            EXPECT_EQ(table.rectForRowAtIndexPath({0, 0}).height(),
                      c.type == 1 ? MWRankListController::kRowHeight : MWRankListController::kTopRowHeight);
            // Positions past the last entry hold empty tiles that do not react.
            auto last = std::dynamic_pointer_cast<BGVBaseCell>(table.cellForRowAtIndexPath({0, 1}));
            ASSERT_TRUE(last);
            // Row 0 holds entries 1 to 3, so row 1 has 4 on the left, 5 in the middle and a filler
            // with record id 0 on the right. The filler is tapped first, while played is still
            // empty, to show that it adds nothing.
            if (c.entries == 5) {
                EXPECT_EQ(last->midCellView()->data()->recordID, 5);
                EXPECT_EQ(last->rightCellView()->data()->recordID, 0);
                last->tapImageView(last->rightCellView());
                EXPECT_TRUE(played.empty());
                last->tapImageView(last->midCellView());
                EXPECT_EQ(played, std::vector<int32_t>{5});
            }
        }
        nav->popViewController(false);
        screen.reset();
        played.clear();
    }
}

TEST_F(RankListScreenTest, FailuresShowTheEmptyViewOrKeepTheEntries) {
    server_->protocol().handleCommand(539, [](const core::Json&) { return core::Json{{"ret", 5}}; });
    openScreen(rankClass(60, 1, 1));
    auto empty = screen->emptyView();
    ASSERT_TRUE(empty) << "never blank";
    EXPECT_EQ(empty->emptyTextlabel()->text(), MWRankListController::kLoadFailedText);
    // A failed first load leaves no rows at all, unlike a successful empty page, which is padded
    // with filler rows.
    EXPECT_EQ(screen->listView()->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(screen->listView()->isHeaderLoading()) << "a failure ends the loading state";

    // The tap shows the waiting view and asks for the first page again.
    serveEntries(30);
    screen->touchEmptyView();
    // These two checks come before waitForAnswer because the waiting view is up only while the
    // request is pending.
    EXPECT_TRUE(screen->isWaiting());
    EXPECT_FALSE(screen->emptyView());
    waitForAnswer();
    EXPECT_FALSE(screen->isWaiting());
    EXPECT_EQ(screen->entries().size(), 21u);
    // The failing handler recorded nothing, so the one request counted here is the retry's.
    ASSERT_EQ(takeRequests().size(), 1u);

    // With entries shown, code 41 while loading more drops the footer and keeps the entries.
    server_->protocol().handleCommand(539, [](const core::Json&) { return core::Json{{"ret", 41}}; });
    // Loading more needs a footer, which is there because 21 of 30 entries are shown; without it
    // the next steps would prove nothing.
    ASSERT_TRUE(screen->listView()->useFooterRefreshView());
    screen->listView()->loadMoreTableFooterDidTriggerRefresh();
    waitForAnswer();
    EXPECT_FALSE(screen->listView()->useFooterRefreshView());
    EXPECT_EQ(screen->entries().size(), 21u);
    EXPECT_FALSE(screen->emptyView());
    // ...and the app-wide bar says so, on the window.
    const auto bar = MWDownLoadAlertView::sharedAlertView();
    EXPECT_EQ(bar->superview(), window);
    EXPECT_TRUE(bar->tipShow());
    EXPECT_EQ(bar->currentText(), "网络错误，请重试");
}

TEST_F(RankListScreenTest, ListHiddenDuringTheFirstRequestShowsAgainOnReturn) {
    serveEntries(3);
    // The window and navigation are built by hand because openScreen waits for the answer, and
    // this test needs the request still pending.
    screen = std::make_shared<MWRankListController>();
    screen->setRankClass(rankClass(70, 2, 1));
    window = std::make_shared<ui::Window>();
    nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    nav->pushViewController(screen, false);
    ASSERT_TRUE(screen->isRequesting());
    // Covering the screen hides its list. The pop must show it again while the answer is still
    // outstanding, so waitForAnswer comes only after both visibility checks.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_TRUE(screen->listView()->isHidden());
    nav->popViewController(false);
    EXPECT_FALSE(screen->listView()->isHidden());
    waitForAnswer();
    EXPECT_EQ(screen->entries().size(), 3u);
}

} // namespace
