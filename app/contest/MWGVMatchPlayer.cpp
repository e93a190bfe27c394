/*
 * Plays an audio file while it is still downloading, and keeps its bytes in a cache file so that a
 * later play can fetch only the rest. setAudioWith() loads what is held and either starts at once
 * or begins a fetch; onResponse() decides whether the answer fits the held bytes, onData() appends
 * them, and onFinished() leads to saving and renaming. Failures pass through scheduleRetry() until
 * giveUp(). The cached bytes and the player's buffer must change together under the object lock,
 * or resumed ranges would no longer match what is played.
 */
#include "app/contest/MWGVMatchPlayer.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "app/foundation/MWUtilityClass.h"
#include "app/player/stream/StreamRequest.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Timer.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Reachability.h"

namespace {

constexpr const char* kLogTag = "MWGVMatchPlayer";
// Stands for a length not yet known, and is also the largest length clampLength() hands to the
// player.
constexpr int32_t kOpenLength = std::numeric_limits<int32_t>::max();

// Saturates instead of wrapping: 3000000000 bytes become 2147483647, not a negative length.
int32_t clampLength(uint64_t length) {
    return static_cast<int32_t>(std::min<uint64_t>(length, static_cast<uint64_t>(kOpenLength)));
}

// The file name (without folder) of the incomplete cache file; empty without one.
std::string incompleteName(const MWNetAudioData& audio, int network) {
    const std::string id = std::to_string(audio.audioId);
    // A contest file has one name on every network; a reference file has one for each kind of
    // network, so their partial files stay apart.
    if (audio.audioType == MWNetAudioData::kTypeContest) return "matchAudio_" + id + ".mp3";
    if (audio.audioType == MWNetAudioData::kTypeReference) {
        if (network == net::ReachableViaWiFi) return "hotAudio_" + id + ".mp3";
        if (network == net::ReachableViaWWAN) return "hotAudio_low_" + id + ".mp3";
    }
    // Other types, and a reference audio with neither network, have no cache file; setAudioWith()
    // then fetches without one.
    return {};
}

// "x.mp3" → "x_complete.mp3" (every ".mp3" of the name removed first).
std::string completeName(std::string name) {
    // Erases each occurrence, so "a.mp3.mp3" becomes "a_complete.mp3".
    for (auto at = name.find(".mp3"); at != std::string::npos; at = name.find(".mp3"))
        name.erase(at, 4);
    return name + "_complete.mp3";
}

} // namespace

struct MWGVMatchPlayer::Loading {
    MWNetAudioData audio;
    std::string savingPath;
    int network = net::ReachableViaWiFi; // read once, when the audio is set

    // Guarded by the object lock.
    std::string cacheData; // the bytes of the file held (the same bytes as the player's buffer)

    // Main thread only.
    std::shared_ptr<net::HttpRequest> connection;
    bool accepted = false; // the current answer continues the held bytes
    uint64_t total = 0;    // bytes of the whole file; 0 while unknown
    // Set once every byte is in; reNameCacheFile() requires it, and stop() then skips its save.
    bool isFinishLoading = false;
    // Whether a chunk has arrived in this load. It survives retries, so only the first chunk asks
    // for a start unconditionally.
    bool dataReceive = false;
    // Final: once set, no retry is scheduled or run.
    bool gaveUp = false;
    // Set by stop(), and read by starts and retries that were queued before it.
    bool stopped = false;
    // Failures since the last chunk; it picks the retry delay and limits the attempts.
    int failures = 0;
    core::Timer retryTimer;
};

MWGVMatchPlayer::MWGVMatchPlayer() : l_(std::make_unique<Loading>()) {}

MWGVMatchPlayer::~MWGVMatchPlayer() {
    // Clears the delegates as well as cancelling, so the request does not call back into a player
    // being destroyed.
    if (l_->connection) l_->connection->clearDelegatesAndCancel();
}

