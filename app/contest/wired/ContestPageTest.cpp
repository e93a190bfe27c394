// The contest page against the local content server: running or over by its times, three or four tabs,
// the rank pages' rows and failures, and the reference recordings that play in place.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "app/contest/MWMatchRankDataManager.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/contest/page/MWReferenceAudioView.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/statistics/MWUMengABTest.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/ContestPageServant.h"

namespace {

using content_server::ContestCatalogue;

class ContestPageTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        MWMatchRankDataManager::destroyInstance();
        window = std::make_shared<ui::Window>();
        nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        page.reset();
        nav.reset();
        window.reset();
        MWMatchRankDataManager::destroyInstance();
        server_->protocol().reset();
        CommandServerTest::TearDown();
    }
    // A sample contest as the contest list reads it.
    static std::shared_ptr<MWMatchData> contest(int32_t id) {
        ContestCatalogue catalogue(core::Clock::current(), "http://127.0.0.1/a.mp3");
        for (const auto& item : catalogue.contests())
            if (item.value("id", 0) == id) return MWMatchData::fromItem(item);
        return nullptr;
    }
    void open(std::shared_ptr<MWMatchData> match) {
        page = std::make_shared<MWMatchRankController>();
        page->setBusinessData(std::move(match));
        nav->pushViewController(page, false);
        core::RunLoop::main()->runUntilIdle();
        waitForPages();
    }
    void waitForPages() {
        auto busy = [&] {
            for (const auto& p : std::vector<std::shared_ptr<MWMatchRankPageView>>{
                     page->hotView(), page->newView(), page->totalView()})
                if (p && p->hasOutstandingRequest()) return true;
            return page->referenceView() && page->referenceView()->hasOutstandingRequest();
        };
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !busy(); }, std::chrono::seconds(20)));
        core::RunLoop::main()->runUntilIdle();
    }
    // A person's tap on a tab of the strip, then the wait while its page slides in.
    void tapTab(int tag) {
        ASSERT_TRUE(ui::TestDriver::tap(page->tabView()->tabs().at(static_cast<size_t>(tag))));
        ui::TestDriver::advance(MWGVContentView::kPageSlideDuration + 0.05);
    }
    static int rows(const std::shared_ptr<MWMatchRankPageView>& p) {
        return p->numberOfRowsInSection(*p->listView()->tableView(), 0);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<MWMatchRankController> page;
};

TEST(ContestPageState, RunsStrictlyBetweenBeginAndEnd) {
    MWMatchData match;
    match.beginTime = 1000;
    match.endTime = 2000;
    struct Case {
        uint64_t now;
        bool running;
    };
    for (const auto& c : {Case{999, false}, Case{1000, false}, Case{1001, true}, Case{1999, true},
                          Case{2000, false}, Case{2001, false}}) {
        EXPECT_EQ(MWMatchRankController::isRunningAt(match, c.now), c.running) << c.now;
    }
}

