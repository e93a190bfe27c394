// The baby-show tab and the rank list with the app's real wiring and the local content server: a tile of a
// recordings class opens the entry page as a baby-show entry (its own praise counts; the tab's own flag
// only from the tab) and clears the playing story; a tile of a users class opens the user's page, marked
// as a star page only from the tab.
#include <gtest/gtest.h>

#include "app/account/MWSomebodyHomePageController.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/contest/screens/MWGVBaseCellView.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/player/MWPlayerManager.h"
#include "app/shell/MWAppWiring.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testing/content-server/ContestCatalogue.h"

namespace {

using content_server::ContestCatalogue;

class BabyShowHandOffsTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        MWAppWiring::installAll();
        GWStore::init();
        ASSERT_TRUE(BGVCacheHelper::clearCache().ok());
        BGVCacheHelper::forgetMemoryCopy();
        server_->protocol().reset();
        tab = std::make_shared<MWBabyShowViewController>();
        window = std::make_shared<ui::Window>();
        nav = ui::NavigationController::create(tab);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        core::RunLoop::main()->runUntilIdle();
        ASSERT_TRUE(
            core::RunLoop::main()->runUntil([&] { return !tab->isRequesting(); }, std::chrono::seconds(20)));
        core::RunLoop::main()->runUntilIdle();
    }
    void TearDown() override {
        // Pushes and pops are animated: let them end, so no animation keeps the screens (and the tab's
        // observers) alive into the next case.
        nav->popToRootViewController(false);
        advance(1);
        nav.reset();
        tab.reset();
        window.reset();
        BGVCacheHelper::forgetMemoryCopy();
        CommandServerTest::TearDown();
    }
    std::shared_ptr<MWRankClassMetaData> tabClass(int32_t id) const {
        for (const auto& c : tab->classes())
            if (c->baseID == id) return c;
        return nullptr;
    }
    // The tab's tap on the tile of `entry` in the row of `rankClass`.
    void tapTabTile(const std::shared_ptr<MWRankClassMetaData>& rankClass,
                    const std::shared_ptr<MWGVMetaData>& entry) {
        auto row = MWBabyshowHomeCell::create("CELL_ID");
        row->setCellData(rankClass);
        tab->cell(*row, entry);
        core::RunLoop::main()->runUntilIdle();
    }
    std::shared_ptr<MWRankListController>
    openRankList(const std::shared_ptr<MWRankClassMetaData>& rankClass) {
        tab->onClickMore(rankClass);
        auto list = std::dynamic_pointer_cast<MWRankListController>(nav->topViewController());
        EXPECT_TRUE(list);
        if (!list) return nullptr;
        EXPECT_TRUE(
            core::RunLoop::main()->runUntil([&] { return !list->isRequesting(); }, std::chrono::seconds(20)));
        core::RunLoop::main()->runUntilIdle();
        return list;
    }
    static void tapRankListEntry(MWRankListController& list, size_t index) {
        auto tile = MWGVBaseCellView::create<MWGVBaseCellView>(ui::Rect(0, 0, 106, 106));
        tile->setData(list.entries().at(index));
        list.onClickCellView(tile);
        core::RunLoop::main()->runUntilIdle();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<MWBabyShowViewController> tab;
};

TEST_F(BabyShowHandOffsTest, RecordingTilesOpenTheEntryPageAsBabyShowEntries) {
    auto recommended = tabClass(ContestCatalogue::kRecommendClass);
    ASSERT_TRUE(recommended);
    ASSERT_GE(recommended->storyChildren.size(), 2u);

    MWPlayerManager::sharedInstance()->setPlayingStoryId(std::string("200001"));
    tapTabTile(recommended, recommended->storyChildren[1]);
    auto page = std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->recordIndex(), 1);
    EXPECT_TRUE(page->isActivity()) << "a baby-show entry shows its own praise";
    EXPECT_TRUE(page->isGoogSoundHomePage()) << "opened from the tab itself";
    EXPECT_FALSE(MWPlayerManager::sharedInstance()->playingStoryId()) << "the playing story is cleared";
    nav->popToRootViewController(false);
    core::RunLoop::main()->runUntilIdle();

    // From the class's rank list: the same page, without the tab's flag.
    auto list = openRankList(recommended);
    ASSERT_TRUE(list);
    ASSERT_GE(list->entries().size(), 3u);
    MWPlayerManager::sharedInstance()->setPlayingStoryId(std::string("200001"));
    tapRankListEntry(*list, 2);
    page = std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->recordIndex(), 2);
    EXPECT_TRUE(page->isActivity());
    EXPECT_FALSE(page->isGoogSoundHomePage()) << "the rank list does not mark the tab's page";
    EXPECT_FALSE(MWPlayerManager::sharedInstance()->playingStoryId());
}

TEST_F(BabyShowHandOffsTest, UserTilesOpenTheUserPageAStarPageOnlyFromTheTab) {
    auto users = tabClass(ContestCatalogue::kUserClass);
    ASSERT_TRUE(users);
    ASSERT_EQ(users->ctype, 2);
    ASSERT_FALSE(users->storyChildren.empty());

    tapTabTile(users, users->storyChildren[0]);
    auto star = std::dynamic_pointer_cast<MWSomebodyHomePageController>(nav->topViewController());
    ASSERT_TRUE(star);
    EXPECT_EQ(static_cast<int64_t>(star->userId()), users->storyChildren[0]->authorID);
    EXPECT_TRUE(star->isStar());
    nav->popToRootViewController(false);
    core::RunLoop::main()->runUntilIdle();

    auto list = openRankList(users);
    ASSERT_TRUE(list);
    ASSERT_FALSE(list->entries().empty());
    tapRankListEntry(*list, 0);
    auto plain = std::dynamic_pointer_cast<MWSomebodyHomePageController>(nav->topViewController());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isStar());
}

} // namespace
