/*
 * Keeps a file of stories whose add has not yet reached the download folder, and queues the steps
 * that store them there. A story is noted in pendingAdds_ and logged, its queued step writes the
 * folder, and the ids that write returns are cleared again; what remains in the file can be read
 * back as stories by readPendingAdds. pendingMutex_ covers the record and its log, finishingMutex_
 * the open store batch, and listMutex_ the in-memory lists that the getters at the end copy out.
 */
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
// --- The pending record -----------------------------------------------------------------------------------

std::string MWDownLoadManager::pendingAddsPath() {
    return dlf::documentsFolder() + "/pendingDownloads.json";
}

// Noting an id that is already pending replaces its entry, so pendingAdds_ holds one entry per id
// while the log simply gains another add line. List and log change under the same lock, which
// keeps the lines in the order of the changes they describe.
void MWDownLoadManager::notePendingAdd(const MWAStory& story) {
    // The dictionary form, with what the engine needs that it leaves out.
    core::Json entry = story.toDictionary();
    // These three keys are written only when the story has a value, so that reading the entry back
    // can tell unset from false or zero.
    if (story.isVideo()) entry["isVideo"] = *story.isVideo();
    if (story.storyUpdateTime()) entry["storyUpdateTime"] = *story.storyUpdateTime();
    if (story.picversion()) entry["picversion"] = *story.picversion();
    entry["id"] = story.storyID();
    std::lock_guard lock(pendingMutex_);
    std::erase_if(pendingAdds_,
                  [&](const core::Json& e) { return e.value("id", int64_t{0}) == story.storyID(); });
    // Copied into the list first, because the next line moves the entry away.
    pendingAdds_.push_back(entry);
    appendPendingLocked(dlf::pendingLogLine(core::Json{{"add", std::move(entry)}}), 1);
}

void MWDownLoadManager::clearPendingAdd(int64_t storyID) {
    clearPendingAdds({storyID});
}

// With 7 and 9 pending, clearing 7 and 8 removes 7, skips 8 and appends one line; clearing 7 and 9
// empties the list, so the file goes and no line is appended.
void MWDownLoadManager::clearPendingAdds(const std::vector<int64_t>& storyIDs) {
    std::lock_guard lock(pendingMutex_);
    std::string lines;
    size_t count = 0;
    for (int64_t storyID : storyIDs) {
        const size_t before = pendingAdds_.size();
        std::erase_if(pendingAdds_,
                      [&](const core::Json& e) { return e.value("id", int64_t{0}) == storyID; });
        if (pendingAdds_.size() == before) {
            continue; // not pending: the record (which this list mirrors) already says so
        }
        lines += dlf::pendingLogLine(core::Json{{"clear", storyID}});
        ++count;
    }
    if (count == 0) {
        return;
    }
    if (pendingAdds_.empty()) {
        pendingLogLines_ = 0;
        dlf::writePendingAdds(pendingAddsPath(), pendingAdds_, *pendingFile_); // removes the file
        return;
    }
    appendPendingLocked(lines, count);
}

// The caller holds pendingMutex_ and has already changed pendingAdds_: a rewrite takes its content
// from that list and drops the lines passed in. count must be the number of lines, as it drives
// the next rewrite.
void MWDownLoadManager::appendPendingLocked(const std::string& lines, size_t count) {
    // Rewritten whole once the log is several times longer than what it describes.
    if (pendingLogLines_ >= 4 * pendingAdds_.size() + 32) {
        // With 2 entries pending the limit is 4 * 2 + 32 = 40: once 40 lines are counted, the file
        // is written from the 2 entries and the counter falls back to 2. The constant 32 keeps a
        // short list from being rewritten at nearly every change.
        dlf::writePendingAdds(pendingAddsPath(), pendingAdds_, *pendingFile_);
        pendingLogLines_ = pendingAdds_.size();
        return;
    }
    dlf::appendPendingLines(pendingAddsPath(), lines, *pendingFile_);
    pendingLogLines_ += count;
}

void MWDownLoadManager::storeListedStory(const std::shared_ptr<MWAStory>& story,
                                         std::function<void()> completion) {
    // The work thread writes a copy: the screens keep changing the listed object on the main thread.
    auto stored = std::make_shared<MWAStory>(*story);
    auto batch = std::make_shared<StoreBatch>();
    {
        std::lock_guard lock(finishingMutex_);
        // The member is a weak reference; the queued blocks own the batch. The taken flag is
        // needed too, because the batch outlives the step's copy of its stories until the
        // completions have run: a story joining in between would never be written.
        if (auto open = openStoreBatch_.lock(); open && !open->taken) {
            // The write already queued takes it along (stories added in a row are stored in one save).
            open->stories.push_back(stored);
            open->completions.push_back(std::move(completion));
            return;
        }
        batch->stories.push_back(stored);
        batch->completions.push_back(std::move(completion));
        openStoreBatch_ = batch;
    }
    std::weak_ptr<MWDownLoadManager> weak = weak_from_this();
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [weak, batch] {
            // Without an engine nothing is written or cleared, so the stories stay in the pending
            // record.
            auto self = weak.lock();
            if (!self) return;
            std::vector<std::shared_ptr<MWAStory>> stories;
            {
                std::lock_guard lock(self->finishingMutex_);
                batch->taken = true;
                // Copied under the lock so that the slow folder write runs without it, and callers
                // adding stories meanwhile do not wait for the disk.
                stories = batch->stories;
            }
            // A folder write that failed (a full disk) keeps the pending record: the next launch lists it.
            self->clearPendingAdds(MWLocalStoryHandler::addStorysToDownloadInOneSave(stories));
        },
        [batch] {
            // After the step: the batch no longer changes.
            for (const auto& completion : batch->completions) {
                // A caller may pass no completion; calling an empty std::function would throw.
                if (completion) completion();
            }
        }));
}