// Needs a player already owned by a std::shared_ptr. Requests, timers and posted starts take the
// weak pointer, so none of them keeps the player alive.
std::weak_ptr<MWGVMatchPlayer> MWGVMatchPlayer::weakSelf() {
    return std::static_pointer_cast<MWGVMatchPlayer>(shared_from_this());
}

// --- Cache files ----------------------------------------------------------------------------------------

std::string MWGVMatchPlayer::incompletePath(const MWNetAudioData& audio, int network) {
    std::string name = incompleteName(audio, network);
    if (name.empty()) return {};
    return (std::filesystem::path(MWUtilityClass::getImageCacheFolderPath()) / name).string();
}

std::string MWGVMatchPlayer::completePath(const MWNetAudioData& audio, int network) {
    std::string name = incompleteName(audio, network);
    if (name.empty()) return {};
    return (std::filesystem::path(MWUtilityClass::getImageCacheFolderPath()) / completeName(name)).string();
}

std::string MWGVMatchPlayer::audioSavePath(const MWNetAudioData& audio, int network) {
    // The complete file wins when both exist, so a whole copy is never passed over for a partial
    // one.
    std::string complete = completePath(audio, network);
    if (!complete.empty() && core::files::exists(complete)) return complete;
    return incompletePath(audio, network);
}

bool MWGVMatchPlayer::isMatchAudioCacheComplete(const MWNetAudioData& audio, int network) {
    if (audio.audioId < 1) return false;
    std::string complete = completePath(audio, network);
    // The name alone decides; the size was checked by reNameCacheFile() before it gave the file
    // that name.
    return !complete.empty() && core::files::exists(complete);
}

// A plain prefix test, case-sensitive: it accepts "http" and "https" addresses and refuses file
// paths.
bool MWGVMatchPlayer::isNetUrl(std::string_view string) {
    return string.substr(0, 4) == "http";
}

bool MWGVMatchPlayer::saveTempDataToFile() {
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    // With no bytes held nothing is written, so an existing partial file is not replaced by an
    // empty one.
    if (l_->savingPath.empty() || l_->cacheData.empty()) return false;
    core::files::createFolders(std::filesystem::path(l_->savingPath).parent_path().string());
    auto status = core::files::writeAtomically(l_->savingPath, l_->cacheData);
    if (!status.ok()) LOG_WARN(kLogTag, "cache file not written: " << l_->savingPath);
    return status.ok();
}

bool MWGVMatchPlayer::reNameCacheFile() {
    const std::string& path = l_->savingPath;
    if (path.empty() || !core::files::exists(path)) return false;
    std::filesystem::path file(path);
    const std::string name = file.filename().string();
    if (name.find("_complete") != std::string::npos) return false; // already complete
    // Whatever the network: a file that holds every announced byte is whole. (Left under its incomplete
    // name, its next play would ask for the range past its end and never be answered with a byte.)
    auto size = core::files::fileSize(path);
    // An unknown total cannot prove the file whole, and 900 bytes of an announced 1000 keep the
    // incomplete name so that the next play resumes at 900.
    if (!l_->isFinishLoading || l_->total == 0 || !size || *size < l_->total) return false;
    std::error_code ec;
    // savingPath keeps the old name after this. The error_code form reports a failed rename
    // without throwing, and the file then stays under its incomplete name.
    std::filesystem::rename(file, file.parent_path() / completeName(name), ec);
    return !ec;
}

// --- Entry operations -----------------------------------------------------------------------------------

