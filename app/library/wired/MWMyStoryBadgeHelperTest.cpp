#include "app/library/MWMyStoryBadgeHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/core/UserDefaults.h"

namespace mw_badge_helper_test {

using Badge = MWMyStoryBadgeHelper;

class MWMyStoryBadgeHelperTest : public MWFoundationTestHome {
protected:
    void SetUp() override {
        installFoundationHooks(); // the update offer reads the check-in
        MWCheckinManager::destroyInstance();
        core::files::createFolders(core::AppFolders::documents());
        core::files::createFolders(core::AppFolders::preferences());
    }
    void TearDown() override {
        core::RunLoop::main()->clear();
        MWCheckinManager::destroyInstance();
    }

    // Counts the dot's two notifications and notes whether each arrived on the main thread.
    struct DotWatcher {
        int shown = 0, hidden = 0;
        bool allOnMain = true;
        core::ObserverToken showToken, hideToken;
        DotWatcher() {
            auto& c = core::NotificationCenter::defaultCenter();
            showToken = c.addObserver(Badge::kShowMineBadgeIconNotification, [this](const auto&) {
                ++shown;
                allOnMain = allOnMain && core::isMainThread();
            });
            hideToken = c.addObserver(Badge::kHideMineBadgeIconNotification, [this](const auto&) {
                ++hidden;
                allOnMain = allOnMain && core::isMainThread();
            });
        }
    };

    // No source has news: counters at 0, no mark files, no update offered.
    static void clearAllSources() {
        for (const char* key : {"localBadgeCount", "localVideoBadgeCount", "downloadingBadgeCount",
                                "downloadingVideoBadgeCount"})
            MWUserDefaults::setInteger(0, key);
        core::files::remove(Badge::newAddedFavoriteStoryFile());
        core::files::remove(Badge::newAddedCustomListsFile());
        MWCheckinManager::destroyInstance();
    }

    static void writeMarks(const std::string& path, const core::Json& array) {
        ASSERT_TRUE(Badge::writeMarkList(path, array));
    }
};

TEST_F(MWMyStoryBadgeHelperTest, DownloadingCountLeavesVideosOutWhileVideoIsOff) {
    Badge::addDownloadingBadgeCounts(2); // two audio stories
    Badge::addDownloadingBadgeCounts(1); // and a video
    Badge::addDownloadingVideoBadgeCounts(1);

    MWUserDefaults::setBool(false, "videoEnable");
    EXPECT_EQ(Badge::returnDownloadingBadgeCounts(), 2);
    MWUserDefaults::setBool(true, "videoEnable");
    EXPECT_EQ(Badge::returnDownloadingBadgeCounts(), 3);

    // Opening the downloading list with video off clears the total only: the next read is negative.
    MWUserDefaults::setBool(false, "videoEnable");
    Badge::recordDownloadingCounts(0);
    EXPECT_EQ(MWUserDefaults::downloadingVideoBadgeCounts(), 1);
    EXPECT_EQ(Badge::returnDownloadingBadgeCounts(), -1);
}

TEST_F(MWMyStoryBadgeHelperTest, CountersMoveAndNeverDecreaseBelowZero) {
    Badge::increaseLocalBadgeCounts();
    Badge::increaseLocalBadgeCounts();
    Badge::increaseLocalVideoBadgeCounts();
    EXPECT_EQ(Badge::returnLocalBadgeCounts(), 2);
    EXPECT_EQ(Badge::returnLocalVideoBadgeCounts(), 1);
    EXPECT_EQ(MWUserDefaults::localBadgeCounts(), 2); // the same settings keys the "My" tab reads

    Badge::addDownloadingBadgeCounts(1);
    Badge::decreaseDownloadingBadgeCounts();
    Badge::decreaseDownloadingBadgeCounts();
    Badge::decreaseDownloadingVideoBadgeCounts();
    EXPECT_EQ(MWUserDefaults::downloadingBadgeCounts(), 0);
    EXPECT_EQ(MWUserDefaults::downloadingVideoBadgeCounts(), 0);

    Badge::recordLocalBadgeCounts(0);
    Badge::recordLocalVideoBadgeCounts(5);
    EXPECT_EQ(Badge::returnLocalBadgeCounts(), 0);
    EXPECT_EQ(Badge::returnLocalVideoBadgeCounts(), 5);
}

// The engine raises the local counters on the work queue while screens raise the downloading counter on
// the main thread: no increment may be lost.
TEST_F(MWMyStoryBadgeHelperTest, CountersUpdatedFromSeveralThreadsLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kEach = 1500;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < kEach; ++i) {
                Badge::addDownloadingBadgeCounts(1);
                Badge::increaseLocalBadgeCounts();
                if (i % 3 == 0) Badge::decreaseDownloadingBadgeCounts();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Badge::returnLocalBadgeCounts(), kThreads * kEach);
    EXPECT_EQ(MWUserDefaults::downloadingBadgeCounts(), kThreads * (kEach - kEach / 3));
}