TEST_F(ContestPageTest, RunningContestWithReferenceAudioHasFourTabsAndOpensOnTheHottest) {
    open(contest(ContestCatalogue::kRunningContest));
    ASSERT_TRUE(page->isRunning());
    ASSERT_TRUE(page->tabView());
    EXPECT_EQ(page->tabView()->tabs().size(), 4u);
    EXPECT_EQ(page->tabView()->tabs()[3]->currentTitle(), "参考音频");
    EXPECT_EQ(page->tabView()->currentTag(), 0);
    EXPECT_EQ(page->contentView()->currentPage(), 0);
    EXPECT_TRUE(page->joinButton()->isEnabled());
    // Every list loaded at once: the contest's entries, at least five rows each.
    for (const auto& p : std::vector<std::shared_ptr<MWMatchRankPageView>>{page->hotView(), page->newView(),
                                                                           page->totalView()}) {
        EXPECT_FALSE(p->items().empty()) << p->clientType();
        EXPECT_FALSE(p->isLoading()) << p->clientType();
        EXPECT_GE(rows(p), 5) << p->clientType();
    }
    for (const auto& entry : page->totalView()->items())
        EXPECT_FALSE(entry->isActivity);

    // The tab already selected does not page; another one does, and the strip follows.
    tapTab(0);
    EXPECT_EQ(page->contentView()->currentPage(), 0);
    EXPECT_EQ(page->contentView()->slideTarget(), -1);
    tapTab(2);
    EXPECT_EQ(page->contentView()->currentPage(), 2);
    EXPECT_EQ(page->tabView()->currentTag(), 2);

    // A tab tapped while the page slides: the strip shows it at once, the pager turns to it and, once
    // there, both name it; the page passed over was never shown.
    ASSERT_TRUE(ui::TestDriver::tap(page->tabView()->tabs()[0]));
    ui::TestDriver::advance(0.05);
    EXPECT_EQ(page->tabView()->currentTag(), 0);
    EXPECT_EQ(page->contentView()->currentPage(), 2);
    ASSERT_TRUE(ui::TestDriver::tap(page->tabView()->tabs()[1]));
    EXPECT_EQ(page->tabView()->currentTag(), 1);
    ui::TestDriver::advance(MWGVContentView::kPageSlideDuration + 0.05);
    EXPECT_EQ(page->contentView()->currentPage(), 1);
    EXPECT_EQ(page->tabView()->currentTag(), 1);
    EXPECT_DOUBLE_EQ(page->contentView()->scrollView()->presentationBounds().x(),
                     page->contentView()->bounds().width());

    // A person's sideways swipe over the list shown turns the page (the list keeps the up and down
    // strokes), and the strip follows.
    ASSERT_TRUE(ui::TestDriver::pan(page->newView(), ui::Point{-200, 0}, 12));
    ui::TestDriver::advance(1);
    EXPECT_EQ(page->contentView()->currentPage(), 2);
    EXPECT_EQ(page->tabView()->currentTag(), 2);
}

// The page settles the A/B order of the rank lists as it loads (the first one makes the local pick), and
// opens on the hottest list whatever the order says.
TEST_F(ContestPageTest, TheABOrderIsSettledOnLoadingAndThePageStillOpensOnTheHottest) {
    ASSERT_TRUE(core::UserDefaults::standard()->remove("udkey.default_match_rank").ok());
    open(contest(ContestCatalogue::kRunningContest));
    const int64_t picked = MWUserDefaults::matchRankDefaultType();
    EXPECT_TRUE(picked == MWUMengABTest::kLocalHot || picked == MWUMengABTest::kLocalNew) << picked;
    EXPECT_EQ(page->isNewRankDefault(), picked == MWUMengABTest::kLocalNew);
    nav->popViewController(false);

    struct Case {
        int64_t stored;
        bool newFirst;
    };
    for (const auto& c : {Case{MWUMengABTest::kOnlineNew, true}, Case{MWUMengABTest::kOnlineHot, false},
                          Case{MWUMengABTest::kLocalNew, true}, Case{MWUMengABTest::kLocalHot, false}}) {
        SCOPED_TRACE(c.stored);
        MWUserDefaults::setMatchRankDefaultType(c.stored);
        open(contest(ContestCatalogue::kRunningContest));
        EXPECT_EQ(page->isNewRankDefault(), c.newFirst);
        EXPECT_EQ(page->tabView()->currentTag(), 0);
        EXPECT_EQ(page->contentView()->currentPage(), 0);
        EXPECT_EQ(MWUserDefaults::matchRankDefaultType(), c.stored);
        nav->popViewController(false);
    }
}

TEST_F(ContestPageTest, ContestWithoutReferenceAudioHasThreeTabs) {
    auto match = contest(ContestCatalogue::kRunningContest);
    match->hasHot = false;
    open(match);
    ASSERT_TRUE(page->tabView());
    EXPECT_EQ(page->tabView()->tabs().size(), 3u);
    EXPECT_FALSE(page->referenceView());
    EXPECT_EQ(page->contentView()->views().size(), 3u);
}