void MWGVMatchPlayer::setAudioWith(const MWNetAudioData& audio) {
    l_->audio = audio;
    l_->network = net::Reachability::networkStatus();
    if (!isNetUrl(audio.audioUrl)) {
        LOG_WARN(kLogTag, "refused a contest audio address that is not a network address");
        giveUp(FileStreamOpenFailed);
        return;
    }
    l_->savingPath = audioSavePath(audio, l_->network);
    // No cache file for this audio: the buffer starts empty and the first request asks for the
    // whole file, without a range.
    if (l_->savingPath.empty()) {
        setTempAudioData({});
        startFetch(false);
        return;
    }
    // A missing or unreadable file counts as no bytes, so the fetch below then starts at 0.
    std::string held = core::files::readAll(l_->savingPath).value_or(std::string{});
    {
        // Both copies are set under one lock, so another thread holding it never sees them differ.
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        l_->cacheData = held;
        setTempAudioData(std::move(held));
    }
    // An empty file under the complete name is not played; it falls through to a fetch.
    if (isMatchAudioCacheComplete(audio, l_->network) && !l_->cacheData.empty()) {
        l_->total = l_->cacheData.size();
        setFileLength(clampLength(l_->total));
        l_->isFinishLoading = true;
        start();
        return;
    }
    startFetch(true);
}

void MWGVMatchPlayer::playLocalFile(const std::string& path) {
    auto bytes = core::files::readAll(path);
    // An empty file is refused just like an unreadable one.
    if (!bytes || bytes->empty()) {
        giveUp(FileStreamOpenFailed);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        l_->total = bytes->size();
        setFileLength(clampLength(l_->total));
        setTempAudioData(std::move(*bytes));
    }
    // Makes stop() skip its save: a local file has no savingPath and leaves cacheData untouched.
    l_->isFinishLoading = true;
    start();
}

// --- Fetching -------------------------------------------------------------------------------------------

void MWGVMatchPlayer::startFetch(bool ranged) {
    // Drops the earlier request first, so its late callbacks fail the identity check and its
    // accepted state does not carry over.
    releaseConnection();
    std::optional<uint64_t> rangeStart;
    if (ranged) {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        // The number of held bytes is the offset of the first missing one: with 400 held, the
        // range starts at 400.
        rangeStart = l_->cacheData.size();
    }
    auto request = makeStreamRequest(l_->audio.audioUrl, kTimeOutSeconds, rangeStart, weakSelf(),
                                     &MWGVMatchPlayer::onResponse, &MWGVMatchPlayer::onData,
                                     &MWGVMatchPlayer::onFinished, &MWGVMatchPlayer::onFailed);
    l_->connection = request;
    request->startAsynchronous();
}

void MWGVMatchPlayer::onResponse(const std::shared_ptr<net::HttpRequest>& request) {
    // Ignores a request that has since been replaced or released; the other callbacks make the
    // same check.
    if (request != l_->connection) return;
    const int status = request->responseStatusCode();
    const net::HeaderMap headers = request->responseHeaders();
    const auto contentLength = headerNumber(headers, "Content-Length");
    std::optional<ContentRange> range;
    if (auto it = headers.find("Content-Range"); it != headers.end()) range = parseContentRange(it->second);
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        setHttpHeaders(headers);
        const uint64_t held = l_->cacheData.size();
        // A partial answer must begin exactly where the held bytes end, or appending it would
        // corrupt the file. With 400 held, a range from 400 and a Content-Length of 600 give a
        // total of 1000.
        if (status == 206 && range && range->first && *range->first == held) {
            l_->accepted = true;
            l_->total = contentLength ? held + *contentLength : 0;
        } else if (status == 200) {
            // The whole file, whatever was asked: what is held goes and the file starts over.
            l_->accepted = true;
            l_->total = contentLength.value_or(0);
            if (held > 0) {
                LOG_INFO(kLogTag, "whole file sent for a resumed fetch; dropping " << held << " held bytes");
                l_->cacheData.clear();
                setTempAudioData({});
            }
        }
        // Without an announced size the length stays open until onFinished() sets it from the
        // bytes received.
        if (l_->accepted) setFileLength(l_->total > 0 ? clampLength(l_->total) : kOpenLength);
    }
    if (status == 416 && !l_->accepted) {
        answerUnsatisfiedRange(range ? &*range : nullptr);
        return;
    }
    // Any other status, or a 206 that starts elsewhere, counts as a failure; the held bytes stay
    // for the retry.
    if (!l_->accepted) {
        LOG_WARN(kLogTag, "refused answer " << status << " for contest audio " << l_->audio.audioId);
        onFailed(request);
    }
}

