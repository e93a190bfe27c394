#pragma once
// MWDownLoadManager: the one download engine of the application. Story lists hand it stories; it keeps
// the downloading list, fetches each story's icon, play-view picture, lyrics and audio or video file
// through one request queue, one request at a time, resumes a partial file where it stopped and, on
// success, moves the story into the local library. It also owns the ids of every local or downloading
// story (`isInMyStoryList`), slows itself down while a story streams, re-pulls stale story information
// before downloading and takes over files the stream player has already cached in full.
//
//     auto engine = MWDownLoadManager::sharedInstance();
//     if (!engine->showDownloadAlert() && !engine->isInMyStoryList(story)) {
//         story->setBIsInLocal(true);
//         engine->addNewDownLoadTask(story);       // the caller raises the downloading badge itself
//     }
//
// Threads: the engine may be reached from any thread. HTTP callbacks, check answers, work-queue
// completions, story state and progress changes and every notification it posts run on the main thread;
// a method called on another thread (the serial work queue's start all and delete all) carries those
// parts over to the main run loop. The list lock (re-entrant) guards the downloading list, the id list
// and the stories waiting for an information check; no lock is held while calling out.
//
// Files: a main file downloads into Caches/<id>.<mp3|mp4>, its address and length recorded in the log of
// partial files beside it (Caches/partialDownloads.log; a record Caches/<id>.<ext>.info of an earlier
// build is still read). A partial file is continued only when the address is the same and the
// server's answer continues it (2xx; 206 with a matching "Content-Range"; 200 starts it over); a length
// that changed between attempts, a short file or an error answer never reaches the finished name: the
// partial file is discarded and the story fails (state 4). The finished name is only ever written by an
// atomic rename of a complete, checked file.
//
// Finishing: a story whose file took the finished name is recorded "finished, with its length" in the
// same log, at once; its move into the library (one store save) then waits a little, so that stories
// finishing in a row share one save: until no request is queued or running, kFinishedHeldAtMost stories
// or kFinishedHoldSeconds on the clock, whichever comes first. Its library notices follow that save. A
// launch moves a listed story whose log says "finished" and whose finished file has that length into the
// library (a kill in that window loses nothing) and forgets a line whose file is missing or of another
// length.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/net/BandwidthLimit.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpRequestQueue.h"

class MWAStory;
namespace mw_download_files {
class KeptAppendFile;
} // namespace mw_download_files
namespace core {
template <typename T> class SharedSlot;
} // namespace core

// The downloading screen, while visible: told on the main thread as soon as a story's file has been
// downloaded and accepted (state 5), before the story moves into the library on the work queue.
class MWStroyProgressDelegate {
public:
    virtual ~MWStroyProgressDelegate() = default;
    virtual void storyDownloadFinished(const std::shared_ptr<MWAStory>&) {}
};

// The FIFO of information checks: one runs at a time, the first of the list. Main thread (the engine
// reaches it from the work queue only through the main run loop).
class MWCompareActionsQueue {
public:
    static std::shared_ptr<MWCompareActionsQueue> instant();
    // Appends the action; starts it when it is the only one.
    void addAction(const std::shared_ptr<MWBaseAction>& action);
    // Removes it; when actions remain, starts the first.
    void removeAction(const std::shared_ptr<MWBaseAction>& action);
    size_t count() const;
    // Drops every check without starting any (tests, shutdown).
    void removeAll();

private:
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<MWBaseAction>> actions_;
};

