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
#include "platform/net/NetError.h"
#include "platform/ui/Alert.h"

namespace {
namespace fs = std::filesystem;
namespace dlf = mw_download_files;
} // namespace
// --- Pausing, starting, removing -------------------------------------------------------------------------

std::vector<std::shared_ptr<net::HttpRequest>>
MWDownLoadManager::stopRequests(const std::shared_ptr<MWAStory>& story) {
    std::vector<std::shared_ptr<net::HttpRequest>> doomed;
    {
        std::lock_guard lock(requestsMutex_);
        for (const auto& [request, s] : requests_) {
            // By id as well as by object: a story re-listed as another object must not keep running.
            if (!story || s == story || s->storyID() == story->storyID()) {
                doomed.push_back(request);
            }
        }
    }
    // Outside the lock: a cancel reaches the network thread and the main run loop.
    for (const auto& request : doomed) {
        request->clearDelegatesAndCancel();
    }
    return doomed;
}

void MWDownLoadManager::cancelStoryRequestFromQueue(const std::shared_ptr<MWAStory>& story) {
    if (!story) {
        return;
    }
    // Stopped here, on the caller's thread, so that the caller may delete the story's files right after.
    auto doomed = stopRequests(story);
    onMain([doomed = std::move(doomed)](MWDownLoadManager& self) {
        for (const auto& request : doomed) {
            self.forgetRequest(request);
        }
    });
}

void MWDownLoadManager::pauseRequestWithStory(const std::shared_ptr<MWAStory>& story) {
    cancelStoryRequestFromQueue(story);
}

void MWDownLoadManager::pauseAll() {
    // Every transfer stops writing before this returns (a delete all deletes the files next); the main
    // thread then drops the bookkeeping and anything queued meanwhile. The stories finished before are
    // saved first, as they would have been without the pause.
    flushFinishedStories();
    stopRequests(nullptr);
    onMain([](MWDownLoadManager& self) {
        decltype(self.requests_) requests;
        {
            std::lock_guard lock(self.requestsMutex_);
            requests = std::move(self.requests_);
            self.clearRequestsLocked();
        }
        self.currentRequest_.reset();
        self.changedResources_.clear();
        self.expectedLengths_.clear();
        self.pictureCandidates_.clear();
        for (const auto& entry : requests) {
            entry.first->clearDelegatesAndCancel();
        }
        self.requestQueue_->cancelAllOperations();
        std::vector<std::shared_ptr<MWAStory>> stories;
        {
            std::lock_guard lock(self.listMutex_);
            stories = self.downLoadingStorys_;
        }
        for (const auto& story : stories) {
            story->setState(kStatePaused);
        }
    });
}

void MWDownLoadManager::pauseAllVideo() {
    std::vector<std::shared_ptr<MWAStory>> videos;
    {
        std::lock_guard lock(listMutex_);
        std::copy_if(downLoadingStorys_.begin(), downLoadingStorys_.end(), std::back_inserter(videos),
                     [](const auto& s) { return s->isVideoItem(); });
    }
    for (const auto& story : videos) {
        setStoryState(story, kStatePaused);
        pauseRequestWithStory(story);
    }
}

void MWDownLoadManager::startAll() {
    if (!downloadAllowedNow()) {
        return;
    }
    std::vector<std::shared_ptr<MWAStory>> stories;
    {
        std::lock_guard lock(listMutex_);
        stories = downLoadingStorys_;
    }
    for (const auto& story : stories) {
        requeue(story);
    }
}

void MWDownLoadManager::requeue(const std::shared_ptr<MWAStory>& story) {
    onMain([story](MWDownLoadManager& self) {
        // Finished, waiting for its move into the library: nothing to fetch again.
        if (self.isFinishing(story->storyID())) return;
        // Waiting from now on, also while a stale story's information is checked first (a check only
        // queues a story that still waits).
        if (!self.hasQueuedRequests(story->storyID())) {
            story->setState(kStateWaiting);
        }
        self.addRequestToQueue(story);
    });
}