// The page is built at the screen's size and then fitted under the navigation bar: the join bar stays
// whole at the window's foot and the lists (every tab's, which page sideways) end on its top.
TEST_F(ContestPageTest, JoinBarStaysAtTheWindowsFootUnderTheBar) {
    for (int32_t id : {ContestCatalogue::kRunningContest, ContestCatalogue::kEndedContest}) {
        SCOPED_TRACE(id);
        open(contest(id));
        const ui::Rect windowBounds = window->bounds();
        const ui::Rect join = page->joinButton()->convertRect(page->joinButton()->bounds(), nullptr);
        EXPECT_TRUE(windowBounds.contains(join)) << join.y() << "+" << join.height();
        const ui::Rect bar =
            page->joinButton()->superview()->convertRect(page->joinButton()->superview()->bounds(), nullptr);
        EXPECT_DOUBLE_EQ(bar.maxY(), windowBounds.maxY());
        std::vector<ui::ViewPtr> lists;
        if (page->contentView()) {
            for (const auto& p : page->contentView()->views()) {
                if (auto ranks = std::dynamic_pointer_cast<MWMatchRankPageView>(p)) {
                    lists.push_back(ranks->listView()->tableView());
                } else if (auto reference = std::dynamic_pointer_cast<MWReferenceAudioView>(p)) {
                    lists.push_back(reference->tableView());
                }
            }
            EXPECT_EQ(lists.size(), page->contentView()->views().size());
        } else {
            lists.push_back(page->totalView()->listView()->tableView());
        }
        for (const auto& list : lists) {
            const ui::Rect r = list->convertRect(list->bounds(), nullptr);
            EXPECT_DOUBLE_EQ(r.maxY(), bar.y());
        }
        nav->popViewController(false);
        core::RunLoop::main()->runUntilIdle();
    }
}

TEST_F(ContestPageTest, EndedContestShowsTheOverallRankingOnlyAndNoJoin) {
    open(contest(ContestCatalogue::kEndedContest));
    EXPECT_FALSE(page->isRunning());
    EXPECT_FALSE(page->tabView());
    EXPECT_FALSE(page->contentView());
    EXPECT_FALSE(page->introductionView());
    EXPECT_FALSE(page->hotView());
    ASSERT_TRUE(page->totalView());
    EXPECT_FALSE(page->totalView()->items().empty());
    EXPECT_FALSE(page->joinButton()->isEnabled());
}

TEST_F(ContestPageTest, AnEndedContestsRankingLoadsAgainWhenThePageComesBack) {
    // The first load fails: the overall ranking shows its retry view.
    server_->protocol().handleCommand(515, [](const core::Json&) { return core::Json{{"ret", 5}}; });
    open(contest(ContestCatalogue::kEndedContest));
    auto total = page->totalView();
    ASSERT_TRUE(total->errorView());

    // Back from a page pushed over it (an entry's play page): the ranking asks again and shows the entries.
    server_->protocol().reset();
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    core::RunLoop::main()->runUntilIdle();
    nav->popViewController(false);
    core::RunLoop::main()->runUntilIdle();
    waitForPages();
    EXPECT_FALSE(total->errorView());
    EXPECT_FALSE(total->items().empty());
    EXPECT_GT(rows(total), 0);
}

