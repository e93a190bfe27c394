#include "app/player/stream/AudioModel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "app/player/MWPlayCache.h"
#include "app/player/MWStoryEncryAndDec.h"
#include "app/player/stream/StreamRequest.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Timer.h"
#include "platform/net/HttpRequest.h"

namespace {

constexpr const char* kLogTag = "AudioModel";
constexpr int32_t kOpenLength = std::numeric_limits<int32_t>::max();
// The held length past which a converter's mix starts playing by itself.
constexpr size_t kConvertStartBytes = 5120;
// The sample rate of a recording mixed with its background music.
constexpr double kMixSampleRate = 11025.0;

int32_t clampLength(uint64_t length) {
    return static_cast<int32_t>(std::min<uint64_t>(length, static_cast<uint64_t>(kOpenLength)));
}

} // namespace

struct AudioModel::Loading {
    core::ThreadChecker mainThread;
    // The mix a loader plays (the mixer's handle: dropping it cancels and joins the mix); main thread.
    std::shared_ptr<void> conversion;

    std::string url;
    std::string savingPath;
    DecryptMethod decryptMethod;
    EncryptMethod encryptMethod;
    bool allowCache = false;
    bool isSavingWhenPlaying = false;
    std::string convertData;
    std::atomic<bool> isFinishLoading{false};
    std::atomic<bool> dataReceive{false};
    std::atomic<bool> startPause{false};
    std::atomic<bool> converting{false};
    std::atomic<uint32_t> tmpDataLength{0};

    // Guarded by the object lock (the feeding thread and the converter's thread come here too).
    std::string cacheData;      // raw bytes as the server sent them
    core::Json algorithmDic;    // null until the file's header has been read
    uint64_t rawDeciphered = 0; // raw bytes already turned into held (playable) bytes
    uint64_t rawTotal = 0;      // raw bytes of the whole server file; 0 while unknown

    // Main thread only.
    std::shared_ptr<net::HttpRequest> connection;
    bool accepted = false; // the current response continues the held bytes
    bool isBrokenDownloads = false;
    bool downloadQueuePaused = false; // "pauseDownloadQueue" posted and not yet answered
    bool gaveUp = false;
    int failures = 0; // failed fetches in a row
    core::Timer retryTimer;
};

AudioModel::AudioModel() : l_(std::make_unique<Loading>()) {}

AudioModel::~AudioModel() {
    // Owners call stop() first; a fetch left running must not call back into a dead loader.
    if (l_->connection) {
        l_->connection->clearDelegatesAndCancel();
    }
}

std::weak_ptr<AudioModel> AudioModel::weakSelf() {
    return std::static_pointer_cast<AudioModel>(shared_from_this());
}

// --- Entry operations ---------------------------------------------------------------------------------

void AudioModel::setURL(const std::string& url, const std::string& cachePath, bool /*playImmediately*/) {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    l_->savingPath = cachePath;
    l_->url = url;
    l_->dataReceive = false;
    bool cached = !cachePath.empty() && core::files::isRegularFile(cachePath) &&
                  holdFile(cachePath, /*dropShortHeader=*/!url.empty());
    if (cached) {
        if (url.empty()) {
            setFileLength(clampLength(tempAudioDataLength()));
            l_->isFinishLoading = true;
            startPlayer(false);
            core::NotificationCenter::defaultCenter().post(kResumeDownloadQueueNotification);
            return;
        }
        // Cache policy "return cached data, else load" has no meaning for this client: the request goes
        // out as it is.
        startFetch(url, /*ranged=*/true, /*postPause=*/true);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        l_->cacheData.clear();
        l_->rawDeciphered = 0;
        setTempAudioData({});
    }
    if (url.empty()) {
        LOG_WARN(kLogTag, "nothing to play: no address and no cache file");
        endWithError(AudioDataNotFound);
        return;
    }
    startFetch(url, /*ranged=*/false, /*postPause=*/true);
}

