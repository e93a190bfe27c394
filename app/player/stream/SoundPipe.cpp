// SoundPipe: control from the main thread, state and its notifications, position and rate, the
// interruption registry and the accessors. The feeding thread is in SoundPipe+Feeding.cpp, the parser and
// the queue in SoundPipe+Queue.cpp.
#include "app/player/stream/SoundPipe.h"

#include <algorithm>
#include <utility>

#include "app/player/stream/SoundPipe+Internals.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioSession.h"

SoundPipeInterruptionRegistry& soundPipeInterruptionRegistry() {
    static auto* registry = new SoundPipeInterruptionRegistry;
    return *registry;
}

namespace {

bool stateIn(int32_t s, std::initializer_list<int32_t> states) {
    return std::find(states.begin(), states.end(), s) != states.end();
}

} // namespace

SoundPipe::SoundPipe() : d_(std::make_unique<Internals>()) {}

SoundPipe::~SoundPipe() {
    // The feeding thread holds a strong reference while it runs, so when this runs elsewhere the thread has
    // already let go of the player and is ending; when it runs on the feeding thread (the last reference
    // was the thread's), the thread cannot join itself.
    if (d_->internalThread.joinable()) {
        if (d_->internalThread.get_id() == std::this_thread::get_id()) {
            d_->internalThread.detach();
        } else {
            d_->internalThread.join();
        }
    }
}

// --- State and notifications ------------------------------------------------------------------------------

void SoundPipe::setState(int32_t state) {
    // Object lock held.
    if (d_->state.load() == state) return;
    d_->state = state;
    {
        std::lock_guard<std::mutex> lock(d_->queueBuffersMutex); // no lost wake-up of the buffer wait
    }
    d_->queueBufferReadyCondition.notify_all();
    stopLoopIfDone();
    d_->doneCondition.notify_all();
    // A parked feed tick looks again (a resume, a seek's restart). Playing starts with a refill at once: an
    // output that takes samples at once may have emptied the queue before the state said so.
    const bool playing = state == StatePlaying;
    wakeFeeder(playing, playing);
    wakeSliceCheck();
    if (core::isMainThread()) {
        if (d_->mainLockDepth > 0) {
            d_->pendingMainNotifications.push_back(state);
        } else {
            postStatusChanged(state);
        }
        return;
    }
    if (auto self = weak_from_this().lock()) {
        core::RunLoop::main()->post([self, state] { self->postStatusChanged(state); });
    }
}

void SoundPipe::postStatusChanged(int32_t state) {
    // A player being destroyed has no object left to post with; nobody can observe it any longer.
    auto self = weak_from_this().lock();
    if (!self) return;
    core::NotificationCenter::defaultCenter().post(kSPStatusChangedNotification,
                                                   core::NotificationObject(std::shared_ptr<SoundPipe>(self)),
                                                   core::Json{{kSPStatusChangedStateKey, state}});
}

void SoundPipe::postAlert() {
    auto self = weak_from_this().lock();
    if (!self) return;
    auto post = [self] {
        core::NotificationCenter::defaultCenter().post(
            kSPPresentAlertWithTitleNotification, core::NotificationObject(std::shared_ptr<SoundPipe>(self)),
            core::Json{{"title", "File Error"}, {"message", "Unable to configure network read stream."}});
    };
    if (core::isMainThread()) {
        post();
    } else {
        core::RunLoop::main()->post(post);
    }
}

void SoundPipe::updateMetaData(const std::string& metadata) {
    auto self = weak_from_this().lock();
    if (!self) return;
    auto post = [self, metadata] {
        core::NotificationCenter::defaultCenter().post(
            kSPUpdateMetadataNotification, core::NotificationObject(std::shared_ptr<SoundPipe>(self)),
            core::Json{{"metadata", metadata}});
    };
    if (core::isMainThread()) {
        post();
    } else {
        core::RunLoop::main()->post(post);
    }
}

uint32_t SoundPipe::bgTaskId() const {
    Locker lock(*this);
    return d_->bgTaskId;
}

