// The normal playing screen's story library: the real start-up sets every slot, and the screen's
// favourite and download buttons reach the library's managers through them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/player/MWNormalPlayingViewController.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace {

using Screen = MWNormalPlayingViewController;
using PlayingScreenHooksTest = ShellTest;

TEST_F(PlayingScreenHooksTest, TheStartUpSetsTheStoryLibraryAndItAnswersFromTheManagers) {
    Screen::storyLibrary() = {};
    launchLater();
    // The launch's queued steps first: a fresh home's version migration empties the download list on the
    // work queue, which would otherwise take the story queued below whenever it runs.
    drainWorkQueue();
    const auto& library = Screen::storyLibrary();
    const std::map<std::string, bool> hooks = {
        {"downloaded or queued", bool(library.isInMyStoryList)},
        {"add a favourite", bool(library.addFavorite)},
        {"remove a favourite", bool(library.removeFavorite)},
        {"the download alert", bool(library.showDownloadAlert)},
        {"queue a download", bool(library.addDownloadTask)},
    };
    for (const auto& [name, set] : hooks) {
        ASSERT_TRUE(set) << name;
    }

    auto story = std::make_shared<MWAStory>();
    story->setStoryID(4711);
    story->setName("小兔子乖乖");
    story->setTimeLength("60");
    EXPECT_FALSE(library.isInMyStoryList(story));
    library.addDownloadTask(story);
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->isInMyStoryList(story)) << "queued in the real engine";
    EXPECT_TRUE(library.isInMyStoryList(story));

    // The favourite is saved on the work queue; the screen follows the manager's announcements.
    std::vector<std::string> heard;
    auto& center = core::NotificationCenter::defaultCenter();
    std::vector<core::ObserverToken> tokens;
    for (const char* name : {Screen::kStoryIsFavoriteNotification, Screen::kStoryIsNotFavoriteNotification}) {
        tokens.push_back(
            center.addObserver(name, [&heard, name](const core::Notification&) { heard.push_back(name); }));
    }
    ASSERT_TRUE(library.addFavorite(story));
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return heard.size() == 1; }, std::chrono::seconds(20)));
    ASSERT_TRUE(library.removeFavorite(story));
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return heard.size() == 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(heard, (std::vector<std::string>{Screen::kStoryIsFavoriteNotification,
                                               Screen::kStoryIsNotFavoriteNotification}));
}

} // namespace