void AudioModel::setURLString(const std::string& url, const std::string& fileName, bool /*playImmediately*/) {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    l_->url = url;
    l_->dataReceive = false;
    auto& center = core::NotificationCenter::defaultCenter();
    if (isNetUrl(url)) {
        {
            std::lock_guard<std::recursive_mutex> lock(objectLock());
            l_->cacheData.clear();
            l_->rawDeciphered = 0;
            setTempAudioData({});
        }
        if (fileName.empty()) {
            startFetch(url, /*ranged=*/false, /*postPause=*/true);
            return;
        }
        holdFile(fileName, /*dropShortHeader=*/true);
        auto name = MWPlayCache::parseCacheFileName(fileName);
        int quality = name ? name->quality : -1;
        if (quality == 1 || quality == 3) {
            startFetch(url, /*ranged=*/true, /*postPause=*/true);
        } else if (quality == 0 || quality == 2) {
            setFileLength(clampLength(tempAudioDataLength()));
            l_->isFinishLoading = true;
            startPlayer(false);
            center.post(kResumeDownloadQueueNotification);
        } else {
            center.post(kResumeDownloadQueueNotification);
        }
        return;
    }
    // A local file path.
    holdFile(url, /*dropShortHeader=*/false);
    setFileLength(clampLength(tempAudioDataLength()));
    l_->isFinishLoading = true;
    startPlayer(false);
    center.post(kResumeDownloadQueueNotification);
}

void AudioModel::setURLString(const std::string& url, const std::string& fileName) {
    setURLString(url, fileName, true);
}

void AudioModel::setRecordURLString(const std::string& url, const std::string& fileName) {
    setIsRecordAudio(true);
    setURLString(url, fileName);
}

bool AudioModel::startWithZazizUvuzoURL(const std::string& url, const std::string& /*cookie*/,
                                        const std::string& savePath) {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    setIsRecordAudio(true);
    l_->url = url;
    // Nothing else names where a fetched recording goes: the path it would be played from next time.
    if (l_->savingPath.empty()) {
        l_->savingPath = savePath;
    }
    std::string local;
    if (!savePath.empty()) {
        local = core::files::readAll(savePath).value_or(std::string());
    }
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        l_->cacheData.clear();
        l_->rawDeciphered = 0;
        setTempAudioData(local);
    }
    if (!local.empty()) {
        setFileLength(clampLength(local.size()));
        l_->isFinishLoading = true;
        startPlayer(false);
        return true;
    }
    l_->dataReceive = false;
    // A plain fetch into an empty held buffer; recordings are not enciphered.
    startFetch(url, /*ranged=*/false, /*postPause=*/true);
    return true;
}

void AudioModel::playWithStoryData(std::string data) {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    auto length = data.size();
    setTempAudioData(std::move(data));
    setFileLength(clampLength(length));
    l_->isFinishLoading = true;
    startPlayer(false);
}