void SoundPipe::holdBackgroundTask() {
    std::weak_ptr<SoundPipe> weak = weak_from_this();
    auto taken = std::make_shared<uint32_t>(ui::Application::kInvalidBackgroundTask);
    const uint32_t id = ui::Application::beginBackgroundTask([weak, taken] {
        // The task has expired: it is no longer ours to end.
        auto self = weak.lock();
        if (!self) return;
        Locker lock(*self);
        if (self->d_->bgTaskId == *taken) self->d_->bgTaskId = ui::Application::kInvalidBackgroundTask;
    });
    *taken = id;
    ui::Application::endBackgroundTask(std::exchange(d_->bgTaskId, id));
}

void SoundPipe::releaseBackgroundTask() {
    ui::Application::endBackgroundTask(std::exchange(d_->bgTaskId, ui::Application::kInvalidBackgroundTask));
}

void SoundPipe::stopLoopIfDone() {
    std::lock_guard<std::mutex> lock(d_->doneMutex);
    if (runLoopShouldExit() && d_->threadLoop) d_->threadLoop->stop();
}

bool SoundPipe::runLoopShouldExit() const {
    return d_->errorCode.load() != NoError ||
           (d_->state.load() == StateStopped && d_->stopReason.load() != StopReasonTemporary);
}

void SoundPipe::failWithErrorCode(int32_t code) {
    // May be called with the object lock held (from any thread): nothing here waits. The queue is paused
    // at once to fall silent; the feeding thread's clean-up, which the error ends, disposes of it.
    {
        Locker lock(*this);
        if (d_->errorCode.load() != NoError) return;
        d_->errorCode = code;
        const int32_t s = d_->state.load();
        if (stateIn(s, {StatePlaying, StateBuffering, StatePaused})) {
            d_->stopReason = StopReasonError;
            if (d_->audioQueue) (void)d_->audioQueue->pause();
            setState(StateStopping);
        } else if (d_->stopReason.load() == StopReasonNone || d_->stopReason.load() == StopReasonTemporary) {
            // Observers learn of a failure from stop reason 3 whatever the state it came in (before the
            // queue ran, or between a seek's stop and restart), so it never reads as a finished file.
            const bool betweenSeekStops = s == StateStopped;
            d_->stopReason = StopReasonError;
            if (betweenSeekStops) setState(StateStopping); // the clean-up's state 8 is then a change
        }
        { std::lock_guard<std::mutex> wait(d_->queueBuffersMutex); }
        d_->queueBufferReadyCondition.notify_all();
        std::lock_guard<std::mutex> done(d_->doneMutex);
        if (d_->threadLoop) d_->threadLoop->stop();
    }
    postAlert();
}

// --- Control ----------------------------------------------------------------------------------------------

void SoundPipe::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    Locker lock(*this);
    const int32_t s = d_->state.load();
    if (s == StatePaused) {
        goAndPlay();
        return;
    }
    if (s != StateInitialized) return;
    // A thread that ended after finding its start cancelled (state 0 again) is joined before a new one.
    if (d_->internalThread.joinable()) d_->internalThread.join();
    setState(StateStartingFileThread);
    {
        std::lock_guard<std::mutex> done(d_->doneMutex);
        d_->threadRunning = true;
    }
    d_->internalThread = std::thread([self = shared_from_this()] { self->startInternal(); });
}

void SoundPipe::pause() {
    STORYAPP_DCHECK_MAIN_THREAD();
    Locker lock(*this);
    const int32_t s = d_->state.load();
    if (s == StatePlaying) {
        if (d_->audioQueue) {
            if (!d_->audioQueue->pause().ok()) {
                failWithErrorCode(AudioQueuePauseFailed);
                return;
            }
        }
        d_->pauseReason = PauseReasonUser;
        setState(StatePaused);
    } else if (s == StatePaused) {
        if (d_->pauseReason.load() == PauseReasonNoData) {
            d_->pauseReason = PauseReasonUser; // the subclass's automatic resume no longer applies
        } else {
            goAndPlay();
        }
    }
    d_->interruptByPhone = false;
}

void SoundPipe::pauseForce() {
    STORYAPP_DCHECK_MAIN_THREAD();
    Locker lock(*this);
    if (d_->audioQueue) (void)d_->audioQueue->pause();
    d_->pauseReason = PauseReasonUser;
    setState(StatePaused);
}

