#include "app/library/MWDownLoadManager.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <tuple>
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

// --- Creation -----------------------------------------------------------------------------------------

MWDownLoadManager::MWDownLoadManager()
    : requestQueue_(net::HttpRequestQueue::create()), pendingFile_(std::make_unique<dlf::KeptAppendFile>()) {
    requestQueue_->setMaxConcurrentOperationCount(1);
    requestQueue_->setShouldCancelAllRequestsOnFailure(false);
    // Still one transfer at a time, but the next one begins on the network thread as the last one ends,
    // not after a trip through the main thread (which may be busy with the last story's bookkeeping).
    requestQueue_->setStartsNextOnNetworkThread(true);
}

MWDownLoadManager::~MWDownLoadManager() = default;

// Never destroyed: threads reach it at exit. An engine that leaves it stops observing, and its requests
// and information checks are cancelled on the main thread (a check answering later would still write the
// library, and hold the head of the check queue for good: only its engine takes it out).
core::SharedSlot<MWDownLoadManager>& MWDownLoadManager::slot() {
    static auto* slot = new core::SharedSlot<MWDownLoadManager>(
        {.make =
             [] {
                 auto engine = std::make_shared<MWDownLoadManager>();
                 engine->start();
                 return engine;
             },
         .retire =
             [](const std::shared_ptr<MWDownLoadManager>& old) {
                 old->observers_.clear();
                 auto stop = [old] {
                     old->retired_ = true;
                     // Stories held for a shared save are saved, and so are badge counts waiting for theirs.
                     old->flushFinishedStories(true);
                     if (old->counterSaveTimer_.isValid()) {
                         old->counterSaveTimer_.invalidate();
                         onWorkQueue([] { MWMyStoryBadgeHelper::saveCounters(); });
                     }
                     old->requestQueue_->cancelAllOperations();
                     old->cancelInformationChecks();
                     std::lock_guard lock(old->requestsMutex_);
                     old->clearRequestsLocked();
                     old->pictureCandidates_.clear();
                     old->currentRequest_.reset();
                 };
                 if (dlf::onMainThread()) {
                     stop();
                 } else {
                     core::RunLoop::main()->post(stop);
                 }
             }});
    return *slot;
}

std::shared_ptr<MWDownLoadManager> MWDownLoadManager::sharedInstance() {
    return slot().get();
}

std::shared_ptr<MWDownLoadManager> MWDownLoadManager::existingInstance() {
    return slot().peek();
}

void MWDownLoadManager::destorySharedInstance() {
    slot().reset();
}

void MWDownLoadManager::start() {
    auto downloading = MWLocalStoryHandler::readStorysFromDownload(); // newest first
    auto local = MWLocalStoryHandler::readStorysFromLocal();
    auto localVideo = MWLocalStoryHandler::readStorysFromLocalVideo();
    auto pending = readPendingAdds();
    dlf::PartialLog::shared().forget();
    std::vector<std::shared_ptr<MWAStory>> restored;
    {
        std::lock_guard lock(listMutex_);
        for (const auto& story : downloading) {
            story->setState(kStatePaused); // nothing restarts by itself after a launch
            downLoadingStorys_.insert(downLoadingStorys_.begin(), story);
            if (story->storyID() != 0) {
                localAndDownloadStoryIDs_.push_back(story->storyID());
            }
        }
        for (const auto* list : {&local, &localVideo}) {
            for (const auto& story : *list) {
                localAndDownloadStoryIDs_.push_back(story->storyID());
            }
        }
        // Added last time, but the process ended before their folder write ran: listed after the stored
        // ones (they were the newest additions), paused like them.
        for (const auto& story : pending) {
            if (std::find(localAndDownloadStoryIDs_.begin(), localAndDownloadStoryIDs_.end(),
                          story->storyID()) != localAndDownloadStoryIDs_.end()) {
                continue;
            }
            story->setState(kStatePaused);
            downLoadingStorys_.push_back(story);
            localAndDownloadStoryIDs_.push_back(story->storyID());
            restored.push_back(story);
        }
    }
    // The record holds, from now on, the restored stories only, until their folder writes have run.
    if (!pending.empty()) {
        std::lock_guard lock(pendingMutex_);
        pendingAdds_.clear();
        pendingLogLines_ = 0;
        dlf::writePendingAdds(pendingAddsPath(), pendingAdds_, *pendingFile_);
    }
    for (const auto& story : restored) {
        LOG_INFO("download", "story " << story->storyID() << " listed again from the pending record");
        notePendingAdd(*story);
        storeListedStory(story, {});
    }
    // Finished, but the process ended before their move into the library was saved.
    queueFinishSteps(takeStoriesFinishedBeforeLaunch(), false);
    auto weak = weak_from_this();
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kHighQualityCacheFinishedNotification, [weak](const auto& n) {
        if (auto self = weak.lock()) self->oneHighQualityStoryHasBeenCached(n);
    }));
    observers_.push_back(center.addObserver(kPauseDownloadQueueNotification, [weak](const auto& n) {
        if (auto self = weak.lock()) self->pauseDownloadQueue(n);
    }));
    observers_.push_back(center.addObserver(kResumeDownloadQueueNotification, [weak](const auto& n) {
        if (auto self = weak.lock()) self->resumeDownloadQueue(n);
    }));
}

