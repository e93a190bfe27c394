/*
 * Turns the album screen's menu and button events into changes to the library and the download
 * queue. A row press opens a menu that carries its story, and the choice returns through
 * selectEvent, which leads to the favourites, a single download or a pushed screen. Download-all
 * queues at once when the list is complete; otherwise it sets the host's isGetAll flag and waits
 * for the screen to load the pages and report back. Both ways end in addAllStoryToQueue, which
 * copies the shown stories, filters and records them on the work queue and hands the number added
 * to reRenderView.
 */
#include "app/catalogue/MWOneBookStoryActions.h"

#include <limits>

#include "app/catalogue/MWCheckAlbumInfoViewController.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Screen.h"

namespace {

// A short confirmation centred on the screen.
void showToast(const std::string& text) {
    auto toast = ui::Toast::show(text, MWOneBookStoryActions::kToastSeconds);
    const ui::Rect screen = ui::Screen::main().bounds();
    toast->setCenter(ui::Point{screen.midX(), screen.midY()});
}

// The kind is optional: a story with no value set counts as neither audio nor video, so it sends
// no audio statistic and adds nothing to the video badge in downloadOne.
bool isAudioStory(const MWAStory& story) {
    return story.isVideo().has_value() && !*story.isVideo();
}

// The story as it goes into a list: with the album's name when the page's record came without one (a page
// loaded before the album's name was known); a copy then, the shown story stays as it is. A collection
// list's title names no album (its stories come from several), so its stories go as they are.
std::shared_ptr<MWAStory> withAlbumName(const std::shared_ptr<MWAStory>& story,
                                        const MWOneBookStoryActionsHost& host) {
    // Blanking the name for a collection list makes the test below hand the story back untouched.
    const std::string album = host.isCollectionList() ? std::string() : host.bookTitle();
    if (!story || album.empty() || !story->categoryName().value_or("").empty()) return story;
    // The result may be the shown object or a new one, so callers can't rely on it being the same
    // pointer as the row's story.
    auto named = std::make_shared<MWAStory>(*story);
    named->setCategoryName(album);
    return named;
}

// Brings a 64-bit count into int range before narrowing: with a 32-bit int, 3000000000 becomes
// 2147483647 instead of wrapping to some other number.
int clampedCount(int64_t n) {
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

} // namespace

MWOneBookStoryActions::MWOneBookStoryActions(std::weak_ptr<MWOneBookStoryActionsHost> host)
    : host_(std::move(host)) {}

std::shared_ptr<MWOneBookStoryActions>
MWOneBookStoryActions::create(std::weak_ptr<MWOneBookStoryActionsHost> host) {
    // The object must be owned by a shared_ptr: weak_from_this gives an empty pointer otherwise,
    // and the menu and the progress alert would then have no delegate to call.
    return std::make_shared<MWOneBookStoryActions>(std::move(host));
}

// A video album ignores both the favourite state and the collection flag. For audio the favourite
// has the lower number of a listed pair but the higher one of an unlisted pair: in a collection
// list, listed gives 19 for a favourite and 20 otherwise, unlisted gives 22 and 21. The type
// therefore can't be computed by adding a fixed offset.
int MWOneBookStoryActions::menuTypeFor(bool albumIsVideo, bool listed, bool favorite, bool collectionList) {
    if (albumIsVideo) {
        return listed ? 27 : 28;
    }
    if (collectionList) {
        if (listed) return favorite ? 19 : 20;
        return favorite ? 22 : 21;
    }
    if (listed) return favorite ? 23 : 24;
    return favorite ? 26 : 25;
}

// ---- The story menu ----

void MWOneBookStoryActions::onePress(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto host = host_.lock();
    if (!host || !story) {
        return;
    }
    const int64_t id = story->storyID();
    // A story still downloading counts as listed too, so its menu changes as soon as it is queued.
    // Both states are asked from the library at each press, not read from the story's own marks.
    const bool listed =
        MWLocalStoryHandler::hasStoryInLocal(id) || MWLocalStoryHandler::hasStoryInDownload(id);
    const bool favorite = MWLocalStoryHandler::hasStoryInMylove(id);
    const int type = menuTypeFor(host->isVideo(), listed, favorite, host->isCollectionList());

    // Without this a late choice in the replaced menu could still reach selectEvent.
    if (menuView_) {
        menuView_->setDelegate({});
    }
    menuView_ = MWNewStoryMenuView::initWithType(type, story->name().value_or(""));
    menuView_->setDelegate(weak_from_this());
    // The value must be stored as exactly shared_ptr<MWAStory>: selectEvent's any_cast matches the
    // exact type, and anything else would make each choice do nothing. Delegate and story are both
    // set before the menu is shown.
    menuView_->setUserInfo(story);
    menuView_->showMenuView();
}

void MWOneBookStoryActions::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::shared_ptr<MWAStory> story;
    // The pointer form of any_cast gives null for an empty or foreign value instead of throwing,
    // so story stays null and the check below returns.
    if (const auto* held = std::any_cast<std::shared_ptr<MWAStory>>(&menu.userInfo())) {
        story = *held;
    }
    auto host = host_.lock();
    if (!story || !host) {
        return;
    }
    switch (functionType) {
    // Both entries run the same toggle, which takes the direction from the library; the function
    // type only selects the toast's wording.
    case kFunctionFavorite:
    case kFunctionUnfavorite:
        toggleFavorite(story, functionType);
        break;
    case kFunctionDownload:
        downloadOne(story);
        break;
    // The braces limit the chooser's scope; without them the later case labels would jump past its
    // initialisation, which does not compile.
    case kFunctionAddToList: {
        auto chooser = std::make_shared<MWCustomListChooseController>();
        chooser->setStory(withAlbumName(story, *host));
        host->pushViewController(chooser);
        break;
    }
    case kFunctionViewAlbum:
        host->pushViewController(MWCheckAlbumInfoViewController::initWithStory(story));
        break;
    // The entry for an already downloaded story (17) has no case of its own and ends here.
    default:
        break;
    }
}