void SoundPipe::goAndPlay() {
    STORYAPP_DCHECK_MAIN_THREAD();
    Locker lock(*this);
    if (!d_->audioQueue) {
        // Paused (pauseForce) before any packet made a queue: nothing can play yet, so wait for data.
        if (d_->state.load() == StatePaused) setState(StateWaitingForData);
        return;
    }
    if (!d_->audioQueue->start().ok()) {
        failWithErrorCode(AudioQueueStartFailed);
        return;
    }
    (void)media::AudioSession::sharedInstance()->setCategory(media::kCategoryPlayback);
    if (d_->bgTaskId != ui::Application::kInvalidBackgroundTask) holdBackgroundTask();
    d_->queuePausedEmpty = false;
    setState(StatePlaying);
}

void SoundPipe::stop() {
    STORYAPP_DCHECK_MAIN_THREAD();
    stopPlayback(true);
}

void SoundPipe::stopPlayback(bool wait) {
    bool stopQueue = false;
    {
        Locker lock(*this);
        d_->seekWasRequested = false;
        const int32_t s = d_->state.load();
        if (s == StateStartingFileThread || s == StateWaitingForData) {
            // The thread is starting or has nothing queued: it sees state 8 and ends by itself.
            d_->stopReason = StopReasonUser;
            setState(StateStopped);
            return;
        }
        d_->stopReason = StopReasonUser;
        if (d_->audioQueue &&
            stateIn(s, {StateWaitingForQueueToStart, StatePlaying, StateBuffering, StatePaused})) {
            setState(StateStopping);
            stopQueue = true;
        } else {
            setState(StateStopped);
            stopLoopIfDone(); // already 8 (between a seek's stop and restart): only the reason changed
        }
    }
    if (stopQueue) stopQueueNow(StopReasonUser);
    if (!wait) return;
    // Bounded: the feeding thread never blocks once the state is 8 (every wait wakes on the change), but a
    // queue or sink stuck elsewhere must not hang the main thread.
    std::unique_lock<std::mutex> done(d_->doneMutex);
    d_->doneCondition.wait_for(done, kStopDeadline, [this] {
        const int32_t s = d_->state.load();
        return (s == StateInitialized || s == StateStopped) && !d_->threadRunning;
    });
}

void SoundPipe::stopQueueNow(int32_t reason) {
    // Called without the object lock: stopping waits for the queue's thread, whose callbacks take it.
    std::shared_ptr<media::AudioQueue> queue;
    {
        Locker lock(*this);
        d_->stopReason = reason;
        setState(StateStopping);
        queue = d_->audioQueue;
    }
    if (queue && !queue->stop(true).ok()) {
        failWithErrorCode(AudioQueueStopFailed);
        return;
    }
    // The queue reports "not running" only when it had been started; either way it has stopped now.
    Locker lock(*this);
    if (d_->state.load() == StateStopping) setState(StateStopped);
}

void SoundPipe::seekToTime(double seconds) {
    STORYAPP_DCHECK_MAIN_THREAD();
    Locker lock(*this);
    d_->requestedSeekTime = seconds;
    d_->seekWasRequested = true;
    wakeSliceCheck();
}

// --- Interruptions ----------------------------------------------------------------------------------------

void SoundPipe::interruptionListener(int interruptionState) {
    std::shared_ptr<SoundPipe> player;
    {
        auto& registry = soundPipeInterruptionRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        player = registry.current.lock();
    }
    if (!player) return;
    if (core::isMainThread()) {
        player->handleInterruptionChangeToState(interruptionState);
    } else {
        core::RunLoop::main()->post(
            [player, interruptionState] { player->handleInterruptionChangeToState(interruptionState); });
    }
}

void SoundPipe::handleInterruptionChangeToState(int interruptionState) {
    if (interruptionState == int(media::InterruptionState::Began)) {
        if (state() == StatePlaying) {
            pause();
            Locker lock(*this);
            d_->interruptByPhone = true;
        }
        return;
    }
    bool resume = false;
    {
        Locker lock(*this);
        resume = d_->interruptByPhone;
    }
    if (!resume) return;
    (void)media::AudioSession::sharedInstance()->setActive(true);
    start();
    Locker lock(*this);
    d_->interruptByPhone = false;
}

// --- Position and rate ------------------------------------------------------------------------------------

double SoundPipe::progress() const {
    Locker lock(*this);
    const int32_t s = d_->state.load();
    if (!(d_->sampleRate > 0)) return 0;
    if (!stateIn(s, {StatePlaying, StateBuffering, StatePaused}) && !isFinishing()) return 0;
    if (!d_->audioQueue) return 0;
    auto time = d_->audioQueue->currentTime();
    if (!time.ok()) return 0;
    return std::max(0.0, d_->seekTime + *time / d_->sampleRate);
}

