/*
 * Applies changes to the favourites, the listening history and the video history, and keeps three
 * running totals for recordings, local audio and local videos. A history or favourites change
 * copies the story on the main thread, hands the store call to queueChange, and gets its result
 * back in a main-thread completion. Notifications, new marks and statistics hang on that
 * completion, so they follow a saved change and not the call itself. The totals bypass the queue:
 * they are atomics filled from the store at construction and then moved by one step at a time.
 */
#include "app/library/MWMyStoriesManager.h"

#include "app/foundation/CDFolder.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWSaveFailureNotice.h"
#include "app/library/MWMyStoriesManager+Private.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Screen.h"

using mystories::Outcome;
using mystories::queueChange;

using namespace mystories;

namespace mystories {

void showToast(const std::string& text) {
    auto toast = ui::Toast::show(text, 1.0);
    const ui::Rect screen = ui::Screen::main().bounds();
    toast->setCenter(ui::Point{screen.midX(), screen.midY()});
}

// The completions call this as their return statement, so a failed save is reported and the
// notifications, marks and statistics after it are skipped.
void logFailure(const char* what) {
    LOG_ERROR("MWMyStoriesManager", what << ": the library change was not saved");
    MWSaveFailureNotice::show(false);
}

} // namespace mystories

namespace mystories {

core::SharedSlot<MWMyStoriesManager>& managerSlot() {
    // The slot is allocated once and never deleted, so it stays usable while other static objects
    // are destroyed at exit. The language makes this first initialisation safe between threads.
    static auto* slot = new core::SharedSlot<MWMyStoriesManager>();
    return *slot;
}

// The pointer is dereferenced unchecked, so callers test for null first.
std::shared_ptr<MWAStory> copyOf(const std::shared_ptr<MWAStory>& story) {
    return std::make_shared<MWAStory>(*story);
}

// Every story the folder holds, videos included (the limits count what is stored, seen or not).
size_t storedCount(const std::shared_ptr<CDFolder>& folder) {
    // The folder is looked up again for the calling thread, because this runs both on the main
    // thread and inside queued operations. No folder counts as 0.
    auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
    return current ? current->count("storys") : 0;
}

// The "story" of the user information travels as the notification's user object (as the store posts it).
void postWithStory(const char* name, const std::shared_ptr<MWAStory>& story) {
    core::NotificationCenter::defaultCenter().post(name, {}, nullptr, story);
}

// A failed count reads as 0, and a count beyond the 32-bit range is capped before the cast:
// 3000000000 becomes 2147483647 instead of wrapping to a negative number.
int32_t countOf(const core::Result<size_t>& counted) {
    return counted ? static_cast<int32_t>(std::min<size_t>(counted.value(), INT32_MAX)) : 0;
}

} // namespace mystories

std::shared_ptr<MWMyStoriesManager> MWMyStoriesManager::sharedInstance() {
    return mystories::managerSlot().get();
}

// Queued favourite changes hold the manager weakly, so they still finish and post their
// notifications once it is gone, but leave out the new mark and the limit alert.
void MWMyStoriesManager::destroyInstance() {
    mystories::managerSlot().reset();
}

// The store is counted here once; afterwards the totals move only through increaseCount and
// decreaseCount, so code that adds or removes such items has to call those.
MWMyStoriesManager::MWMyStoriesManager() {
    auto records = CDRecord::contextForCurrentThread();
    recordCount_ = countOf(records->count(CDRecord::defaultFetchRequest()));
    audioCount_ = static_cast<int32_t>(storedCount(MWLocalStoryHelper::getLocalFolder()));
    videoCount_ = static_cast<int32_t>(storedCount(MWLocalStoryHelper::getLocalVideoFolder()));
}

// ---- Histories ----

void MWMyStoriesManager::addPlayHistory(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) return;
    auto copy = copyOf(story);
    queueChange<bool>([copy] { return MWLocalStoryHandler::addStoryToHistory(copy); },
                      [](const bool& saved) {
                          if (!saved) return mystories::logFailure("addPlayHistory");
                          core::NotificationCenter::defaultCenter().post(kUpdateListObjectsNotification);
                      });
}