void MWOneBookStoryActions::toggleFavorite(const std::shared_ptr<MWAStory>& story, int32_t functionType) {
    auto manager = MWMyStoriesManager::sharedInstance();
    // The library says whether the story is a favourite (as the menu's rows do): a record fresh from the
    // server carries no mark of its own. The toast confirms a change that was made: a refusal (the
    // favourites are full) shows the manager's own limit message and leaves the story's mark as it is.
    const bool favorite = MWLocalStoryHandler::hasStoryInMylove(story->storyID());
    const bool done = favorite ? manager->removeFavorite(story) : manager->addStoryFavorite(story);
    if (!done) {
        return;
    }
    // favorite was read before the change, so its negation is the state the library has just taken
    // on.
    story->setBIsInFavorite(!favorite);
    const std::string name = story->name().value_or("");
    showToast(functionType == kFunctionFavorite ? "已经将故事《" + name + "》添加到喜欢列表！"
                                                : "已经将故事《" + name + "》从喜欢列表移除！");
}

void MWOneBookStoryActions::downloadOne(const std::shared_ptr<MWAStory>& story) {
    auto engine = MWDownLoadManager::sharedInstance();
    // A true result stops here, before the story's mark, the queue or the badges are touched.
    if (engine->showDownloadAlert()) {
        return;
    }
    // A story that is already listed skips the queueing and its toast but still reaches the title
    // check at the end.
    if (!engine->isInMyStoryList(story)) {
        story->setBIsInLocal(true);
        if (isAudioStory(*story)) {
            MWStatHelper::indRecommWithStoryID(story->storyID(), 2);
        }
        engine->addNewDownLoadTask(story);
        MWUtilityClass::setTabBarBadgeNumber(1);
        MWMyStoryBadgeHelper::addDownloadingBadgeCounts(1);
        // A video counts twice on purpose: once among all downloads above and once in the video
        // badge.
        if (story->isVideo().value_or(false)) {
            MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(1);
        }
        // The timer's callback holds the host weakly, so a pending reload doesn't keep a closed
        // screen alive.
        std::weak_ptr<MWOneBookStoryActionsHost> weakHost = host_;
        reloadTimer_.start(0.1, false, [weakHost] {
            if (auto host = weakHost.lock()) host->reloadTable();
        });
        showToast("《" + story->name().value_or("") + "》成功加入下载队列～\n请在“我“中查看");
    }
    // One download can only bring the list closer to complete, so the title is only ever moved to
    // the downloaded one here.
    if (everyShownStoryListed()) {
        if (auto host = host_.lock()) host->setDownloadAllTitle(kDownloadedTitle);
    }
}