// A step of a counter is read at once but costs no save of its own (a download queue makes one or two a
// story); a step kCounterSaveInterval after the last one that saved asks for a save, and takes the
// waiting steps along; a record, saveCounters() and a relaunch (the shell's quit) write them too.
TEST_F(MWMyStoryBadgeHelperTest, CounterStepsWaitForTheNextSaveButAreNeverLostByAQuit) {
    auto onDisk = [](const char* key) -> int64_t {
        auto file = core::PropertyList::read(core::UserDefaults::standard()->path());
        return file && file->contains(key) ? (*file)[key].get<int64_t>() : -1;
    };
    auto loop = core::RunLoop::main();
    clearAllSources();
    Badge::increaseLocalBadgeCounts(); // may save: the first step in a while does
    loop->runUntilIdle();
    Badge::saveCounters();
    ASSERT_EQ(onDisk("localBadgeCount"), 1);

    for (int i = 0; i < 5; ++i) {
        Badge::increaseLocalBadgeCounts();
        Badge::addDownloadingBadgeCounts(1);
        loop->runUntilIdle();
    }
    EXPECT_EQ(Badge::returnLocalBadgeCounts(), 6) << "read at once";
    EXPECT_EQ(onDisk("localBadgeCount"), 1) << "five turns of steps, no save: a kill here loses them";

    clock_.advance(Badge::kCounterSaveInterval);
    Badge::decreaseDownloadingBadgeCounts();
    loop->runUntilIdle();
    EXPECT_EQ(onDisk("localBadgeCount"), 6) << "the step that asked took the waiting ones along";
    EXPECT_EQ(onDisk("downloadingBadgeCount"), 4);

    Badge::increaseLocalBadgeCounts();
    loop->runUntilIdle();
    EXPECT_EQ(onDisk("localBadgeCount"), 6);
    Badge::recordDownloadingCounts(0); // a list opened
    loop->runUntilIdle();
    EXPECT_EQ(onDisk("localBadgeCount"), 7);
    EXPECT_EQ(onDisk("downloadingBadgeCount"), 0);

    Badge::increaseLocalVideoBadgeCounts();
    Badge::saveCounters(); // the download engine's queue has run dry
    EXPECT_EQ(onDisk("localVideoBadgeCount"), 1);

    Badge::increaseLocalBadgeCounts();
    reopen(); // quit and launch again
    EXPECT_EQ(Badge::returnLocalBadgeCounts(), 8);
}

TEST_F(MWMyStoryBadgeHelperTest, DotNotificationsReachTheMainThreadWhoeverRaisesThem) {
    DotWatcher watcher;
    std::thread worker([] {
        Badge::showMineUpdate();
        Badge::hideMineUpdate();
    });
    worker.join();
    // The flag is written at once; the notifications wait for the main loop.
    EXPECT_EQ(watcher.shown, 0);
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return watcher.hidden == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(watcher.shown, 1);
    EXPECT_TRUE(watcher.allOnMain);
    EXPECT_FALSE(MWUserDefaults::shouldShowNeedUpdateFlagInTabBar());
}