class MWDownLoadManager : public net::HttpRequestDelegate,
                          public MWBaseActionDelegate,
                          public std::enable_shared_from_this<MWDownLoadManager> {
public:
    // Download states of MWAStory::state().
    static constexpr int32_t kStateDownloading = 1;
    static constexpr int32_t kStateWaiting = 2;
    static constexpr int32_t kStatePaused = 3;
    static constexpr int32_t kStateFailed = 4;
    static constexpr int32_t kStateFinished = 5;
    // Request tags; the main file has none (0).
    static constexpr int kTagIcon = 10;
    static constexpr int kTagPlayView = 11;
    static constexpr int kTagLyrics = 12;
    // The cap on the engine's own transfers while a story streams (bytes per second). The stream itself and
    // every other request of the app (catalogue, JSON services, pictures, uploads) are never capped by it.
    static constexpr uint64_t kStreamingBandwidthLimit = 14800;
    // How long, and for how many stories, finished stories wait to share one save (see Finishing). Each save
    // syncs the store's log and fetches the library's folders again: a queue of short stories saved eight at
    // a time downloaded some 8 % slower than saved twenty-four at a time (more at once grows the last save,
    // which the queue's end waits for).
    static constexpr double kFinishedHoldSeconds = 0.25;
    static constexpr size_t kFinishedHeldAtMost = 24;
    // How long after the queue ran dry the badge counts it moved are saved (see saveBadgeCountsWhenIdle).
    static constexpr double kCounterSaveDelaySeconds = 1.0;

    static constexpr const char* kStartDownloadingNotification = "MWStoryStartDownloadingNotification";
    static constexpr const char* kDidAddedNewDownloadTaskFinishedNotification =
        "DidAddedNewDownloadTaskFinishedNotification";
    static constexpr const char* kRefreshMystoryViewNotification = "refreshMystoryView";
    static constexpr const char* kUpdateBadgeCountsNotification = "updateBadgeCountsNotification";
    static constexpr const char* kNoMoreLocalNotification = "MWStoryNoMoreLocalNotification";
    static constexpr const char* kPauseDownloadQueueNotification = "pauseDownloadQueue";
    static constexpr const char* kResumeDownloadQueueNotification = "resumeDownloadQueue";
    static constexpr const char* kHighQualityCacheFinishedNotification =
        "high_quality_audio_file_cache_finished_notification";

    // The engine (a core::SharedSlot), created on first use (reads the downloading folder: all listed
    // stories come back paused). Any thread.
    static std::shared_ptr<MWDownLoadManager> sharedInstance();
    // The engine when one has been made, else null (makes none). Any thread.
    static std::shared_ptr<MWDownLoadManager> existingInstance();
    // Releases the singleton: cancels its requests and information checks and stops observing; the next
    // use makes a new one.
    static void destorySharedInstance();

    // Use sharedInstance(); public for std::make_shared. Call start() once after construction.
    MWDownLoadManager();
    ~MWDownLoadManager() override;

    // Kept for the start-up sequence; does nothing (nothing restarts by itself after launch).
    void breakPointDownLoad() {}

    // --- The downloading list ---
    // Adds one story and starts it when the Wi-Fi-only rule allows (else lists it paused). A story
    // already listed is counted again and requeued when allowed, but never gets a second set of requests
    // while one is queued. The id is reserved at once, so a second add right after sees the story listed.
    void addNewDownLoadTask(const std::shared_ptr<MWAStory>& story);
    // Queues the story's requests (after an information check when its information is stale). Skips a
    // story whose requests are queued or running. Any thread (carried over to the main thread).
    void addRequestToQueue(const std::shared_ptr<MWAStory>& story);
    // Appends the stories and their ids without states, folder writes or requests (download all).
    void addStoriesToLocalAndDownloadingArray(const std::vector<std::shared_ptr<MWAStory>>& stories);
    // Whether the story's id is local (audio or video) or downloading. Any thread.
    bool isInMyStoryList(const std::shared_ptr<MWAStory>& story) const;
    bool isInMyStoryList(int64_t storyID) const;
    // A snapshot of the list (only the audio stories while "videoEnable" is off). Any thread.
    std::vector<std::shared_ptr<MWAStory>> downLoadingStorys() const;
    // Replaces the list (the id list is left as it is). Tests and the shell's reset.
    void setDownLoadingStorys(std::vector<std::shared_ptr<MWAStory>> stories);
    // The ids of local and downloading stories (a copy). Any thread.
    std::vector<int64_t> localAndDownloadStoryIDs() const;
    // The stories waiting for their information check (a copy). Any thread.
    std::vector<std::shared_ptr<MWAStory>> problemArray() const;

    // --- Pausing, starting, removing ---
    // Cancels every request (stopped when it returns), then marks every listed story paused (3) on the
    // main thread. Any thread.
    void pauseAll();
    // Pauses every listed video story (3) and cancels its requests. Any thread.
    void pauseAllVideo();
    // Cancels the story's requests; the caller sets the state. Any thread.
    void pauseRequestWithStory(const std::shared_ptr<MWAStory>& story);
    // Queues every listed story (videos too) when downloading is allowed now. Any thread.
    void startAll();
    // Cancels the story's requests, takes it out of the list (work queue) and deletes its pictures and
    // lyrics, posting "MWStoryNoMoreLocalNotification". Main thread.
    void removeRequestFromQueue(const std::shared_ptr<MWAStory>& story);
    // Delete all: pauses everything, then removes every listed story (only the audio ones while
    // "videoEnable" is off) with its partial file, pictures and lyrics, from the list, the id list and the
    // downloading folder; the stories kept stay in the folder. `report`: record the deletion statistic of
    // each audio story. Any thread (the serial work queue when the downloading screen asks).
    void removeAllDownload(bool report);
    // Cancels, with their delegates cleared, every request of the story (this object, or its id); once it
    // has returned they write nothing more. Any thread (the bookkeeping follows on the main thread).
    void cancelStoryRequestFromQueue(const std::shared_ptr<MWAStory>& story);

    std::shared_ptr<MWStroyProgressDelegate> progressDelegate() const { return progressDelegate_.lock(); }
    void setProgressDelegate(std::weak_ptr<MWStroyProgressDelegate> delegate) {
        progressDelegate_ = std::move(delegate);
    }

    const std::shared_ptr<net::HttpRequestQueue>& requestQueue() const { return requestQueue_; }
    // The request running now, if any (main thread).
    std::shared_ptr<net::HttpRequest> currentRequest() const { return currentRequest_; }
    // Whether any request of the story (by id) is queued or running (main thread).
    bool hasQueuedRequests(int64_t storyID) const;

    // --- File names ---
    // Caches/<id>.mp3, or Caches/<id>.mp4 for a video.
    static std::string partialFilePath(const MWAStory& story);
    // The record of the partial file's address and length that earlier builds kept beside it (read, and
    // removed with the record; new records go to the log of partial files).
    static std::string partialInfoPath(const MWAStory& story);
    // Story folder: <id>.mp4 for a video, else <id>_1.mp3 when enciphered, else <id>_0.mp3.
    static std::string finishedFilePath(const MWAStory& story);
    // Removes a partial file and the resume record the HTTP client keeps beside it (its validator).
    static void removePartialFile(const std::string& partialPath);
    // The lyric reader's cap holds on the download road too: a lyric file larger than
    // MWLRCManager::kMaxLyricBytes is neither downloaded (the request fails as it passes the cap, and the
    // story goes on without it) nor copied from the lyric cache.
    static void limitLyricRequest(net::HttpRequest& request);
    static bool lyricFileFitsCap(const std::string& path);
    // Where the lyric cache may hold the story's lyric, the lyric cache's own name first.
    static std::vector<std::string> cachedLyricPaths(const MWAStory& story);
    // Copies the first cached lyric within the cap to `destination` (when that is absent); false when none.
    static bool copyCachedLyric(const MWAStory& story, const std::string& destination);
    // Where the picture cache may hold a story's picture of `type` (8 icon, 9 play-view picture) fetched
    // from `address`: "<story id><suffix>", then the name a picture view's request gives that address, then
    // the address's digest (the copies stored before pictures were named, and addresses without an id).
    static std::vector<std::string> cachedPicturePaths(const MWAStory& story, int type,
                                                       const std::string& address);
    // Copies the first of those that exists to `destination` (when that is absent); false when none.
    static bool copyCachedPicture(const MWAStory& story, int type, const std::string& address,
                                  const std::string& destination);
    // Copies the first of `paths` that exists to `destination` (when that is absent); false when none.
    static bool copyFirstCachedPicture(const std::vector<std::string>& paths, const std::string& destination);

    // --- HTTP callbacks (main thread) ---
    void requestStarted(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestDidReceiveResponseHeaders(const std::shared_ptr<net::HttpRequest>& request,
                                          const net::HeaderMap& headers) override;
    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;
    // The main file's progress (0..1) for the story of the current request.
    void setProgress(float fraction);

    // --- Throttle while a story streams (any thread) ---
    // "pauseDownloadQueue": the engine's requests, running and queued, are capped at
    // kStreamingBandwidthLimit; "resumeDownloadQueue" lifts the cap. The queue keeps running either way.
    void pauseDownloadQueue(const core::Notification& notification);
    void resumeDownloadQueue(const core::Notification& notification);
    void setThrottledForStreaming(bool throttled);
    bool isThrottledForStreaming() const { return streamingLimit_->isCapping(); }
    // The limit every request of the engine carries (and no other request).
    const std::shared_ptr<net::BandwidthLimit>& streamingLimit() const { return streamingLimit_; }

    // --- Information re-pull and play-cache take-over (MWDownLoadManager+RePull.cpp) ---
    // The answers of an information check (main thread).
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    // Copies a complete play-cache file to the story's finished name; YES on success (downloadStamp now).
    bool tryDownLoadCacheStory(const std::shared_ptr<MWAStory>& story);
    // The story's requests stop and, when its complete play-cache file became its file
    // (tryDownLoadCacheStory), it ends as a downloaded file does: finished at once, the visible downloading
    // list told at once, the move into the library queued. False when there was no file to take. Main
    // thread.
    bool takeOverCachedStory(const std::shared_ptr<MWAStory>& story);
    // The path of the story's complete play-cache file when one may become its file (listed in the play
    // cache, whole, and the story's finished file not there yet), else none. Reads files only; any thread.
    static std::optional<std::string> completePlayCacheFile(const std::string& storyID, bool video,
                                                            const std::string& finishedPath);
    // Network thread, as the story's main file request is about to go out: with a complete play-cache file
    // the request is cancelled there, before a byte is sent, and the story is taken over on the main
    // thread (takeOverAtMainRequest).
    void checkPlayCacheBeforeFetch(const std::shared_ptr<net::HttpRequest>& request,
                                   const std::string& storyID, bool video, const std::string& finishedPath);
    // Main thread: the take-over of a story whose main request checkPlayCacheBeforeFetch cancelled; when the
    // copy fails after all, the file is fetched as usual.
    void takeOverAtMainRequest(const std::shared_ptr<net::HttpRequest>& cancelled);
    // "high_quality_audio_file_cache_finished_notification" ("id", "cache_file_path"); any thread.
    void oneHighQualityStoryHasBeenCached(const core::Notification& notification);
    // Copies a completed cache file to Caches/<id>_<d>.mp3 (d = 1 when enciphered).
    void saveCacheFileToLibraryDocument(const std::string& path, const std::shared_ptr<MWAStory>& story);

    // --- Local stories and the disk-space guard (MWDownLoadManager+LocalStories.cpp) ---
    // Making local and the deletions run on the serial work queue (they write the store); the story's
    // `bIsInLocal` and "MWStoryNoMoreLocalNotification" are carried to the main thread when called there.
    // File deletions ignore errors (a missing variant, picture or lyric is skipped). The id list changes
    // under the list lock. The guard and the alerts run on the main thread.
    static constexpr double kFreeDiskSpaceFloor = 314572800.0;    // 300 MB: below it a download is refused
    static constexpr double kCacheSizeWorthCleaning = 52428800.0; // 50 MB: the alert offers cleaning
    static constexpr int kCleanCacheAlertTag = 123;
    // Makes a story local (work queue, right after it left the downloading list): the local video or audio
    // folder (keeping downloadStamp, play count and isUpdate), the local badge, the library model's count,
    // the id list.
    void addStoryToLocal(const std::shared_ptr<MWAStory>& story);
    // Deletes one local story (work queue): its folder entry, its id, its audio (<id>_0.mp3 and <id>_1.mp3)
    // or video (<id>.mp4) file, the library model's count, then removeDownloadStoryPic().
    void removeStoryFromLocal(const std::shared_ptr<MWAStory>& story);
    // Deletes several local stories (work queue); the local stories screen's batch delete. The stories are
    // taken out of the folder of their own kind (a mixed list never leaves a folder entry without its
    // file); the ids leave the id list in one step. The downloading badge is not touched.
    void removeStoryArrayFromLocal(const std::vector<std::shared_ptr<MWAStory>>& stories);
    // Deletes <id>_storyIcon, <id>_storyPlayView and <id>.lrc of the story folder, then posts
    // "MWStoryNoMoreLocalNotification" (user information {"story": id}, user object the story) on the main
    // thread. Any thread.
    void removeDownloadStoryPic(const std::shared_ptr<MWAStory>& story);
    // The disk-space guard every download action runs first (main thread): YES when it showed an alert
    // (free space below 300 MB: the clean-cache alert when the caches hold 50 MB or more, else the
    // device-full alert), and the caller then does not download. Free space that cannot be read counts 0.
    bool showDownloadAlert();
    // The engine's alert answers, by the alert's tag (main thread): button 1 of the clean-cache alert opens
    // the cache-clean screen; every other button only closes its alert.
    void alertViewClickedButtonAtIndex(int alertTag, int buttonIndex);
    // "网络读取失败" / "当前无网络，请联网后重试。" with one button "确定" (main thread).
    void showNoNetWorkAlert();
    // How the clean-cache alert opens the cache-clean screen (the shell sets it; main thread). Until one is
    // set the button only closes the alert.
    static void setCacheCleanScreenOpener(std::function<void()> opener);
    // --- end of local stories ---

    // Test seams: the Wi-Fi-only rule and the clock's "now" in seconds since 1970 (defaults: the real
    // rule and core::Clock). Set before use; main thread.
    void setDownloadAllowedSource(std::function<bool()> source) { downloadAllowed_ = std::move(source); }
    void setNowSource(std::function<double()> source) { now_ = std::move(source); }

private:
    friend class MWDownLoadManagerTestAccess;

    static core::SharedSlot<MWDownLoadManager>& slot();
    // Creation steps after construction: read the folders, start the queue, observe.
    void start();
    bool downloadAllowedNow() const;
    double nowSeconds() const;
    // Runs `task` now on the main thread, or posts it there (holding the engine weakly).
    void onMain(std::function<void(MWDownLoadManager&)> task);
    void setStoryState(const std::shared_ptr<MWAStory>& story, int32_t state);

    // Sets a story without requests waiting (2), then queues it (start all, a resume).
    void requeue(const std::shared_ptr<MWAStory>& story);
    // Queueing on the main thread, once the information is fresh.
    void queueRequestsNow(const std::shared_ptr<MWAStory>& story);
    std::shared_ptr<net::HttpRequest> makeRequest(const std::string& url, const std::string& destination,
                                                  int tag, const std::shared_ptr<MWAStory>& story);
    // The request of the story's audio or video file (tag 0), resumable into its partial file; with
    // `checkPlayCache` it is taken from a complete play-cache file instead when it is about to go out.
    std::shared_ptr<net::HttpRequest> makeMainRequest(const std::shared_ptr<MWAStory>& story,
                                                      bool checkPlayCache);
    std::shared_ptr<MWAStory> storyOf(const std::shared_ptr<net::HttpRequest>& request) const;
    // `flushWhenIdle`: when it was the last request, the held finished stories go (see Finishing).
    void forgetRequest(const std::shared_ptr<net::HttpRequest>& request, bool flushWhenIdle = true);
    // Forgets every request (under requestsMutex_).
    void clearRequestsLocked();
    // Counts the story's download for the statistics report. The counts file is rewritten whole: the
    // stories counted while a rewrite waits on the work queue join it (one rewrite for stories added in a
    // row, not one each).
    void countDownload(const MWAStory& story);
    // Cancels, with their delegates cleared, the requests of the story (by object or id; every request
    // when null) and answers them; their bookkeeping stays for the main thread. Any thread: once it has
    // returned, none of these requests writes to its files any more.
    std::vector<std::shared_ptr<net::HttpRequest>> stopRequests(const std::shared_ptr<MWAStory>& story);
    // Drops a main file's partial file and its record when the record names another address.
    void preparePartialFile(const MWAStory& story, const std::string& url);
    // The record of a partial file's address and whole length (main thread): kept in memory, written to
    // the log of partial files on the work queue so that file work stays off the thread that runs the
    // downloads.
    struct PartialRecord {
        std::string url;
        uint64_t length = 0;
    };
    std::optional<PartialRecord> partialRecord(const MWAStory& story);
    void setPartialRecord(const MWAStory& story, PartialRecord record);
    // Any thread.
    void dropPartialRecord(const MWAStory& story);
    // Checks a finished main file and moves it to the finished name; false leaves nothing behind.
    bool acceptFinishedFile(const std::shared_ptr<net::HttpRequest>& request, const MWAStory& story);
    // Leaving the list (work queue): partial file, folder, lists, downloading badge.
    // `keepID`: the story becomes local, so its id stays listed.
    void removeStoryFromDownLoading(const std::shared_ptr<MWAStory>& story, bool keepID = false);
    // The work-queue step of a finished (`downloaded`) or taken-over story, then the main-thread notices.
    // A downloaded story is recorded finished in the log and held (see Finishing); a taken-over one goes
    // at once, with the stories held before it. Stories that finish while a step waits join it: they move
    // into the library in one save. A story whose folder write has not run yet gets a step of its own,
    // behind that write. Main thread.
    void finishStory(const std::shared_ptr<MWAStory>& story, bool downloaded);
    struct Finished {
        std::shared_ptr<MWAStory> story;
        bool downloaded = false;
    };
    // Queues the step of the held stories now. `keepEngine`: the step holds the engine (it is leaving).
    // Any thread.
    void flushFinishedStories(bool keepEngine = false);
    // Whether the story is finished and waits for its move into the library (held or in a queued step).
    bool isFinishing(int64_t storyID);
    // Queues one work-queue step (or joins the one waiting) for these stories, in order.
    void queueFinishSteps(const std::vector<Finished>& stories, bool keepEngine);
    // Creation: the listed stories the log says finished, with their whole file at the finished name.
    std::vector<Finished> takeStoriesFinishedBeforeLaunch();
    // Work queue: the stories out of the downloading list into the library (one save), their files,
    // lists and badges. False when the save failed (their finished records then stay for a launch).
    bool moveFinishedStories(const std::vector<Finished>& batch);
    // Work queue, after a step that moved the badge counts: those steps wait for the settings' next save
    // (see MWMyStoryBadgeHelper); once no request is queued or running, the queue has run dry and they are
    // saved on the work queue kCounterSaveDelaySeconds later, if it is still dry then (or when the engine
    // goes).
    void saveBadgeCountsWhenIdle();
    bool requestsIdle() const;
    bool hasPendingAdd(int64_t storyID);
    // Runs `task` now when on the serial work queue's thread, else queues it there.
    static void onWorkQueue(std::function<void()> task);

    // The record of stories listed but not yet written into the downloading folder (that write waits on
    // the work queue, behind whatever is queued there): Documents/pendingDownloads.json, a log of the
    // stories' dictionaries added and of the ids cleared, one line a change (an append, no rewrite and no
    // flush on the adding thread); rewritten atomically when it grows long, removed when nothing is
    // pending. A launch lists what it still holds, so a story whose add had returned survives a kill
    // before its folder write ran. Any thread.
    static std::string pendingAddsPath();
    void notePendingAdd(const MWAStory& story);
    void clearPendingAdd(int64_t storyID);
    // Clears several in one change of the record (one append, or the file removed when nothing is left).
    void clearPendingAdds(const std::vector<int64_t>& storyIDs);
    // Whole lines, `count` of them (under pendingMutex_).
    void appendPendingLocked(const std::string& lines, size_t count);
    // Queues the folder write of a listed story (a copy is written), then clears its pending record.
    // Stories added while that write waits join it: they are stored in one save, in the order added, and
    // their completions run in that order after it. A removal (one story or all) closes the open write, so
    // that a story added after it is stored after it.
    void storeListedStory(const std::shared_ptr<MWAStory>& story, std::function<void()> completion);
    void closeStoreBatch();
    // Creation: the pending stories that reached neither the downloading folder nor the library.
    std::vector<std::shared_ptr<MWAStory>> readPendingAdds();
    void removeIDLocked(int64_t storyID);

    // Re-pull (MWDownLoadManager+RePull.cpp).
    void startInformationCheck(const std::shared_ptr<MWAStory>& story);
    // Cancels the checks in flight and takes them out of the check queue (the engine leaves; main thread).
    void cancelInformationChecks();
    std::shared_ptr<MWAStory> takeProblemStory(int64_t storyID);
    // Forgets an information check that answered; the story it was for, its check time set to now, or
    // null (not a check, no story, or the story deleted meanwhile).
    std::shared_ptr<MWAStory> finishInformationCheck(const std::shared_ptr<MWBaseAction>& action);
    // Copies `from` to `to` unless `to` exists (a temporary file renamed into place).
    static bool copyFileIfAbsent(const std::string& from, const std::string& to);

    mutable std::recursive_mutex listMutex_;
    std::vector<std::shared_ptr<MWAStory>> downLoadingStorys_;
    std::vector<int64_t> localAndDownloadStoryIDs_;
    std::vector<std::shared_ptr<MWAStory>> problemArray_;

    // Queued or running requests with their stories, in order. Written on the main thread; read under the
    // lock from any thread (a delete off the main thread stops its transfers itself).
    mutable std::mutex requestsMutex_;
    std::vector<std::pair<std::shared_ptr<net::HttpRequest>, std::shared_ptr<MWAStory>>> requests_;
    // How many of requests_ each story id has (ids with none are absent), so that queueing a story asks
    // "already queued?" without walking every request of a long queue. Changed with requests_, under the
    // same lock.
    std::unordered_map<int64_t, size_t> queuedRequestCounts_;
    // Main thread only.
    std::shared_ptr<net::HttpRequestQueue> requestQueue_;
    std::shared_ptr<net::HttpRequest> currentRequest_;
    std::set<const net::HttpRequest*> changedResources_;          // main files whose resource changed
    std::map<const net::HttpRequest*, uint64_t> expectedLengths_; // the recorded whole length of a main file
    std::map<std::string, PartialRecord> partialRecords_;         // by partial file path
    // Where the picture cache may hold the picture of a queued picture request, worked out as it was queued
    // (cachedPicturePaths: names and a digest): its start looks there again. With the address and story it
    // was worked out for; an entry that does not match its request is worked out anew.
    struct PictureCandidates {
        std::string address;
        int64_t storyID = 0;
        std::vector<std::string> paths;
    };
    std::map<const net::HttpRequest*, PictureCandidates> pictureCandidates_;
    std::weak_ptr<MWStroyProgressDelegate> progressDelegate_;
    std::vector<std::shared_ptr<MWBaseAction>> checks_; // information checks in flight

    // The stories of one finish step; `taken` once the step has begun (nothing joins it then).
    struct FinishBatch {
        std::vector<Finished> stories;
        bool taken = false;
    };
    std::mutex finishingMutex_;            // guards openBatch_, held_, openStoreBatch_ and their members
    std::weak_ptr<FinishBatch> openBatch_; // held by its queued step (gone if the queue dropped it)
    std::vector<Finished> held_;           // finished, waiting to share a save (see Finishing)
    std::set<int64_t> finishing_;          // ids held or in a queued step: never queued again meanwhile
    core::Timer heldTimer_;                // main thread: the bound on how long held_ waits
    core::Timer counterSaveTimer_;         // main thread: the badge counts' save after the queue ran dry
    bool retired_ = false;                 // main thread: set when retired; then no timer starts
    // The folder write of listed stories waiting on the work queue; `taken` once it has begun or a removal
    // was queued behind it.
    struct StoreBatch {
        std::vector<std::shared_ptr<MWAStory>> stories;
        std::vector<std::function<void()>> completions;
        bool taken = false;
    };
    std::weak_ptr<StoreBatch> openStoreBatch_;

    std::mutex pendingMutex_; // guards pendingAdds_ and the file that mirrors it
    std::vector<core::Json> pendingAdds_;
    std::unique_ptr<mw_download_files::KeptAppendFile> pendingFile_; // that file, kept open for appends
    size_t pendingLogLines_ = 0; // lines in the record since it was last rewritten

    // Download counts waiting for their rewrite ({name, id text}, in order); held by the queued rewrite too,
    // so that an engine that goes meanwhile loses none.
    struct CountsToWrite {
        std::mutex mutex;
        std::vector<std::pair<std::string, std::string>> counts;
    };
    const std::shared_ptr<CountsToWrite> countsToWrite_ = std::make_shared<CountsToWrite>();

    std::mutex throttleMutex_;
    const std::shared_ptr<net::BandwidthLimit> streamingLimit_ = net::BandwidthLimit::create();
    std::vector<core::ObserverToken> observers_;
    std::function<bool()> downloadAllowed_;
    std::function<double()> now_;
};