void MWGVMatchPlayer::onData(const std::shared_ptr<net::HttpRequest>& request, const std::string& chunk) {
    if (request != l_->connection || !l_->accepted || chunk.empty()) return;
    l_->failures = 0; // progress: the next failure pauses briefly again
    {
        // The buffer and cacheData grow by the same chunk under one lock, which keeps the next
        // range offset right.
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        appendAudioData(chunk.data(), chunk.size());
        l_->cacheData.append(chunk);
    }
    if (!l_->dataReceive) {
        l_->dataReceive = true;
        askStart();
        return;
    }
    // Only a pause for lack of data is ended here, and only once shouldResumeAfterAppend() agrees;
    // a pause for another reason stays.
    if (state() == StatePaused && pauseReason() == PauseReasonNoData && shouldResumeAfterAppend()) askStart();
}

void MWGVMatchPlayer::onFinished(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != l_->connection) return;
    if (!l_->accepted) {
        onFailed(request);
        return;
    }
    bool shortBody = false;
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        // 900 of 1000 announced bytes is a failure, and the retry resumes at 900. With no
        // announced size, whatever arrived is taken as the whole file.
        shortBody = l_->total > 0 && l_->cacheData.size() < l_->total;
        if (!shortBody) {
            l_->total = l_->cacheData.size();
            setFileLength(clampLength(l_->total));
        }
    }
    if (shortBody) {
        LOG_WARN(kLogTag, "fetch ended before the whole file arrived");
        onFailed(request);
        return;
    }
    finishLoading();
}

void MWGVMatchPlayer::finishLoading() {
    releaseConnection();
    l_->dataReceive = false;
    l_->isFinishLoading = true;
    // No further chunk will come to wake a player that has not started or is waiting for data, so
    // it is asked to start here.
    if (state() == StateInitialized || (state() == StatePaused && pauseReason() == PauseReasonNoData)) {
        askStart();
    }
    // The order matters: the bytes must be on disk, and isFinishLoading set, before the rename
    // checks them.
    saveTempDataToFile();
    reNameCacheFile();
}

void MWGVMatchPlayer::answerUnsatisfiedRange(const ContentRange* range) {
    size_t held = 0;
    bool whole = false;
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        held = l_->cacheData.size();
        // A range without a first byte and with total 1000 proves the file whole only when exactly
        // 1000 bytes are held.
        whole = held > 0 && range && !range->first && range->total == held;
        if (whole) {
            l_->total = held;
            setFileLength(clampLength(l_->total));
        }
    }
    if (whole) {
        // Nothing lies past the held bytes: they are the whole file. They are written again, since they
        // may have come from a fetch cut just before its end rather than from the file.
        LOG_INFO(kLogTag, "contest audio " << l_->audio.audioId << " was already whole");
        finishLoading();
        return;
    }
    // With nothing held, asking again at once would repeat the same request, so it takes the
    // delayed retry path instead.
    if (held == 0) {
        onFailed(l_->connection);
        return;
    }
    // The held bytes are not a beginning of the server's file (longer than it, or of another length than
    // it names): they go, and the file is asked for from its start.
    LOG_INFO(kLogTag, "the held part of contest audio " << l_->audio.audioId << " does not continue it");
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        l_->cacheData.clear();
        setTempAudioData({});
    }
    // Removed from disk too, or the next play would load the same rejected bytes.
    if (!l_->savingPath.empty()) core::files::remove(l_->savingPath);
    startFetch(true);
}

void MWGVMatchPlayer::onFailed(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != l_->connection) return;
    if (auto error = request->error()) LOG_INFO(kLogTag, "fetch failed: " << error->message);
    // Released before the wait, so isFetching() is false until the retry begins.
    releaseConnection();
    scheduleRetry();
}