void MWMyStoriesManager::addVideoHistory(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) return;
    auto copy = copyOf(story);
    // The trim is decided inside the operation, on the history as earlier queued changes left it, so a
    // burst of new videos cannot leave more than 20 entries.
    queueChange<bool>(
        [copy] {
            // A video already in the history adds no entry, so nothing is trimmed for it.
            if (!MWLocalStoryHandler::hasStoryInVideoHistory(copy->storyID())) {
                auto history = MWLocalStoryHandler::readStorysFromVideoHistory();
                // Room is made before the addition: with 20 entries stored, one is removed and the
                // new video brings the count back to 20. The local vector is shortened along with
                // the store, which lets the loop end without reading the history again. A failed
                // removal gives up the addition too.
                while (history.size() >= kVideoHistoryLimit) {
                    if (!MWLocalStoryHandler::removeStoryFromVideoHistory(history.back())) return false;
                    history.pop_back();
                }
            }
            return MWLocalStoryHandler::addStoryToVideoHistory(copy);
        },
        [](const bool& saved) {
            if (!saved) return mystories::logFailure("addVideoHistory");
            core::NotificationCenter::defaultCenter().post(kUpdateListObjectsNotification);
        });
}

bool MWMyStoriesManager::removeHistory(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (story) {
        auto copy = copyOf(story);
        // With an empty completion queueChange calls nothing afterwards, so the result of the
        // removal is not passed on.
        queueChange<bool>([copy] { return MWLocalStoryHandler::removeStoryFromHistory(copy); }, {});
    }
    // True for a null story as well; the store has not been changed yet when this returns.
    return true;
}

bool MWMyStoriesManager::removeVideoHistory(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (story) {
        auto copy = copyOf(story);
        queueChange<bool>([copy] { return MWLocalStoryHandler::removeStoryFromVideoHistory(copy); }, {});
    }
    return true;
}

// ---- Favourites ----

bool MWMyStoriesManager::addStoryFavorite(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) return false;
    // This early test lets the caller hear of the refusal at once. With 99 stored, two quick
    // additions both pass it; the second then meets 100 inside its operation and ends as
    // Outcome::full.
    if (storedCount(MWLocalStoryHelper::getMyLoveFolder()) >= static_cast<size_t>(kFavoriteLimit)) {
        showLimitAlert(favoriteLimitMessage());
        return false;
    }
    auto copy = copyOf(story);
    std::weak_ptr<MWMyStoriesManager> weak = weak_from_this();
    queueChange<Outcome>(
        [copy] {
            // Earlier queued additions may have filled the favourites since the check above; a story
            // already there is only re-stamped and adds nothing to the count.
            if (!MWLocalStoryHandler::hasStoryInMylove(copy->storyID()) &&
                storedCount(MWLocalStoryHelper::getMyLoveFolder()) >= static_cast<size_t>(kFavoriteLimit))
                return Outcome::full;
            return MWLocalStoryHandler::addStoryToMyLove(copy) ? Outcome::saved : Outcome::failed;
        },
        [weak, copy](const Outcome& outcome) {
            auto self = weak.lock();
            // Tested ahead of the failure branch, since a full list is a refusal to show to the
            // user and not a save error to log.
            if (outcome == Outcome::full) {
                if (self) self->showLimitAlert(favoriteLimitMessage());
                return;
            }
            if (outcome != Outcome::saved) return mystories::logFailure("addStoryFavorite");
            postWithStory(kIsFavoriteNotification, copy);
            core::NotificationCenter::defaultCenter().post(kRefreshFavoriteNotification);
            // The mark is added after the save, so a refused or failed addition never lights the
            // My tab's dot.
            if (self) self->addNewFavoriteStory(copy->storyID());
            if (isAudio(*copy))
                MWStatHelper::indRecommWithStoryID(static_cast<int32_t>(copy->storyID()), kStatFavoriteAdded);
        });
    return true;
}

