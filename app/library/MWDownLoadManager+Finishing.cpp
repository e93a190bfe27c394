#include "app/library/MWDownLoadManager.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDiskFullAlerts.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager+Files.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"
#include "platform/ui/Alert.h"

namespace {
namespace fs = std::filesystem;
namespace dlf = mw_download_files;
} // namespace
// --- Leaving the list -----------------------------------------------------------------------------------

void MWDownLoadManager::removeStoryFromDownLoading(const std::shared_ptr<MWAStory>& story, bool keepID) {
    removePartialFile(partialFilePath(*story));
    dropPartialRecord(*story);
    MWLocalStoryHandler::removeStoryFromDownload(story);
    {
        std::lock_guard lock(listMutex_);
        std::erase_if(downLoadingStorys_, [&](const auto& s) { return s->storyID() == story->storyID(); });
        if (!keepID) {
            removeIDLocked(story->storyID());
        }
    }
    MWMyStoryBadgeHelper::decreaseDownloadingBadgeCounts();
    if (story->isVideoItem()) {
        MWMyStoryBadgeHelper::decreaseDownloadingVideoBadgeCounts();
    }
    saveBadgeCountsWhenIdle();
}

void MWDownLoadManager::saveBadgeCountsWhenIdle() {
    if (!requestsIdle()) return;
    // The save rewrites and syncs the whole settings file: it follows a moment later, once, so that the
    // queue's last stories do not wait for the disk behind it; a queue that starts again meanwhile saves
    // them when it runs dry in turn.
    onMain([](MWDownLoadManager& self) {
        if (self.retired_) {
            // Its timers must not outlive the retire step: a work step may drop its last reference.
            onWorkQueue([] { MWMyStoryBadgeHelper::saveCounters(); });
            return;
        }
        if (self.counterSaveTimer_.isValid()) return;
        std::weak_ptr<MWDownLoadManager> weak = self.weak_from_this();
        self.counterSaveTimer_.start(kCounterSaveDelaySeconds, false, [weak] {
            // Asked here, on the main thread: the work queue must never hold the last reference to an
            // engine (its timers end on the main thread's loop).
            auto engine = weak.lock();
            if (engine && engine->requestsIdle()) onWorkQueue([] { MWMyStoryBadgeHelper::saveCounters(); });
        });
    });
}

bool MWDownLoadManager::requestsIdle() const {
    std::lock_guard lock(requestsMutex_);
    return requests_.empty();
}

bool MWDownLoadManager::hasPendingAdd(int64_t storyID) {
    std::lock_guard lock(pendingMutex_);
    return std::any_of(pendingAdds_.begin(), pendingAdds_.end(),
                       [storyID](const core::Json& e) { return e.value("id", int64_t{0}) == storyID; });
}

void MWDownLoadManager::finishStory(const std::shared_ptr<MWAStory>& story, bool downloaded) {
    if (!downloaded) {
        // A take-over goes at once, behind the stories finished before it.
        flushFinishedStories();
        queueFinishSteps({{story, false}}, false);
        return;
    }
    // Recorded before the save waits: a launch after the process ended in between still moves the story.
    const std::string finished = finishedFilePath(*story);
    std::error_code ec;
    const uint64_t length = fs::file_size(finished, ec);
    dlf::PartialLog::shared().finished(finished, story->storyID(), ec ? 0 : length);
    bool idle = false;
    {
        std::lock_guard lock(requestsMutex_);
        idle = requests_.empty();
    }
    size_t held = 0;
    {
        std::lock_guard lock(finishingMutex_);
        held_.push_back({story, true});
        finishing_.insert(story->storyID());
        held = held_.size();
    }
    if (idle || retired_ || held >= kFinishedHeldAtMost) {
        flushFinishedStories();
        return;
    }
    if (!heldTimer_.isValid()) {
        std::weak_ptr<MWDownLoadManager> weak = weak_from_this();
        heldTimer_.start(kFinishedHoldSeconds, false, [weak] {
            if (auto self = weak.lock()) self->flushFinishedStories();
        });
    }
}

void MWDownLoadManager::flushFinishedStories(bool keepEngine) {
    std::vector<Finished> stories;
    {
        std::lock_guard lock(finishingMutex_);
        stories.swap(held_);
    }
    if (dlf::onMainThread()) heldTimer_.invalidate(); // elsewhere it fires later and finds nothing held
    if (!stories.empty()) queueFinishSteps(stories, keepEngine);
}

bool MWDownLoadManager::isFinishing(int64_t storyID) {
    std::lock_guard lock(finishingMutex_);
    return finishing_.count(storyID) > 0;
}

