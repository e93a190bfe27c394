#include "app/player/video/VideoCacheDownload.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayCache.h"
#include "app/player/video/LoopbackConnection.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetError.h"
#include "platform/ui/Alert.h"

namespace {

constexpr const char* kCacheLogTag = "video.cache";

// Free bytes of the volume holding Documents; nothing when it cannot be told (not the same as none).
std::optional<double> videoCacheFreeSpace() {
    auto bytes = core::files::freeSpace(core::AppFolders::documents());
    if (!bytes) return std::nullopt;
    return static_cast<double>(*bytes);
}

double videoCacheFileSize(const std::string& path) {
    auto size = core::files::fileSize(path);
    return size ? static_cast<double>(*size) : 0.0;
}

bool videoCacheListHolds(const core::Json& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const core::Json& e) { return e.is_string() && e == name; });
}

// Whether any file of a play-cache entry is still on disk: a video cache file, or an audio cache file of a
// story id in any quality.
bool videoCacheEntryHasFiles(const core::Json& entry) {
    if (!entry.is_string()) return false;
    const std::string name = entry.get<std::string>();
    if (!core::files::isSafeName(name)) return false;
    const std::string suffix = VideoCacheDownload::kCacheFileSuffix;
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return core::files::exists(MWUtilityClass::getVideoCacheFolderPath() + "/" + name);
    }
    for (int quality = 0; quality <= 3; ++quality) {
        std::string file = "cache_" + std::to_string(quality) + "_" + name + ".mp3";
        if (core::files::exists(MWUtilityClass::fileWithCacheFolderPath(file))) return true;
    }
    return false;
}

// Deletes the files of an entry. True when the entry leaves the list: its files were deleted, or they were
// gone already (an entry that can never be deleted would otherwise block the list for good).
bool videoCacheEvict(const core::Json& entry) {
    if (entry.is_string() && MWUtilityClass::removecacheStory(entry.get<std::string>())) return true;
    return !videoCacheEntryHasFiles(entry);
}

