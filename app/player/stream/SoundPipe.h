#pragma once
// SoundPipe: plays one compressed audio file (MP3) held in memory. It never reads a file or a connection
// itself: a subclass fills the held buffer (tempAudioData) and says how long the whole file is
// (fileLength); the player feeds the buffer to media::AudioFileStream from its own thread "InternalThread",
// 2048 bytes every 0.01 s (while playing, the queue is refilled once half of it has played, several pieces
// in one tick), hands the packets to a media::AudioQueue of 16 buffers, pauses by itself when the held
// bytes run out (pause reason 4) and ends by itself when the play position reaches the end (stop reason 1).
// One instance serves one playback; a new file means a new instance.
//
//     auto pipe = std::make_shared<MyLoader>();         // always held by std::shared_ptr
//     pipe->setTempAudioData(bytes); pipe->setFileLength(int32_t(bytes.size()));
//     pipe->start();                                    // main thread
//     ...  observe kSPStatusChangedNotification (object: the player), read state(), stopReason()
//     pipe->stop();                                     // before dropping it: stops and joins the thread
//
// Feeding contract for subclasses:
// 1. Before start(), set tempAudioData (may be empty) and, once known, fileLength (playable bytes).
// 2. Append further bytes with appendAudioData() (it takes the object lock); only append.
// 3. Call start() on the main thread when the first non-empty piece arrives.
// 4. While state() is 9 with pauseReason() 4, call start() (which resumes) as soon as the held bytes beyond
//    byteIndex() exceed 0.62 x the bit rate (calculatedBitRate(), 64000 when not in (0, 128000]) or the
//    held length reaches fileLength (shouldResumeAfterAppend() answers this test).
// 5. Override stop() to cancel the subclass's own loading first, then call SoundPipe::stop().
// 6. Set isRecordAudio for short recordings that must start with fewer than 15 buffers filled.
// 7. Never touch state, reasons or queue fields.
// The player drops tempAudioData when its feeding thread ends; the parser may overwrite fileLength with
// the data offset plus the audio byte count it finds in the file.
//
// The end of the data: once the read position has reached fileLength (and every held byte was fed), the
// partly filled buffer is queued and the queue starts however few buffers it holds, so short files and the
// tail of every file play; set fileLength before the feed catches up with the held bytes (0 reads as "the
// file is what is held"). A file that yields no audio at all (empty, not MP3) fails with error 7. Every
// failure ends in state 8 with stop reason 3; the file's end in state 8 with stop reason 1, also when the
// length overstates the audio (everything queued has played). duration() is never negative.
//
// Threads: public operations on the main thread (the accessors marked "any thread" may be read anywhere);
// feeding, parsing and enqueueing on "InternalThread"; buffer completion and the queue's running
// callback on the queue's thread. kSPStatusChangedNotification is always delivered on the main thread,
// once per change of state; its user information holds, under kSPStatusChangedStateKey, the state the
// change announced (state() read on arrival may already be a later one). stop() never hangs: every wait of
// the feeding thread wakes on stop, and stop gives up waiting after a deadline (the feeding thread still ends
// at its next turn).
//
// Ownership: the feeding thread holds a strong reference to the player while it runs; owners call stop()
// before dropping their reference.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/media/AudioFormat.h"
#include "platform/net/RequestConfig.h"

namespace media {
class AudioSink;
} // namespace media

inline constexpr const char* kSPStatusChangedNotification = "SPStatusChangedNotification";
inline constexpr const char* kSPStatusChangedStateKey = "state";
inline constexpr const char* kSPPresentAlertWithTitleNotification = "SPPresentAlertWithTitleNotification";
inline constexpr const char* kSPUpdateMetadataNotification = "SPUpdateMetadataNotification";

class SoundPipe : public std::enable_shared_from_this<SoundPipe> {
public:
    enum State : int32_t {
        StateInitialized = 0,
        StateStartingFileThread = 1,
        StateWaitingForData = 2,
        StateFlushingEOF = 3,
        StateWaitingForQueueToStart = 4,
        StatePlaying = 5,
        StateBuffering = 6,
        StateStopping = 7,
        StateStopped = 8,
        StatePaused = 9,
    };
    enum StopReason : int32_t {
        StopReasonNone = 0,
        StopReasonEOF = 1,
        StopReasonUser = 2,
        StopReasonError = 3,
        StopReasonTemporary = 4, // a seek
    };
    enum PauseReason : int32_t {
        PauseReasonNone = 0,
        PauseReasonUser = 2,
        PauseReasonNoData = 4,
    };
    enum ErrorCode : int32_t {
        NoError = 0,
        NetworkConnectionFailed = 1,
        FileStreamGetPropertyFailed = 2,
        FileStreamSeekFailed = 3,
        FileStreamParseBytesFailed = 4,
        FileStreamOpenFailed = 5,
        FileStreamCloseFailed = 6,
        AudioDataNotFound = 7,
        AudioQueueCreationFailed = 8,
        AudioQueueBufferAllocationFailed = 9,
        AudioQueueEnqueueFailed = 10,
        AudioQueueAddListenerFailed = 11,
        AudioQueueRemoveListenerFailed = 12,
        AudioQueueStartFailed = 13,
        AudioQueuePauseFailed = 14,
        AudioQueueBufferMismatch = 15,
        AudioQueueDisposeFailed = 16,
        AudioQueueStopFailed = 17,
        AudioQueueFlushFailed = 18,
        GetAudioTimeFailed = 20,
        AudioBufferTooSmall = 21,
    };

