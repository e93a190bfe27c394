#include "app/library/MWDownLoadManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDiskFullAlerts.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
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

bool onMainThread() {
    return core::RunLoop::main()->isCurrent();
}

bool downloadsVideoEnabled() {
    return MWUserDefaults::boolForKey("videoEnable");
}

void removeDownloadFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool downloadFileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Replaces the file with the bytes through a temporary file renamed over it, without waiting for the disk:
// the engine's records have to outlive the process (the system's file cache does), not the machine, and a
// sync costs more than the rest of a story's file work on a busy disk. A reader sees the old file or the
// new one, whole.
core::Status replaceUnsynced(const std::string& path, std::string_view bytes) {
    const std::string tmp = path + ".tmp";
    int fd = core::files::openForWriting(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return core::Error{core::files::kDomain, errno, "cannot create " + tmp};
    }
    bool ok = core::files::writeAll(fd, bytes);
    const int err = errno;
    ::close(fd);
    if (!ok) {
        removeDownloadFile(tmp);
        return core::Error{core::files::kDomain, err, "cannot write " + tmp};
    }
    auto moved = core::files::rename(tmp, path);
    if (!moved) removeDownloadFile(tmp);
    return moved;
}

// The record left beside a partial file by earlier builds (<partial>.info): {"url": address, "length": whole
// length or 0 when not known yet}.
core::Json readPartialInfo(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return core::Json::object();
    }
    auto parsed = core::Json::parse(in, nullptr, false);
    return parsed.is_object() ? parsed : core::Json::object();
}