// Hiding the dot after one source ran out of news must not hide the news of another source.
TEST_F(MWMyStoryBadgeHelperTest, HideKeepsTheDotWhileAnySourceStillHasNews) {
    struct Case {
        const char* name;
        std::function<void()> makeNews;
    };
    const std::vector<Case> cases = {
        {"list marks", [] { writeMarks(Badge::newAddedCustomListsFile(), core::Json::array({"睡前"})); }},
        {"favourite marks", [] { writeMarks(Badge::newAddedFavoriteStoryFile(), core::Json::array({7})); }},
        {"local audio", [] { Badge::increaseLocalBadgeCounts(); }},
        {"local video",
         [] {
             MWUserDefaults::setBool(true, "videoEnable");
             Badge::increaseLocalVideoBadgeCounts();
         }},
        {"downloading", [] { Badge::addDownloadingBadgeCounts(1); }},
        {"app update", [] { MWCheckinManager::shareInstance()->updateTypeValue = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearAllSources();
        c.makeNews();
        DotWatcher watcher;
        Badge::showMineUpdate();
        Badge::hideMineUpdate();
        core::RunLoop::main()->runUntilIdle();
        EXPECT_TRUE(MWUserDefaults::shouldShowNeedUpdateFlagInTabBar());
        EXPECT_EQ(watcher.hidden, 0);
    }

    // With nothing new anywhere (a video count while videos are off counts as nothing) the dot goes.
    clearAllSources();
    MWUserDefaults::setBool(false, "videoEnable");
    Badge::increaseLocalVideoBadgeCounts();
    Badge::addDownloadingBadgeCounts(1);
    Badge::addDownloadingVideoBadgeCounts(1);
    writeMarks(Badge::newAddedCustomListsFile(), core::Json::array());
    DotWatcher watcher;
    Badge::showMineUpdate();
    Badge::hideMineUpdate();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(MWUserDefaults::shouldShowNeedUpdateFlagInTabBar());
    EXPECT_EQ(watcher.hidden, 1);
}

// A removal that asks for the hide before it writes the emptied mark file, in the same main-loop turn:
// the decision sees the file as the turn leaves it.
TEST_F(MWMyStoryBadgeHelperTest, HideDecidesOnTheSourcesAsTheTurnLeavesThem) {
    const std::string favourites = Badge::newAddedFavoriteStoryFile();
    writeMarks(favourites, core::Json::array({7, 7}));
    Badge::showMineUpdate();
    DotWatcher watcher;
    core::RunLoop::main()->post([favourites] {
        Badge::hideMineUpdate();
        writeMarks(favourites, core::Json::array());
    });
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(MWUserDefaults::shouldShowNeedUpdateFlagInTabBar());
    EXPECT_EQ(watcher.hidden, 1);
    EXPECT_TRUE(watcher.allOnMain);
}

TEST_F(MWMyStoryBadgeHelperTest, ResetEmptiesReadableMarkFilesAndLeavesOthersAlone) {
    const std::string favourites = Badge::newAddedFavoriteStoryFile();
    const std::string lists = Badge::newAddedCustomListsFile();
    EXPECT_EQ(favourites, core::AppFolders::documents() + "/NEW_MYFAVORITE.plist");
    EXPECT_EQ(lists, core::AppFolders::documents() + "/new_customlists.plist");

    // Missing: stays missing, reads as an empty list.
    Badge::resetNewAddedFavoriteStories();
    EXPECT_FALSE(core::files::exists(favourites));
    EXPECT_EQ(Badge::readMarkList(favourites), core::Json::array());

    // An array (written as XML, as the platform's array writer does) is written back empty.
    writeMarks(favourites, core::Json::array({3, 3, 9}));
    auto bytes = core::files::readAll(favourites);
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("<plist"), std::string::npos);
    Badge::resetNewAddedFavoriteStories();
    EXPECT_EQ(Badge::readMarkList(favourites), core::Json::array());

    // Unreadable or not an array: untouched, and reads as nothing.
    const std::vector<std::string> bad = {"not a property list",
                                          "<?xml version=\"1.0\"?><plist><dict/></plist>"};
    for (const auto& content : bad) {
        ASSERT_TRUE(core::files::writeAtomically(lists, content).ok());
        Badge::resetNewCustomLists();
        EXPECT_EQ(core::files::readAll(lists), content);
        EXPECT_FALSE(Badge::readMarkList(lists));
    }
}

} // namespace mw_badge_helper_test
