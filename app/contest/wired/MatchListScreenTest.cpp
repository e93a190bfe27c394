// The contest list screen against the local content server: rows in the server's order, the page a
// contest opens by its begin time, and the views for empty and failed answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/screens/MWMatchViewController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/player/MWPlayerHelper.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

class MatchListScreenTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        GWStore::init();
        BGVCacheHelper::forgetMemoryCopy();
        server_->protocol().reset();
        opened.clear();
        MWMatchViewController::openDetailPage() = [this](const std::shared_ptr<MWMatchData>& m) {
            opened.push_back("detail " + std::to_string(m->ID));
            return std::shared_ptr<ui::ViewController>();
        };
        MWMatchViewController::openContestPage() = [this](const std::shared_ptr<MWMatchData>& m) {
            opened.push_back("contest " + std::to_string(m->ID));
            return std::shared_ptr<ui::ViewController>();
        };
    }
    void TearDown() override {
        screen.reset();
        nav.reset();
        window.reset();
        MWMatchViewController::openDetailPage() = nullptr;
        MWMatchViewController::openContestPage() = nullptr;
        server_->protocol().reset();
        BGVCacheHelper::forgetMemoryCopy();
        CommandServerTest::TearDown();
    }
    // Pushes the screen on the selected tab and waits until its list request has answered.
    void openScreen() {
        screen = std::make_shared<MWMatchViewController>();
        if (!nav) {
            window = std::make_shared<ui::Window>();
            nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
            window->setRootViewController(nav);
            window->makeKeyAndVisible();
        }
        nav->pushViewController(screen, false);
        core::RunLoop::main()->runUntilIdle();
        ASSERT_TRUE(screen->listView());
        ASSERT_TRUE(core::RunLoop::main()->runUntil(
            [&] { return !screen->listView()->hasOutstandingRequest(); }, std::chrono::seconds(20)));
        core::RunLoop::main()->runUntilIdle();
    }
    std::vector<std::shared_ptr<MWGVMatchCell>> rows() {
        std::vector<std::shared_ptr<MWGVMatchCell>> cells;
        for (auto& cell : screen->listView()->tableView()->visibleCells()) {
            if (auto row = std::dynamic_pointer_cast<MWGVMatchCell>(cell)) {
                cells.push_back(row);
            }
        }
        return cells;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<MWMatchViewController> screen;
    std::vector<std::string> opened;
};

TEST_F(MatchListScreenTest, EmptyCacheAsksAtOnceAndRowsOpenThePageByBeginTime) {
    openScreen();
    auto list = screen->listView();
    EXPECT_FALSE(list->isWaiting());
    EXPECT_FALSE(list->emptyView());
    ASSERT_EQ(list->matches().size(), 3u);
    auto cells = rows();
    ASSERT_GE(cells.size(), 3u);
    EXPECT_EQ(cells[0]->introduceLabel()->text(), "第1届春天的故事会");
    EXPECT_FALSE(cells[0]->audioView()->isHidden());
    EXPECT_EQ(cells[0]->audioView()->lengthLabel()->text(), "12\"");

    // Running and ended contests open the contest page; the one to come its detail page.
    for (int row : {0, 1, 2}) {
        ui::TestDriver::selectRow(list->tableView(), ui::IndexPath{0, row});
        nav->popToViewController(screen, false);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"contest 101", "contest 102", "detail 103"}));
}