std::optional<core::TimePoint> MWGVMatchPlayer::retryDate() const {
    return l_->retryTimer.fireDate();
}

void MWGVMatchPlayer::scheduleRetry() {
    if (l_->gaveUp || l_->stopped) return;
    if (l_->failures >= kMaxRetryAttempts) {
        LOG_WARN(kLogTag, "giving up on contest audio " << l_->audio.audioId << " after " << l_->failures
                                                        << " failures");
        // The partial file is kept, so a later play can resume from it.
        saveTempDataToFile();
        giveUp(NetworkConnectionFailed);
        return;
    }
    constexpr int kSteps = static_cast<int>(std::size(kRetryDelays));
    // The count is read before it is raised: the first failure uses the first delay, and failures
    // past the end of the table repeat the last one.
    const double delay = kRetryDelays[std::min(l_->failures, kSteps - 1)];
    ++l_->failures;
    auto weak = weakSelf();
    l_->retryTimer.start(delay, false, [weak] {
        if (auto self = weak.lock()) self->reAskConnect();
    });
}

void MWGVMatchPlayer::reAskConnect() {
    if (l_->gaveUp || l_->stopped) return;
    // Without a cache file the held bytes are still the start of the file: ask for the rest all the same.
    startFetch(true);
}

void MWGVMatchPlayer::giveUp(int32_t code) {
    // Set first, so a failure that arrives from here on schedules no retry.
    l_->gaveUp = true;
    l_->retryTimer.invalidate();
    releaseConnection();
    failWithErrorCode(code);
    // A player that never started has no feeding thread to end: starting it now ends it at once, in state
    // 8 with stop reason 3, with the status notices every observer waits for.
    if (state() == StateInitialized) start();
}

void MWGVMatchPlayer::askStart() {
    auto weak = weakSelf();
    core::RunLoop::main()->post([weak] {
        // The player may be gone, or stopped, by the time the posted start runs, so both are
        // checked then rather than when it is asked for.
        auto self = weak.lock();
        if (self && !self->l_->stopped) self->start();
    });
}

// --- Operations -----------------------------------------------------------------------------------------

void MWGVMatchPlayer::stop() {
    l_->stopped = true;
    l_->retryTimer.invalidate();
    releaseConnection();
    // Saves the part fetched so far for a later resume; a finished load was saved by
    // finishLoading() or came from a file.
    if (!l_->isFinishLoading) saveTempDataToFile();
    SoundPipe::stop();
}

void MWGVMatchPlayer::cancel() {
    // Only drops a pending retry: a request in flight and the playback go on.
    l_->retryTimer.invalidate();
}

void MWGVMatchPlayer::releaseConnection() {
    // The member is cleared before the request is cancelled, so a callback made during the cancel
    // no longer matches it.
    if (auto connection = std::exchange(l_->connection, nullptr)) connection->clearDelegatesAndCancel();
    l_->accepted = false;
}

// --- Accessors ------------------------------------------------------------------------------------------

const MWNetAudioData& MWGVMatchPlayer::audio() const {
    return l_->audio;
}
const std::string& MWGVMatchPlayer::savingPath() const {
    return l_->savingPath;
}
bool MWGVMatchPlayer::isFinishLoading() const {
    return l_->isFinishLoading;
}
bool MWGVMatchPlayer::isFetching() const {
    return l_->connection != nullptr;
}

bool MWGVMatchPlayer::isLoading() const {
    // Judged by the player's state, not by the fetch: it can be true with no request open, and
    // isFetching() tells the other.
    const int32_t s = state();
    return s == StateInitialized || s == StateStartingFileThread || s == StateWaitingForData ||
           s == StateWaitingForQueueToStart || s == StateBuffering;
}

size_t MWGVMatchPlayer::cacheDataLength() const {
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    return l_->cacheData.size();
}