double SoundPipe::duration() const {
    Locker lock(*this);
    // No length means nothing to measure; a length shorter than the data offset likewise (never negative).
    if (d_->fileLength <= d_->dataOffset) return 0;
    double rate = calculatedBitRate();
    if (!(rate > 0)) rate = d_->isLowStory ? 32000.0 : 64000.0;
    return double(d_->fileLength - d_->dataOffset) * 8.0 / rate;
}

double SoundPipe::calculatedBitRate() const {
    Locker lock(*this);
    if (d_->vbr) {
        if (d_->packetDuration != 0 && d_->processedPacketsCount > 5) {
            const double average = double(d_->processedPacketsSizeTotal) / double(d_->processedPacketsCount);
            return average * 8.0 / d_->packetDuration;
        }
        return double(d_->bitRate);
    }
    if (d_->asbd.bytesPerPacket > 0 && d_->asbd.framesPerPacket > 0) {
        const double rate = 8.0 * d_->asbd.sampleRate * d_->asbd.bytesPerPacket * d_->asbd.framesPerPacket;
        d_->bitRate = rate >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(rate);
    }
    return double(d_->bitRate);
}

double SoundPipe::bufferFillPercentage() const {
    // The share of what starts the queue that is queued: 1 once the queue holds enough to start.
    Locker lock(*this);
    if (d_->startBytes > 0) return double(queuedBytes()) / double(d_->startBytes);
    std::lock_guard<std::mutex> wait(d_->queueBuffersMutex);
    return double(d_->buffersUsed) / 15.0;
}

// --- State ------------------------------------------------------------------------------------------------

int32_t SoundPipe::state() const {
    return d_->state.load();
}
int32_t SoundPipe::stopReason() const {
    return d_->stopReason.load();
}
int32_t SoundPipe::pauseReason() const {
    return d_->pauseReason.load();
}
int32_t SoundPipe::errorCode() const {
    return d_->errorCode.load();
}
bool SoundPipe::isPlaying() const {
    return state() == StatePlaying;
}
bool SoundPipe::isPaused() const {
    return state() == StatePaused;
}
bool SoundPipe::isStopping() const {
    return state() == StateStopping;
}
bool SoundPipe::isStopped() const {
    return state() == StateStopped;
}
bool SoundPipe::isIdle() const {
    return state() == StateInitialized;
}
bool SoundPipe::isWaiting() const {
    return isFinishing() || stateIn(state(), {StateStartingFileThread, StateWaitingForData,
                                              StateWaitingForQueueToStart, StateBuffering});
}
bool SoundPipe::isFinishing() const {
    const int32_t s = d_->state.load();
    if (d_->errorCode.load() != NoError && s != StateInitialized) return true;
    return (s == StateStopping || s == StateStopped) && d_->stopReason.load() != StopReasonTemporary;
}

// --- Contract fields --------------------------------------------------------------------------------------

void SoundPipe::setTempAudioData(std::string data) {
    Locker lock(*this);
    d_->tempAudioData = std::move(data);
    wakeFeeder();
}

size_t SoundPipe::appendAudioData(const char* bytes, size_t size) {
    Locker lock(*this);
    if (bytes && size > 0) {
        d_->tempAudioData.append(bytes, size);
        wakeFeeder();
    }
    return d_->tempAudioData.size();
}

size_t SoundPipe::tempAudioDataLength() const {
    Locker lock(*this);
    return d_->tempAudioData.size();
}

std::string SoundPipe::tempAudioDataCopy() const {
    Locker lock(*this);
    return d_->tempAudioData;
}

int32_t SoundPipe::fileLength() const {
    Locker lock(*this);
    return d_->fileLength;
}

void SoundPipe::setFileLength(int32_t length) {
    Locker lock(*this);
    d_->fileLength = length;
    wakeFeeder();
    wakeSliceCheck();
}

int32_t SoundPipe::byteIndex() const {
    Locker lock(*this);
    return d_->byteIndex;
}

