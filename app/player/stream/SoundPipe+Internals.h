#pragma once
// SoundPipe's private state, shared by its .cpp files (control and state; feeding thread, parser and queue).
// Not for other code.
//
// Locks: SoundPipe::lock_ (the object lock, recursive) guards every field below unless marked otherwise;
// queueBuffersMutex guards inuse and buffersUsed between the queue's output callback and the feeding thread.
// The object lock is never held while waiting (the buffer wait, a queue stop or dispose, the join).
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/player/stream/SoundPipe.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/core/Timer.h"
#include "platform/media/AudioFileStream.h"
#include "platform/media/AudioQueue.h"
#include "platform/media/AudioSink.h"
#include "platform/ui/Application.h"

struct SoundPipe::Internals {
    // Output.
    std::shared_ptr<media::AudioSink> sink;
    std::shared_ptr<media::AudioQueue> audioQueue;
    std::unique_ptr<media::AudioFileStream> audioFileStream; // feeding thread only
    media::StreamDescription asbd;
    std::array<media::AudioQueue::Buffer*, kNumAQBufs> audioQueueBuffer{};
    std::array<media::PacketDescription, kAQMaxPacketDescs> packetDescs{};
    std::atomic<uint32_t> fillBufferIndex{0}; // written by the feeding thread, read by the tests
    uint32_t packetBufferSize = 0;
    uint64_t startBytes = 0; // queued bytes that start the queue before fifteen buffers are filled
    uint32_t bytesFilled = 0;
    uint32_t packetsFilled = 0;

    // Guarded by queueBuffersMutex.
    std::mutex queueBuffersMutex;
    std::condition_variable queueBufferReadyCondition;
    std::array<bool, kNumAQBufs> inuse{};
    int32_t buffersUsed = 0;
    bool wakeWaiters = false; // set by stop, pause and errors: the buffer wait ends at once

    net::HeaderMap httpHeaders;

    // Readable from any thread without the lock (written under it).
    std::atomic<int32_t> state{StateInitialized};
    std::atomic<int32_t> stopReason{StopReasonNone};
    std::atomic<int32_t> pauseReason{PauseReasonNone};
    std::atomic<int32_t> errorCode{NoError};

    bool discontinuous = false;
    uint32_t bitRate = 0;
    int32_t dataOffset = 0;
    int32_t fileLength = 0;
    int32_t seekByteOffset = 0;
    uint64_t audioDataByteCount = 0;
    uint64_t processedPacketsCount = 0;
    uint64_t processedPacketsSizeTotal = 0;
    double seekTime = 0;
    bool seekWasRequested = false;
    double requestedSeekTime = 0;
    double sampleRate = 0;
    double packetDuration = 0;
    uint32_t numberOfChannels = 0;
    bool vbr = false;
    std::string tempAudioData;
    int32_t byteIndex = 0;
    bool interruptByPhone = false;
    bool isLowStory = false;
    bool isRecordAudio = false;
    bool meteringEnabled = false;
    uint32_t bgTaskId = ui::Application::kInvalidBackgroundTask;

    // Packets the parser delivered that have not yet found room in a free queue buffer (feeding thread
    // only). Kept when the buffer wait ends early (a pause, a stop) so that no audio is dropped and no
    // queued buffer is ever written to; storage is reused, so steady playback allocates nothing.
    std::vector<uint8_t> pendingBytes;
    std::vector<media::PacketDescription> pendingDescs; // empty for constant-size packets
    size_t pendingPacket = 0;                           // next description to place
    size_t pendingByte = 0;                             // next byte to place (constant-size packets)

    // The whole file has been handed to the parser and the partly filled buffer was queued: a short file
    // or the tail of a file plays without waiting for 15 full buffers. Cleared when a seek moves back.
    bool endOfDataFlushed = false;
    // The slice check paused the queue because every buffer had been played; the next buffer queued while
    // the state is still 5 restarts it (data arrived before the feed tick noticed the gap).
    bool queuePausedEmpty = false;