void MWDownLoadManager::queueFinishSteps(const std::vector<Finished>& stories, bool keepEngine) {
    std::vector<bool> pending;
    for (const auto& finished : stories) {
        pending.push_back(hasPendingAdd(finished.story->storyID()));
    }
    std::vector<std::shared_ptr<FinishBatch>> batches;
    {
        std::lock_guard lock(finishingMutex_);
        for (size_t i = 0; i < stories.size(); ++i) {
            const auto& finished = stories[i];
            finishing_.insert(finished.story->storyID());
            if (pending[i]) {
                // Its folder write still waits: this step goes behind it, alone.
                auto alone = std::make_shared<FinishBatch>();
                alone->stories.push_back(finished);
                batches.push_back(alone);
                openBatch_.reset();
                continue;
            }
            if (auto open = openBatch_.lock(); open && !open->taken) {
                open->stories.push_back(finished); // the step already queued takes it along
                continue;
            }
            auto batch = std::make_shared<FinishBatch>();
            batch->stories.push_back(finished);
            openBatch_ = batch;
            batches.push_back(batch);
        }
    }
    std::shared_ptr<MWDownLoadManager> kept = keepEngine ? shared_from_this() : nullptr;
    std::weak_ptr<MWDownLoadManager> weak = weak_from_this();
    for (const auto& batch : batches) {
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [weak, kept, batch] {
                auto self = kept ? kept : weak.lock();
                if (!self) return; // the finished records stay: the next launch moves the stories
                std::vector<Finished> stories;
                {
                    std::lock_guard lock(self->finishingMutex_);
                    batch->taken = true;
                    stories = batch->stories;
                }
                const bool saved = self->moveFinishedStories(stories);
                {
                    std::lock_guard lock(self->finishingMutex_);
                    for (const auto& finished : stories) {
                        self->finishing_.erase(finished.story->storyID());
                    }
                }
                // The partial records go; the finished records too once saved (else the next launch moves
                // those stories): one append for the step.
                std::vector<std::string> partials, saves;
                for (const auto& finished : stories) {
                    partials.push_back(partialFilePath(*finished.story));
                    if (saved && finished.downloaded) saves.push_back(finishedFilePath(*finished.story));
                }
                self->onMain([partials](MWDownLoadManager& engine) {
                    for (const auto& path : partials)
                        engine.partialRecords_.erase(path);
                });
                dlf::PartialLog::shared().settle(partials, saves);
            },
            [batch] {
                // After the step: the batch no longer changes.
                auto& center = core::NotificationCenter::defaultCenter();
                for (const auto& [story, downloaded] : batch->stories) {
                    story->setBIsInLocal(true);
                    if (downloaded) {
                        // The progress delegate was told when the file arrived (requestFinished).
                        center.post(kUpdateBadgeCountsNotification);
                        center.post(kRefreshMystoryViewNotification);
                        MWMyStoryBadgeHelper::showMineUpdate();
                    } else {
                        center.post(kUpdateBadgeCountsNotification);
                        center.post(kRefreshMystoryViewNotification, core::NotificationObject(story));
                    }
                }
            }));
    }
}

std::vector<MWDownLoadManager::Finished> MWDownLoadManager::takeStoriesFinishedBeforeLaunch() {
    std::vector<Finished> recovered;
    for (const auto& [name, entry] : dlf::PartialLog::shared().finishedEntries()) {
        std::shared_ptr<MWAStory> story;
        {
            std::lock_guard lock(listMutex_);
            auto it = std::find_if(downLoadingStorys_.begin(), downLoadingStorys_.end(),
                                   [id = entry.storyID](const auto& s) { return s->storyID() == id; });
            if (it != downLoadingStorys_.end()) story = *it;
        }
        const std::string path = story ? finishedFilePath(*story) : std::string();
        std::error_code ec;
        const bool whole = story && fs::path(path).filename() == name && entry.length > 0 &&
                           fs::is_regular_file(path, ec) && fs::file_size(path, ec) == entry.length && !ec;
        if (!whole) {
            // Saved already (no longer listed), deleted, or the file is not the one recorded: the story stays
            // as it is listed.
            dlf::PartialLog::shared().saved(name);
            continue;
        }
        LOG_INFO("download", "story " << entry.storyID << " had finished: it moves into the library");
        // Listed, paused like every listed story at a launch, until the step queued for it moves it into the
        // library (start all leaves it alone meanwhile).
        recovered.push_back({story, true});
    }
    return recovered;
}
