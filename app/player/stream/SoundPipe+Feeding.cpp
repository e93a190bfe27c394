// SoundPipe's feeding thread "InternalThread": the 0.01 s feed tick, the 0.25 s slice check (seeks, the end
// of the file, an empty queue), seeking and the clean-up. The parser's callbacks, the buffers and the
// queue's callbacks are in SoundPipe+Queue.cpp.
//
// The feed tick runs only while a tick can do something: once every buffer is queued (or the held bytes are
// used up, or the whole file was fed) it parks, and the event that gives it work again (bytes appended, a
// change of state, a seek, a buffer handed back when the queue needs it) restarts it. While playing, the
// queue is refilled when half of its buffers have been played, in one tick that feeds 2048-byte pieces for
// as long as they fit into free buffers; that tick comes at once, so an output that takes samples as fast
// as they come is fed as fast. The slice check parks likewise while it could find nothing (playing with
// buffers queued and the file not yet wholly read, or not playing, and no seek asked for). A story playing
// in real time wakes the thread every few seconds, not once a buffer, nor a hundred times a second.
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "app/player/MWPlayerVolumemanager.h"
#include "app/player/stream/SoundPipe+Internals.h"
#include "app/player/stream/SoundPipe.h"
#include "platform/core/Clock.h"
#include "platform/media/AudioSession.h"