// The full length a response announces: for a 206, the total of "Content-Range" (its "Content-Length" is
// only the rest of the file), and for a 416 the total of its "bytes */N"; for a 200, "Content-Length".
// Nothing when unknown.
std::optional<uint64_t> videoFullLengthOfResponse(int status, const net::HeaderMap& headers) {
    if (status == 206 || status == 416) {
        auto range = headers.find("Content-Range");
        if (range == headers.end()) return std::nullopt;
        auto slash = range->second.rfind('/');
        if (slash == std::string::npos) return std::nullopt;
        std::string total = range->second.substr(slash + 1);
        if (total.empty() ||
            !std::all_of(total.begin(), total.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        int64_t value = core::Numbers::leadingInteger(total);
        return value > 0 ? std::optional<uint64_t>(static_cast<uint64_t>(value)) : std::nullopt;
    }
    auto length = headers.find("Content-Length");
    if (length == headers.end()) return std::nullopt;
    int64_t value = core::Numbers::leadingInteger(length->second);
    return value > 0 ? std::optional<uint64_t>(static_cast<uint64_t>(value)) : std::nullopt;
}

// Records the full length a reply announces, unless one is recorded already (network thread, before the
// reply's first byte lands in `path`). A whole reply (200) starts the file over with the server's version
// of the moment, so its length replaces a recorded one that differs (the video changed on the server). A
// 416 to a resume past the end counts only when the file is already that long: the file is whole.
void videoCacheRecordFullLength(const std::string& videoID, const std::string& path, int status,
                                const net::HeaderMap& headers) {
    if ((status < 200 || status > 299) && status != 416) return;
    const core::Json stored = MWUtilityClass::getVideoContentLengthWithID(videoID);
    auto full = videoFullLengthOfResponse(status, headers);
    if (!full) return;
    if (!stored.is_null()) {
        if (status != 200 || core::Numbers::integerValue(stored) == static_cast<int64_t>(*full)) return;
        MWUtilityClass::saveVideoCLWithID(videoID, std::to_string(*full));
        return;
    }
    if (status == 416 && static_cast<uint64_t>(videoCacheFileSize(path)) != *full) return;
    MWUtilityClass::saveVideoCLWithID(videoID, std::to_string(*full));
}

// The record of the version a cache file was begun with (its validator), kept beside it by the download
// so that a later start continues the file only while the server still has that version.
std::string videoCacheValidatorPath(const std::string& cacheFilePath) {
    return net::HttpRequest::resumeValidatorPath(cacheFilePath);
}

// Removes a cache file and the record of its version.
bool videoCacheRemoveFile(const std::string& cacheFilePath) {
    core::files::remove(videoCacheValidatorPath(cacheFilePath));
    return core::files::remove(cacheFilePath);
}

// The cache files running downloads write (main thread only): never swept.
std::multiset<std::string>& videoCacheFilesInDownload() {
    static auto* files = new std::multiset<std::string>;
    return *files;
}

} // namespace

void VideoCacheDownload::holdFile(const std::string& name) {
    auto& owned = videoCacheFilesInDownload();
    if (!heldFile_.empty())
        if (auto it = owned.find(heldFile_); it != owned.end()) owned.erase(it);
    heldFile_ = name;
    if (!heldFile_.empty()) owned.insert(heldFile_);
}

std::vector<std::string> VideoCacheDownload::removeUnownedPartials() {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::vector<std::string> removed;
    const std::string folder = MWUtilityClass::getVideoCacheFolderPath();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return removed;
    const core::Json list = MWPlayCache::readCacheList();
    const auto& owned = videoCacheFilesInDownload();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string suffix = kCacheFileSuffix;
        if (!name.ends_with(suffix) || !entry.is_regular_file(ec)) continue;
        const std::string videoID = name.substr(0, name.size() - suffix.size());
        if (!cacheFileNameForVideoID(videoID) || hasCompleteCache(videoID)) continue;
        if ((list.is_array() && videoCacheListHolds(list, name)) || owned.count(name)) continue;
        LOG_INFO(kCacheLogTag, "removing a partial cache file no download owns: " << name);
        if (videoCacheRemoveFile(entry.path().string())) removed.push_back(name);
    }
    // The records of versions whose cache files are gone (evicted, cleaned): nothing resumes from them.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string marker = ".validator";
        if (!name.starts_with(".") || !name.ends_with(std::string(kCacheFileSuffix) + marker)) continue;
        const std::string fileName = name.substr(1, name.size() - 1 - marker.size()); // "<id>_save.mp4"
        if (std::filesystem::path(videoCacheValidatorPath(folder + "/" + fileName)).filename() != name)
            continue;
        if (!core::files::exists(folder + "/" + fileName) && !owned.count(fileName))
            core::files::remove(entry.path().string());
    }
    return removed;
}

std::shared_ptr<VideoCacheDownload> VideoCacheDownload::create() {
    return std::shared_ptr<VideoCacheDownload>(new VideoCacheDownload());
}

VideoCacheDownload::VideoCacheDownload() = default;

VideoCacheDownload::~VideoCacheDownload() {
    holdFile("");
    if (request_) request_->clearDelegatesAndCancel();
    if (connection_) connection_->closeAll();
    if (httpServer_) httpServer_->stop();
}

void VideoCacheDownload::setPlayURLHandler(std::function<void(const std::string&)> handler) {
    STORYAPP_DCHECK_MAIN_THREAD();
    playURL_ = std::move(handler);
}

void VideoCacheDownload::setPlayerHasItemHandler(std::function<bool()> handler) {
    STORYAPP_DCHECK_MAIN_THREAD();
    playerHasItem_ = std::move(handler);
}