bool SoundPipe::shouldResumeAfterAppend() const {
    Locker lock(*this);
    if (d_->state.load() != StatePaused || d_->pauseReason.load() != PauseReasonNoData) return false;
    double rate = calculatedBitRate();
    if (!(rate > 0) || rate > 128000) rate = 64000;
    const size_t held = d_->tempAudioData.size();
    const size_t index = size_t(std::max<int32_t>(d_->byteIndex, 0));
    const double ahead = held > index ? double(held - index) : 0.0;
    return float(ahead / rate) > 0.62f || int64_t(held) >= int64_t(d_->fileLength);
}

uint32_t SoundPipe::bitRate() const {
    Locker lock(*this);
    return d_->bitRate;
}
void SoundPipe::setBitRate(uint32_t rate) {
    Locker lock(*this);
    d_->bitRate = rate;
}
net::HeaderMap SoundPipe::httpHeaders() const {
    Locker lock(*this);
    return d_->httpHeaders;
}
void SoundPipe::setHttpHeaders(net::HeaderMap headers) {
    Locker lock(*this);
    d_->httpHeaders = std::move(headers);
}
uint32_t SoundPipe::numberOfChannels() const {
    Locker lock(*this);
    return d_->numberOfChannels;
}
bool SoundPipe::vbr() const {
    Locker lock(*this);
    return d_->vbr;
}
double SoundPipe::sampleRate() const {
    Locker lock(*this);
    return d_->sampleRate;
}
void SoundPipe::setSampleRate(double rate) {
    Locker lock(*this);
    d_->sampleRate = rate;
}
bool SoundPipe::isLowStory() const {
    Locker lock(*this);
    return d_->isLowStory;
}
void SoundPipe::setIsLowStory(bool low) {
    Locker lock(*this);
    d_->isLowStory = low;
}
bool SoundPipe::isRecordAudio() const {
    Locker lock(*this);
    return d_->isRecordAudio;
}
void SoundPipe::setIsRecordAudio(bool record) {
    Locker lock(*this);
    d_->isRecordAudio = record;
}

// --- Metering ---------------------------------------------------------------------------------------------

bool SoundPipe::isMeteringEnabled() const {
    Locker lock(*this);
    return d_->meteringEnabled;
}

void SoundPipe::setMeteringEnabled(bool enabled) {
    Locker lock(*this);
    d_->meteringEnabled = enabled;
    if (d_->audioQueue) d_->audioQueue->setMeteringEnabled(enabled);
}

float SoundPipe::peakPowerForChannel(uint32_t channel) const {
    Locker lock(*this);
    if (!d_->meteringEnabled || channel >= d_->numberOfChannels || !d_->audioQueue) return 0;
    const auto levels = d_->audioQueue->currentLevelMeterDB();
    return channel < levels.size() ? levels[channel].peakPower : 0.0f;
}

float SoundPipe::averagePowerForChannel(uint32_t channel) const {
    Locker lock(*this);
    if (!d_->meteringEnabled || channel >= d_->numberOfChannels || !d_->audioQueue) return 0;
    const auto levels = d_->audioQueue->currentLevelMeterDB();
    return channel < levels.size() ? levels[channel].averagePower : 0.0f;
}

void SoundPipe::setAudioSink(std::shared_ptr<media::AudioSink> sink) {
    Locker lock(*this);
    d_->sink = std::move(sink);
}

// --- Tests ------------------------------------------------------------------------------------------------

bool SoundPipe::isFeedingThreadRunning() const {
    std::lock_guard<std::mutex> done(d_->doneMutex);
    return d_->threadRunning;
}

uint64_t SoundPipe::feedTickCount() const {
    return d_->feedTicks.load();
}

uint64_t SoundPipe::sliceCheckCount() const {
    return d_->sliceChecks.load();
}

int32_t SoundPipe::queuedBufferCount() const {
    std::lock_guard<std::mutex> wait(d_->queueBuffersMutex);
    return d_->buffersUsed;
}

bool SoundPipe::waitForFeedingThreadEnd(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> done(d_->doneMutex);
    return d_->doneCondition.wait_for(done, timeout, [this] { return !d_->threadRunning; });
}