bool AudioModel::holdFile(const std::string& path, bool dropShortHeader) {
    std::string raw = core::files::readAll(path).value_or(std::string());
    std::string plain;
    core::Json settings;
    bool usable = true;
    if (l_->decryptMethod) {
        // A prefix shorter than the header cannot be told from a headerless file: fetch it all again.
        if (dropShortHeader && raw.size() < MWStoryEncryAndDec::kHeaderLength) {
            usable = false;
        } else if (!raw.empty()) {
            settings = composeDicWithData(raw);
            auto checked = MWStoryEncryAndDec::headerSettings(raw);
            auto deciphered =
                checked ? l_->decryptMethod(raw, settings) : core::Result<std::string>(checked.error());
            if (deciphered) {
                plain = std::move(deciphered.value());
            } else {
                LOG_WARN(kLogTag, "cannot decipher " << path << ": " << deciphered.error().message);
                usable = false;
            }
        }
    } else {
        plain = raw;
    }
    if (!usable) {
        raw.clear();
        plain.clear();
        settings = nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    l_->tmpDataLength = static_cast<uint32_t>(std::min<size_t>(plain.size(), UINT32_MAX));
    if (!settings.is_null()) {
        l_->algorithmDic = settings;
    }
    l_->rawDeciphered = raw.size();
    l_->cacheData = std::move(raw);
    setTempAudioData(std::move(plain));
    return usable;
}

// --- Fetching -----------------------------------------------------------------------------------------

void AudioModel::startFetch(const std::string& url, bool ranged, bool postPause) {
    releaseConnection();
    l_->accepted = false;
    std::optional<uint64_t> rangeStart;
    if (ranged) {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        rangeStart = l_->cacheData.size();
    }
    auto request = makeStreamRequest(url, kTimeOutSeconds, rangeStart, weakSelf(), &AudioModel::onResponse,
                                     &AudioModel::onData, &AudioModel::onFinished, &AudioModel::onFailed);
    l_->connection = request;
    request->startAsynchronous();
    if (postPause) {
        l_->downloadQueuePaused = true;
        core::NotificationCenter::defaultCenter().post(kPauseDownloadQueueNotification);
    }
}

void AudioModel::onResponse(const std::shared_ptr<net::HttpRequest>& request) {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    if (request != l_->connection) return;
    const int status = request->responseStatusCode();
    const net::HeaderMap headers = request->responseHeaders();
    const auto contentLength = headerNumber(headers, "Content-Length");
    std::optional<ContentRange> range;
    if (auto it = headers.find("Content-Range"); it != headers.end()) {
        range = parseContentRange(it->second);
    }
    bool complete = false;
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        setHttpHeaders(headers);
        l_->isBrokenDownloads = headers.count("Content-Range") > 0;
        const uint64_t held = l_->cacheData.size();
        if (status == 206 && range && range->first && *range->first == held) {
            l_->accepted = true;
            l_->rawTotal = range->total ? range->total : (contentLength ? held + *contentLength : 0);
        } else if (status == 200) {
            // The whole file, whatever was asked: what is held goes, and the file starts over from its
            // own header.
            l_->accepted = true;
            l_->rawTotal = contentLength.value_or(0);
            if (held > 0 || tempAudioDataLength() > 0) {
                LOG_INFO(kLogTag, "whole file sent for a resumed fetch; dropping " << held << " held bytes");
                l_->cacheData.clear();
                l_->rawDeciphered = 0;
                l_->algorithmDic = nullptr;
                setTempAudioData({});
            }
        } else if (status == 416 && range && !range->first && held > 0 && range->total == held) {
            // Nothing left to send: the held bytes are the whole file.
            l_->rawTotal = held;
            complete = true;
        }
        if (l_->accepted) {
            updateFileLength();
            reserveFor(l_->rawTotal);
        }
    }
    if (complete) {
        releaseConnection();
        finishLoading();
        return;
    }
    if (!l_->accepted) {
        LOG_WARN(kLogTag, "refused answer " << status << " to " << l_->url);
        onFailed(request);
    }
}

void AudioModel::onData(const std::shared_ptr<net::HttpRequest>& request, const std::string& chunk) {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    if (request != l_->connection || !l_->accepted || chunk.empty()) return;
    l_->failures = 0; // progress: the next failure pauses briefly again
    bool refused = false;
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        if (l_->decryptMethod) {
            l_->cacheData.append(chunk);
            refused = !decipherHeld(false);
            updateFileLength();
        } else {
            appendAudioData(chunk.data(), chunk.size());
            if (l_->encryptMethod) {
                l_->cacheData.append(l_->encryptMethod(chunk));
            } else {
                l_->cacheData.append(chunk);
            }
            l_->rawDeciphered = l_->cacheData.size();
        }
    }
    if (refused) {
        giveUp(AudioDataNotFound);
        return;
    }
    if (l_->startPause) return;
    if (!l_->dataReceive) {
        if (tempAudioDataLength() > 0) {
            l_->dataReceive = true;
            startPlayer(true);
        }
        return;
    }
    if (state() == StatePaused && pauseReason() == PauseReasonNoData && shouldResumeAfterAppend()) {
        startPlayer(true);
    }
}

void AudioModel::onFinished(const std::shared_ptr<net::HttpRequest>& request) {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    if (request != l_->connection) return;
    if (!l_->accepted) {
        onFailed(request);
        return;
    }
    bool shortBody = false;
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        shortBody = l_->rawTotal > 0 && l_->cacheData.size() < l_->rawTotal;
    }
    if (shortBody) {
        LOG_WARN(kLogTag, "fetch ended before the whole file arrived: " << l_->url);
        onFailed(request);
        return;
    }
    releaseConnection();
    finishLoading();
}