void VideoCacheDownload::setResumeHandler(std::function<void()> handler) {
    STORYAPP_DCHECK_MAIN_THREAD();
    resume_ = std::move(handler);
}

std::optional<std::string> VideoCacheDownload::cacheFileNameForVideoID(const std::string& videoID) {
    if (!LoopbackConnection::videoIDFromRequestPath("/" + videoID) || videoID.find('_') != std::string::npos)
        return std::nullopt;
    return videoID + kCacheFileSuffix;
}

bool VideoCacheDownload::hasCacheFile(const std::string& videoID) {
    auto name = cacheFileNameForVideoID(videoID);
    return name && core::files::isRegularFile(MWUtilityClass::getVideoCacheFolderPath() + "/" + *name);
}

bool VideoCacheDownload::hasCompleteCache(const std::string& videoID) {
    auto name = cacheFileNameForVideoID(videoID);
    if (!name) return false;
    auto size = core::files::fileSize(MWUtilityClass::getVideoCacheFolderPath() + "/" + *name);
    core::Json stored = MWUtilityClass::getVideoContentLengthWithID(videoID);
    if (!size || stored.is_null()) return false;
    int64_t full = core::Numbers::integerValue(stored);
    return full > 0 && *size == static_cast<uint64_t>(full);
}

std::string VideoCacheDownload::localVideoFileName() const {
    return videoID_ + kCacheFileSuffix;
}

std::string VideoCacheDownload::videoCachePath() const {
    return MWUtilityClass::getVideoCacheFolderPath() + "/" + localVideoFileName();
}

bool VideoCacheDownload::isServerRunning() const {
    return httpServer_ && httpServer_->isRunning();
}

uint16_t VideoCacheDownload::listeningPort() const {
    return isServerRunning() ? httpServer_->port() : 0;
}

std::optional<std::string> VideoCacheDownload::loopbackURL() const {
    if (!isServerRunning() || videoID_.empty()) return std::nullopt;
    return "http://127.0.0.1:" + std::to_string(listeningPort()) + "/" + localVideoFileName();
}

bool VideoCacheDownload::startServer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::string root = MWUtilityClass::getVideoCacheFolderPath();
    if (!core::files::isDirectory(root) && !core::files::createFolders(root)) {
        LOG_ERROR(kCacheLogTag, "cannot create the video cache folder");
        return false;
    }
    // A new server for every start: routes are fixed once a server has run. It binds 127.0.0.1 only and
    // announces itself nowhere.
    if (connection_) connection_->closeAll();
    if (httpServer_) httpServer_->stop();
    connection_ = LoopbackConnection::create(root);
    httpServer_ = std::make_shared<net::LoopbackServer>(LoopbackConnection::kServerWorkers,
                                                        LoopbackConnection::kServerMaxThreads);
    connection_->install(*httpServer_);
    if (auto status = httpServer_->start(); !status) {
        LOG_ERROR(kCacheLogTag, "the loopback video server did not start");
        httpServer_.reset();
        connection_.reset();
        return false;
    }
    return true;
}

bool VideoCacheDownload::startFetchVideoUseNetCall(const std::string& videoID, const std::string& remoteURL,
                                                   bool needReset) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!cacheFileNameForVideoID(videoID)) {
        LOG_WARN(kCacheLogTag, "refusing a video id that cannot name a cache file");
        return false;
    }
    videoID_ = videoID;
    hasLocalCache_ = false;
    handedPlayURL_ = false;
    if (!isServerRunning() && !startServer()) return false;
    const std::string path = videoCachePath();
    // A file whose full length was never recorded (the process ended between the file's first bytes and
    // the download's first response) cannot be served yet: the loopback server announces that length. It
    // waits for the download's answer, which records the length and hands the address over.
    const bool lengthKnown = !MWUtilityClass::getVideoContentLengthWithID(videoID).is_null();
    const bool complete = hasCompleteCache(videoID);
    if (core::files::isRegularFile(path) && lengthKnown) {
        std::string url = *loopbackURL();
        bool hasItem = playerHasItem_ && playerHasItem_();
        if (!hasItem || needReset) {
            handedPlayURL_ = true;
            if (playURL_) playURL_(url);
        } else if (resume_) {
            resume_();
        }
        hasLocalCache_ = true;
        recordSaveFlowWithFilePath(path);
        saveCacheDataToFile();
    }
    if (complete && !core::files::isRegularFile(videoCacheValidatorPath(path))) {
        // A whole file with nothing to ask the server about (no version recorded): nothing is fetched, as
        // a resume that cannot be checked would fetch the whole video again over the file being played.
        if (request_) {
            request_->clearDelegatesAndCancel();
            request_.reset();
        }
        holdFile("");
        remoteURL_ = remoteURL;
        return true;
    }
    requestRawVideoDataWithURL(remoteURL);
    return true;
}