TEST_F(ContestPageTest, RankPageFailuresShowARetryAndEmptyRefreshesKeepTheList) {
    server_->protocol().handleCommand(515, [](const core::Json&) { return core::Json{{"ret", 5}}; });
    auto match = contest(ContestCatalogue::kEndedContest);
    open(match);
    auto total = page->totalView();
    ASSERT_TRUE(total->errorView());
    EXPECT_EQ(total->errorView()->emptyTextlabel()->text(), MWMatchRankPageView::kLoadFailedText);
    EXPECT_EQ(rows(total), 0);
    EXPECT_FALSE(total->isLoading());

    // Code 41 on an empty page shows nothing at all.
    server_->protocol().handleCommand(515, [](const core::Json&) { return core::Json{{"ret", 41}}; });
    total->touchEmptyView();
    waitForPages();
    EXPECT_FALSE(total->errorView());
    EXPECT_FALSE(total->isLoading());

    server_->protocol().reset();
    total->touchEmptyView();
    waitForPages();
    EXPECT_FALSE(total->errorView());
    const auto shown = total->items().size();
    ASSERT_GT(shown, 0u);

    // A refresh answered without entries keeps the shown list.
    server_->protocol().handleCommand(515, [](const core::Json&) {
        return core::Json{{"ret", 0}, {"response", {{"itemlist", core::Json::array()}}}};
    });
    total->didStartHeaderRefresh();
    waitForPages();
    EXPECT_EQ(total->items().size(), shown);
    EXPECT_FALSE(total->listView()->isHeaderLoading());
}