void AudioModel::finishLoading() {
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        if (l_->decryptMethod && !decipherHeld(true)) {
            l_->gaveUp = true;
        } else if (l_->rawTotal == 0) {
            l_->rawTotal = l_->cacheData.size();
        }
        if (!l_->gaveUp) setFileLength(clampLength(tempAudioDataLength()));
    }
    if (l_->gaveUp) {
        giveUp(AudioDataNotFound);
        return;
    }
    l_->dataReceive = false;
    l_->isFinishLoading = true;
    if (!l_->startPause) {
        if (state() == StateInitialized && tempAudioDataLength() > 0) {
            startPlayer(true); // a file too short to start it while loading
        } else if (state() == StatePaused && pauseReason() == PauseReasonNoData) {
            startPlayer(true);
        }
    }
    auto& center = core::NotificationCenter::defaultCenter();
    if (isRecordAudio()) {
        if (!l_->savingPath.empty() && core::files::writeAtomically(l_->savingPath, l_->cacheData)) {
            center.post(kSaveRecordCacheFileSuccessfulNotification);
        }
    } else {
        // Only this thread changes the raw bytes, and the fetch is over: they are read in place.
        MWPlayCache::LoaderState cache;
        // The rename compares the cache file with the whole server file, header included, so that a file is
        // never marked complete while bytes of it are missing.
        cache.fileLength = static_cast<int64_t>(l_->rawTotal);
        cache.allowCache = l_->allowCache;
        cache.savingPath = l_->savingPath;
        cache.cacheData = &l_->cacheData;
        cache.isBrokenDownloads = l_->isBrokenDownloads;
        cache.isFinishLoading = true;
        MWPlayCache::saveDataToFile(cache, false);
        MWPlayCache::reNameCacheFile(cache);
    }
    postResumeDownloadQueueOnce();
}

void AudioModel::onFailed(const std::shared_ptr<net::HttpRequest>& request) {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    if (request != l_->connection) return;
    if (auto error = request->error()) {
        LOG_INFO(kLogTag, "fetch failed: " << error->message);
    }
    releaseConnection();
    scheduleRetry();
}

void AudioModel::scheduleRetry() {
    if (l_->gaveUp) return;
    if (l_->failures >= kMaxRetryAttempts) {
        LOG_WARN(kLogTag, "giving up on " << l_->url << " after " << l_->failures << " failures");
        giveUp(NetworkConnectionFailed);
        return;
    }
    constexpr int kSteps = static_cast<int>(std::size(kRetryDelays));
    double delay = kRetryDelays[std::min(l_->failures, kSteps - 1)];
    ++l_->failures;
    auto weak = weakSelf();
    l_->retryTimer.start(delay, false, [weak] {
        if (auto self = weak.lock()) self->reAskConnect();
    });
}

void AudioModel::reAskConnect() {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    if (l_->gaveUp) return;
    startFetch(l_->url, /*ranged=*/true, /*postPause=*/false);
}

void AudioModel::giveUp(int32_t code) {
    l_->gaveUp = true;
    l_->retryTimer.invalidate();
    releaseConnection();
    endWithError(code);
    postResumeDownloadQueueOnce();
}

void AudioModel::endWithError(int32_t code) {
    failWithErrorCode(code);
    // A player that never started has no feeding thread to end: starting it now ends it at once, in state
    // 8 with stop reason 3, with the status notices every observer waits for.
    if (state() == StateInitialized) {
        start();
    }
}

bool AudioModel::decipherHeld(bool atEnd) {
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    const std::string& raw = l_->cacheData;
    if (l_->rawDeciphered >= raw.size()) return true;
    if (l_->rawDeciphered == 0) {
        // The settings come from the file's header: wait until it is whole (a headerless file shows
        // itself once 16 bytes are in).
        if (!atEnd && raw.size() < MWStoryEncryAndDec::kHeaderLength &&
            (raw.size() < MWStoryEncryAndDec::kFormatTagLength || isNewDesAlgorithm(raw))) {
            return true;
        }
        auto checked = MWStoryEncryAndDec::headerSettings(raw);
        if (!checked) {
            LOG_WARN(kLogTag, "story header refused: " << checked.error().message);
            return false;
        }
        if (l_->algorithmDic.is_null()) {
            l_->algorithmDic = composeDicWithData(raw);
        }
    }
    std::string_view piece = std::string_view(raw).substr(l_->rawDeciphered);
    auto plain = l_->decryptMethod(piece, transportWithDic(l_->algorithmDic, l_->rawDeciphered));
    if (!plain) {
        LOG_WARN(kLogTag, "decipher failed: " << plain.error().message);
        return false;
    }
    appendAudioData(plain->data(), plain->size());
    l_->rawDeciphered = raw.size();
    return true;
}