    static constexpr int kNumAQBufs = 16;
    static constexpr int kAQMaxPacketDescs = 512;
    static constexpr uint32_t kAQDefaultBufSize = 2048;
    static constexpr uint64_t kBitRateEstimationMaxPackets = 5000;

    SoundPipe();
    virtual ~SoundPipe();
    SoundPipe(const SoundPipe&) = delete;
    SoundPipe& operator=(const SoundPipe&) = delete;

    // --- Control (main thread) ----------------------------------------------------------------------
    // State 0: start the feeding thread; state 9: resume (goAndPlay); otherwise nothing.
    void start();
    // Toggles a user pause (see the state table in the .cpp); clears interruptByPhone.
    void pause();
    void pauseForce();
    void goAndPlay();
    // Stops for good (stop reason 2) and waits, up to a deadline, for the feeding thread to finish.
    virtual void stop();
    // Recorded here, performed by the feeding thread within one run-loop slice.
    void seekToTime(double seconds);

    // --- Position and rate (any thread) ---------------------------------------------------------------
    double progress() const;
    double duration() const;
    double calculatedBitRate() const;
    // The queued bytes against what starts the queue (fifteen buffers of the stream's largest packet): 1
    // or more once the queue holds enough to start.
    double bufferFillPercentage() const;

    // --- State (any thread) ---------------------------------------------------------------------------
    int32_t state() const;
    int32_t stopReason() const;
    int32_t pauseReason() const;
    int32_t errorCode() const;
    bool isPlaying() const;
    bool isPaused() const;
    bool isStopping() const;
    bool isStopped() const;
    bool isIdle() const;
    bool isWaiting() const;
    bool isFinishing() const;

    // --- Contract fields (any thread; guarded by the object lock) --------------------------------------
    // The object lock: recursive, shared by the player and its subclass.
    std::recursive_mutex& objectLock() const { return lock_; }
    // Replaces the held buffer.
    void setTempAudioData(std::string data);
    // Appends to the held buffer under the object lock; answers the held length afterwards.
    size_t appendAudioData(const char* bytes, size_t size);
    size_t tempAudioDataLength() const;
    // A copy of the held bytes (tests and the play cache).
    std::string tempAudioDataCopy() const;
    int32_t fileLength() const;
    void setFileLength(int32_t length);
    int32_t byteIndex() const;
    // Contract item 4: whether a player paused for lack of data should be resumed now.
    bool shouldResumeAfterAppend() const;

    uint32_t bitRate() const;
    void setBitRate(uint32_t rate);
    net::HeaderMap httpHeaders() const;
    void setHttpHeaders(net::HeaderMap headers);
    uint32_t numberOfChannels() const;
    bool vbr() const;
    double sampleRate() const;
    void setSampleRate(double rate);
    bool isLowStory() const;
    void setIsLowStory(bool low);
    bool isRecordAudio() const;
    void setIsRecordAudio(bool record);

    // --- Level metering -------------------------------------------------------------------------------
    bool isMeteringEnabled() const;
    void setMeteringEnabled(bool enabled);
    // 0 when metering is off or the channel is not below numberOfChannels().
    float peakPowerForChannel(uint32_t channel) const;
    float averagePowerForChannel(uint32_t channel) const;

    // --- Output (before start) --------------------------------------------------------------------------
    // Where the queue renders; null (the default) is the platform's default output (a clock-paced sink).
    void setAudioSink(std::shared_ptr<media::AudioSink> sink);

    // --- Metadata (any thread) ----------------------------------------------------------------------------
    // Posts kSPUpdateMetadataNotification on the main thread (object: the player; user info
    // {"metadata": the text}), queued when called from another thread. No loader calls it today: the files
    // played carry no stream metadata.
    void updateMetaData(const std::string& metadata);