TEST_F(ContestPageTest, ReferenceRecordingsListAtMostTwentyAndPlayInPlace) {
    std::atomic<int> asked{0};
    server_->protocol().handleCommand(536, [&asked](const core::Json&) {
        ++asked;
        core::Json stories = core::Json::array();
        for (int i = 1; i <= 25; ++i)
            stories.push_back({{"id", i},
                               {"name", "Story " + std::to_string(i)},
                               {"author", "T"},
                               {"hstory", "http://127.0.0.1:9/h" + std::to_string(i) + ".mp3"},
                               {"lstory", "http://127.0.0.1:9/l" + std::to_string(i) + ".mp3"},
                               {"size", 65}});
        return core::Json{{"ret", 0}, {"domain", "127.0.0.1"}, {"response", {{"storys", stories}}}};
    });
    open(contest(ContestCatalogue::kRunningContest));
    tapTab(3);
    waitForPages();
    auto reference = page->referenceView();
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->items().size(), 20u);
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(reference->numberOfRowsInSection(*reference->tableView(), 0), 20);
    auto cell = std::dynamic_pointer_cast<MWHotRecommendCell>(
        reference->cellForRowAtIndexPath(*reference->tableView(), ui::IndexPath{0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "Story 2");
    EXPECT_EQ(cell->timeLabel()->text(), "01:05");
    EXPECT_EQ(cell->audioState(), 4);

    // A tap on a row's button plays that recording on this page: the screen stays, the row waits.
    reference->hotAudioPlay(1);
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(reference->playerManager()->playerIndex(), 1);
    EXPECT_EQ(reference->playerManager()->audioData().audioType, MWNetAudioData::kTypeReference);
    EXPECT_EQ(reference->playerManager()->audioData().audioId, 2);

    // Leaving the tab stops it; coming back shows the kept list without asking again.
    tapTab(0);
    EXPECT_EQ(reference->playerManager()->playerState(), MWGVMatchPlayerManager::Stopped);
    tapTab(3);
    waitForPages();
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(reference->items().size(), 20u);
}

// The join button and the reference rows' play buttons are pictures only: they answer to their words, the
// play button to what a tap on it does now.
TEST_F(ContestPageTest, PictureOnlyButtonsAnswerToTheirWords) {
    std::shared_ptr<MWMatchData> joined;
    MWMatchRankController::joinContest() = [&](ui::NavigationController&,
                                               const std::shared_ptr<MWMatchData>& match) { joined = match; };
    open(contest(ContestCatalogue::kRunningContest));
    EXPECT_TRUE(ui::TestDriver::tapText("参赛"));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->ID, ContestCatalogue::kRunningContest);
    MWMatchRankController::joinContest() = nullptr;

    tapTab(3);
    waitForPages();
    ui::TestDriver::runDue();
    auto reference = page->referenceView();
    ASSERT_TRUE(reference && !reference->items().empty());
    EXPECT_TRUE(ui::TestDriver::tapText(MWHotAudioView::kPlayName));
    const int row = reference->playerManager()->playerIndex();
    ASSERT_GE(row, 0) << "no row plays";
    EXPECT_EQ(reference->playerManager()->audioData().audioType, MWNetAudioData::kTypeReference);
    auto cell = std::dynamic_pointer_cast<MWHotRecommendCell>(
        reference->cellForRowAtIndexPath(*reference->tableView(), ui::IndexPath{0, row}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->audioView()->accessibilityLabel(), MWHotAudioView::kPauseName);
    reference->didDisappear();
}

TEST_F(ContestPageTest, ReferenceFailureShowsARetryThatLoads) {
    server_->protocol().handleCommand(536, [](const core::Json&) { return core::Json{{"ret", 5}}; });
    open(contest(ContestCatalogue::kRunningContest));
    tapTab(3);
    waitForPages();
    auto reference = page->referenceView();
    ASSERT_TRUE(reference->errorView());
    EXPECT_EQ(reference->errorView()->emptyTextlabel()->text(), MWMatchRankPageView::kLoadFailedText);
    EXPECT_FALSE(reference->isLoading());
    server_->protocol().reset();
    reference->touchEmptyView();
    waitForPages();
    EXPECT_FALSE(reference->errorView());
    EXPECT_FALSE(reference->items().empty());
    EXPECT_LE(reference->items().size(), content_server::ContestPageServant::kReferenceStories);
}

// Code 41 on an empty page shows nothing; the failed list is not kept, so the page asks again when it is
// shown (the contest page shows every page once when it appears, then the tab).
TEST_F(ContestPageTest, ReferenceCode41ShowsNothingAndTheNextVisitAsksAgain) {
    std::atomic<int> asked{0};
    server_->protocol().handleCommand(536, [&asked](const core::Json&) {
        ++asked;
        return core::Json{{"ret", 41}};
    });
    open(contest(ContestCatalogue::kRunningContest));
    EXPECT_EQ(asked.load(), 1);
    tapTab(3);
    waitForPages();
    auto reference = page->referenceView();
    ASSERT_TRUE(reference);
    EXPECT_EQ(asked.load(), 2);
    EXPECT_FALSE(reference->errorView());
    EXPECT_FALSE(reference->isLoading());
    EXPECT_FALSE(reference->hasOutstandingRequest());
    EXPECT_EQ(reference->numberOfRowsInSection(*reference->tableView(), 0), 0);
}

// A reply without stories is a list like any other: kept, shown as an empty table without a message, and
// not asked for again while the memory cache lives; once it is dropped, the next visit asks again.
TEST_F(ContestPageTest, ReferenceReplyWithoutStoriesIsKeptAndShowsAnEmptyTable) {
    std::atomic<int> asked{0};
    server_->protocol().handleCommand(536, [&asked](const core::Json&) {
        ++asked;
        return core::Json{{"ret", 0}, {"domain", "127.0.0.1"}, {"response", core::Json::object()}};
    });
    open(contest(ContestCatalogue::kRunningContest));
    tapTab(3);
    waitForPages();
    auto reference = page->referenceView();
    ASSERT_TRUE(reference);
    EXPECT_TRUE(reference->items().empty());
    EXPECT_FALSE(reference->errorView());
    EXPECT_FALSE(reference->isLoading()) << "the kept empty list left the waiting ring up";
    EXPECT_EQ(asked.load(), 1);

    // Another contest page of the same contest reads the kept empty list.
    nav->popViewController(false);
    open(contest(ContestCatalogue::kRunningContest));
    tapTab(3);
    waitForPages();
    EXPECT_EQ(asked.load(), 1);
    EXPECT_FALSE(page->referenceView()->errorView());
    EXPECT_FALSE(page->referenceView()->isLoading());

    MWMatchRankDataManager::destroyInstance();
    nav->popViewController(false);
    open(contest(ContestCatalogue::kRunningContest));
    tapTab(3);
    waitForPages();
    EXPECT_EQ(asked.load(), 2);
}

// The newest page shown from the memory cache offers the next page while it holds fewer entries than the
// contest has, as after its first answer; once the next page is in, the cache holds all and the footer goes.
TEST_F(ContestPageTest, TheNewestPageFromTheCacheOffersTheNextPage) {
    open(contest(ContestCatalogue::kRunningContest));
    const auto firstShown = page->newView()->items().size();
    ASSERT_GT(page->newView()->total(), firstShown);
    EXPECT_TRUE(page->newView()->listView()->useFooterRefreshView()) << "after the first answer";
    nav->popViewController(false);
    core::RunLoop::main()->runUntilIdle();

    open(contest(ContestCatalogue::kRunningContest));
    tapTab(1);
    auto newest = page->newView();
    EXPECT_EQ(newest->items().size(), firstShown);
    EXPECT_FALSE(newest->hasOutstandingRequest()) << "a fresh cached page is not asked again";
    ASSERT_TRUE(newest->listView()->useFooterRefreshView()) << "the cached page hides the rest";
    EXPECT_EQ(newest->listView()->footerView()->superview(), newest->listView()->tableView());

    // The footer pulled far enough, page after page, until the last one takes it away.
    for (size_t shown = firstShown; newest->listView()->useFooterRefreshView();) {
        newest->listView()->loadMoreTableFooterDidTriggerRefresh();
        waitForPages();
        ASSERT_GT(newest->items().size(), shown) << "a next page brought nothing";
        shown = newest->items().size();
    }
    EXPECT_EQ(newest->items().size(), newest->total());
    nav->popViewController(false);
    core::RunLoop::main()->runUntilIdle();

    open(contest(ContestCatalogue::kRunningContest));
    tapTab(1);
    EXPECT_EQ(page->newView()->items().size(), page->newView()->total());
    EXPECT_FALSE(page->newView()->listView()->useFooterRefreshView()) << "the cache holds every entry";
}

// The pull-down header's backdrop (tag 9036) lies in the table behind the header and the rows: at rest it
// fills the 50 points above the content (and the list's top offset), pulled further its top follows the
// list down to the content's top.
TEST_F(ContestPageTest, TheHeaderBackdropFollowsTheListPulledDown) {
    struct Case {
        double topOffset;
        double contentOffset;
        double top;
    };
    for (const Case& c : {Case{0, 0, -50}, Case{0, -30, -50}, Case{0, -120, -120}, Case{0, 200, -50},
                          Case{40, -40, -90}, Case{40, -150, -150}}) {
        SCOPED_TRACE(std::to_string(c.topOffset) + " " + std::to_string(c.contentOffset));
        auto total = MWMatchTotalView::initWithFrame(ui::Rect(0, 0, 320, 300), nullptr, c.topOffset);
        auto table = total->listView()->tableView();
        auto backdrop = table->viewWithTag(MWMatchRankPageView::kHeaderBackdropTag);
        ASSERT_TRUE(backdrop);
        EXPECT_EQ(backdrop->superview(), table);
        EXPECT_EQ(table->subviews().front(), backdrop) << "behind the header and the rows";
        table->setContentOffset(ui::Point{0, c.contentOffset});
        EXPECT_DOUBLE_EQ(backdrop->frame().y(), c.top);
        EXPECT_DOUBLE_EQ(backdrop->frame().maxY(), 0);
        EXPECT_DOUBLE_EQ(backdrop->frame().width(), 320);
    }

    // A person's pull on the shown list: released far enough, the list holds open over the refreshing
    // header, and the backdrop stays attached above it.
    open(contest(ContestCatalogue::kRunningContest));
    auto hottest = page->hotView();
    auto backdrop = hottest->headerBackdrop();
    ASSERT_TRUE(backdrop);
    ASSERT_TRUE(ui::TestDriver::drag(hottest->listView()->tableView(), 0, 150));
    const double pulled = hottest->listView()->tableView()->contentOffset().y;
    ASSERT_LT(pulled, -50);
    EXPECT_DOUBLE_EQ(backdrop->frame().y(), pulled);
    EXPECT_DOUBLE_EQ(backdrop->frame().maxY(), 0);
    waitForPages();
}

// Two reference recordings, one after the other: the second tap stops the first row (its button offers to
// play again, its marker goes), and a tap on the playing row pauses it; the next tap resumes it.
TEST_F(ContestPageTest, ASecondReferenceRowStopsTheFirstAndATapOnThePlayingRowPauses) {
    open(contest(ContestCatalogue::kRunningContest));
    tapTab(3);
    waitForPages();
    auto reference = page->referenceView();
    ASSERT_TRUE(reference && reference->items().size() >= 2u);
    reference->tableView()->layoutIfNeeded();
    auto first = reference->cellAtRow(0);
    auto second = reference->cellAtRow(1);
    ASSERT_TRUE(first && second);
    auto manager = reference->playerManager();
    // The recording comes over the loopback (another thread) and plays on the clock.
    auto until = [](const std::function<bool()>& done) {
        return core::RunLoop::main()->runUntil(
            [&] {
                ui::TestDriver::advance(0.1, 0.05);
                return done();
            },
            std::chrono::seconds(20));
    };
    auto playingRow = [&](int row) {
        return until([&] {
            return manager->playerIndex() == row && manager->playerState() == MWGVMatchPlayerManager::Playing;
        });
    };

    ASSERT_TRUE(ui::TestDriver::tap(first->audioView()));
    ASSERT_TRUE(playingRow(0));
    EXPECT_EQ(first->audioState(), MWGVMatchPlayerManager::Playing);
    EXPECT_FALSE(first->playingMarker()->isHidden());

    ASSERT_TRUE(ui::TestDriver::tap(second->audioView()));
    EXPECT_EQ(manager->playerIndex(), 1);
    EXPECT_EQ(first->audioState(), MWGVMatchPlayerManager::Stopped);
    EXPECT_EQ(first->audioView()->playImageName(), "reference_audio_play_btn.png");
    EXPECT_EQ(first->audioView()->accessibilityLabel(), MWHotAudioView::kPlayName);
    EXPECT_TRUE(first->playingMarker()->isHidden());
    ASSERT_TRUE(playingRow(1));
    EXPECT_FALSE(second->playingMarker()->isHidden());
    EXPECT_EQ(second->audioView()->accessibilityLabel(), MWHotAudioView::kPauseName);

    // The playing row's button pauses it: the same player holds, paused, and the row offers to play.
    auto player = manager->matchPlayer();
    ASSERT_TRUE(ui::TestDriver::tap(second->audioView()));
    ASSERT_TRUE(
        until([&] { return second->audioView()->accessibilityLabel() == MWHotAudioView::kPlayName; }));
    EXPECT_EQ(manager->matchPlayer(), player);
    EXPECT_EQ(player->state(), SoundPipe::StatePaused);
    EXPECT_EQ(manager->playerIndex(), 1);
    ASSERT_TRUE(ui::TestDriver::tap(second->audioView()));
    ASSERT_TRUE(playingRow(1));
    EXPECT_EQ(manager->matchPlayer(), player) << "resumed, not started again";

    // The first row, stopped, plays again from its own button.
    ASSERT_TRUE(ui::TestDriver::tap(first->audioView()));
    ASSERT_TRUE(playingRow(0));
    EXPECT_TRUE(second->playingMarker()->isHidden());

    // Another tab stops it; back on this one, the row shows it stopped.
    tapTab(0);
    tapTab(3);
    reference->tableView()->layoutIfNeeded();
    auto shown = reference->cellAtRow(0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->audioState(), MWGVMatchPlayerManager::Stopped);
    EXPECT_TRUE(shown->playingMarker()->isHidden());
    EXPECT_EQ(shown->audioView()->accessibilityLabel(), MWHotAudioView::kPlayName);
    reference->didDisappear();
}

} // namespace
