// The download engine's other face: the local library's bookkeeping (making a finished story local,
// deleting local stories with their files) and the disk-space guard that every download action runs first.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"

namespace mw_local_stories {

std::function<void()>& cacheCleanScreenOpener() {
    static auto* opener = new std::function<void()>; // main thread; never destroyed
    return *opener;
}

// The story's finished media file(s): <id>.mp4 for a video, both audio variants otherwise (whichever exist).
std::vector<std::string> mediaFilesOf(const MWAStory& story) {
    const std::string id = story.storyIDText();
    if (story.isVideoItem()) return {MWUtilityClass::fileWithPath(id + ".mp4")};
    return {MWUtilityClass::fileWithPath(id + "_0.mp3"), MWUtilityClass::fileWithPath(id + "_1.mp3")};
}

void removeFiles(const std::vector<std::string>& paths) {
    for (const auto& path : paths)
        core::files::remove(path); // a missing file is no error
}

int countKindOf(const MWAStory& story) {
    return story.isVideoItem() ? MWMyStoriesManager::kCountVideo : MWMyStoriesManager::kCountAudio;
}

} // namespace mw_local_stories

using namespace mw_local_stories;

void MWDownLoadManager::setCacheCleanScreenOpener(std::function<void()> opener) {
    STORYAPP_DCHECK_MAIN_THREAD();
    cacheCleanScreenOpener() = std::move(opener);
}

void MWDownLoadManager::addStoryToLocal(const std::shared_ptr<MWAStory>& story) {
    if (!story) return;
    // Screens read the flag on the main thread: the change is made there.
    onMain([story](MWDownLoadManager&) { story->setBIsInLocal(true); });
    if (story->isVideoItem()) {
        MWLocalStoryHandler::addStoryToLocalVideo(story);
        MWMyStoryBadgeHelper::increaseLocalVideoBadgeCounts();
    } else {
        MWLocalStoryHandler::addStoryToLocal(story);
        MWMyStoryBadgeHelper::increaseLocalBadgeCounts();
    }
    MWMyStoriesManager::sharedInstance()->increaseCount(countKindOf(*story));
    saveBadgeCountsWhenIdle();
    const int64_t id = story->storyID();
    if (id == 0) return; // a story without an id has nothing to list
    std::lock_guard lock(listMutex_);
    // Still listed while it was downloading: keep it once, so that one removal unlists it.
    if (std::find(localAndDownloadStoryIDs_.begin(), localAndDownloadStoryIDs_.end(), id) ==
        localAndDownloadStoryIDs_.end())
        localAndDownloadStoryIDs_.push_back(id);
}

bool MWDownLoadManager::moveFinishedStories(const std::vector<Finished>& batch) {
    if (batch.empty()) return true;
    std::vector<std::shared_ptr<MWAStory>> stored;
    for (const auto& finished : batch) {
        // A copy: the screens keep changing the listed object on the main thread.
        auto copy = std::make_shared<MWAStory>(*finished.story);
        copy->setBIsInLocal(true);
        stored.push_back(std::move(copy));
    }
    // Into the library and out of the downloading folder, every story of the batch in one save.
    const bool saved = MWLocalStoryHandler::moveStorysFromDownloadToLocal(stored);
    for (const auto& finished : batch) {
        const auto& story = finished.story;
        // What the partial file left: a downloaded story's resume record (its file took the finished name, or
        // was copied there), or a taken-over story's partial file. Its logged record goes with the step's
        // other records (see queueFinishSteps).
        removePartialFile(partialFilePath(*story));
        if (story->isVideoItem()) {
            MWMyStoryBadgeHelper::increaseLocalVideoBadgeCounts();
            MWMyStoryBadgeHelper::decreaseDownloadingVideoBadgeCounts();
        } else {
            MWMyStoryBadgeHelper::increaseLocalBadgeCounts();
        }
        MWMyStoryBadgeHelper::decreaseDownloadingBadgeCounts();
        MWMyStoriesManager::sharedInstance()->increaseCount(countKindOf(*story));
        const int64_t id = story->storyID();
        std::lock_guard lock(listMutex_);
        std::erase_if(downLoadingStorys_, [id](const auto& s) { return s->storyID() == id; });
        // Listed while it was downloading: kept once, so that one removal unlists it.
        if (id != 0 && std::find(localAndDownloadStoryIDs_.begin(), localAndDownloadStoryIDs_.end(), id) ==
                           localAndDownloadStoryIDs_.end())
            localAndDownloadStoryIDs_.push_back(id);
    }
    saveBadgeCountsWhenIdle();
    return saved;
}