uint64_t recordedLength(const core::Json& info) {
    auto it = info.find("length");
    return it != info.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

// The records of every partial file, in one log beside them: Caches/partialDownloads.log, one JSON object a
// line, {"file": partial file name, "url": address, "length": whole length or 0} to record one and
// {"drop": name} to forget it. A story whose file took its finished name is recorded there too until its
// move into the library is saved: {"finished": finished file name, "id": story id, "length": its length},
// forgotten with {"saved": name} (a partial and a finished file may share a name: a video's). One file for
// all stories: a small file created and deleted per story costs more than the rest of the story's file work
// on some file systems. Appended without a flush (the record is advisory: a line cut short by the end of the
// process is skipped, and that partial file is then continued as the server allows); the lines that settle
// a finish step (its drops and saves) go in one append; rewritten atomically, without a sync either, when it
// has grown well past what it describes, emptied in place when nothing is recorded. Process-wide, for the
// home of the moment; any thread (the engine writes it on the work queue).
class PartialLog {
public:
    struct Entry {
        std::string url;
        uint64_t length = 0;
    };

    static PartialLog& shared() {
        static auto* log = new PartialLog; // never destroyed: the work queue reaches it up to exit
        return *log;
    }

    // A launch reads the log again at its next use.
    void forget() {
        std::lock_guard lock(mutex_);
        path_.clear();
    }

    struct FinishedEntry {
        int64_t storyID = 0;
        uint64_t length = 0;
    };

    // Recorded on the thread that finished the story, before its save waits: appended, never rewritten
    // here (a rewrite syncs the disk); a line cut short before it is closed first.
    void finished(const std::string& finishedPath, int64_t storyID, uint64_t length) {
        std::lock_guard lock(mutex_);
        loadLocked();
        const std::string name = fileName(finishedPath);
        finished_[name] = FinishedEntry{storyID, length};
        std::string line = finishedLine(name, finished_[name]) + "\n";
        if (rewriteNext_) {
            line.insert(0, "\n"); // the cut line stays a line of its own, skipped when read
            rewriteNext_ = false;
        }
        if (auto status = core::files::append(path_, line); !status) {
            LOG_WARN("download", "a finished download could not be recorded: " << status.error().message);
        }
        ++lines_;
    }

    // The story's move into the library is saved.
    void saved(const std::string& finishedPath) { settle({}, {finishedPath}); }

    // A finish step has run: the records of these partial files are dropped (and an earlier build's record
    // beside each), and the stories of these finished files are saved in the library. One append at most.
    void settle(const std::vector<std::string>& partialPaths, const std::vector<std::string>& finishedPaths) {
        std::lock_guard lock(mutex_);
        loadLocked();
        std::string lines;
        size_t count = 0;
        for (const auto& path : partialPaths) {
            removeDownloadFile(path + ".info"); // an earlier build's record
            if (records_.erase(fileName(path)) == 0) continue;
            lines += core::Json{{"drop", fileName(path)}}.dump() + "\n";
            ++count;
        }
        for (const auto& path : finishedPaths) {
            if (finished_.erase(fileName(path)) == 0) continue;
            lines += core::Json{{"saved", fileName(path)}}.dump() + "\n";
            ++count;
        }
        if (count > 0) forgetLocked(lines, count);
    }

    // By finished file name.
    std::map<std::string, FinishedEntry> finishedEntries() {
        std::lock_guard lock(mutex_);
        loadLocked();
        return finished_;
    }

    std::optional<Entry> find(const std::string& partialPath) {
        std::lock_guard lock(mutex_);
        loadLocked();
        auto it = records_.find(fileName(partialPath));
        if (it != records_.end()) return it->second;
        auto info = readPartialInfo(partialPath + ".info"); // an earlier build's record
        auto url = info.find("url");
        if (url == info.end() || !url->is_string()) return std::nullopt;
        return Entry{url->get<std::string>(), recordedLength(info)};
    }

    void set(const std::string& partialPath, const Entry& entry) {
        std::lock_guard lock(mutex_);
        loadLocked();
        const std::string name = fileName(partialPath);
        records_[name] = entry;
        appendLocked(core::Json{{"file", name}, {"url", entry.url}, {"length", entry.length}}.dump() + "\n",
                     1);
    }

    void drop(const std::string& partialPath) { settle({partialPath}, {}); }

private:
    static std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

    static std::string finishedLine(const std::string& name, const FinishedEntry& entry) {
        return core::Json{{"finished", name}, {"id", entry.storyID}, {"length", entry.length}}.dump();
    }

    // After records were taken out of the maps: `lines` (`count` of them) say so.
    void forgetLocked(const std::string& lines, size_t count) {
        if (records_.empty() && finished_.empty()) {
            // Emptied in place: the file (and its inode) stays for the next record.
            if (int fd = core::files::openForWriting(path_, O_WRONLY | O_TRUNC, 0600); fd >= 0) ::close(fd);
            lines_ = 0;
            rewriteNext_ = false;
            return;
        }
        appendLocked(lines, count);
    }

    // Reads the log of the current home, once (again after a change of home).
    void loadLocked() {
        const std::string path = core::AppFolders::caches() + "/partialDownloads.log";
        if (path == path_) return;
        path_ = path;
        records_.clear();
        finished_.clear();
        lines_ = 0;
        rewriteNext_ = false;
        auto bytes = core::files::readAll(path_);
        if (!bytes) return;
        // A line cut short at the end: the next change rewrites the log, so that it is not appended to it.
        rewriteNext_ = !bytes->empty() && bytes->back() != '\n';
        size_t begin = 0;
        while (begin < bytes->size()) {
            size_t end = bytes->find('\n', begin);
            if (end == std::string::npos) end = bytes->size();
            auto line = core::Json::parse(bytes->substr(begin, end - begin), nullptr, false);
            begin = end + 1;
            if (!line.is_object()) continue; // cut short
            ++lines_;
            if (auto file = line.find("file"); file != line.end() && file->is_string()) {
                auto url = line.find("url");
                if (url == line.end() || !url->is_string()) continue;
                records_[file->get<std::string>()] = Entry{url->get<std::string>(), recordedLength(line)};
            } else if (auto drop = line.find("drop"); drop != line.end() && drop->is_string()) {
                records_.erase(drop->get<std::string>());
            } else if (auto done = line.find("finished"); done != line.end() && done->is_string()) {
                auto id = line.find("id");
                if (id == line.end() || !id->is_number_integer()) continue;
                finished_[done->get<std::string>()] = FinishedEntry{id->get<int64_t>(), recordedLength(line)};
            } else if (auto saved = line.find("saved"); saved != line.end() && saved->is_string()) {
                finished_.erase(saved->get<std::string>());
            }
        }
    }

    // Whole lines, `count` of them.
    void appendLocked(const std::string& lines, size_t count) {
        if (rewriteNext_ || lines_ >= 4 * (records_.size() + finished_.size()) + 64) {
            rewriteNext_ = false;
            std::string bytes;
            for (const auto& [name, entry] : records_) {
                bytes +=
                    core::Json{{"file", name}, {"url", entry.url}, {"length", entry.length}}.dump() + "\n";
            }
            for (const auto& [name, entry] : finished_) {
                bytes += finishedLine(name, entry) + "\n";
            }
            if (auto status = replaceUnsynced(path_, bytes); !status) {
                LOG_WARN("download",
                         "the partial downloads could not be recorded: " << status.error().message);
            }
            lines_ = records_.size() + finished_.size();
            return;
        }
        if (auto status = core::files::append(path_, lines); !status) {
            LOG_WARN("download", "the partial downloads could not be recorded: " << status.error().message);
        }
        lines_ += count;
    }

    std::mutex mutex_;
    std::string path_; // the log read into records_
    std::map<std::string, Entry> records_;
    std::map<std::string, FinishedEntry> finished_;
    size_t lines_ = 0; // whole lines in the file
    bool rewriteNext_ = false;
};

// "bytes a-b/total" → total; 0 when absent or unparsable.
uint64_t contentRangeTotal(const std::string& value) {
    auto slash = value.rfind('/');
    if (slash == std::string::npos || slash + 1 >= value.size()) {
        return 0;
    }
    try {
        size_t used = 0;
        std::string total = value.substr(slash + 1);
        uint64_t n = std::stoull(total, &used);
        return used == total.size() ? n : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<std::string> headerValue(const net::HeaderMap& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return std::nullopt;
}

// The record of pending adds is a log, one JSON object a line: {"add": the story's dictionary} or
// {"clear": id}. A change appends its lines (no rewrite, no flush to the disk: the record has to outlive the
// process, which the system's file cache does, not the machine); the file is rewritten whole (atomically,
// without a sync either) only when the log has grown well past what it describes, and removed when nothing
// is pending. A line cut short by the end of the process is the last one and is skipped when read.
std::string pendingLogLine(const core::Json& line) {
    return line.dump() + "\n";
}

// Under the caller's lock. An empty record leaves no file.
void writePendingAdds(const std::string& path, const std::vector<core::Json>& entries) {
    if (entries.empty()) {
        removeDownloadFile(path);
        return;
    }
    std::string bytes;
    for (const auto& entry : entries) {
        bytes += pendingLogLine(core::Json{{"add", entry}});
    }
    if (auto status = replaceUnsynced(path, bytes); !status) {
        LOG_WARN("download", "the pending downloads could not be recorded: " << status.error().message);
    }
}

// Under the caller's lock. Whole lines.
void appendPendingLines(const std::string& path, const std::string& lines) {
    if (auto status = core::files::append(path, lines); !status) {
        LOG_WARN("download", "the pending downloads could not be recorded: " << status.error().message);
    }
}

// The entries the record holds (the whole-array form of earlier builds is read too).
std::vector<core::Json> parsePendingAdds(const std::string& bytes) {
    std::vector<core::Json> entries;
    if (auto whole = core::Json::parse(bytes, nullptr, false); whole.is_array()) {
        for (const auto& entry : whole) {
            if (entry.is_object()) entries.push_back(entry);
        }
        return entries;
    }
    auto idOf = [](const core::Json& e) { return e.value("id", int64_t{0}); };
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t end = bytes.find('\n', begin);
        if (end == std::string::npos) end = bytes.size();
        auto line = core::Json::parse(bytes.substr(begin, end - begin), nullptr, false);
        begin = end + 1;
        if (!line.is_object()) continue; // cut short
        if (auto add = line.find("add"); add != line.end() && add->is_object()) {
            const int64_t id = idOf(*add);
            std::erase_if(entries, [&](const core::Json& e) { return idOf(e) == id; });
            entries.push_back(*add);
        } else if (auto clear = line.find("clear"); clear != line.end() && clear->is_number_integer()) {
            const int64_t id = clear->get<int64_t>();
            std::erase_if(entries, [&](const core::Json& e) { return idOf(e) == id; });
        }
    }
    return entries;
}

// A download that ran out of room says so, once while the alert is up (every queued story would fail
// the same way), and not over an alert that tells what else the full disk stopped (a recording); the story
// waits, failed, with its partial file, for the user to start it again.
void showDiskFullAlert() {
    static auto* shown = new std::weak_ptr<ui::AlertView>; // main thread only; never destroyed
    if (auto alert = shown->lock(); alert && alert->isVisible()) return;
    if (MWDiskFullAlerts::specificAlertVisible()) return;
    auto alert = std::make_shared<ui::AlertView>("哎呀，设备空间已满啦，删除一些内容后继续下载吧!", "",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "知道了");
    alert->show();
    *shown = alert;
}

} // namespace

// --- Creation -----------------------------------------------------------------------------------------

MWDownLoadManager::MWDownLoadManager() : requestQueue_(net::HttpRequestQueue::create()) {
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
                     old->requests_.clear();
                     old->currentRequest_.reset();
                 };
                 if (onMainThread()) {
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

void MWDownLoadManager::destorySharedInstance() {
    slot().reset();
}

void MWDownLoadManager::start() {
    auto downloading = MWLocalStoryHandler::readStorysFromDownload(); // newest first
    auto local = MWLocalStoryHandler::readStorysFromLocal();
    auto localVideo = MWLocalStoryHandler::readStorysFromLocalVideo();
    auto pending = readPendingAdds();
    PartialLog::shared().forget();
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
        writePendingAdds(pendingAddsPath(), pendingAdds_);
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
    if (onMainThread()) {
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
    return core::AppFolders::caches() + "/" + story.storyIDText() + (story.isVideoItem() ? ".mp4" : ".mp3");
}

std::string MWDownLoadManager::partialInfoPath(const MWAStory& story) {
    return partialFilePath(story) + ".info";
}

std::string MWDownLoadManager::finishedFilePath(const MWAStory& story) {
    const std::string id = story.storyIDText();
    if (story.isVideoItem()) {
        return MWUtilityClass::fileWithPath(id + ".mp4");
    }
    return MWUtilityClass::fileWithPath(id + (story.encrypt().value_or(0) != 0 ? "_1.mp3" : "_0.mp3"));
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
    MWUtilityClass::downloadCountStatistics(story);
    if (allowed) {
        requeue(story);
    }
}

// --- The pending record -----------------------------------------------------------------------------------

std::string MWDownLoadManager::pendingAddsPath() {
    return core::AppFolders::documents() + "/pendingDownloads.json";
}

void MWDownLoadManager::notePendingAdd(const MWAStory& story) {
    // The dictionary form, with what the engine needs that it leaves out.
    core::Json entry = story.toDictionary();
    if (story.isVideo()) entry["isVideo"] = *story.isVideo();
    if (story.storyUpdateTime()) entry["storyUpdateTime"] = *story.storyUpdateTime();
    if (story.picversion()) entry["picversion"] = *story.picversion();
    entry["id"] = story.storyID();
    std::lock_guard lock(pendingMutex_);
    std::erase_if(pendingAdds_,
                  [&](const core::Json& e) { return e.value("id", int64_t{0}) == story.storyID(); });
    pendingAdds_.push_back(entry);
    appendPendingLocked(pendingLogLine(core::Json{{"add", std::move(entry)}}), 1);
}

void MWDownLoadManager::clearPendingAdd(int64_t storyID) {
    clearPendingAdds({storyID});
}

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
        lines += pendingLogLine(core::Json{{"clear", storyID}});
        ++count;
    }
    if (count == 0) {
        return;
    }
    if (pendingAdds_.empty()) {
        pendingLogLines_ = 0;
        writePendingAdds(pendingAddsPath(), pendingAdds_); // removes the file
        return;
    }
    appendPendingLocked(lines, count);
}

void MWDownLoadManager::appendPendingLocked(const std::string& lines, size_t count) {
    // Rewritten whole once the log is several times longer than what it describes.
    if (pendingLogLines_ >= 4 * pendingAdds_.size() + 32) {
        writePendingAdds(pendingAddsPath(), pendingAdds_);
        pendingLogLines_ = pendingAdds_.size();
        return;
    }
    appendPendingLines(pendingAddsPath(), lines);
    pendingLogLines_ += count;
}

void MWDownLoadManager::storeListedStory(const std::shared_ptr<MWAStory>& story,
                                         std::function<void()> completion) {
    // The work thread writes a copy: the screens keep changing the listed object on the main thread.
    auto stored = std::make_shared<MWAStory>(*story);
    auto batch = std::make_shared<StoreBatch>();
    {
        std::lock_guard lock(finishingMutex_);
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
            auto self = weak.lock();
            if (!self) return;
            std::vector<std::shared_ptr<MWAStory>> stories;
            {
                std::lock_guard lock(self->finishingMutex_);
                batch->taken = true;
                stories = batch->stories;
            }
            // A folder write that failed (a full disk) keeps the pending record: the next launch lists it.
            self->clearPendingAdds(MWLocalStoryHandler::addStorysToDownloadInOneSave(stories));
        },
        [batch] {
            // After the step: the batch no longer changes.
            for (const auto& completion : batch->completions) {
                if (completion) completion();
            }
        }));
}