    // Status notifications raised on the main thread while the lock is held wait here (the states they
    // announce, in order) until it is left.
    int mainLockDepth = 0;
    std::vector<int32_t> pendingMainNotifications;

    // The feeding thread.
    std::thread internalThread;
    std::shared_ptr<core::RunLoop> threadLoop; // set while the thread runs
    core::Timer timer;                         // feeding thread only
    core::Timer sliceTimer;                    // feeding thread only
    bool waitedThisTick = false;               // feeding thread only
    bool mayWaitForBuffer = true;              // feeding thread only: false for a refill's later pieces
    core::TimePoint lastFeedTick = 0;          // feeding thread only
    // The feed tick is parked (its timer stopped) while a tick could do nothing: every buffer queued, or the
    // held bytes used up before the end of the file. Whoever changes one of those
    // (a buffer handed back, bytes appended, a new length, a change of state, a seek) takes the flag and
    // posts the restart (wakeFeeder()); the feeding thread sets it before its last look at the conditions,
    // so a change made meanwhile is seen by one side or the other.
    std::atomic<bool> feedParked{false};
    // The slice check parks the same way while it could find nothing (playing mid-file with buffers
    // queued, or not playing, and no seek asked for); a seek, a change of state, a new length or the queue
    // running dry restarts it (wakeSliceCheck()), and so does a feed tick that read the file to its end.
    std::atomic<bool> sliceParked{false};
    // Near the end of the file the slice check skips the beats at which the file cannot end yet (the play
    // position moves no faster than the clock): its timer waits for a later beat of the same 0.25 s grid,
    // counted as parked, so that whatever could end the file sooner (the queue running dry, a change of
    // state, a seek, a new length) brings it back to its next beat. Feeding thread only.
    bool sliceDeferred = false;
    core::TimePoint sliceGrid = 0; // a beat of the check's grid while deferred
    // While playing (or paused), feeding resumes once no more than this many buffers are queued: half of
    // them for an output paced by the clock (a second or more of audio), fewer for one that takes samples
    // at once, which empties the queue at decoding speed: each wake-up of the feeding thread then refills
    // more buffers, so a story costs fewer of them. Set with the queue, before a buffer is queued.
    std::atomic<int32_t> refillMark{SoundPipe::kNumAQBufs / 2};
    std::atomic<int> feedWakesPosted{0};  // restarts posted and not yet run (for isFeederSettled)
    std::atomic<uint64_t> feedTicks{0};   // feed ticks run (tests)
    std::atomic<uint64_t> sliceChecks{0}; // slice checks run (tests)
    bool threadRunning = false;           // guarded by doneMutex
    std::mutex doneMutex;
    std::condition_variable doneCondition; // signalled on every state change and when the thread ends

    // Test observation (any thread).
    std::atomic<bool> inTurn{false};
    std::atomic<bool> waitingForBuffer{false};
};

// Takes the object lock. On the main thread, status notifications raised while it is held are delivered
// when the outermost Locker of this thread is left, so that observers never run under the lock.
class SoundPipe::Locker {
public:
    explicit Locker(const SoundPipe& pipe)
        : pipe_(const_cast<SoundPipe&>(pipe)), main_(core::isMainThread()) {
        pipe_.lock_.lock();
        if (main_) ++pipe_.d_->mainLockDepth;
    }
    ~Locker() {
        std::vector<int32_t> pending;
        if (main_ && --pipe_.d_->mainLockDepth == 0)
            pending = std::exchange(pipe_.d_->pendingMainNotifications, {});
        pipe_.lock_.unlock();
        for (int32_t state : pending)
            pipe_.postStatusChanged(state);
    }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

private:
    SoundPipe& pipe_;
    bool main_;
};

// The process-wide interruption registry: the player that started most recently, held weakly so that it
// never keeps a dropped player alive. Created once, never destroyed.
struct SoundPipeInterruptionRegistry {
    std::mutex mutex;
    std::weak_ptr<SoundPipe> current;
};
SoundPipeInterruptionRegistry& soundPipeInterruptionRegistry();