namespace {

constexpr double kFeedInterval = 0.01;
constexpr double kSliceInterval = 0.25;

// Marks the feeding thread as busy with a turn (for isFeederSettled()).
class TurnMark {
public:
    explicit TurnMark(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
    ~TurnMark() { flag_ = false; }
    TurnMark(const TurnMark&) = delete;
    TurnMark& operator=(const TurnMark&) = delete;

private:
    std::atomic<bool>& flag_;
};

} // namespace

// --- Thread -----------------------------------------------------------------------------------------------

void SoundPipe::startInternal() {
    pthread_setname_np(pthread_self(), "InternalThread");
    auto loop = core::RunLoop::current();
    auto& d = *d_;
    // Busy until the feed and slice timers are on the loop: from the moment the loop is published until
    // then it has nothing due and would look caught up with the clock, so a clock driven meanwhile would
    // run on without the thread ever having had a turn.
    std::optional<TurnMark> starting(std::in_place, d.inTurn);
    {
        Locker lock(*this);
        if (d.state.load() != StateStartingFileThread) {
            // Stopped before the thread ran: back to "nothing started".
            setState(StateInitialized);
        } else {
            {
                auto& registry = soundPipeInterruptionRegistry();
                std::lock_guard<std::mutex> guard(registry.mutex);
                registry.current = weak_from_this();
            }
            auto session = media::AudioSession::sharedInstance();
            session->setInterruptionListener(
                [](media::InterruptionState s) { SoundPipe::interruptionListener(int(s)); });
            (void)session->setCategory(media::kCategoryPlayback);
            (void)session->setActive(true);
            core::RunLoop::main()->post([] { MWPlayerVolumemanager::modifyVolumeByStep(); });
            std::lock_guard<std::mutex> done(d.doneMutex);
            d.threadLoop = loop;
        }
    }
    if (d.state.load() == StateInitialized) {
        {
            std::lock_guard<std::mutex> done(d.doneMutex);
            d.threadRunning = false;
        }
        d.doneCondition.notify_all();
        return;
    }
    {
        Locker lock(*this);
        // A stop() that came meanwhile has the last word.
        if (d.state.load() == StateStartingFileThread) setState(StateWaitingForData);
    }
    if (!d.audioFileStream) {
        d.audioFileStream = media::AudioFileStream::open(
            [this](media::StreamProperty property, uint32_t&) { handlePropertyChange(int(property)); },
            [this](const uint8_t* data, uint32_t numberBytes, uint32_t numberPackets,
                   const media::PacketDescription* descriptions) {
                handleAudioPackets(data, numberBytes, numberPackets, descriptions);
            },
            media::FileType::MP3);
        if (!d.audioFileStream) failWithErrorCode(FileStreamOpenFailed);
    }
    d.timer.start(
        kFeedInterval, true, [this] { writeData(); }, loop);
    d.sliceTimer.start(
        kSliceInterval, true, [this] { sliceCheck(); }, loop);
    starting.reset();
    if (!runLoopShouldExit()) loop->run();
    cleanUp();
}

void SoundPipe::cleanUp() {
    auto& d = *d_;
    d.timer.invalidate();
    d.sliceTimer.invalidate();
    std::shared_ptr<media::AudioQueue> queue;
    std::unique_ptr<media::AudioFileStream> parser;
    {
        Locker lock(*this);
        std::string().swap(d.tempAudioData);
        parser = std::move(d.audioFileStream);
        queue = d.audioQueue;
        d.httpHeaders.clear();
        d.bytesFilled = 0;
        d.packetsFilled = 0;
        d.seekByteOffset = 0;
        d.packetBufferSize = 0;
    }
    std::vector<uint8_t>().swap(d.pendingBytes);
    std::vector<media::PacketDescription>().swap(d.pendingDescs);
    d.pendingPacket = 0;
    d.pendingByte = 0;
    parser.reset();
    // Without the lock: disposing waits for the queue's thread, whose callbacks take it.
    if (queue) queue->dispose();
    {
        Locker lock(*this);
        d.audioQueue.reset();
        d.audioQueueBuffer.fill(nullptr);
    }
    {
        std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
        d.inuse.fill(false);
        d.buffersUsed = 0;
    }
    (void)media::AudioSession::sharedInstance()->setActive(false);
    {
        Locker lock(*this);
        releaseBackgroundTask();
        setState(StateStopped);
        // Only this player's own entry: a player started later keeps receiving interruptions.
        auto& registry = soundPipeInterruptionRegistry();
        std::lock_guard<std::mutex> guard(registry.mutex);
        auto current = registry.current.lock();
        if (!current || current.get() == this) registry.current.reset();
    }
    {
        std::lock_guard<std::mutex> done(d.doneMutex);
        d.threadLoop.reset();
        d.threadRunning = false;
    }
    d.doneCondition.notify_all();
}

// --- Feed -------------------------------------------------------------------------------------------------

void SoundPipe::writeData() {
    TurnMark mark(d_->inTurn);
    auto& d = *d_;
    ++d.feedTicks;
    d.lastFeedTick = core::Clock::current();
    // A tick that waited for a free buffer ran long: the ticks it missed are not made up (the timer starts
    // afresh), so the slice check keeps its turns while the queue is full.
    d.waitedThisTick = false;
    struct Rearm {
        SoundPipe& pipe;
        ~Rearm() {
            auto& d = *pipe.d_;
            if (d.waitedThisTick && d.timer.isValid() && !pipe.runLoopShouldExit()) {
                d.timer.start(kFeedInterval, true, [p = &pipe] { p->writeData(); });
            }
            pipe.parkFeedIfIdle();
            // A tick that read the file to its end (or learnt a new length) gives the slice check work.
            if (!d.sliceTimer.isValid() && !pipe.sliceIsIdle()) pipe.resumeSliceCheck();
        }
    } rearm{*this};
    if (isFinishing() || !d.audioFileStream) return;
    // Packets left by an earlier turn go first; no new bytes are parsed while they wait for room.
    if (!fillFromPending()) return;
    // Several pieces only for a refill while playing; otherwise a piece a tick (a start, a seek's restart).
    const bool refill = d.state.load() == StatePlaying;
    // A piece after the first never waits for a buffer, so a tick blocks on the queue no longer than its
    // first piece did: packets that find every buffer queued stay pending, and the refill that the buffers'
    // hand-back brings places them first. So a refill fills every buffer, and a clock-paced output's
    // one-second writes (five or six buffers) wake the thread every other write, not every write.
    struct WaitAgain {
        Internals& d;
        ~WaitAgain() { d.mayWaitForBuffer = true; }
    } waitAgain{d};
    for (int piece = 0; piece == 0 || refill; ++piece) {
        if (!feedRoom(piece == 0 ? feedLimit() : kNumAQBufs - 1)) return;
        d.mayWaitForBuffer = piece == 0;
        if (!feedPiece() || isFinishing()) return;
        const bool pending = d.pendingDescs.empty() ? d.pendingByte < d.pendingBytes.size()
                                                    : d.pendingPacket < d.pendingDescs.size();
        if (pending) return;
    }
}

int32_t SoundPipe::feedLimit() const {
    const int32_t s = d_->state.load();
    return s == StatePlaying || s == StatePaused ? d_->refillMark.load() : kNumAQBufs - 1;
}

bool SoundPipe::feedRoom(int32_t mostQueued) {
    std::lock_guard<std::mutex> wait(d_->queueBuffersMutex);
    return d_->buffersUsed <= mostQueued;
}

bool SoundPipe::feedPiece() {
    // One 2048-byte piece of the held bytes to the parser; answers whether it was parsed.
    auto& d = *d_;
    uint8_t bytes[kAQDefaultBufSize];
    size_t n = 0;
    bool atEnd = false;
    {
        Locker lock(*this);
        const size_t held = d.tempAudioData.size();
        d.byteIndex = d.seekByteOffset;
        if (d.byteIndex < 0 || size_t(d.byteIndex) >= held) {
            if (d.byteIndex < d.fileLength) {
                if (d.state.load() == StatePlaying) {
                    if (d.audioQueue && !d.audioQueue->pause().ok()) {
                        failWithErrorCode(AudioQueuePauseFailed);
                        return false;
                    }
                    d.pauseReason = PauseReasonNoData;
                    setState(StatePaused);
                }
                return false;
            }
            if (d.endOfDataFlushed) return false;
            atEnd = true;
        } else {
            n = std::min<size_t>(held - size_t(d.byteIndex), kAQDefaultBufSize);
            std::memcpy(bytes, d.tempAudioData.data() + d.byteIndex, n);
            d.byteIndex += int32_t(n);
            d.seekByteOffset = d.byteIndex;
        }
    }
    if (atEnd) {
        endOfData();
        return false;
    }
    if (!d.audioFileStream->parseBytes(bytes, n, d.discontinuous).ok()) {
        failWithErrorCode(FileStreamParseBytesFailed);
        return false;
    }
    return true;
}

bool SoundPipe::feedIsIdle() {
    // Feeding thread. Mirrors the early returns of writeData(): a tick now would find nothing to do.
    auto& d = *d_;
    Locker lock(*this);
    if (isFinishing() || !d.audioFileStream) return false; // the thread is ending: leave it as it is
    {
        // Buffers come back in the order they were queued, so the buffer to fill next is the last one
        // in use: while it is, the tick could only wait for it.
        std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
        if (d.audioQueue && d.inuse[d.fillBufferIndex]) return true;
    }
    const bool pending = d.pendingDescs.empty() ? d.pendingByte < d.pendingBytes.size()
                                                : d.pendingPacket < d.pendingDescs.size();
    if (pending) return false;
    if (d.audioQueue && !feedRoom(feedLimit())) return true; // enough queued: a buffer handed back wakes it
    const int32_t index = d.seekByteOffset;
    if (index >= 0 && size_t(index) < d.tempAudioData.size()) return false; // bytes to read
    // Fed to the end and flushed: only a seek (which wakes the tick) gives it work again.
    if (index >= d.fileLength) return d.endOfDataFlushed;
    // Starved (the queue already paused for it).
    return d.state.load() != StatePlaying;
}

void SoundPipe::parkFeedIfIdle() {
    auto& d = *d_;
    if (!d.timer.isValid() || runLoopShouldExit()) return;
    // Announced before the last look: a waker that changes a condition after it takes the flag back and
    // restarts the tick; one that changed it before is seen by the look.
    d.feedParked = true;
    if (feedIsIdle()) {
        d.timer.invalidate();
    } else {
        d.feedParked = false; // a restart a waker posted meanwhile finds the tick running and does nothing
    }
}

void SoundPipe::resumeFeed(bool refill) {
    // Feeding thread. The tick keeps its pace: the first one comes a feed interval after the last. A refill
    // goes at once, and brings forward a tick that waits for the clock: the queue has played half of what
    // it held (an output that takes samples as fast as they come empties it in no time, and must not wait
    // for the clock).
    auto& d = *d_;
    if (runLoopShouldExit()) return;
    if (d.timer.isValid()) {
        const auto due = d.timer.fireDate();
        if (!refill || (due && *due <= core::Clock::current())) return;
    }
    const double since = core::Clock::current() - d.lastFeedTick;
    const double delay = refill ? 0.0 : std::clamp(kFeedInterval - since, 0.0, kFeedInterval);
    d.timer.start(delay, false, [this] {
        d_->timer.start(kFeedInterval, true, [this] { writeData(); });
        writeData();
    });
}

void SoundPipe::wakeFeeder(bool refill, bool evenIfTicking) {
    auto& d = *d_;
    if (!d.feedParked.exchange(false) && !evenIfTicking) return;
    postFeederTurn([refill](SoundPipe& pipe) { pipe.resumeFeed(refill); });
}

void SoundPipe::postFeederTurn(std::function<void(SoundPipe&)> work) {
    // Counted until it has run (isFeederSettled()). Not running: a thread that starts ticks from the start.
    auto& d = *d_;
    std::shared_ptr<core::RunLoop> loop;
    {
        std::lock_guard<std::mutex> done(d.doneMutex);
        loop = d.threadLoop;
    }
    if (!loop) return;
    ++d.feedWakesPosted;
    loop->post([weak = weak_from_this(), work = std::move(work)] {
        auto self = weak.lock();
        if (!self) return;
        {
            TurnMark mark(self->d_->inTurn);
            work(*self);
        }
        --self->d_->feedWakesPosted;
    });
}

bool SoundPipe::sliceIsIdle() {
    // Feeding thread. Mirrors sliceCheck(): a check now would find nothing to do.
    auto& d = *d_;
    Locker lock(*this);
    if (runLoopShouldExit() || d.seekWasRequested) return false;
    if (d.state.load() != StatePlaying) return true;
    if (d.byteIndex >= d.fileLength) return false; // the end of the file is near: looked for every check
    std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
    return d.buffersUsed > 0 || !d.audioQueue || d.queuePausedEmpty;
}

void SoundPipe::parkSliceIfIdle() {
    auto& d = *d_;
    if (!d.sliceTimer.isValid() || runLoopShouldExit()) return;
    d.sliceParked = true; // before the last look, as parkFeedIfIdle()
    if (sliceIsIdle()) {
        d.sliceTimer.invalidate();
        d.sliceDeferred = false;
    } else if (auto beat = sliceCheckDeferral()) {
        // Parked until that beat: a waker brings the check back to its grid sooner.
        d.sliceDeferred = true;
        d.sliceGrid = *beat;
        scheduleSliceCheckAt(*beat);
    } else {
        d.sliceParked = false;
    }
}

std::optional<core::TimePoint> SoundPipe::sliceCheckDeferral() {
    // Feeding thread, after a check that found something to look for: the end of the file is near. The
    // check ends the file once the position is within 0.1 s of the duration, or once every buffer queued
    // after the last bytes has played; the position moves with the clock at most (less when the queue
    // stalls), and the last buffer's hand-back wakes the check. Beats before the position can reach its mark
    // could find nothing, so the check waits for the beat before the first one that might (one beat of
    // margin for an output whose rate is not quite the stream's).
    auto& d = *d_;
    const auto next = d.sliceTimer.fireDate();
    if (!next) return std::nullopt;
    Locker lock(*this);
    if (runLoopShouldExit() || d.seekWasRequested || d.state.load() != StatePlaying ||
        d.byteIndex < d.fileLength || !d.audioQueue)
        return std::nullopt;
    {
        std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
        if (d.buffersUsed == 0) return std::nullopt;
    }
    const double reachedAt = core::Clock::current() + (duration() - 0.1 - progress());
    const double beats = std::floor((reachedAt - *next) / kSliceInterval) - 1;
    if (!(beats >= 1)) return std::nullopt;
    return *next + beats * kSliceInterval;
}

void SoundPipe::scheduleSliceCheckAt(core::TimePoint beat) {
    auto& d = *d_;
    d.sliceTimer.start(beat - core::Clock::current(), false, [this] {
        auto& d = *d_;
        d.sliceDeferred = false;
        d.sliceParked = false;
        d.sliceTimer.start(kSliceInterval, true, [this] { sliceCheck(); });
        sliceCheck();
    });
}

void SoundPipe::resumeSliceCheck() {
    // Feeding thread: a parked check goes on a slice from now; a deferred one at its grid's next beat.
    auto& d = *d_;
    d.sliceParked = false;
    if (runLoopShouldExit()) return;
    if (d.sliceDeferred) {
        d.sliceDeferred = false;
        const core::TimePoint now = core::Clock::current();
        scheduleSliceCheckAt(d.sliceGrid + std::ceil((now - d.sliceGrid) / kSliceInterval) * kSliceInterval);
        return;
    }
    if (d.sliceTimer.isValid()) return;
    d.sliceTimer.start(kSliceInterval, true, [this] { sliceCheck(); });
}

void SoundPipe::wakeSliceCheck() {
    if (!d_->sliceParked.exchange(false)) return;
    postFeederTurn([](SoundPipe& pipe) { pipe.resumeSliceCheck(); });
}

void SoundPipe::endOfData() {
    // The whole file has been handed to the parser, which delivered every packet it could. Whatever is
    // held plays now, however few buffers it fills: short files and the tail of every file.
    auto& d = *d_;
    bool noAudio = false;
    bool flush = false;
    bool nothingLeft = false;
    {
        Locker lock(*this);
        if (isFinishing() || d.endOfDataFlushed) return;
        d.endOfDataFlushed = true;
        int32_t used = 0;
        {
            std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
            used = d.buffersUsed;
        }
        const int32_t s = d.state.load();
        const bool notStarted = s == StateWaitingForData || s == StateBuffering ||
                                (s == StateStopped && d.stopReason.load() == StopReasonTemporary);
        if (!d.audioQueue) {
            noAudio = true;
        } else if (d.bytesFilled > 0) {
            flush = true;
        } else if (notStarted && used > 0) {
            startQueue();
        } else if (notStarted) {
            nothingLeft = true; // a seek into the last bytes, past the last whole packet
        }
    }
    if (noAudio) {
        failWithErrorCode(AudioDataNotFound);
    } else if (flush) {
        enqueueBuffer();
    } else if (nothingLeft) {
        stopQueueNow(StopReasonEOF);
    }
}

// --- Slice check ------------------------------------------------------------------------------------------

void SoundPipe::sliceCheck() {
    TurnMark mark(d_->inTurn);
    auto& d = *d_;
    struct Park {
        SoundPipe& pipe;
        ~Park() { pipe.parkSliceIfIdle(); }
    } park{*this};
    ++d.sliceChecks;
    int32_t stopWith = StopReasonNone;
    {
        Locker lock(*this);
        if (runLoopShouldExit()) {
            stopLoopIfDone();
            return;
        }
        if (d.seekWasRequested) {
            d.seekWasRequested = false;
            if (d.requestedSeekTime >= duration() - 0.1) {
                stopWith = StopReasonEOF;
            } else {
                int32_t reason = StopReasonNone;
                if (internalSeekToTime(d.requestedSeekTime, reason)) stopWith = reason;
            }
        }
        int32_t used = 0;
        {
            std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
            used = d.buffersUsed;
        }
        const bool playing = d.state.load() == StatePlaying;
        const bool allFed = d.byteIndex >= d.fileLength;
        if (stopWith == StopReasonNone && playing && allFed) {
            if (progress() >= duration() - 0.1) {
                stopWith = StopReasonEOF;
            } else if (d.endOfDataFlushed && used == 0) {
                // Everything was fed, queued and played, yet the estimate says there is more (a length
                // or bit rate that overstates the audio): the file has ended all the same.
                stopWith = StopReasonEOF;
            }
        }
        if (stopWith == StopReasonNone && playing && used == 0 && !allFed && d.audioQueue &&
            !d.queuePausedEmpty) {
            if (!d.audioQueue->pause().ok()) {
                failWithErrorCode(AudioQueuePauseFailed);
                return;
            }
            d.queuePausedEmpty = true;
        }
    }
    if (stopWith != StopReasonNone) stopQueueNow(stopWith);
}

bool SoundPipe::internalSeekToTime(double seconds, int32_t& stopReason) {
    // Object lock held, feeding thread.
    auto& d = *d_;
    const double rate = calculatedBitRate();
    if (!(rate > 0) || d.fileLength < 1) return false;
    const double total = duration();
    if (!(total > 0)) return false;
    const double t = std::max(0.0, seconds);
    double offset = double(d.dataOffset) + (t / total) * double(d.fileLength - d.dataOffset);
    offset = std::min(offset, double(d.fileLength) - 2.0 * double(d.packetBufferSize));
    offset = std::max(offset, double(d.dataOffset));
    d.seekByteOffset = int32_t(offset);
    d.seekTime = t;
    bool exact = false;
    if (d.packetDuration > 0 && d.audioFileStream) {
        auto packet = d.audioFileStream->seek(int64_t(std::floor(t / d.packetDuration)));
        if (packet.ok() && !packet->estimated) {
            d.seekTime -= (double(d.seekByteOffset - d.dataOffset) - double(packet->byteOffset)) * 8.0 / rate;
            d.seekByteOffset = int32_t(packet->byteOffset + d.dataOffset);
            exact = true;
        }
    }
    // Bytes from an estimated position do not follow what the parser holds: it re-synchronises.
    if (!exact) d.discontinuous = true;
    // What was gathered before the seek belongs to the old position.
    d.bytesFilled = 0;
    d.packetsFilled = 0;
    d.pendingBytes.clear();
    d.pendingDescs.clear();
    d.pendingPacket = 0;
    d.pendingByte = 0;
    d.endOfDataFlushed = false;
    d.queuePausedEmpty = false;
    stopReason = t >= total - 4.0 ? StopReasonEOF : StopReasonTemporary;
    wakeFeeder(); // the bytes from the new position are to be fed
    return true;
}