void VideoCacheDownload::requestRawVideoDataWithURL(const std::string& remoteURL) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
    const std::string path = videoCachePath();
    remoteURL_ = remoteURL;
    // The file may grow to the cap, and never past what keeps the floor free on the disk. Free space that
    // cannot be told leaves the cap alone (unknown is not full). Below the floor the download starts all the
    // same: its first response lists the file, evicting the oldest entries of the play-cache list, and only
    // then is the room judged (haveRoomAfterEviction).
    uint64_t cap = maxCacheFileBytes_;
    roomPending_ = false;
    fileBeforeDownload_ = core::files::isRegularFile(path);
    if (auto freeSpace = videoCacheFreeSpace()) {
        if (*freeSpace < kMinFreeSpace) {
            LOG_INFO(kCacheLogTag, "the disk is below the video cache's floor; room is made at the answer");
            roomPending_ = true;
        } else {
            const auto room = static_cast<uint64_t>(*freeSpace - kMinFreeSpace);
            const uint64_t onDisk = static_cast<uint64_t>(videoCacheFileSize(path));
            cap = std::min(cap, onDisk + room);
        }
    }
    auto request = net::HttpRequest::create(remoteURL);
    request->setMaxDownloadBytes(cap);
    request->setDelegate(weak_from_this());
    // The full length is recorded by the network thread as soon as the reply is accepted, before its first
    // byte lands in the file: the record never waits for the main thread, which may be busy, or gone when
    // the process ends, while the bytes keep arriving. The main thread's answer (below) only lists the
    // file and hands the address over.
    lengthKnownAtRequest_ = !MWUtilityClass::getVideoContentLengthWithID(videoID_).is_null();
    request->setHeadersOnRequestThreadHandler(
        [videoID = videoID_, path](const std::shared_ptr<net::HttpRequest>& reply,
                                   const net::HeaderMap& headers) {
            videoCacheRecordFullLength(videoID, path, reply->responseStatusCode(), headers);
        });
    request->setNumberOfTimesToRetryOnTimeout(kRetriesOnTimeout);
    // The bytes land straight in the file the loopback server reads; an existing file is continued from its
    // end, and at the end nothing is moved or deleted.
    request->setTemporaryFileDownloadPath(path);
    request->setDownloadDestinationPath(path);
    request->setAllowResumeForFileDownloads(true);
    // Continued only while the server has the version the file was begun with ("If-Range" with the
    // validator recorded beside the file): a video changed on the server comes whole and the file starts
    // over, never the old beginning with the new rest. A file with no record starts over.
    request->setValidatesResume(true);
    request->setNeedsRemoveTemporaryFileAfterDownload(false);
    // The file must hold the video's own bytes: no transfer encoding that would have to be undone.
    request->setAllowCompressedResponse(false);
    request_ = request;
    holdFile(localVideoFileName());
    request->startAsynchronous();
}