void AudioModel::updateFileLength() {
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    if (l_->rawTotal == 0) {
        setFileLength(kOpenLength); // open until the fetch ends
        return;
    }
    uint64_t playable = l_->rawTotal;
    if (l_->decryptMethod) {
        // The header is told from the first bytes; until they are in, the length stays provisional (the
        // player is not started before then).
        playable = MWStoryEncryAndDec::payloadLength(l_->cacheData, l_->rawTotal);
    }
    setFileLength(clampLength(playable));
}

void AudioModel::reserveFor(uint64_t rawTotal) {
    // Room for the whole file at once: growing two buffers of a long story step by step copies them over
    // and over. A length announced past any story's size reserves nothing (the buffers then grow).
    constexpr uint64_t kMaxReserve = uint64_t{256} << 20;
    if (rawTotal == 0 || rawTotal > kMaxReserve) return;
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    l_->cacheData.reserve(rawTotal);
    if (tempAudioDataLength() == 0) {
        std::string held;
        held.reserve(rawTotal);
        setTempAudioData(std::move(held));
    }
}

void AudioModel::startPlayer(bool queued) {
    if (l_->startPause) return;
    if (!queued) {
        start();
        return;
    }
    auto weak = weakSelf();
    core::RunLoop::main()->post([weak] {
        if (auto self = weak.lock()) self->start();
    });
}

void AudioModel::postResumeDownloadQueueOnce() {
    if (!l_->downloadQueuePaused) return;
    l_->downloadQueuePaused = false;
    core::NotificationCenter::defaultCenter().post(kResumeDownloadQueueNotification);
}

// --- Converter callbacks ------------------------------------------------------------------------------

void AudioModel::recordDidConvertData(std::string_view data) {
    size_t held = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        held = appendAudioData(data.data(), data.size());
    }
    if (held > kConvertStartBytes && !l_->dataReceive.exchange(true)) {
        auto weak = weakSelf();
        core::RunLoop::main()->post([weak] {
            if (auto self = weak.lock()) self->start();
        });
    }
}

void AudioModel::playLocal(const std::string& recordName, const std::string& bgPath,
                           const std::string& saveName, const RecordMixer& mixer) {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    {
        std::lock_guard<std::recursive_mutex> lock(objectLock());
        setTempAudioData(std::string());
        setFileLength(kOpenLength);
    }
    // The mixer writes at the recording's rate; the player knows it before the mix's first piece arrives.
    setSampleRate(kMixSampleRate);
    setIsRecordAudio(true);
    l_->dataReceive = false;
    l_->converting = true;
    if (!mixer) return;
    // The loader's ear on the running mix: forwards the mixer's messages while the loader lives.
    MixListener listener;
    listener.didConvertData = [model = weakSelf()](std::string_view data) {
        if (auto m = model.lock()) m->recordDidConvertData(data);
    };
    listener.finishConvert = [model = weakSelf()] {
        if (auto m = model.lock()) m->recordFinishConvert();
    };
    l_->conversion = mixer(recordName, bgPath, saveName, std::move(listener));
}

void AudioModel::recordFinishConvert() {
    setFileLength(clampLength(tempAudioDataLength()));
    l_->converting = false;
    auto weak = weakSelf();
    core::RunLoop::main()->post([weak] {
        auto self = weak.lock();
        if (!self) return;
        // The mix has ended: let go of its operation (joined on the main thread, never on its own).
        (void)std::exchange(self->l_->conversion, nullptr);
        core::NotificationCenter::defaultCenter().post(kOneAudioConvertFinishNotification, nullptr, nullptr,
                                                       std::shared_ptr<AudioModel>(self));
    });
}

void AudioModel::recordDidConvertProgress(double /*progress*/) {}

// --- Operations ---------------------------------------------------------------------------------------

void AudioModel::stop() {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    l_->retryTimer.invalidate();
    releaseConnection();
    l_->converting = false;
    (void)std::exchange(l_->conversion, nullptr);
    // A fetch cut short still lets the download engine go on.
    postResumeDownloadQueueOnce();
    SoundPipe::stop();
}

void AudioModel::releaseConnection() {
    if (auto connection = std::exchange(l_->connection, nullptr)) {
        connection->clearDelegatesAndCancel();
    }
    l_->accepted = false;
}

float AudioModel::loadingProgress() const {
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    int32_t length = fileLength();
    if (length <= 0) return 0.0f;
    return static_cast<float>(duration()) * static_cast<float>(tempAudioDataLength()) /
           static_cast<float>(length);
}