TEST_F(MatchListScreenTest, EmptyAndFailedAnswers) {
    struct Case {
        core::Json answer;
        std::string text;
        bool tappable;
    };
    for (const auto& c :
         {Case{{{"ret", 0}, {"itemlist", core::Json::array()}}, MWGVMatchView::kNoMatchText, false},
          Case{{{"ret", 5}}, MWGVMatchView::kLoadFailedText, true}}) {
        server_->protocol().handleCommand(514, [answer = c.answer](const core::Json&) { return answer; });
        openScreen();
        auto empty = screen->listView()->emptyView();
        ASSERT_TRUE(empty) << c.text;
        EXPECT_EQ(empty->emptyTextlabel()->text(), c.text);
        EXPECT_EQ(!empty->gestureRecognizers().empty(), c.tappable);
        EXPECT_TRUE(screen->listView()->matches().empty());
        nav->popViewController(false);
        screen.reset();
        BGVCacheHelper::forgetMemoryCopy();
    }

    // A tap on the retry view asks again; the sample list now answers.
    server_->protocol().handleCommand(514, [](const core::Json&) { return core::Json{{"ret", 5}}; });
    openScreen();
    server_->protocol().reset();
    screen->listView()->touchEmptyView();
    EXPECT_TRUE(screen->listView()->isWaiting());
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !screen->listView()->hasOutstandingRequest(); },
                                                std::chrono::seconds(20)));
    EXPECT_EQ(screen->listView()->matches().size(), 3u);
    EXPECT_FALSE(screen->listView()->emptyView());
}

TEST_F(MatchListScreenTest, FailedRefreshKeepsTheShownContests) {
    openScreen();
    ASSERT_EQ(screen->listView()->matches().size(), 3u);
    server_->protocol().handleCommand(514, [](const core::Json&) { return core::Json{{"ret", 5}}; });
    screen->listView()->sendMatchListRequest();
    EXPECT_FALSE(screen->listView()->isWaiting());
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !screen->listView()->hasOutstandingRequest(); },
                                                std::chrono::seconds(20)));
    EXPECT_EQ(screen->listView()->matches().size(), 3u);
    EXPECT_FALSE(screen->listView()->emptyView());
}

TEST_F(MatchListScreenTest, IntroductionButtonOnlyForAnOpenableAddress) {
    struct Case {
        std::optional<std::string> url;
        bool shown;
    };
    for (const auto& c : {Case{std::nullopt, false}, Case{"", false}, Case{"/local/file.mp3", false},
                          Case{"http://h/a.mp3", true}, Case{"https://h/a.mp3", true}}) {
        EXPECT_EQ(MWGVMatchCell::canOpenURL(c.url), c.shown) << c.url.value_or("(none)");
    }
}

// A row's introduction button plays through the list's own player; a second row's stops the first.
TEST_F(MatchListScreenTest, IntroductionButtonPlaysTheRowAndAnotherRowStopsIt) {
    openScreen();
    auto shown = rows();
    ASSERT_GE(shown.size(), 2u);
    ASSERT_FALSE(shown[0]->audioView()->isHidden()) << "the server's contests have a spoken introduction";
    const auto started = [](const std::shared_ptr<MWGVMatchCell>& row) {
        return row->audioState() == 1 || row->audioState() == 2;
    };
    ASSERT_TRUE(ui::TestDriver::tap(shown[0]->audioView()));
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return started(rows()[0]); }, std::chrono::seconds(20)));
    ASSERT_TRUE(ui::TestDriver::tap(rows()[1]->audioView()));
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return started(rows()[1]); }, std::chrono::seconds(20)));
    EXPECT_EQ(rows()[0]->audioState(), 4);
    screen->listView()->mpmStop();
    EXPECT_EQ(rows()[1]->audioState(), 4);
}

