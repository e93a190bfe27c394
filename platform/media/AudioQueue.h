#pragma once
// An output audio queue: its owner allocates a few buffers, fills them with packets (MP3 as the parser
// reports them, or 16-bit PCM) and enqueues them; the queue decodes and renders them in order into a sink,
// and hands each buffer back through the output callback once it has been played.
//
// Time: the queue's sample time counts the frames played since start() (kept across pause(), reset by
// stop()). With a sink paced by the clock (NullSink, the default) a buffer takes its duration on
// core::Clock to play and the time moves with the clock, smoothly inside a buffer; with a ManualClock,
// advancing the clock plays exactly that much queued audio. With an unpaced sink (a WAVE file) buffers are
// played as soon as they are enqueued.
//
// Writes: for a clock-paced sink the queue decodes the buffers queued at the start of a write together,
// up to about kWriteSeconds of audio, handing each to the sink as it is decoded (one sink write a buffer,
// timed as one write); the queue's thread wakes when that write has played, hands its buffers back (each
// through its own callback, in order) and renders the next. So a story costs a few large decodes and wake-ups
// a second, whatever its buffers' size. The sample time still moves smoothly with the clock, and the levels
// reported are those of the buffer playing now; a volume change is heard from the next write. An unpaced
// sink, which may block in write() (a device), gets one buffer a write, handed back as soon as it was
// written.
//
// Threads: every method may be called from any thread. The queue has a thread of its own (with its own
// run loop) that decodes, renders and calls the output callback and the running listener, with no lock
// held; the callbacks may call the queue again (enqueue from the output callback is the usual pattern).
// stop(immediate) hands every queued buffer back through the output callback and then reports "not
// running"; called off the queue's thread it waits for that, up to a deadline, so that a stopped queue
// has no buffer left in flight. waitUntilFree() (for a feeder that has run out of buffers) wakes when the
// buffer comes back, and on every stop(), pause(), wakeWaiters() and dispose(): no thread stays blocked in
// it once the queue is stopped.
//
// Ownership: held by std::shared_ptr; dispose() (or the last reference) stops the queue and its thread.
// Buffers belong to the queue and live as long as it does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioFormat.h"
#include "platform/media/AudioSink.h"

namespace media {

class Mp3Decoder;

class AudioQueue : public std::enable_shared_from_this<AudioQueue> {
public:
    struct Buffer {
        std::vector<uint8_t> audioData; // capacity bytes; the owner fills the first audioDataByteSize
        uint32_t audioDataByteSize = 0;
        std::vector<PacketDescription> packetDescriptions; // set by enqueueBuffer
        uint32_t capacity() const { return uint32_t(audioData.size()); }

    private:
        friend class AudioQueue;
        bool queued = false;
    };

    // Called on the queue's thread when a buffer has been played (or handed back by stop()).
    using OutputCallback = std::function<void(AudioQueue& queue, Buffer* buffer)>;
    // Called on the queue's thread when the queue starts running and when it has stopped.
    using RunningListener = std::function<void(AudioQueue& queue, bool running)>;

    static constexpr std::chrono::milliseconds kStopDeadline{2000};
    // How much audio one write to a clock-paced sink gathers at most (it takes at least one buffer).
    static constexpr double kWriteSeconds = 1.0;

    // A queue for MP3 (any MPEG layer) or signed 16-bit interleaved PCM. A null sink means the default one
    // (makeDefaultSink: a NullSink unless the program installed another).
    static core::Result<std::shared_ptr<AudioQueue>> newOutput(const StreamDescription& format,
                                                               OutputCallback callback,
                                                               std::shared_ptr<AudioSink> sink = nullptr);
    ~AudioQueue();
    AudioQueue(const AudioQueue&) = delete;
    AudioQueue& operator=(const AudioQueue&) = delete;

    core::Result<Buffer*> allocateBuffer(uint32_t capacity);
    // Queues the first audioDataByteSize bytes of the buffer, with its packets' descriptions (none for
    // PCM, or for MP3 bytes that are whole frames). Fails for a foreign or already queued buffer.
    core::Status enqueueBuffer(Buffer* buffer, uint32_t numberPackets = 0,
                               const PacketDescription* descriptions = nullptr);
    core::Status start();
    core::Status pause();
    // Immediate: drop what is queued (handed back through the callback) and stop now. Otherwise: play
    // what is queued, then stop. Fails with kErrorTimedOut when the queue's thread did not hand the buffers
    // back before the deadline (a callback blocked elsewhere).
    core::Status stop(bool immediate, std::chrono::milliseconds deadline = kStopDeadline);
    // Stops at once, ends the queue's thread and closes the sink. Idempotent, also when called from several
    // threads at once (one of them ends the thread; the others, off the queue's thread, wait for it); the
    // queue refuses everything afterwards.
    void dispose();

    // The sample time (frames played since start), or an error while the queue is stopped.
    core::Result<double> currentTime() const;
    bool isRunning() const;
    void setRunningListener(RunningListener listener);

    void setVolume(float volume); // 0 to 1, applied to the rendered samples
    float volume() const { return volume_.load(); }