void VideoCacheDownload::requestDidReceiveResponseHeaders(const std::shared_ptr<net::HttpRequest>& request,
                                                          const net::HeaderMap& /*headers*/) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (request != request_) return; // a replaced download
    int status = request->responseStatusCode();
    // The length this download learnt was recorded on the network thread before this answer.
    const bool lengthRecorded = !MWUtilityClass::getVideoContentLengthWithID(videoID_).is_null();
    if (status == 416 && !lengthKnownAtRequest_) {
        // A resume from the file's end past the video's end: the file is already whole when its size is the
        // total the server names (the process ended after the last byte, before the length was recorded).
        if (hasCompleteCache(videoID_)) {
            saveCacheDataToFile();
            if (!hasLocalCache_) {
                if (auto url = loopbackURL(); url && playURL_) {
                    handedPlayURL_ = true;
                    playURL_(*url);
                }
            }
        }
        hasLocalCache_ = false;
        return;
    }
    if (status == 200 && hasLocalCache_) {
        // This start played the file it found, and the server answered the resume with the whole video:
        // its version changed (or nothing recorded it), and the file starts over with the new bytes. The
        // player is given the address again, so that it reads the new version from its beginning rather
        // than the old beginning with the new rest.
        hasLocalCache_ = false;
    }
    if (status >= 200 && status <= 299) {
        if (!lengthKnownAtRequest_) saveCacheDataToFile();
        if (roomPending_) {
            roomPending_ = false;
            if (!haveRoomAfterEviction()) {
                hasLocalCache_ = false;
                return;
            }
        }
        if (!lengthKnownAtRequest_ && !lengthRecorded) {
            // The reply named no length: the loopback server could not announce one.
            hasLocalCache_ = false;
            return;
        }
        if (!hasLocalCache_) {
            if (auto url = loopbackURL(); url && playURL_) {
                handedPlayURL_ = true;
                playURL_(*url);
            }
        }
    }
    hasLocalCache_ = false;
}

void VideoCacheDownload::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (request != request_) return; // a replaced download
    auto error = request->error();
    if (!error || error->domain != net::kHttpErrorDomain) return;
    if (error->code == net::kResponseTooLargeError) {
        // Past the cap (or the room the disk has): the file can never be complete, so it goes, and the
        // video plays from the network.
        const bool diskBound = maxCacheFileBytes_ > request->maxDownloadBytes();
        LOG_WARN(kCacheLogTag, "the video outgrew its cache (" << request->maxDownloadBytes() << " bytes)");
        request_.reset();
        holdFile("");
        videoCacheRemoveFile(videoCachePath());
        ui::Toast::show(diskBound ? kDiskFullMessage : kTooLargeMessage);
        playRemoteInstead();
    } else if (error->code == net::kFileManagementError || error->code == net::kDiskFullError) {
        // The disk filled under the download: the file keeps what was written, and resumes later.
        ui::Toast::show(kDiskFullMessage);
    }
}

bool VideoCacheDownload::haveRoomAfterEviction() {
    auto freeSpace = videoCacheFreeSpace();
    if (!freeSpace) return true;
    const std::string path = videoCachePath();
    const double onDisk = videoCacheFileSize(path);
    const core::Json stored = MWUtilityClass::getVideoContentLengthWithID(videoID_);
    const int64_t full = stored.is_null() ? 0 : core::Numbers::integerValue(stored);
    if (full <= 0 && *freeSpace >= kMinFreeSpace) {
        // No length to judge by, but the floor is free again: the download goes on from the file's end
        // under the usual cap.
        requestRawVideoDataWithURL(remoteURL_);
        return true;
    }
    const double rest = full > 0 ? std::max(0.0, static_cast<double>(full) - onDisk) : 0.0;
    if (full > 0 && *freeSpace - rest >= kMinFreeSpace) return true;
    giveUpForWantOfRoom();
    return false;
}