// Items that are not stories are skipped, whereas checkAllDownLoadButtonEnable stops at the first
// one. An empty list counts as fully listed.
bool MWOneBookStoryActions::everyShownStoryListed() const {
    auto host = host_.lock();
    if (!host) return false;
    auto engine = MWDownLoadManager::sharedInstance();
    for (const auto& item : host->itemArray()) {
        auto story = item.as<MWAStory>();
        if (story && !engine->isInMyStoryList(story)) {
            return false;
        }
    }
    return true;
}

// ---- Download all ----

void MWOneBookStoryActions::getMoreStory() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Reported before the checks, so a press during a running download-all is counted as well.
    MWStatHelper::reportEvent(kStatDownloadAll);
    auto host = host_.lock();
    // While a run is loading pages, a second press must not start another.
    if (!host || host->isGetAll()) {
        return;
    }
    // The size is cast to signed because comparing it with a negative total as unsigned would go
    // wrong. With 60 of 60 loaded the queueing starts at once; with 40 of 60 the remaining pages
    // are fetched first.
    if (static_cast<int64_t>(host->loadedItemCount()) >= host->netCount()) {
        addAllStoryToQueue();
        return;
    }
    if (MWUtilityClass::isNetWorkNotAvailable()) {
        MWDownLoadManager::sharedInstance()->showNoNetWorkAlert();
        return;
    }
    // The flag goes up before the request, since the screen looks at it when a page arrives to
    // decide whether to report progress and carry on.
    host->setIsGetAll(true);
    showDownloadProgressAlert();
    host->reloadTableViewDataSource();
}

void MWOneBookStoryActions::showDownloadProgressAlert() {
    auto alert = MWShowAllDownloaAlert::sharedInstance();
    alert->showAlert();
    alert->setDelegate(weak_from_this());
    // The alert is a shared instance, so it is given this run's starting value straight away.
    updateProgress();
}

void MWOneBookStoryActions::updateProgress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto host = host_.lock();
    // A total of zero or less would make the division below meaningless.
    if (!host || host->netCount() <= 0) {
        return;
    }
    // Counted over the received items: with videos hidden the shown ones never reach the total, and the
    // alert (which closes itself at 1) would stay up over a finished run.
    const double fraction =
        static_cast<double>(host->loadedItemCount()) / static_cast<double>(host->netCount());
    // 45 received of 60 gives 0.75; 62 of 60 is capped at 1.
    MWShowAllDownloaAlert::sharedInstance()->setDownloadProgress(static_cast<float>(std::min(fraction, 1.0)));
}

void MWOneBookStoryActions::hasGetAllInfo() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The mode ends after this call even when addAllStoryToQueue returns early without queueing
    // anything, so the button works again.
    addAllStoryToQueue();
    if (auto host = host_.lock()) host->setIsGetAll(false);
}

void MWOneBookStoryActions::cancelAllDownloadRequest() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto host = host_.lock()) {
        // Cleared before the cancel, so whatever the cancel sets off already sees the mode as
        // over.
        host->setIsGetAll(false);
        host->cancelAction();
    }
}