void MWDownLoadManager::removeRequestFromQueue(const std::shared_ptr<MWAStory>& story) {
    if (!story) {
        return;
    }
    flushFinishedStories(); // the stories finished before it are saved before it
    cancelStoryRequestFromQueue(story);
    // An add after this removal is stored after it, not with a folder write queued before it.
    closeStoreBatch();
    // A deleted story never comes back at the next launch, even if its folder write has not run yet.
    clearPendingAdd(story->storyID());
    std::weak_ptr<MWDownLoadManager> weak = weak_from_this();
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [weak, story] {
            if (auto self = weak.lock()) self->removeStoryFromDownLoading(story);
        },
        {}));
    removeDownloadStoryPic(story);
}

void MWDownLoadManager::removeAllDownload(bool report) {
    pauseAll();
    closeStoreBatch(); // stories added after the delete all are stored after it
    const bool all = dlf::downloadsVideoEnabled();
    std::vector<std::shared_ptr<MWAStory>> removed;
    {
        std::lock_guard lock(listMutex_);
        // A story whose file is finished is on its way into the library (its step is queued): it stays.
        auto goes = [this, all](const std::shared_ptr<MWAStory>& s) {
            return (all || !s->isVideoItem()) && !isFinishing(s->storyID());
        };
        for (const auto& story : downLoadingStorys_) {
            if (goes(story)) {
                removed.push_back(story);
                removeIDLocked(story->storyID());
            }
        }
        std::erase_if(downLoadingStorys_, goes);
    }
    for (const auto& story : removed) {
        // Stop first (also a request queued since the pause above), then delete: a transfer still running
        // would write the partial file, or a picture, again.
        cancelStoryRequestFromQueue(story);
        clearPendingAdd(story->storyID());
        removePartialFile(partialFilePath(*story));
        dropPartialRecord(*story);
        removeDownloadStoryPic(story);
        if (report && story->isVideo().has_value() && !*story->isVideo()) {
            MWStatHelper::indRecommWithStoryID(static_cast<int32_t>(story->storyID()), 3);
        }
    }
    // Only what was removed leaves the downloading folder: the videos kept while "videoEnable" is off stay
    // listed and stored, and so does their badge. The folder may also hold stories this engine never
    // listed (stored behind its back after it read the folder: a migration joining an older build's list);
    // the drop takes those of the removed kinds too, so that it is the last word on everything queued
    // before it. A story listed again since the drop keeps its entry.
    std::weak_ptr<MWDownLoadManager> weak = weak_from_this();
    onWorkQueue([weak, all, removed] {
        if (all) {
            MWLocalStoryHandler::removeAllFromDownload();
            MWUserDefaults::setDownloadingVideoBadgeCounts(0);
            return;
        }
        for (const auto& story : removed) {
            MWLocalStoryHandler::removeStoryFromDownload(story);
        }
        auto self = weak.lock();
        auto listed = [&self](int64_t storyID) {
            if (!self) return false;
            std::lock_guard lock(self->listMutex_);
            return std::any_of(self->downLoadingStorys_.begin(), self->downLoadingStorys_.end(),
                               [storyID](const auto& s) { return s->storyID() == storyID; });
        };
        for (const auto& stored : MWLocalStoryHandler::readStorysFromDownload()) {
            if (!stored->isVideoItem() && !listed(stored->storyID())) {
                MWLocalStoryHandler::removeStoryFromDownload(stored);
            }
        }
    });
}

// --- Throttle -------------------------------------------------------------------------------------------

void MWDownLoadManager::pauseDownloadQueue(const core::Notification&) {
    setThrottledForStreaming(true);
}

void MWDownLoadManager::resumeDownloadQueue(const core::Notification&) {
    setThrottledForStreaming(false);
}

void MWDownLoadManager::setThrottledForStreaming(bool throttled) {
    // The cap belongs to the engine's requests alone (each carries streamingLimit_, see makeRequest): the
    // stream that asked for it, and every other request of the app, keep their full speed.
    std::lock_guard lock(throttleMutex_);
    streamingLimit_->setBytesPerSecond(throttled ? kStreamingBandwidthLimit : 0);
}
