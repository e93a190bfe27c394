// The download engine's information re-pull (stories whose information is older than fifteen days are
// checked with the server before their requests are queued, one check at a time) and its take-over of
// files that the stream player has already cached in full.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/MWPlayCache.h"
#include "app/protocol/MWCompatibilityAction.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"

namespace {

namespace fs = std::filesystem;

bool listHolds(const core::Json& list, const std::string& entry) {
    if (!list.is_array()) {
        return false;
    }
    return std::any_of(list.begin(), list.end(), [&](const core::Json& item) {
        return item.is_string() && item.get<std::string>() == entry;
    });
}

// The recorded content length of a video cache, 0 when none.
uint64_t recordedVideoLength(const std::string& videoId) {
    auto value = MWUtilityClass::getVideoContentLengthWithID(videoId);
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>();
    }
    if (value.is_number_integer() && value.get<int64_t>() > 0) {
        return static_cast<uint64_t>(value.get<int64_t>());
    }
    if (value.is_string()) {
        try {
            return std::stoull(value.get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

std::optional<int64_t> idFrom(const core::Json& value) {
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    if (value.is_string()) {
        try {
            size_t used = 0;
            const std::string& text = value.get_ref<const std::string&>();
            int64_t id = std::stoll(text, &used);
            if (used == text.size()) return id;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

} // namespace

// --- The compare queue ------------------------------------------------------------------------------------

std::shared_ptr<MWCompareActionsQueue> MWCompareActionsQueue::instant() {
    // The checks still queued are dropped, none started, when the queue leaves the slot.
    static auto* slot = new core::SharedSlot<MWCompareActionsQueue>(
        {.retire = [](const std::shared_ptr<MWCompareActionsQueue>& queue) { queue->removeAll(); }});
    return slot->get();
}

void MWCompareActionsQueue::addAction(const std::shared_ptr<MWBaseAction>& action) {
    bool startIt = false;
    {
        std::lock_guard lock(mutex_);
        actions_.push_back(action);
        startIt = actions_.size() == 1;
    }
    if (startIt) {
        action->start();
    }
}

void MWCompareActionsQueue::removeAction(const std::shared_ptr<MWBaseAction>& action) {
    std::shared_ptr<MWBaseAction> next;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(actions_.begin(), actions_.end(), action);
        if (it == actions_.end()) {
            return;
        }
        const bool wasRunning = it == actions_.begin();
        actions_.erase(it);
        if (wasRunning && !actions_.empty()) {
            next = actions_.front();
        }
    }
    if (next) {
        next->start();
    }
}

size_t MWCompareActionsQueue::count() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

void MWCompareActionsQueue::removeAll() {
    std::lock_guard lock(mutex_);
    actions_.clear();
}

// --- The information check ------------------------------------------------------------------------------

void MWDownLoadManager::startInformationCheck(const std::shared_ptr<MWAStory>& story) {
    {
        std::lock_guard lock(listMutex_);
        problemArray_.push_back(story);
    }
    auto action = std::make_shared<MWCompatibilityAction>(std::vector<int64_t>{story->storyID()});
    action->setActionDelegate(weak_from_this());
    checks_.push_back(action);
    MWCompareActionsQueue::instant()->addAction(action);
}

void MWDownLoadManager::cancelInformationChecks() {
    auto checks = std::move(checks_);
    checks_.clear();
    // The newest first: taking out the one running starts the next in the queue, which is then none of these.
    for (auto it = checks.rbegin(); it != checks.rend(); ++it) {
        (*it)->setActionDelegate({});
        (*it)->cancel();
        MWCompareActionsQueue::instant()->removeAction(*it);
    }
}

std::shared_ptr<MWAStory> MWDownLoadManager::takeProblemStory(int64_t storyID) {
    std::lock_guard lock(listMutex_);
    auto it = std::find_if(problemArray_.begin(), problemArray_.end(),
                           [storyID](const auto& s) { return s->storyID() == storyID; });
    return it == problemArray_.end() ? nullptr : *it;
}

std::shared_ptr<MWAStory>
MWDownLoadManager::finishInformationCheck(const std::shared_ptr<MWBaseAction>& action) {
    auto check = std::dynamic_pointer_cast<MWCompatibilityAction>(action);
    if (!check) {
        return nullptr;
    }
    const std::vector<int64_t> ids = check->array();
    std::erase(checks_, action);
    MWCompareActionsQueue::instant()->removeAction(action);
    if (ids.empty()) {
        return nullptr;
    }
    auto story = takeProblemStory(ids.front());
    if (story) {
        story->setStoryUpdateTime(static_cast<int64_t>(nowSeconds()));
    }
    return story;
}

void MWDownLoadManager::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    auto story = finishInformationCheck(action);
    if (!story) {
        return; // deleted meanwhile
    }
    if (auto report = data.as<MWCompatibilityReport>()) {
        for (const auto& fresh : report->found) {
            if (fresh && fresh->storyID() == story->storyID()) {
                story->setHstory(fresh->hstory());
                story->setLstory(fresh->lstory());
                story->setSpic(fresh->spic());
                story->setBpic(fresh->bpic());
                story->setLrcaddress(fresh->lrcaddress());
                story->refresh();
            }
        }
    }
    if (story->state() == kStateWaiting) {
        addRequestToQueue(story);
    }
}

void MWDownLoadManager::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    auto story = finishInformationCheck(action);
    if (!story) {
        return;
    }
    LOG_WARN("download", "information check of story " << story->storyID() << " failed: " << error.message);
    // The story downloads with the addresses it had, but only while it still waits: one the user paused
    // meanwhile stays paused.
    if (story->state() == kStateWaiting) {
        addRequestToQueue(story);
    }
}

// --- Play-cache take-over -------------------------------------------------------------------------------

bool MWDownLoadManager::copyFileIfAbsent(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (fs::exists(to, ec) || !fs::is_regular_file(from, ec)) {
        return false;
    }
    fs::create_directories(fs::path(to).parent_path(), ec);
    const std::string tmp = to + ".tmp";
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return false;
    }
    return true;
}

std::optional<std::string> MWDownLoadManager::completePlayCacheFile(const std::string& storyID, bool video,
                                                                    const std::string& finishedPath) {
    std::error_code ec;
    if (fs::exists(finishedPath, ec)) {
        return std::nullopt; // never replaced
    }
    // The file first, then the list: this runs on the network thread as each story's main file is about to
    // go out, and one look at a file that is usually absent costs far less than reading and parsing the
    // play cache's list for every story.
    if (video) {
        std::string source = MWUtilityClass::getVideoCacheFolderPath() + "/" + storyID + "_save.mp4";
        const uint64_t size = fs::file_size(source, ec);
        if (ec || size == 0) {
            return std::nullopt;
        }
        const uint64_t expected = recordedVideoLength(storyID);
        if (expected == 0 || size != expected) {
            return std::nullopt; // only a complete video is taken
        }
        if (!listHolds(MWPlayCache::readCacheList(), storyID + "_save.mp4")) {
            return std::nullopt;
        }
        return source;
    }
    // The stream player's complete high-quality file: Documents/cacheFolder/cache_0_<id>.mp3.
    std::string source = MWUtilityClass::fileWithCacheFolderPath("cache_0_" + storyID + ".mp3");
    if (!fs::is_regular_file(source, ec) || !listHolds(MWPlayCache::readCacheList(), storyID)) {
        return std::nullopt;
    }
    return source;
}

bool MWDownLoadManager::tryDownLoadCacheStory(const std::shared_ptr<MWAStory>& story) {
    if (!story) {
        return false;
    }
    const std::string finished = finishedFilePath(*story);
    auto source = completePlayCacheFile(story->storyIDText(), story->isVideoItem(), finished);
    if (!source || !copyFileIfAbsent(*source, finished)) {
        return false;
    }
    story->setDownloadStamp(nowSeconds());
    return true;
}

void MWDownLoadManager::checkPlayCacheBeforeFetch(const std::shared_ptr<net::HttpRequest>& request,
                                                  const std::string& storyID, bool video,
                                                  const std::string& finishedPath) {
    if (!completePlayCacheFile(storyID, video, finishedPath)) {
        return;
    }
    // Cancelled here, the request sends nothing and reports nothing; it stays among the engine's requests
    // until the take-over, so that a pause or a delete meanwhile is seen there.
    request->clearDelegatesAndCancel();
    onMain([request](MWDownLoadManager& self) { self.takeOverAtMainRequest(request); });
}

void MWDownLoadManager::takeOverAtMainRequest(const std::shared_ptr<net::HttpRequest>& cancelled) {
    auto story = storyOf(cancelled);
    if (!story) {
        return; // paused or deleted meanwhile: its requests were dropped with it
    }
    forgetRequest(cancelled, false);
    if (takeOverCachedStory(story)) {
        return;
    }
    // The copy failed after all (the play cache changed meanwhile): the file comes from the server.
    LOG_INFO("download",
             "story " << story->storyID() << " is fetched: its play-cache file could not be taken");
    requestQueue_->addOperation(makeMainRequest(story, false));
}

bool MWDownLoadManager::takeOverCachedStory(const std::shared_ptr<MWAStory>& story) {
    if (!tryDownLoadCacheStory(story)) {
        return false;
    }
    cancelStoryRequestFromQueue(story);
    // As for a downloaded file (requestFinished): the row goes now, not once the work queue has moved the
    // story into the library, which would leave a story listed both local and still downloading meanwhile.
    story->setState(kStateFinished);
    if (auto delegate = progressDelegate()) delegate->storyDownloadFinished(story);
    finishStory(story, false);
    return true;
}

void MWDownLoadManager::oneHighQualityStoryHasBeenCached(const core::Notification& notification) {
    const core::Json& info = notification.userInfo;
    if (!info.is_object() || !info.contains("id") || !info.contains("cache_file_path") ||
        !info["cache_file_path"].is_string()) {
        return;
    }
    auto id = idFrom(info["id"]);
    if (!id) {
        return;
    }
    std::string path = info["cache_file_path"].get<std::string>();
    onMain([id = *id, path](MWDownLoadManager& self) {
        auto current = self.currentRequest_ ? self.storyOf(self.currentRequest_) : nullptr;
        if (current && current->storyID() == id) {
            self.takeOverCachedStory(current);
            return;
        }
        std::shared_ptr<MWAStory> listed;
        {
            std::lock_guard lock(self.listMutex_);
            for (const auto& story : self.downLoadingStorys_) {
                if (story->storyID() == id) {
                    listed = story;
                    break;
                }
            }
        }
        if (listed) {
            self.saveCacheFileToLibraryDocument(path, listed);
        }
    });
}

void MWDownLoadManager::saveCacheFileToLibraryDocument(const std::string& path,
                                                       const std::shared_ptr<MWAStory>& story) {
    const std::string target = core::AppFolders::caches() + "/" + story->storyIDText() + "_" +
                               (story->encrypt().value_or(0) != 0 ? "1" : "0") + ".mp3";
    std::error_code ec;
    if (fs::exists(target, ec)) {
        fs::remove(target, ec);
        if (ec) {
            return;
        }
    }
    copyFileIfAbsent(path, target);
}