    void setMeteringEnabled(bool enabled);
    bool isMeteringEnabled() const { return metering_.load(); }
    // Levels of the audio being played, per channel (linear 0..1, or in decibels, -160 for silence);
    // zeros while metering is off or nothing plays.
    std::vector<LevelMeterState> currentLevelMeter() const;
    std::vector<LevelMeterState> currentLevelMeterDB() const;

    // Blocks until the buffer is no longer queued, or the queue is stopped, paused, disposed of or
    // wakeWaiters() is called. Answers whether the buffer is free. Never call it on the queue's thread.
    bool waitUntilFree(const Buffer* buffer);
    void wakeWaiters();

    size_t queuedBufferCount() const;
    // Whether the queue's thread has done all the work the clock has made due: no buffer waiting to be
    // rendered while the queue runs, no playing buffer past its end, no callback pending or running. Tests
    // on a ManualClock wait for it before moving the clock again, so that the queue keeps pace with it.
    bool isCaughtUp() const;
    // Whether a buffer is playing now (its samples are being consumed on the clock).
    bool isPlayingBuffer() const;
    const StreamDescription& format() const { return format_; }
    const std::shared_ptr<AudioSink>& sink() const { return sink_; }

private:
    enum class RunState { Stopped, Running, Paused, Draining };
    // One write to a clock-paced sink, playing: its buffers in order, handed back when all of it has
    // played (the timer is due then). Its vectors keep their storage from one write to the next.
    struct Slice {
        bool active = false;
        std::vector<Buffer*> buffers;
        std::vector<size_t> ends; // frames from the slice's start to each buffer's end
        std::vector<std::vector<LevelMeterState>> levels; // each buffer's, while metering
        size_t frames = 0;
        double played = 0; // frames played before startedAt (after a pause)
        core::TimePoint startedAt = 0;
        core::RunLoop::TimerId timer = 0;
        uint64_t id = 0;
        core::TimePoint end(double rate) const {
            return startedAt + std::max(0.0, double(frames) - played) / rate;
        }
    };

    AudioQueue(const StreamDescription& format, OutputCallback callback, std::shared_ptr<AudioSink> sink);
    void startThread();
    void shutdown();
    void post(std::function<void(AudioQueue&)> task);
    void pump(std::optional<core::TimePoint> continueAt);
    void onSliceEnd(uint64_t sliceId);
    // Anchors the slice's time at `now` and times its end.
    void scheduleSliceEndLocked(core::TimePoint now);
    double playedInSliceLocked(core::TimePoint now) const;
    // Decodes (or copies) the buffer and appends its samples to pcm_, after volume.
    void render(Buffer* buffer, int& sampleRate, int& channels);
    bool onQueueThread() const;

    const StreamDescription format_;
    OutputCallback callback_;
    std::shared_ptr<AudioSink> sink_;
    RunningListener runningListener_;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    RunState state_ = RunState::Stopped;
    bool disposed_ = false;
    bool threadReleased_ = false; // one shutdown() call ends the thread and closes the sink
    bool shutDown_ = false;       // ... and has done so
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::deque<Buffer*> queue_;
    Slice current_;
    double framesCompleted_ = 0;
    double rate_ = 0;            // frames per second of what is being rendered
    uint64_t generation_ = 0;    // bumped by every immediate stop: work started before it is dropped
    uint64_t interruptions_ = 0; // bumped by stop, pause, dispose, wakeWaiters: wakes waitUntilFree
    uint64_t stopsRequested_ = 0;
    uint64_t stopsAcknowledged_ = 0;
    uint64_t nextSliceId_ = 1;
    // A pump posted by enqueueBuffer() and not yet begun, or one running that looks at the queue again
    // before it returns: buffers queued meanwhile ride on it, so a feeder queueing several buffers in a row
    // wakes the queue's thread once, and one keeping ahead of an unpaced sink posts nothing at all.
    bool pumpPosted_ = false;
    std::atomic<int> outstanding_{0}; // tasks and slice timers handed to loop_ and not yet finished
    std::vector<LevelMeterState> levels_;

    std::atomic<float> volume_{1.0f};
    std::atomic<bool> metering_{false};

    // Used on the queue's thread only.
    std::unique_ptr<Mp3Decoder> decoder_;
    uint64_t decoderGeneration_ = 0;
    std::vector<int16_t> pcm_;   // the write being rendered; its storage is kept from one to the next
    std::vector<Buffer*> batch_; // the buffers it may take
    std::vector<Buffer*> handBack_;
    std::vector<size_t> batchEnds_;
    // A buffer decoded into a format other than the write's it ended: its samples open the next write.
    std::vector<int16_t> carry_;
    const Buffer* carryFor_ = nullptr;
    uint64_t carryGeneration_ = 0;
    int carryRate_ = 0;
    int carryChannels_ = 0;
    int sinkRate_ = 0;
    int sinkChannels_ = 0;

    std::shared_ptr<core::RunLoop> loop_;
    std::thread thread_;
    std::thread::id threadId_;
};

} // namespace media