void MWDownLoadManager::closeStoreBatch() {
    std::lock_guard lock(finishingMutex_);
    if (auto open = openStoreBatch_.lock()) open->taken = true;
    openStoreBatch_.reset();
}

std::vector<std::shared_ptr<MWAStory>> MWDownLoadManager::readPendingAdds() {
    auto bytes = core::files::readAll(pendingAddsPath());
    if (!bytes) {
        return {};
    }
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (const auto& entry : parsePendingAdds(*bytes)) {
        if (!entry.is_object()) {
            continue;
        }
        auto story = MWAStory::initWithDictionary(entry);
        if (!story || story->storyID() == 0) {
            continue;
        }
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

std::vector<std::shared_ptr<MWAStory>> MWDownLoadManager::downLoadingStorys() const {
    std::lock_guard lock(listMutex_);
    if (downloadsVideoEnabled()) {
        return downLoadingStorys_;
    }
    std::vector<std::shared_ptr<MWAStory>> audio;
    std::copy_if(downLoadingStorys_.begin(), downLoadingStorys_.end(), std::back_inserter(audio),
                 [](const auto& s) { return !s->isVideoItem(); });
    return audio;
}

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
    return std::any_of(requests_.begin(), requests_.end(),
                       [storyID](const auto& entry) { return entry.second->storyID() == storyID; });
}

void MWDownLoadManager::preparePartialFile(const MWAStory& story, const std::string& url) {
    const std::string partial = partialFilePath(story);
    if (!downloadFileExists(partial)) {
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
    auto logged = PartialLog::shared().find(path); // left by an earlier run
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
            PartialLog::shared().set(path, {record.url, record.length});
        },
        {}));
}

