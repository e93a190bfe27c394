// The activity zone against the local content server: the first answer is written to the file, a repeated
// stamp changes nothing, a new empty list shows its text, the file's list shows at once, and failures never
// leave the screen waiting.
#include <gtest/gtest.h>

#include "app/contest/screens/MWActivityZoneController.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/contest/wired/ContestScreenTestSupport.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

class ActivityZoneTest : public contest_test::ContestScreenTest<MWActivityZoneController> {
protected:
    void SetUp() override {
        ContestScreenTest::SetUp();
        stamps.clear();
    }
    // Answers 427 with `items` under `stamp` (a return code instead when `ret` is not 0) and records the
    // stamps the requests carried.
    void answer(int stamp, core::Json items, int ret = 0) {
        server_->protocol().handleCommand(427, [this, stamp, items, ret](const core::Json& envelope) {
            {
                std::lock_guard<std::mutex> lock(stampsLock);
                stamps.push_back(envelope.value("stamp", core::Json(-1)));
            }
            if (ret != 0) return core::Json{{"ret", ret}};
            return core::Json{{"ret", 0},
                              {"stamp", stamp},
                              {"response", {{"itemlist", items}, {"del", core::Json::array()}}}};
        });
    }
    static core::Json activity(int id, int hot) {
        return {{"id", id},
                {"type", 3},
                {"title", "Activity " + std::to_string(id)},
                {"hot", hot},
                {"btime", 1398916800.0},
                {"etime", 1399916800.0},
                {"desc", "Tell a story"},
                {"img", "http://127.0.0.1:9/p.png"},
                {"cmd", "http://h/a"}};
    }
    void openScreen() {
        screen = MWActivityZoneController::initWithColor(ui::Color::rgb(200, 100, 50));
        screen->setTheTitle("活动专区");
        show(std::make_shared<ui::ViewController>());
        nav->pushViewController(screen, false);
        core::RunLoop::main()->runUntilIdle();
        // Every answer (a list, a repeated stamp, a failure) releases the zone action.
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !screen->currentAction(); },
                                                    std::chrono::seconds(20)));
        core::RunLoop::main()->runUntilIdle();
    }
    void closeScreen() {
        screen.reset();
        nav.reset();
        window.reset();
    }
    std::shared_ptr<MWEmptyView> emptyView() const {
        return std::dynamic_pointer_cast<MWEmptyView>(
            screen->view()->viewWithTag(MWBaseActionViewController::kEmptyViewTag));
    }

    std::mutex stampsLock;
    std::vector<core::Json> stamps;
};

TEST_F(ActivityZoneTest, FirstAnswerIsStoredAndShownAgainFromTheFile) {
    answer(7, {activity(1, 1), activity(2, 0)});
    openScreen();
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0], 0) << "no file: stamp 0";
    ASSERT_EQ(screen->itemArray().size(), 2u);
    EXPECT_FALSE(screen->waitingView());
    auto row =
        std::dynamic_pointer_cast<MWActivityZoneCell>(screen->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel()->text(), "Activity 2");
    EXPECT_TRUE(row->hotMark()->isHidden()) << "hot 0: no hot mark";
    // A touched row highlights its card's arrow and hot mark and dims its picture, and lets go again.
    row->setHighlighted(true, false);
    EXPECT_TRUE(row->detailArrow()->isHighlighted());
    EXPECT_TRUE(row->hotMark()->isHighlighted());
    EXPECT_EQ(row->picture()->alpha(), 0.5);
    row->setHighlighted(false, false);
    EXPECT_FALSE(row->detailArrow()->isHighlighted());
    EXPECT_EQ(row->picture()->alpha(), 1.0);

    auto stored = MWActivityZoneAction::readActivityDataFromLocalPlist();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->ID, 1);
    EXPECT_EQ(stored[0]->title, "Activity 1");
    EXPECT_EQ(stored[0]->hot, 1);
    EXPECT_EQ(stored[0]->beginTime, 1398916800.0);
    EXPECT_FALSE(stored[0]->runUrl) << "the address is not kept in the file";
    closeScreen();

    // The same stamp again: the file's list shows at once and nothing changes; a row opens its detail page.
    std::vector<int32_t> opened;
    MWContestScreenHooks::shared().openActivityDetail =
        [&opened](ui::NavigationController&, const std::shared_ptr<MWBusinessData>& item) {
            opened.push_back(item->ID);
        };
    answer(7, core::Json::array({activity(9, 0)}));
    openScreen();
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[1], 7);
    ASSERT_EQ(screen->itemArray().size(), 2u);
    EXPECT_FALSE(screen->waitingView());
    EXPECT_EQ(MWActivityZoneAction::readActivityDataFromLocalPlist().size(), 2u);
    screen->didSelectedAtObject(screen->itemArray()[0]);
    EXPECT_EQ(opened, std::vector<int32_t>{1});
}

TEST_F(ActivityZoneTest, NewEmptyListShowsItsTextAndFailuresEndTheWaiting) {
    answer(8, core::Json::array());
    openScreen();
    auto empty = emptyView();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->emptyTextlabel()->text(), MWActivityZoneController::kEmptyText);
    auto file = MWUtilityClass::readPlistFileWithPath(MWActivityZoneAction::kFileName, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["activities"], core::Json::array());
    EXPECT_EQ((*file)["stamp"], 8.0);
    closeScreen();

    // The same stamp with nothing stored: not left waiting, the empty text again.
    answer(8, core::Json::array());
    openScreen();
    EXPECT_FALSE(screen->waitingView());
    ASSERT_TRUE(emptyView());
    EXPECT_EQ(emptyView()->emptyTextlabel()->text(), MWActivityZoneController::kEmptyText);
    closeScreen();

    // A failure with nothing cached: the retry view; a tap asks again and the new list shows.
    answer(0, nullptr, 5);
    openScreen();
    EXPECT_FALSE(screen->waitingView());
    ASSERT_TRUE(emptyView());
    EXPECT_EQ(emptyView()->emptyTextlabel()->text(), MWActivityZoneController::kLoadFailedText);
    answer(9, core::Json::array({activity(3, 1)}));
    screen->touchEmptyView();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return screen->itemArray().size() == 1u; },
                                                std::chrono::seconds(20)));
    EXPECT_FALSE(emptyView());
    EXPECT_FALSE(screen->waitingView());
}

} // namespace