// --- Small helpers ------------------------------------------------------------------------------------

bool MWDownLoadManager::downloadAllowedNow() const {
    return downloadAllowed_ ? downloadAllowed_() : MWUtilityClass::isNetworkMatchWifiDownloadOnly();
}

double MWDownLoadManager::nowSeconds() const {
    return now_ ? now_() : core::Clock::current();
}

void MWDownLoadManager::onMain(std::function<void(MWDownLoadManager&)> task) {
    if (dlf::onMainThread()) {
        task(*this);
        return;
    }
    std::weak_ptr<MWDownLoadManager> weak = weak_from_this();
    core::RunLoop::main()->post([weak, task = std::move(task)] {
        if (auto self = weak.lock()) task(*self);
    });
}

void MWDownLoadManager::onWorkQueue(std::function<void()> task) {
    if (std::this_thread::get_id() == MWSingleOperationQueue::internalThreadId()) {
        task();
        return;
    }
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(std::move(task), {}));
}

void MWDownLoadManager::setStoryState(const std::shared_ptr<MWAStory>& story, int32_t state) {
    // Cells observe the state on the main thread: a change made elsewhere is carried there.
    onMain([story, state](MWDownLoadManager&) { story->setState(state); });
}

std::string MWDownLoadManager::partialFilePath(const MWAStory& story) {
    return dlf::cachesFolder() + "/" + story.storyIDText() + (story.isVideoItem() ? ".mp4" : ".mp3");
}

std::string MWDownLoadManager::partialInfoPath(const MWAStory& story) {
    return partialFilePath(story) + ".info";
}

std::string MWDownLoadManager::finishedFilePath(const MWAStory& story) {
    const std::string id = story.storyIDText();
    if (story.isVideoItem()) {
        return dlf::storyFile(id + ".mp4");
    }
    return dlf::storyFile(id + (story.encrypt().value_or(0) != 0 ? "_1.mp3" : "_0.mp3"));
}

void MWDownLoadManager::removeIDLocked(int64_t storyID) {
    std::erase(localAndDownloadStoryIDs_, storyID);
}

// --- The downloading list -----------------------------------------------------------------------------

void MWDownLoadManager::addNewDownLoadTask(const std::shared_ptr<MWAStory>& story) {
    if (!story) {
        return;
    }
    const bool allowed = downloadAllowedNow();
    bool listed = false;
    {
        // The id is reserved here, at once: a second add before the work queue has run finds it.
        std::lock_guard lock(listMutex_);
        listed = std::find(localAndDownloadStoryIDs_.begin(), localAndDownloadStoryIDs_.end(),
                           story->storyID()) != localAndDownloadStoryIDs_.end();
        if (!listed) {
            downLoadingStorys_.push_back(story);
            localAndDownloadStoryIDs_.push_back(story->storyID());
        }
    }
    if (!listed) {
        setStoryState(story, allowed ? kStateWaiting : kStatePaused);
        story->setDownloadStamp(nowSeconds());
        story->setIsUpdate(1);
        // Recorded before this returns: the folder write below may wait behind other work, and a process
        // that ends meanwhile must not lose a story the user saw listed.
        notePendingAdd(*story);
        storeListedStory(story, [story] {
            auto& center = core::NotificationCenter::defaultCenter();
            center.post(kStartDownloadingNotification, {}, core::Json{{"story", story->storyID()}}, story);
            center.post(kDidAddedNewDownloadTaskFinishedNotification);
            MWMyStoryBadgeHelper::showMineUpdate();
        });
    }
    countDownload(*story);
    if (allowed) {
        requeue(story);
    }
}