void MWDownLoadManager::dropPartialRecord(const MWAStory& story) {
    const std::string path = partialFilePath(story);
    onMain([path](MWDownLoadManager& self) { self.partialRecords_.erase(path); });
    // After any write queued before it.
    onWorkQueue([path] { PartialLog::shared().drop(path); });
}

std::shared_ptr<net::HttpRequest> MWDownLoadManager::makeRequest(const std::string& url,
                                                                 const std::string& destination, int tag,
                                                                 const std::shared_ptr<MWAStory>& story) {
    auto request = net::HttpRequest::create(url);
    request->setTag(tag);
    request->setDownloadDestinationPath(destination);
    request->setAllowCompressedResponse(false); // story files go to disk byte for byte
    request->setDelegate(weak_from_this());
    std::lock_guard lock(requestsMutex_);
    requests_.emplace_back(request, story);
    return request;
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
    batch.push_back(makeRequest(story->iconURL().value_or(""),
                                MWUtilityClass::fileWithPath(id + "_storyIcon"), kTagIcon, story));
    batch.push_back(makeRequest(story->picDownLoadURL().value_or(""),
                                MWUtilityClass::fileWithPath(id + "_storyPlayView"), kTagPlayView, story));
    if (auto lrc = story->lrcShowAddress(); lrc && !lrc->empty()) {
        auto lyric = makeRequest(*lrc, MWUtilityClass::fileWithPath(id + ".lrc"), kTagLyrics, story);
        limitLyricRequest(*lyric);
        batch.push_back(lyric);
    }
    const std::string url = story->highAudioDownLoadUrl().value_or("");
    preparePartialFile(*story, url);
    auto main = makeRequest(url, finishedFilePath(*story), 0, story);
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
    batch.push_back(main);
    listLock.unlock();
    // Where the transfers write: the story folder (Caches is made when its path is asked for, above).
    std::error_code ec;
    fs::create_directories(MWUtilityClass::getDaduZudodFolderPath(), ec);
    for (const auto& request : batch) {
        requestQueue_->addOperation(request);
    }
    story->setState(kStateWaiting);
    story->setTempProgress(0);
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
        std::erase_if(requests_, [&](const auto& entry) { return entry.first == request; });
        idle = requests_.empty();
    }
    changedResources_.erase(request.get());
    expectedLengths_.erase(request.get());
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
        const int type = tag == kTagIcon ? 8 : 9;
        std::string cached =
            MWUtilityClass::getImageCacheFolderPath() + "/" + id +
            MWUtilityClass::getPicSuffix(type, static_cast<int>(story->picversion().value_or(0)));
        if (downloadFileExists(cached) && copyFileIfAbsent(cached, request->downloadDestinationPath())) {
            request->clearDelegatesAndCancel();
            forgetRequest(request);
        }
    } else if (tag == kTagLyrics) {
        std::string cached = core::AppFolders::caches() + "/lrcTempDic/" + id + "_V" +
                             std::to_string(story->lrcVer().value_or(0)) + ".lrc";
        if (lyricFileFitsCap(cached) && copyFileIfAbsent(cached, request->downloadDestinationPath())) {
            request->clearDelegatesAndCancel();
            forgetRequest(request);
        }
    } else if (tryDownLoadCacheStory(story)) {
        cancelStoryRequestFromQueue(story);
        finishStory(story, false);
    }
    float progress = 0;
    for (const char* suffix : {"_storyIcon", "_storyPlayView"}) {
        if (downloadFileExists(MWUtilityClass::fileWithPath(id + suffix))) {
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
        total = contentRangeTotal(headerValue(headers, "Content-Range").value_or(""));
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
            total = std::stoull(headerValue(headers, "Content-Length").value_or("0"));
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
    fs::create_directories(fs::path(destination).parent_path(), ec);
    auto moved = core::files::rename(partial, destination);
    if (!moved && core::files::isDiskFull(moved.error())) {
        // The whole file stays under its partial name with its record: the next attempt finds it complete.
        showDiskFullAlert();
        return false;
    }
    if (!moved) {
        // Another file system: copy beside the destination, then rename into place.
        const std::string tmp = destination + ".tmp";
        std::error_code copyError;
        fs::copy_file(partial, tmp, fs::copy_options::overwrite_existing, copyError);
        if (copyError) {
            removeDownloadFile(tmp);
            return false;
        }
        fs::rename(tmp, destination, copyError);
        if (copyError) {
            removeDownloadFile(tmp);
            return false;
        }
    }
    removePartialFile(partial); // what is left of it: its resume record (and the copied file)
    // The logged record goes with the story's finish step, in the append that settles the step.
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
        removeDownloadFile(request->temporaryFileDownloadPath()); // what a refused lyric left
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
        showDiskFullAlert();
    }
}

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
    PartialLog::shared().finished(finished, story->storyID(), ec ? 0 : length);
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
    if (onMainThread()) heldTimer_.invalidate(); // elsewhere it fires later and finds nothing held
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
                PartialLog::shared().settle(partials, saves);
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
    for (const auto& [name, entry] : PartialLog::shared().finishedEntries()) {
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
            PartialLog::shared().saved(name);
            continue;
        }
        LOG_INFO("download", "story " << entry.storyID << " had finished: it moves into the library");
        // Listed, paused like every listed story at a launch, until the step queued for it moves it into the
        // library (start all leaves it alone meanwhile).
        recovered.push_back({story, true});
    }
    return recovered;
}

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
            self.requests_.clear();
        }
        self.currentRequest_.reset();
        self.changedResources_.clear();
        self.expectedLengths_.clear();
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
    const bool all = downloadsVideoEnabled();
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
    std::lock_guard lock(throttleMutex_);
    net::HttpClient::shared().setMaxBandwidthPerSecond(kStreamingBandwidthLimit);
}

void MWDownLoadManager::resumeDownloadQueue(const core::Notification&) {
    std::lock_guard lock(throttleMutex_);
    net::HttpClient::shared().setMaxBandwidthPerSecond(0);
}