void MWOneBookStoryActions::addAllStoryToQueue() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto host = host_.lock();
    if (!host) {
        return;
    }
    auto engine = MWDownLoadManager::sharedInstance();
    if (engine->showDownloadAlert()) {
        return;
    }
    host->setDownloadAllTitle(kDownloadedTitle);
    showToast("《" + host->bookTitle() + "》成功加入下载队列～\n请在“我”中查看！");

    // The list is copied here, on the main thread: the work below runs on the work queue's thread while
    // the screen may load another page or go away.
    std::vector<std::shared_ptr<MWAStory>> snapshot;
    snapshot.reserve(host->itemArray().size());
    for (const auto& item : host->itemArray()) {
        // Only the pointers are copied, so the story objects remain shared with the screen. Items
        // that are not stories are left out.
        if (auto story = item.as<MWAStory>()) snapshot.push_back(std::move(story));
    }
    // Shared by both blocks: the work fills it and the completion reads its size, which relies on
    // the completion running after the work.
    auto collected = std::make_shared<std::vector<std::shared_ptr<MWAStory>>>();
    auto work = [snapshot = std::move(snapshot), collected, engine] {
        for (const auto& story : snapshot) {
            // Checked when the work runs, not when the button was pressed, so a story listed in
            // between is not added twice. With 30 shown and 12 already listed, 18 are collected
            // and reRenderView gets 18.
            if (!engine->isInMyStoryList(story)) collected->push_back(story);
        }
        MWLocalStoryHandler::addStorysToDownload(*collected);
        engine->addStoriesToLocalAndDownloadingArray(*collected);
        // When this is false the stories stay recorded as downloads, but no request is queued for
        // them here.
        if (MWUtilityClass::isNetworkMatchWifiDownloadOnly()) {
            for (const auto& story : *collected)
                engine->addRequestToQueue(story);
        }
        for (const auto& story : *collected) {
            if (isAudioStory(*story)) MWStatHelper::indRecommWithStoryID(story->storyID(), 2);
        }
    };
    std::weak_ptr<MWOneBookStoryActions> weakSelf = weak_from_this();
    auto completion = [weakSelf, collected] {
        // The size has to be read before the clear below. If these actions are gone the counts are
        // skipped, while showMineUpdate still runs.
        if (auto self = weakSelf.lock()) self->reRenderView(static_cast<int64_t>(collected->size()));
        collected->clear();
        MWMyStoryBadgeHelper::showMineUpdate();
    };
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(work, completion));
}

void MWOneBookStoryActions::reRenderView(int64_t n) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The general badges are updated before the host is looked up, so they rise even when the
    // screen closed during the work.
    MWUtilityClass::setTabBarBadgeNumber(clampedCount(n));
    MWMyStoryBadgeHelper::addDownloadingBadgeCounts(n);
    auto host = host_.lock();
    if (!host) {
        return;
    }
    // The whole batch is counted by the album's kind, while downloadOne asks the single story.
    if (host->isVideo()) {
        MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(n);
    }
    host->reloadTable();
}

void MWOneBookStoryActions::allLove() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWStatHelper::reportEvent(kStatAddAll);
    auto host = host_.lock();
    // A video album stops here, after the event has been reported.
    if (!host || host->isVideo()) {
        return;
    }
    // Each story keeps its album (its "《…》" line and the title of "查看专辑" in the list), also when the
    // page was loaded before the album's name was known (an album opened by its id alone).
    const std::string album = host->bookTitle();
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (const auto& item : host->itemArray()) {
        // In a collection list the stories keep their own album names, although the custom list is
        // still named after the screen's title.
        if (auto story = item.as<MWAStory>()) stories.push_back(withAlbumName(story, *host));
    }
    MWMyStoriesManager::sharedInstance()->addAblumFolderToCustomList(album, stories);
}

void MWOneBookStoryActions::checkAllDownLoadButtonEnable() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto host = host_.lock();
    if (!host) {
        return;
    }
    auto engine = MWDownLoadManager::sharedInstance();
    // The order of items matters: an unlisted story before a non-story item sets the download-all
    // title, but one after it is never reached.
    for (const auto& item : host->itemArray()) {
        auto story = item.as<MWAStory>();
        if (!story) {
            return;
        }
        if (!engine->isInMyStoryList(story)) {
            host->setDownloadAllTitle(kDownloadAllTitle);
            return;
        }
    }
    // Also reached with an empty list, where the loop has nothing to object to.
    host->setDownloadAllTitle(kDownloadedTitle);
}