uint32_t AudioModel::getTmpDataLength() const {
    return l_->tmpDataLength;
}

bool AudioModel::isFetching() const {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    return l_->connection != nullptr;
}

bool AudioModel::isConverting() const {
    return l_->converting;
}

bool AudioModel::isNetUrl(std::string_view string) {
    return string.substr(0, 4) == "http";
}

bool AudioModel::isNewDesAlgorithm(std::string_view data) {
    return MWStoryEncryAndDec::isNewDesAlgorithm(data);
}

core::Json AudioModel::composeDicWithData(std::string_view data) {
    const bool tagged = isNewDesAlgorithm(data) && data.size() >= MWStoryEncryAndDec::kHeaderLength;
    auto byte = [&](size_t i) { return tagged ? static_cast<int>(static_cast<unsigned char>(data[i])) : 0; };
    return core::Json{{MWStoryEncryAndDec::kAKey, byte(17)},
                      {MWStoryEncryAndDec::kBKey, byte(18)},
                      {MWStoryEncryAndDec::kCKey, byte(19)},
                      {MWStoryEncryAndDec::kAlgorithmKey, byte(16)}};
}

core::Json AudioModel::transportWithDic(const core::Json& dic, uint64_t length) {
    core::Json copy = dic.is_object() ? dic : core::Json::object();
    copy[MWStoryEncryAndDec::kLengthKey] = length;
    return copy;
}

// --- Accessors ------------------------------------------------------------------------------------------

const std::string& AudioModel::url() const {
    return l_->url;
}
const std::string& AudioModel::savingPath() const {
    return l_->savingPath;
}
void AudioModel::setSavingPath(const std::string& path) {
    l_->savingPath = path;
}
const AudioModel::DecryptMethod& AudioModel::decryptMethod() const {
    return l_->decryptMethod;
}
void AudioModel::setDecryptMethod(DecryptMethod method) {
    l_->decryptMethod = std::move(method);
}
const AudioModel::EncryptMethod& AudioModel::encryptMethod() const {
    return l_->encryptMethod;
}
void AudioModel::setEncryptMethod(EncryptMethod method) {
    l_->encryptMethod = std::move(method);
}
bool AudioModel::isFinishLoading() const {
    return l_->isFinishLoading;
}
std::string AudioModel::cacheData() const {
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    return l_->cacheData;
}
size_t AudioModel::cacheDataLength() const {
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    return l_->cacheData.size();
}
bool AudioModel::dataReceive() const {
    return l_->dataReceive;
}
void AudioModel::setDataReceive(bool received) {
    l_->dataReceive = received;
}
bool AudioModel::startPause() const {
    return l_->startPause;
}
void AudioModel::setStartPause(bool startPause) {
    l_->startPause = startPause;
}
core::Json AudioModel::algorithmDic() const {
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    return l_->algorithmDic;
}
void AudioModel::setAlgorithmDic(core::Json dic) {
    std::lock_guard<std::recursive_mutex> lock(objectLock());
    l_->algorithmDic = std::move(dic);
}
bool AudioModel::allowCache() const {
    return l_->allowCache;
}
void AudioModel::setAllowCache(bool allow) {
    l_->allowCache = allow;
}
bool AudioModel::isSavingWhenPlaying() const {
    return l_->isSavingWhenPlaying;
}
void AudioModel::setIsSavingWhenPlaying(bool saving) {
    l_->isSavingWhenPlaying = saving;
}
void AudioModel::savingPath(const std::string& path) {
    if (l_->isSavingWhenPlaying) l_->savingPath = path;
}
std::string AudioModel::convertData() const {
    return l_->convertData;
}
void AudioModel::setConvertData(std::string_view data) {
    l_->convertData.assign(data);
}

bool AudioModel::saveToFile() {
    STORYAPP_DCHECK_CALLED_ON(l_->mainThread);
    if (!l_->isSavingWhenPlaying || l_->savingPath.empty()) return false;
    // A copy under the lock; enciphering and writing happen outside it, so the feeding thread never waits
    // on the disk.
    std::string held = tempAudioDataCopy();
    if (l_->encryptMethod) held = l_->encryptMethod(held);
    return core::files::writeAtomically(l_->savingPath, held).ok();
}