bool MWMyStoriesManager::removeFavorite(const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story) return true;
    auto copy = copyOf(story);
    std::weak_ptr<MWMyStoriesManager> weak = weak_from_this();
    queueChange<bool>([copy] { return MWLocalStoryHandler::removeStoryFromMyLove(copy); },
                      [weak, copy](const bool& saved) {
                          if (!saved) return mystories::logFailure("removeFavorite");
                          postWithStory(kIsNotFavoriteNotification, copy);
                          core::NotificationCenter::defaultCenter().post(kRefreshFavoriteNotification);
                          // Adding a favourite again can leave its id in the mark list twice; this
                          // takes out all of them, so [7, 7] becomes empty and the dot is hidden.
                          if (auto self = weak.lock()) self->removeNewFavoriteStory(copy->storyID());
                          if (isAudio(*copy))
                              MWStatHelper::indRecommWithStoryID(static_cast<int32_t>(copy->storyID()),
                                                                 kStatFavoriteRemoved);
                      });
    return true;
}

// ---- Messages ----

std::string MWMyStoriesManager::favoriteLimitMessage() {
    // The number comes from the constant the checks use, so text and limit change together.
    return "我喜欢列表的上限为" + std::to_string(kFavoriteLimit) + "个";
}

std::string MWMyStoriesManager::customListLimitMessage() {
    return "自定义列表的上限为" + std::to_string(kCustomListLimit) + "个！添加失败！";
}

std::string MWMyStoriesManager::listStoryLimitMessage() {
    return "自定义列表中故事的上限为" + std::to_string(kCustomListStoryLimit) + "个";
}

void MWMyStoriesManager::showLimitAlert(const std::string& message) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The delegate is empty, so nothing here reacts to the button.
    auto alert = std::make_shared<ui::AlertView>(message, std::string(),
                                                 std::weak_ptr<ui::AlertViewDelegate>(), kLimitAlertButton);
    alert->show();
}

// ---- Counters ----

namespace mystories {

// The default branch stands for videos; both callers have already turned unknown kinds away
// through counterOfKind.
const char* counterEvent(int kind) {
    switch (kind) {
    case MWMyStoriesManager::kCountRecords:
        return "MWCountStat_4_4_CountOfLocalRecordsDiff";
    case MWMyStoriesManager::kCountAudio:
        return "MWCountStat_4_4_CountOfLocalStoriesDiff";
    default:
        return "MWCountStat_4_4_CountOfLocalVideosDiff";
    }
}

} // namespace mystories

// Null marks an unknown kind, and callers must test for it. The pointer refers to a member, so it
// is valid only while the manager lives.
std::atomic<int32_t>* MWMyStoriesManager::counterOfKind(int kind) {
    switch (kind) {
    case kCountRecords:
        return &recordCount_;
    case kCountAudio:
        return &audioCount_;
    case kCountVideo:
        return &videoCount_;
    default:
        return nullptr;
    }
}

void MWMyStoriesManager::increaseCount(int kind) {
    auto* counter = counterOfKind(kind);
    if (!counter) return;
    counter->fetch_add(1);
    MWStatHelper::reportEvent(counterEvent(kind), int32_t{1});
}

void MWMyStoriesManager::decreaseCount(int kind) {
    auto* counter = counterOfKind(kind);
    if (!counter) return;
    // Only above 0, decided and done in one step: two threads decreasing 1 cannot both pass the test.
    int32_t value = counter->load();
    // A failed exchange reloads value with the current total, and the test runs again on it. If
    // two threads both read 1, one stores 0 and the other then sees 0 and returns without sending
    // an event.
    do {
        if (value <= 0) return;
    } while (!counter->compare_exchange_weak(value, value - 1));
    MWStatHelper::reportEvent(counterEvent(kind), int32_t{-1});
}