void MWDownLoadManager::removeStoryFromLocal(const std::shared_ptr<MWAStory>& story) {
    if (!story) return;
    onMain([story](MWDownLoadManager&) { story->setBIsInLocal(false); });
    MWLocalStoryHandler::removeStoryFromLocal(story);
    {
        std::lock_guard lock(listMutex_);
        std::erase(localAndDownloadStoryIDs_, story->storyID());
    }
    const auto files = mediaFilesOf(*story);
    MWMyStoriesManager::sharedInstance()->decreaseCount(countKindOf(*story));
    removeFiles(files);
    removeDownloadStoryPic(story);
}

void MWDownLoadManager::removeStoryArrayFromLocal(const std::vector<std::shared_ptr<MWAStory>>& stories) {
    std::vector<std::shared_ptr<MWAStory>> audio, video;
    for (const auto& story : stories) {
        if (story) (story->isVideoItem() ? video : audio).push_back(story);
    }
    if (audio.empty() && video.empty()) return;
    // The store picks the folder by the first story: each kind goes to its own folder, so that no story of
    // the other kind keeps a folder entry after its file is deleted below.
    if (!audio.empty()) MWLocalStoryHandler::removeStorysFromLocal(audio);
    if (!video.empty()) MWLocalStoryHandler::removeStorysFromLocal(video);

    std::vector<int64_t> ids;
    auto manager = MWMyStoriesManager::sharedInstance();
    for (const auto& story : stories) {
        if (!story) continue;
        ids.push_back(story->storyID());
        onMain([story](MWDownLoadManager&) { story->setBIsInLocal(false); });
        removeFiles(mediaFilesOf(*story));
        removeDownloadStoryPic(story);
        manager->decreaseCount(countKindOf(*story));
    }
    std::lock_guard lock(listMutex_);
    std::erase_if(localAndDownloadStoryIDs_,
                  [&](int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
}

void MWDownLoadManager::removeDownloadStoryPic(const std::shared_ptr<MWAStory>& story) {
    if (!story) return;
    const std::string id = story->storyIDText();
    removeFiles({MWUtilityClass::fileWithPath(id + "_storyIcon"),
                 MWUtilityClass::fileWithPath(id + "_storyPlayView"),
                 MWUtilityClass::fileWithPath(id + ".lrc")});
    // The playing screen redraws on it: deliver it on the main thread, also from the work queue.
    onMain([story](MWDownLoadManager&) {
        core::NotificationCenter::defaultCenter().post(kNoMoreLocalNotification, {},
                                                       core::Json{{"story", story->storyID()}}, story);
    });
}

bool MWDownLoadManager::showDownloadAlert() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const double cacheSize = MWUtilityClass::getCacheTotalCapacity();
    const float freeSpace = MWUtilityClass::getFreeDiskspace(); // 0 when it cannot be read
    if (freeSpace >= static_cast<float>(kFreeDiskSpaceFloor)) return false;

    std::shared_ptr<ui::AlertView> alert;
    if (cacheSize >= kCacheSizeWorthCleaning) {
        // The text names 100MB while the floor is 300 MB; the text is kept as the product has it.
        alert = std::make_shared<ui::AlertView>(
            "存储空间不足", "您的本地存储空间已不足100MB，为保证下载，去清理一下本地缓存吧~",
            std::weak_ptr<ui::AlertViewDelegate>(), "取消", std::vector<std::string>{"设置"});
        alert->setTag(kCleanCacheAlertTag);
    } else {
        alert = std::make_shared<ui::AlertView>("哎呀，设备空间已满啦，删除一些内容后继续下载吧!", "",
                                                std::weak_ptr<ui::AlertViewDelegate>(), "知道了");
    }
    std::weak_ptr<MWDownLoadManager> weak = weak_from_this();
    alert->setClickHandler([weak](ui::AlertView& shown, int index) {
        if (auto self = weak.lock()) self->alertViewClickedButtonAtIndex(shown.tag(), index);
    });
    alert->show();
    return true;
}

void MWDownLoadManager::alertViewClickedButtonAtIndex(int alertTag, int buttonIndex) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (alertTag != kCleanCacheAlertTag || buttonIndex != 1) return;
    if (auto& opener = cacheCleanScreenOpener()) opener();
}

void MWDownLoadManager::showNoNetWorkAlert() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto alert = std::make_shared<ui::AlertView>("网络读取失败", "当前无网络，请联网后重试。",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "确定");
    alert->show();
}