// The list asks again every half hour while it exists, without a waiting view over the contests it shows;
// opening a contest cancels a request still on its way, whose answer then changes nothing.
TEST_F(MatchListScreenTest, HalfHourlyRefreshAndOpeningAContestCancelsTheRequest) {
    openScreen();
    auto list = screen->listView();
    ASSERT_EQ(list->matches().size(), 3u);
    auto asked = std::make_shared<std::atomic<int>>(0);
    const core::Json answer{
        {"ret", 0},
        {"response",
         {{"total", 1}, {"itemlist", core::Json::array({{{"id", 7}, {"begin", 1}, {"end", 2}}})}}}};
    // The server holds each answer until the test has looked at the request on its way (the clock's steps
    // run the main loop, which would otherwise take a quick answer in the same step).
    auto gate = std::make_shared<std::promise<void>>();
    auto answered = gate->get_future().share();
    server_->protocol().handleCommand(514, [asked, answer, answered](const core::Json&) {
        ++*asked;
        answered.wait_for(std::chrono::seconds(20));
        return answer;
    });

    ui::TestDriver::advance(MWGVMatchView::kRefreshInterval - 1, 10);
    EXPECT_FALSE(list->hasOutstandingRequest()) << "no tick before half an hour";
    ui::TestDriver::advance(1, 0.5);
    ASSERT_TRUE(list->hasOutstandingRequest());
    EXPECT_FALSE(list->isWaiting()) << "contests are shown: no waiting view over them";
    gate->set_value();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !list->hasOutstandingRequest(); },
                                                std::chrono::seconds(20)));
    EXPECT_EQ(asked->load(), 1);
    ASSERT_EQ(list->matches().size(), 1u);
    EXPECT_EQ(list->matches()[0]->ID, 7);

    // The next tick's request is cancelled by opening the contest: no answer replaces the list.
    auto held = std::make_shared<std::promise<void>>();
    auto released = held->get_future().share();
    server_->protocol().handleCommand(514, [released](const core::Json&) {
        released.wait_for(std::chrono::seconds(20));
        return core::Json{{"ret", 0}, {"response", {{"total", 0}, {"itemlist", core::Json::array()}}}};
    });
    ui::TestDriver::advance(MWGVMatchView::kRefreshInterval, 10);
    ASSERT_TRUE(list->hasOutstandingRequest());
    ui::TestDriver::selectRow(list->tableView(), ui::IndexPath{0, 0});
    EXPECT_FALSE(list->hasOutstandingRequest());
    held->set_value();
    EXPECT_EQ(opened, (std::vector<std::string>{"contest 7"}));
    ui::TestDriver::advance(1, 0.1);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(list->matches().size(), 1u);
    EXPECT_FALSE(list->emptyView());
}

// Each row's introduction button answers to its own name (every button shows the same kind of length);
// starting an introduction stops live radio, pausing it does not ask again.
TEST_F(MatchListScreenTest, EachIntroductionButtonByNameAndPlayingStopsLiveRadio) {
    openScreen();
    int stops = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kMWNewRadioStopNotification, [&](const core::Notification&) { ++stops; });
    auto shown = rows();
    ASSERT_GE(shown.size(), 2u);
    const std::string name = std::string(MWGVMatchCell::kIntroductionButtonName) + "第2届冬日童话朗读赛";
    auto button = ui::TestDriver::findView(name);
    ASSERT_TRUE(button);
    EXPECT_EQ(button, shown[1]->audioView());
    ASSERT_TRUE(ui::TestDriver::tap(button));
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(shown[1]->audioView()->isPlaying());
    EXPECT_FALSE(shown[0]->audioView()->isPlaying());
    ASSERT_TRUE(ui::TestDriver::tap(button));
    EXPECT_EQ(stops, 1);
    screen->listView()->mpmStop();
}

// The pushed list has a way back, and its table fits the screen's content area, so that a long list can
// scroll its last rows into the window.
TEST_F(MatchListScreenTest, TheListHasABackArrowAndItsTableFitsTheScreen) {
    openScreen();
    const auto listFrame = screen->listView()->bounds();
    EXPECT_EQ(screen->listView()->tableView()->frame().height(), listFrame.height());
    EXPECT_LE(screen->listView()->frame().height(), screen->view()->bounds().height());
    ASSERT_TRUE(screen->leftItemButton());
    ASSERT_TRUE(ui::TestDriver::tap(screen->leftItemButton()));
    core::RunLoop::main()->runUntilIdle();
    ui::TestDriver::advance(1.0);
    EXPECT_NE(nav->topViewController(), screen);
}

} // namespace