void MWDownLoadManager::countDownload(const MWAStory& story) {
    auto pending = countsToWrite_;
    {
        std::lock_guard lock(pending->mutex);
        pending->counts.emplace_back(story.name().value_or(""), story.storyIDText());
        if (pending->counts.size() > 1) return; // the rewrite already queued takes it along
    }
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [pending] {
            std::vector<std::pair<std::string, std::string>> counts;
            {
                std::lock_guard lock(pending->mutex);
                counts.swap(pending->counts);
            }
            MWUtilityClass::downloadCountStatistics(counts);
        },
        {}));
}

// --- Queueing requests ---------------------------------------------------------------------------------

void MWDownLoadManager::addRequestToQueue(const std::shared_ptr<MWAStory>& story) {
    if (!story) {
        return;
    }
    onMain([story](MWDownLoadManager& self) {
        if (story->isNeedRePullInfo()) {
            self.startInformationCheck(story);
            return;
        }
        self.queueRequestsNow(story);
    });
}

bool MWDownLoadManager::hasQueuedRequests(int64_t storyID) const {
    std::lock_guard lock(requestsMutex_);
    return queuedRequestCounts_.count(storyID) > 0;
}

void MWDownLoadManager::preparePartialFile(const MWAStory& story, const std::string& url) {
    const std::string partial = partialFilePath(story);
    if (!dlf::downloadFileExists(partial)) {
        return; // the answer's headers record a new file
    }
    auto record = partialRecord(story);
    if (record && record->url != url) {
        // Bytes of another address never continue into this one.
        removePartialFile(partial);
        dropPartialRecord(story);
    }
}

std::optional<MWDownLoadManager::PartialRecord> MWDownLoadManager::partialRecord(const MWAStory& story) {
    const std::string path = partialFilePath(story);
    if (auto it = partialRecords_.find(path); it != partialRecords_.end()) {
        return it->second;
    }
    auto logged = dlf::PartialLog::shared().find(path); // left by an earlier run
    if (!logged) {
        return std::nullopt;
    }
    PartialRecord record{logged->url, logged->length};
    partialRecords_[path] = record;
    return record;
}

void MWDownLoadManager::setPartialRecord(const MWAStory& story, PartialRecord record) {
    const std::string path = partialFilePath(story);
    partialRecords_[path] = record;
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [path, record] {
            dlf::PartialLog::shared().set(path, {record.url, record.length});
        },
        {}));
}

void MWDownLoadManager::dropPartialRecord(const MWAStory& story) {
    const std::string path = partialFilePath(story);
    onMain([path](MWDownLoadManager& self) { self.partialRecords_.erase(path); });
    // After any write queued before it.
    onWorkQueue([path] { dlf::PartialLog::shared().drop(path); });
}

std::shared_ptr<net::HttpRequest> MWDownLoadManager::makeRequest(const std::string& url,
                                                                 const std::string& destination, int tag,
                                                                 const std::shared_ptr<MWAStory>& story) {
    auto request = net::HttpRequest::create(url);
    request->setTag(tag);
    request->setDownloadDestinationPath(destination);
    request->setAllowCompressedResponse(false);  // story files go to disk byte for byte
    request->setBandwidthLimit(streamingLimit_); // slowed while a story streams
    request->setDelegate(weak_from_this());
    std::lock_guard lock(requestsMutex_);
    requests_.emplace_back(request, story);
    ++queuedRequestCounts_[story->storyID()];
    return request;
}

