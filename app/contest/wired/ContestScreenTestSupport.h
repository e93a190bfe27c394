#pragma once
// Test support for the contest screens: the fixture of a screen shown against the local content server
// (a window, a navigation controller, the screen hooks and the server's answers back to the samples after
// each case), the same over an empty contest cache with the entry taps recorded, and the tiles' fixture in
// which picture requests are made but none leaves the machine.
//
//     class RankListScreenTest : public contest_test::CachedContestScreenTest<MWRankListController> {};
//     show(std::make_shared<ui::ViewController>());   // window and navigation; push the screen on it
//     waitForAnswer();                                // the screen's request answered
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/GWStore.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace contest_test {

// A contest screen of class `Screen` against the content server.
template <class Screen> class ContestScreenTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
    }
    void TearDown() override {
        screen.reset();
        nav.reset();
        window.reset();
        MWContestScreenHooks::shared() = MWContestScreenHooks();
        server_->protocol().reset();
        forgetCaches();
        CommandServerTest::TearDown();
    }
    // What a fixture below drops after the server's answers and before the home goes.
    virtual void forgetCaches() {}
    // A key window whose navigation controller starts at `root`.
    void show(const std::shared_ptr<ui::ViewController>& root) {
        window = std::make_shared<ui::Window>();
        nav = ui::NavigationController::create(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<Screen> screen;
};

// The same over an empty contest cache; an entry tapped is recorded in `played` (its record id) instead of
// opening the entry's play page.
template <class Screen> class CachedContestScreenTest : public ContestScreenTest<Screen> {
protected:
    void SetUp() override {
        ContestScreenTest<Screen>::SetUp();
        GWStore::init();
        ASSERT_TRUE(BGVCacheHelper::clearCache().ok());
        BGVCacheHelper::forgetMemoryCopy();
        played.clear();
        MWContestScreenHooks::shared().playEntries = [this](ui::NavigationController&,
                                                            const MWEntryPlayRequest& r) {
            played.push_back(r.playList.at(static_cast<size_t>(r.recordIndex))->recordID);
        };
    }
    void forgetCaches() override { BGVCacheHelper::forgetMemoryCopy(); }
    // Runs the main loop until the screen's request is answered (bounded), then what the answer posted.
    void waitForAnswer() {
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !this->screen->isRequesting(); },
                                                    std::chrono::seconds(20)));
        core::RunLoop::main()->runUntilIdle();
    }

    std::vector<int32_t> played;
};

// Tiles and cells: their picture requests are made, suspended, and dropped after each case.
class SuspendedPicturesTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        net::ImageRequestQueue::resetShared();
        // Requests are made but none leaves the machine.
        net::ImageRequestQueue::shared()->setSuspended(true);
    }
    void TearDown() override {
        net::ImageRequestQueue::resetShared();
        ui::UiTest::TearDown();
    }
};

} // namespace contest_test
