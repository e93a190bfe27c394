// The normal playing screen's favourite and download buttons, answered by the library's managers.
#include "app/shell/wiring/PlayingScreenHooks.h"

#include <string_view>

#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/player/MWNormalPlayingViewController.h"

namespace {

using Screen = MWNormalPlayingViewController;

// The screen observes the library's announcements by name: the names must be the ones the managers post.
static_assert(std::string_view(Screen::kStoryIsFavoriteNotification) ==
              MWMyStoriesManager::kIsFavoriteNotification);
// string_view compares the characters; comparing two plain character pointers would compare
// addresses. A name changed on one side alone stops the build instead of leaving the screen deaf
// to the announcement.
static_assert(std::string_view(Screen::kStoryIsNotFavoriteNotification) ==
              MWMyStoriesManager::kIsNotFavoriteNotification);
static_assert(std::string_view(Screen::kStoryStartDownloadingNotification) ==
              MWDownLoadManager::kStartDownloadingNotification);
static_assert(std::string_view(Screen::kStoryNoMoreLocalNotification) ==
              MWDownLoadManager::kNoMoreLocalNotification);

} // namespace

// Favourites go to the stories manager, while the download questions and tasks go to the download
// manager. Both are looked up at each call, so no manager is created or held by installing the
// slots.
void installPlayingScreenHooks() {
    auto& library = Screen::storyLibrary();
    library.isInMyStoryList = [](const std::shared_ptr<MWAStory>& story) {
        return MWDownLoadManager::sharedInstance()->isInMyStoryList(story);
    };
    // The returned value answers the request at once; the favourite itself is saved on the work
    // queue, and the screen learns of it from the announcement that follows.
    library.addFavorite = [](const std::shared_ptr<MWAStory>& story) {
        return MWMyStoriesManager::sharedInstance()->addStoryFavorite(story);
    };
    library.removeFavorite = [](const std::shared_ptr<MWAStory>& story) {
        return MWMyStoriesManager::sharedInstance()->removeFavorite(story);
    };
    library.showDownloadAlert = [] { return MWDownLoadManager::sharedInstance()->showDownloadAlert(); };
    // Hands over the story without a result; isInMyStoryList answers true for it once it is
    // queued.
    library.addDownloadTask = [](const std::shared_ptr<MWAStory>& story) {
        MWDownLoadManager::sharedInstance()->addNewDownLoadTask(story);
    };
}