std::shared_ptr<net::HttpRequest> MWDownLoadManager::makeMainRequest(const std::shared_ptr<MWAStory>& story,
                                                                     bool checkPlayCache) {
    const std::string url = story->highAudioDownLoadUrl().value_or("");
    preparePartialFile(*story, url);
    const std::string finished = finishedFilePath(*story);
    auto main = makeRequest(url, finished, 0, story);
    main->setTemporaryFileDownloadPath(partialFilePath(*story));
    main->setAllowResumeForFileDownloads(true);
    main->setValidatesResume(true); // continued only while the server has the version it began with
    // The file stays at the partial name: the engine checks it before it takes the finished name.
    main->setNeedsRemoveTemporaryFileAfterDownload(false);
    std::weak_ptr<MWDownLoadManager> weak = weak_from_this();
    main->setDownloadProgressHandler([weak](uint64_t done, uint64_t total) {
        if (auto self = weak.lock(); self && total > 0) {
            self->setProgress(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
        }
    });
    if (checkPlayCache) {
        // The queue hands the request to the network thread ahead of its turn, so the start delivered on
        // the main thread comes after the transfer has begun: the play cache is looked at there instead.
        main->setStartedOnRequestThreadHandler([weak, id = story->storyIDText(), video = story->isVideoItem(),
                                                finished](const std::shared_ptr<net::HttpRequest>& request) {
            if (auto self = weak.lock()) self->checkPlayCacheBeforeFetch(request, id, video, finished);
        });
    }
    return main;
}

void MWDownLoadManager::queueRequestsNow(const std::shared_ptr<MWAStory>& story) {
    // Held until the requests are recorded: a delete on another thread either finds them and stops them,
    // or has already taken the story off the list, and then it gets none.
    std::unique_lock listLock(listMutex_);
    std::erase(problemArray_, story);
    // A deleted story gets no requests (a check that answers late, a resume of a row already gone).
    if (std::none_of(downLoadingStorys_.begin(), downLoadingStorys_.end(),
                     [&](const auto& s) { return s->storyID() == story->storyID(); })) {
        return;
    }
    // A story gets one set of requests at a time (a quick second add, or start all while it runs), and
    // none once its file is finished.
    if (hasQueuedRequests(story->storyID()) || isFinishing(story->storyID())) {
        return;
    }
    const std::string id = story->storyIDText();
    std::vector<std::shared_ptr<net::HttpRequest>> batch;
    // A picture the picture cache already holds (a list row or the playing screen showed it) is copied, and
    // no request goes out for it; one cached while the request waits is copied when it starts.
    for (const auto& [tag, address, name] :
         {std::tuple{kTagIcon, story->iconURL().value_or(""), id + "_storyIcon"},
          std::tuple{kTagPlayView, story->picDownLoadURL().value_or(""), id + "_storyPlayView"}}) {
        const std::string path = dlf::storyFile(name);
        auto candidates = cachedPicturePaths(*story, tag == kTagIcon ? 8 : 9, address);
        if (!copyFirstCachedPicture(candidates, path)) {
            batch.push_back(makeRequest(address, path, tag, story));
            pictureCandidates_[batch.back().get()] = {address, story->storyID(), std::move(candidates)};
        }
    }
    if (auto lrc = story->lrcShowAddress(); lrc && !lrc->empty()) {
        // A lyric the player has already cached is copied, and no request goes out for it.
        const std::string lyricPath = dlf::storyFile(id + ".lrc");
        if (!copyCachedLyric(*story, lyricPath)) {
            auto lyric = makeRequest(*lrc, lyricPath, kTagLyrics, story);
            limitLyricRequest(*lyric);
            batch.push_back(lyric);
        }
    }
    batch.push_back(makeMainRequest(story, true));
    listLock.unlock();
    // Where the transfers write, made when missing: the story folder and Caches (the paths above are only
    // named).
    std::error_code ec;
    fs::create_directories(MWUtilityClass::getDaduZudodFolderPath(), ec);
    (void)core::AppFolders::caches();
    for (const auto& request : batch) {
        requestQueue_->addOperation(request);
    }
    story->setState(kStateWaiting);
    story->setTempProgress(0);
}

void MWDownLoadManager::clearRequestsLocked() {
    requests_.clear();
    queuedRequestCounts_.clear();
}

std::shared_ptr<MWAStory> MWDownLoadManager::storyOf(const std::shared_ptr<net::HttpRequest>& request) const {
    std::lock_guard lock(requestsMutex_);
    for (const auto& [r, story] : requests_) {
        if (r == request) {
            return story;
        }
    }
    return nullptr;
}

void MWDownLoadManager::forgetRequest(const std::shared_ptr<net::HttpRequest>& request, bool flushWhenIdle) {
    bool idle = false;
    {
        std::lock_guard lock(requestsMutex_);
        std::erase_if(requests_, [&](const auto& entry) {
            if (entry.first != request) return false;
            if (auto count = queuedRequestCounts_.find(entry.second->storyID());
                count != queuedRequestCounts_.end() && --count->second == 0) {
                queuedRequestCounts_.erase(count);
            }
            return true;
        });
        idle = requests_.empty();
    }
    changedResources_.erase(request.get());
    expectedLengths_.erase(request.get());
    pictureCandidates_.erase(request.get());
    if (currentRequest_ == request) {
        currentRequest_.reset();
    }
    if (idle && flushWhenIdle) flushFinishedStories(); // the queue has run dry: nothing more joins them
}

// --- HTTP callbacks -------------------------------------------------------------------------------------

void MWDownLoadManager::requestStarted(const std::shared_ptr<net::HttpRequest>& request) {
    auto story = storyOf(request);
    if (!story) {
        return;
    }
    currentRequest_ = request;
    story->setState(kStateDownloading);
    const std::string id = story->storyIDText();
    const int tag = request->tag();
    if (tag == kTagIcon || tag == kTagPlayView) {
        auto known = pictureCandidates_.find(request.get());
        const bool copied =
            known != pictureCandidates_.end() && known->second.address == request->url() &&
                    known->second.storyID == story->storyID()
                ? copyFirstCachedPicture(known->second.paths, request->downloadDestinationPath())
                : copyCachedPicture(*story, tag == kTagIcon ? 8 : 9, request->url(),
                                    request->downloadDestinationPath());
        if (copied) {
            request->clearDelegatesAndCancel();
            forgetRequest(request);
        }
    } else if (tag == kTagLyrics) {
        // Cached while the request waited in the queue.
        if (copyCachedLyric(*story, request->downloadDestinationPath())) {
            request->clearDelegatesAndCancel();
            forgetRequest(request);
        }
    } else {
        takeOverCachedStory(story);
    }
    // Every request's start, pictures included: the bar of the main file starts from 1 % or 2 % when the
    // pictures are there already, and shows 1 % while the second picture comes.
    float progress = 0;
    for (const char* suffix : {"_storyIcon", "_storyPlayView"}) {
        if (dlf::downloadFileExists(dlf::storyFile(id + suffix))) {
            progress += 0.01f;
        }
    }
    story->setTempProgress(progress);
}

void MWDownLoadManager::requestDidReceiveResponseHeaders(const std::shared_ptr<net::HttpRequest>& request,
                                                         const net::HeaderMap& headers) {
    auto story = storyOf(request);
    if (!story || request->tag() != 0) {
        return;
    }
    const int status = request->responseStatusCode();
    uint64_t total = 0;
    if (status == 206) {
        total = dlf::contentRangeTotal(dlf::headerValue(headers, "Content-Range").value_or(""));
        auto record = partialRecord(*story);
        const uint64_t recorded = record ? record->length : 0;
        if (recorded != 0 && total != 0 && total != recorded) {
            // The resource changed length since the partial file was begun: its bytes do not fit together.
            changedResources_.insert(request.get());
            return;
        }
        if (recorded != 0) {
            expectedLengths_[request.get()] = recorded;
            return; // the record stands
        }
    } else if (status == 200) {
        try {
            total = std::stoull(dlf::headerValue(headers, "Content-Length").value_or("0"));
        } catch (const std::exception&) {
            total = 0;
        }
    } else {
        return;
    }
    expectedLengths_[request.get()] = total;
    setPartialRecord(*story, PartialRecord{request->url(), total});
}

void MWDownLoadManager::setProgress(float fraction) {
    auto story = currentRequest_ ? storyOf(currentRequest_) : nullptr;
    if (story && fraction > story->tempProgress()) {
        story->setTempProgress(fraction);
    }
}

bool MWDownLoadManager::acceptFinishedFile(const std::shared_ptr<net::HttpRequest>& request,
                                           const MWAStory& story) {
    const std::string partial = request->temporaryFileDownloadPath();
    const bool changed = changedResources_.erase(request.get()) > 0;
    std::error_code ec;
    const uint64_t size = fs::file_size(partial, ec);
    const uint64_t expected = request->contentLength();
    uint64_t recorded = 0;
    if (auto it = expectedLengths_.find(request.get()); it != expectedLengths_.end()) {
        recorded = it->second;
        expectedLengths_.erase(it);
    }
    const bool whole =
        !ec && size > 0 && (expected == 0 || size == expected) && (recorded == 0 || size == recorded);
    if (changed || !whole) {
        LOG_WARN("download", "story " << story.storyID() << ": the downloaded file does not match (" << size
                                      << " bytes); it is discarded");
        removePartialFile(partial);
        dropPartialRecord(story);
        return false;
    }
    const std::string destination = finishedFilePath(story);
    auto moved = core::files::rename(partial, destination);
    if (!moved && moved.error().code == ENOENT) {
        // The story folder went meanwhile (the partial file is there: its length was read above).
        fs::create_directories(fs::path(destination).parent_path(), ec);
        moved = core::files::rename(partial, destination);
    }
    if (!moved && core::files::isDiskFull(moved.error())) {
        // The whole file stays under its partial name with its record: the next attempt finds it complete.
        dlf::showDiskFullAlert();
        return false;
    }
    if (!moved) {
        // Another file system: copy beside the destination, then rename into place.
        const std::string tmp = destination + ".tmp";
        std::error_code copyError;
        fs::copy_file(partial, tmp, fs::copy_options::overwrite_existing, copyError);
        if (copyError) {
            dlf::removeDownloadFile(tmp);
            return false;
        }
        fs::rename(tmp, destination, copyError);
        if (copyError) {
            dlf::removeDownloadFile(tmp);
            return false;
        }
    }
    // What is left of it (its resume record, and the copied file) goes with the story's finish step on the
    // work queue (moveFinishedStories): on a disk that discards freed blocks an unlink waits for the device,
    // and the main thread hands out the next requests. Until that step the story gets no new requests
    // (isFinishing), so no new partial file can be there yet; a process that ends first leaves it to the
    // step the next launch queues for the story. The logged record goes with that step too, in the append
    // that settles it.
    partialRecords_.erase(partialFilePath(story));
    return true;
}

void MWDownLoadManager::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    auto story = storyOf(request);
    if (!story) {
        return;
    }
    const int tag = request->tag();
    if (tag == kTagIcon) {
        story->setIconHasExisted(true);
    } else if (tag == kTagPlayView) {
        story->setPlayViewImageHasExisted(true);
    }
    if (tag != 0) {
        forgetRequest(request);
        return;
    }
    const bool accepted = acceptFinishedFile(request, *story);
    // An accepted story joins the held ones before they go (finishStory flushes them when the queue has run
    // dry): the queue's last story shares their save.
    forgetRequest(request, !accepted);
    if (!accepted) {
        story->setState(kStateFailed);
        return;
    }
    story->setState(kStateFinished);
    // The visible downloading list lets the row go now, not once the work queue (which may hold other
    // stories' store changes) has moved the story into the library.
    if (auto delegate = progressDelegate()) delegate->storyDownloadFinished(story);
    finishStory(story, true);
}

void MWDownLoadManager::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    auto story = storyOf(request);
    forgetRequest(request);
    if (story && request->tag() == kTagLyrics) {
        dlf::removeDownloadFile(request->temporaryFileDownloadPath()); // what a refused lyric left
    }
    if (!story || request->tag() != 0) {
        return; // pictures and lyrics fail silently
    }
    auto error = request->error();
    if (error && error->code == net::kRequestCancelledError) {
        return; // a pause, a delete or a take-over
    }
    if (error && (error->code == net::kBadContentRangeError || error->code == net::kResumeMismatchError ||
                  (error->code == net::kHttpStatusError && request->responseStatusCode() == 416))) {
        // The server cannot continue this partial file (the resource changed): the next attempt starts over.
        removePartialFile(partialFilePath(*story));
        dropPartialRecord(*story);
    }
    LOG_WARN("download", "story " << story->storyID() << " failed: " << (error ? error->message : "unknown"));
    story->setState(kStateFailed);
    if (error && error->domain == net::kHttpErrorDomain && error->code == net::kDiskFullError) {
        dlf::showDiskFullAlert();
    }
}