// Makes the next storeListedStory queue a step of its own instead of joining one queued earlier.
// Stories already in the closed batch are still stored by its step.
void MWDownLoadManager::closeStoreBatch() {
    std::lock_guard lock(finishingMutex_);
    if (auto open = openStoreBatch_.lock()) open->taken = true;
    openStoreBatch_.reset();
}

// Reads the file only: neither pendingAdds_ nor the log changes. A file that cannot be read gives
// an empty list, and entries that are not objects or yield no story id are skipped one by one, so
// the others still come back.
std::vector<std::shared_ptr<MWAStory>> MWDownLoadManager::readPendingAdds() {
    auto bytes = core::files::readAll(pendingAddsPath());
    if (!bytes) {
        return {};
    }
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (const auto& entry : dlf::parsePendingAdds(*bytes)) {
        if (!entry.is_object()) {
            continue;
        }
        auto story = MWAStory::initWithDictionary(entry);
        if (!story || story->storyID() == 0) {
            continue;
        }
        // The counterpart of the extra keys in notePendingAdd. A key that is absent or of another
        // type leaves the field as initWithDictionary made it.
        if (auto it = entry.find("isVideo"); it != entry.end() && it->is_boolean()) {
            story->setIsVideo(it->get<bool>());
        }
        if (auto it = entry.find("storyUpdateTime"); it != entry.end() && it->is_number_integer()) {
            story->setStoryUpdateTime(it->get<int64_t>());
        }
        if (auto it = entry.find("picversion"); it != entry.end() && it->is_number_integer()) {
            story->setPicversion(it->get<int64_t>());
        }
        story->setBIsInLocal(true);
        stories.push_back(story);
    }
    return stories;
}

// Both lists grow under one lock, so no reader sees a story in one and not the other. Pointers
// must not be null, and duplicates are not filtered. A story with id 0 is listed as downloading
// but gets no entry among the ids.
void MWDownLoadManager::addStoriesToLocalAndDownloadingArray(
    const std::vector<std::shared_ptr<MWAStory>>& stories) {
    std::lock_guard lock(listMutex_);
    for (const auto& story : stories) {
        downLoadingStorys_.push_back(story);
        if (story->storyID() != 0) {
            localAndDownloadStoryIDs_.push_back(story->storyID());
        }
    }
}

bool MWDownLoadManager::isInMyStoryList(const std::shared_ptr<MWAStory>& story) const {
    return story && isInMyStoryList(story->storyID());
}

bool MWDownLoadManager::isInMyStoryList(int64_t storyID) const {
    std::lock_guard lock(listMutex_);
    return std::find(localAndDownloadStoryIDs_.begin(), localAndDownloadStoryIDs_.end(), storyID) !=
           localAndDownloadStoryIDs_.end();
}

// Returns a copy of the list, which can be walked without the lock, but the story objects in it
// are shared with the engine. With video downloads off, videos are only left out of the result;
// they stay listed.
std::vector<std::shared_ptr<MWAStory>> MWDownLoadManager::downLoadingStorys() const {
    std::lock_guard lock(listMutex_);
    if (dlf::downloadsVideoEnabled()) {
        return downLoadingStorys_;
    }
    std::vector<std::shared_ptr<MWAStory>> audio;
    std::copy_if(downLoadingStorys_.begin(), downLoadingStorys_.end(), std::back_inserter(audio),
                 [](const auto& s) { return !s->isVideoItem(); });
    return audio;
}

// Replaces the downloading list alone; localAndDownloadStoryIDs_ keeps its ids, so isInMyStoryList
// answers as before.
void MWDownLoadManager::setDownLoadingStorys(std::vector<std::shared_ptr<MWAStory>> stories) {
    std::lock_guard lock(listMutex_);
    downLoadingStorys_ = std::move(stories);
}

std::vector<int64_t> MWDownLoadManager::localAndDownloadStoryIDs() const {
    std::lock_guard lock(listMutex_);
    return localAndDownloadStoryIDs_;
}

std::vector<std::shared_ptr<MWAStory>> MWDownLoadManager::problemArray() const {
    std::lock_guard lock(listMutex_);
    return problemArray_;
}