    // --- Background task (any thread) --------------------------------------------------------------------
    // The application background task held while the player plays (ui::Application::kInvalidBackgroundTask
    // when none). One at a time: taking a new one ends the one held; starting the queue takes one, the
    // queue's report that it runs takes a fresh one, a resume takes a fresh one when one is held, and the
    // end of the feeding thread ends it. An expired task is simply no longer held.
    uint32_t bgTaskId() const;

    static std::string stringForErrorCode(int32_t code);
    static media::FileType hintForFileExtension(const std::string& extension);
    static media::FileType hintForMIMEType(const std::string& mimeType);

    // How long stop() waits for the feeding thread before giving up (it still ends at its next turn).
    static constexpr std::chrono::milliseconds kStopDeadline{3000};
    // For tests driving a ManualClock: true when the output queue has caught up with the clock and the
    // feeding thread has run every feed tick that is due (or waits for a free buffer, or is not running),
    // so the clock may be moved on.
    bool isFeederSettled() const;

protected:
    // Reports the first error (later ones change nothing); see the .cpp.
    void failWithErrorCode(int32_t code);
    // Whether the feeding thread is running (started and not yet past its clean-up).
    bool isFeedingThreadRunning() const;
    // The feed ticks run so far (tests: a tick with nothing to do should not run at all).
    uint64_t feedTickCount() const;
    // The slice checks run so far (tests: the check rests while it could find nothing).
    uint64_t sliceCheckCount() const;
    // The queue buffers queued and not yet handed back (tests: a refill fills every one).
    int32_t queuedBufferCount() const;
    // Waits, at most `timeout`, for the feeding thread to end (woken by its clean-up, not by polling);
    // answers whether it has ended. Any thread but the feeding thread.
    bool waitForFeedingThreadEnd(std::chrono::milliseconds timeout) const;

private:
    struct Internals;
    class Locker;

    void setState(int32_t state);
    void postStatusChanged(int32_t state);
    void postAlert();
    bool runLoopShouldExit() const;
    // Ends the feeding thread's loop once runLoopShouldExit() holds (any thread).
    void stopLoopIfDone();
    void stopPlayback(bool wait);
    void stopQueueNow(int32_t reason);
    void handleInterruptionChangeToState(int interruptionState);
    // Object lock held: takes a new background task and ends the one held; ends the one held.
    void holdBackgroundTask();
    void releaseBackgroundTask();
    static void interruptionListener(int interruptionState);

    // Feeding thread.
    void startInternal();
    void cleanUp();
    void writeData();
    // One piece of the feed tick; the most buffers queued for the tick to read on; whether no more than
    // `mostQueued` are.
    bool feedPiece();
    int32_t feedLimit() const;
    bool feedRoom(int32_t mostQueued);
    void sliceCheck();
    void endOfData();
    void handlePropertyChange(int property);
    void handleAudioPackets(const uint8_t* data, uint32_t numberBytes, uint32_t numberPackets,
                            const media::PacketDescription* descriptions);
    bool fillFromPending();
    bool waitForFreeBuffer();
    void enqueueBuffer();
    // The bytes in the buffers queued and not yet handed back (object lock held).
    uint64_t queuedBytes() const;
    void startQueue();
    bool createQueue();
    // Feed tick parking (see Internals::feedParked): whether a tick could do nothing now (object lock and
    // queueBuffersMutex taken inside); parks after a tick that found nothing to do; restarts the tick.
    bool feedIsIdle();
    void parkFeedIfIdle();
    void resumeFeed(bool refill);
    // Any thread: restarts a parked feed tick on the feeding thread (at once for a refill while playing,
    // otherwise at the tick's pace); `evenIfTicking` also brings forward a refill tick that is not parked.
    void wakeFeeder(bool refill = false, bool evenIfTicking = false);
    // Any thread: runs `work` in a turn of the feeding thread, counted as posted until it has run.
    void postFeederTurn(std::function<void(SoundPipe&)> work);
    // The slice check's parking, as the feed tick's: whether a check now could do nothing (object lock and
    // queueBuffersMutex taken inside); parks after a check; restarts it (feeding thread); restarts a parked
    // check from any thread.
    bool sliceIsIdle();
    void parkSliceIfIdle();
    void resumeSliceCheck();
    void wakeSliceCheck();
    // Near the end of the file: a later beat of the check's grid to wait for (the one before the first at
    // which the file could end), or nothing when the beats before it may already end it (feeding thread).
    std::optional<core::TimePoint> sliceCheckDeferral();
    // Runs the slice check at `beat` and from there on the 0.25 s grid again (feeding thread).
    void scheduleSliceCheckAt(core::TimePoint beat);
    bool internalSeekToTime(double seconds, int32_t& stopReason);
    // Queue thread.
    void handleBufferComplete(const void* buffer);
    void handleQueueRunning(bool running);

    std::unique_ptr<Internals> d_;
    mutable std::recursive_mutex lock_;
};