void VideoCacheDownload::giveUpForWantOfRoom() {
    LOG_WARN(kCacheLogTag, "no room for the video above the disk's floor, even after eviction; not caching");
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
    holdFile("");
    if (!fileBeforeDownload_) {
        // The file this download began can never be complete: it and its list entry go.
        videoCacheRemoveFile(videoCachePath());
        core::Json list = MWPlayCache::readCacheList();
        if (list.is_array()) {
            const auto before = list.size();
            list.erase(std::remove(list.begin(), list.end(), core::Json(localVideoFileName())), list.end());
            if (list.size() != before) MWPlayCache::writeCacheList(list);
        }
    }
    ui::Toast::show(kDiskFullMessage);
    playRemoteInstead();
}

void VideoCacheDownload::playRemoteInstead() {
    if (handedPlayURL_ || remoteURL_.empty() || !playURL_) return;
    handedPlayURL_ = true;
    playURL_(remoteURL_);
}

void VideoCacheDownload::saveCacheDataToFile() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string name = localVideoFileName();
    core::Json list = MWPlayCache::readCacheList();
    if (!list.is_array()) list = core::Json::array();
    if (!videoID_.empty() && videoCacheListHolds(list, name)) return;
    const double size = videoCacheFileSize(videoCachePath());

    // Make room while the disk is low. When free space cannot be told nothing is evicted: unknown is not
    // the same as full, and must not empty the cache.
    bool removed = false;
    std::optional<double> freeSpace = videoCacheFreeSpace();
    size_t i = 0;
    for (size_t pass = 0; pass < kMaxCacheEntries && freeSpace; ++pass) {
        if (*freeSpace - size > kMinFreeSpace) break;
        if (i < list.size()) {
            if (videoCacheEvict(list[i])) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            } else {
                ++i;
            }
        }
        freeSpace = videoCacheFreeSpace();
    }
    if (removed) MWPlayCache::writeCacheList(list);

    // The file exists anyway, so the name is listed even while the disk stays low (or cannot be told).
    bool low = !freeSpace || *freeSpace - size < kMinFreeSpace;
    if (low || videoCacheListHolds(list, name) || list.size() < kMaxCacheEntries) {
        list.push_back(name);
        MWPlayCache::writeCacheList(list);
        return;
    }
    if (videoCacheEvict(list[0])) {
        list.erase(list.begin());
        MWPlayCache::writeCacheList(list);
        list.push_back(name);
        MWPlayCache::writeCacheList(list);
    }
}

void VideoCacheDownload::recordSaveFlowWithFilePath(const std::string& path) {
    core::Json record = MWUserDefaults::saveFlowAndDate();
    int32_t month = MWUtilityClass::getCurrentYearAndMonth();
    double size = videoCacheFileSize(path) / 1024.0 / 1024.0;
    double total = 0;
    if (record.is_object() && record.contains("saveFlowDate") &&
        core::Numbers::integerValue(record["saveFlowDate"]) == month && record.contains("saveFlowNum")) {
        total = core::Numbers::doubleValue(record["saveFlowNum"]);
        if (!(total >= 0)) total = 0; // NaN or a negative stored value counts as nothing
    }
    total = std::min(total + size, kMaxSaveFlow);
    MWUserDefaults::setSaveFlowAndDate(core::Json{{"saveFlowNum", total}, {"saveFlowDate", month}});
}

void VideoCacheDownload::networkChanged(int networkStatus, const std::optional<std::string>& sourceURL,
                                        bool allowCacheData) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (networkStatus == 0 || !sourceURL || !allowCacheData || videoID_.empty()) return;
    if (sourceURL->rfind("file://", 0) == 0) return;
    startFetchVideoUseNetCall(videoID_, *sourceURL, false);
}

void VideoCacheDownload::quit() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
    holdFile("");
    if (connection_) connection_->closeAll();
    if (httpServer_) httpServer_->stop();
    httpServer_.reset();
    connection_.reset();
    hasLocalCache_ = false;
}