bool SoundPipe::isFeederSettled() const {
    std::shared_ptr<core::RunLoop> loop;
    {
        std::lock_guard<std::mutex> done(d_->doneMutex);
        if (!d_->threadRunning) return true;
        // Told to end but not yet through its clean-up: busy, however idle its loop looks. The clean-up
        // needs no clock, so the wait ends with the thread.
        if (runLoopShouldExit()) return false;
        loop = d_->threadLoop;
    }
    std::shared_ptr<media::AudioQueue> queue;
    {
        Locker lock(*this);
        queue = d_->audioQueue;
    }
    if (queue && !queue->isCaughtUp()) return false;
    {
        // Blocked until a queued buffer is played: with an output paced by the clock only the clock ends
        // the wait, so the thread is settled whatever was posted to it meanwhile (it runs after the wait).
        // The wait counts only while the awaited buffer is still queued: once it is free the feeder is about
        // to go on (the flag is cleared after the wake-up). An output that takes samples at once ends the
        // wait by itself: busy.
        std::lock_guard<std::mutex> wait(d_->queueBuffersMutex);
        if (d_->waitingForBuffer.load())
            return queue && queue->sink()->pacedByClock() && d_->inuse[d_->fillBufferIndex];
    }
    // A parked feed tick or slice check being restarted: posted work the timers below do not show.
    if (d_->feedWakesPosted.load() > 0) return false;
    if (!loop || d_->inTurn.load()) return false;
    // Caught up: nothing posted and no timer due, and no turn taken and still running (the loop counts a
    // due tick as running from the moment it takes it, before the tick marks itself).
    return loop->isCaughtUp() && !d_->inTurn.load();
}

// --- Class operations -------------------------------------------------------------------------------------

std::string SoundPipe::stringForErrorCode(int32_t code) {
    switch (code) {
    case NoError:
        return "No error.";
    case NetworkConnectionFailed:
        return "Network connection failed";
    case FileStreamGetPropertyFailed:
        return "File stream get property failed.";
    case FileStreamSeekFailed:
        return "File stream seek failed.";
    case FileStreamParseBytesFailed:
        return "Parse bytes failed.";
    case FileStreamOpenFailed:
        return "Open audio file stream failed.";
    case FileStreamCloseFailed:
        return "Close audio file stream failed.";
    case AudioDataNotFound:
        return "No audio data found.";
    case AudioQueueCreationFailed:
        return "Audio queue creation failed.";
    case AudioQueueBufferAllocationFailed:
        return "Audio buffer allocation failed.";
    case AudioQueueEnqueueFailed:
        return "Queueing of audio buffer failed.";
    case AudioQueueAddListenerFailed:
        return "Audio queue add listener failed.";
    case AudioQueueRemoveListenerFailed:
        return "Audio queue remove listener failed.";
    case AudioQueueStartFailed:
        return "Audio queue start failed.";
    case AudioQueuePauseFailed:
        return "Audio queue dispose failed.";
    case AudioQueueBufferMismatch:
        return "Audio queue buffers don't match.";
    case AudioQueueDisposeFailed:
        return "Audio queue dispose failed.";
    case AudioQueueStopFailed:
        return "Audio queue stop failed.";
    case AudioQueueFlushFailed:
        return "Audio queue flush failed.";
    case GetAudioTimeFailed:
        return "Audio queue get current time failed.";
    case AudioBufferTooSmall:
        return "Audio packets are larger than kAQDefaultBufSize.";
    default:
        return "Audio playback failed";
    }
}

media::FileType SoundPipe::hintForFileExtension(const std::string& extension) {
    if (extension == "mp3") return media::FileType::MP3;
    if (extension == "wav") return media::FileType::WAVE;
    if (extension == "aifc") return media::FileType::AIFC;
    if (extension == "aiff") return media::FileType::AIFF;
    if (extension == "m4a") return media::FileType::M4A;
    if (extension == "mp4") return media::FileType::MPEG4;
    if (extension == "caf") return media::FileType::CAF;
    if (extension == "aac") return media::FileType::AAC_ADTS;
    return media::FileType::MP3;
}

media::FileType SoundPipe::hintForMIMEType(const std::string& mimeType) {
    if (mimeType == "audio/mpeg") return media::FileType::MP3;
    if (mimeType == "audio/x-wav") return media::FileType::WAVE;
    if (mimeType == "audio/x-aiff") return media::FileType::AIFF;
    if (mimeType == "audio/x-m4a") return media::FileType::M4A;
    if (mimeType == "audio/mp4") return media::FileType::MPEG4;
    if (mimeType == "audio/x-caf") return media::FileType::CAF;
    if (mimeType == "audio/aac" || mimeType == "audio/aacp") return media::FileType::AAC_ADTS;
    return media::FileType::MP3;
}
