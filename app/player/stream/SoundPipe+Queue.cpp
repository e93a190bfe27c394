// SoundPipe's buffers and audio queue: the parser's callbacks (inside parseBytes, on the feeding thread),
// filling and queueing buffers, making and starting the queue, and the queue's callbacks (on the queue's
// thread).
#include <algorithm>
#include <cstring>

#include "app/player/stream/SoundPipe+Internals.h"
#include "app/player/stream/SoundPipe.h"

namespace {

// While playing (or paused), feeding resumes once no more than this many buffers are queued (see
// refillMark): for an output paced by the clock, a second or more of audio; for one that takes samples at
// once, two buffers, enough for the feeding thread to be woken and refill before the queue runs dry.
// Before playing, every buffer is filled as the queue's start asks.
constexpr int32_t kPacedRefillMark = SoundPipe::kNumAQBufs / 2;
constexpr int32_t kUnpacedRefillMark = 2;

} // namespace

// --- Parser callbacks (inside parseBytes, on the feeding thread) ------------------------------------------

void SoundPipe::handlePropertyChange(int property) {
    auto& d = *d_;
    Locker lock(*this);
    if (isFinishing()) return;
    switch (media::StreamProperty(property)) {
    case media::StreamProperty::ReadyToProducePackets:
        d.discontinuous = true;
        break;
    case media::StreamProperty::DataFormat:
        if (d.asbd.sampleRate == 0) {
            auto format = d.audioFileStream->dataFormat();
            if (!format) {
                failWithErrorCode(FileStreamGetPropertyFailed);
                return;
            }
            d.asbd = *format;
        }
        break;
    case media::StreamProperty::AudioDataByteCount: {
        auto count = d.audioFileStream->audioDataByteCount();
        if (!count) {
            failWithErrorCode(FileStreamGetPropertyFailed);
            return;
        }
        d.audioDataByteCount = *count;
        d.fileLength = int32_t(std::min<uint64_t>(uint64_t(d.dataOffset) + *count, INT32_MAX));
        break;
    }
    case media::StreamProperty::DataOffset:
        d.dataOffset = int32_t(std::min<int64_t>(d.audioFileStream->dataOffset(), INT32_MAX));
        if (d.audioDataByteCount > 0) {
            d.fileLength =
                int32_t(std::min<uint64_t>(uint64_t(d.dataOffset) + d.audioDataByteCount, INT32_MAX));
        }
        break;
    default:
        break;
    }
}

void SoundPipe::handleAudioPackets(const uint8_t* data, uint32_t numberBytes, uint32_t numberPackets,
                                   const media::PacketDescription* descriptions) {
    auto& d = *d_;
    bool flushRecording = false;
    {
        Locker lock(*this);
        if (isFinishing()) return;
        if (d.bitRate == 0) d.bitRate = UINT32_MAX;
        d.discontinuous = false;
        if (!d.audioQueue) {
            d.vbr = descriptions != nullptr;
            if (!createQueue()) return;
        }
        // A short recording starts as soon as all of it is read, full buffers or not.
        if (d.isRecordAudio && d.state.load() == StateWaitingForData && d.byteIndex >= d.fileLength) {
            setState(StateFlushingEOF);
            flushRecording = d.bytesFilled > 0;
        }
        if (descriptions) {
            for (uint32_t i = 0; i < numberPackets && d.processedPacketsCount < kBitRateEstimationMaxPackets;
                 ++i) {
                d.processedPacketsSizeTotal += descriptions[i].dataByteSize;
                ++d.processedPacketsCount;
            }
        }
    }
    if (flushRecording) enqueueBuffer();
    // Taken in first, then placed into free buffers (waiting for one when the queue is full).
    const size_t base = d.pendingBytes.size();
    d.pendingBytes.insert(d.pendingBytes.end(), data, data + numberBytes);
    if (descriptions) {
        for (uint32_t i = 0; i < numberPackets; ++i) {
            media::PacketDescription p = descriptions[i];
            p.startOffset += int64_t(base);
            d.pendingDescs.push_back(p);
        }
    }
    (void)fillFromPending();
}

bool SoundPipe::fillFromPending() {
    auto& d = *d_;
    const bool constantSize = d.pendingDescs.empty();
    for (;;) {
        const bool more =
            constantSize ? d.pendingByte < d.pendingBytes.size() : d.pendingPacket < d.pendingDescs.size();
        if (!more) {
            d.pendingBytes.clear();
            d.pendingDescs.clear();
            d.pendingPacket = 0;
            d.pendingByte = 0;
            return true;
        }
        if (!waitForFreeBuffer()) return false;
        bool full = false;
        {
            Locker lock(*this);
            if (isFinishing() || !d.audioQueue) return false;
            media::AudioQueue::Buffer* buffer = d.audioQueueBuffer[d.fillBufferIndex];
            if (!constantSize) {
                // Every pending packet that fits into this buffer, under one lock: the buffer stays free
                // while this thread fills it.
                while (!full && d.pendingPacket < d.pendingDescs.size()) {
                    const media::PacketDescription& p = d.pendingDescs[d.pendingPacket];
                    if (p.dataByteSize > d.packetBufferSize) {
                        failWithErrorCode(AudioBufferTooSmall);
                        return false;
                    }
                    if (d.packetBufferSize - d.bytesFilled < p.dataByteSize) {
                        full = true;
                        break;
                    }
                    std::memcpy(buffer->audioData.data() + d.bytesFilled,
                                d.pendingBytes.data() + p.startOffset, p.dataByteSize);
                    d.packetDescs[d.packetsFilled] = media::PacketDescription{
                        int64_t(d.bytesFilled), p.variableFramesInPacket, p.dataByteSize};
                    d.bytesFilled += p.dataByteSize;
                    ++d.packetsFilled;
                    ++d.pendingPacket;
                    full = d.packetsFilled >= uint32_t(kAQMaxPacketDescs);
                }
            } else {
                const size_t n = std::min<size_t>(d.packetBufferSize - d.bytesFilled,
                                                  d.pendingBytes.size() - d.pendingByte);
                std::memcpy(buffer->audioData.data() + d.bytesFilled, d.pendingBytes.data() + d.pendingByte,
                            n);
                d.bytesFilled += uint32_t(n);
                d.pendingByte += n;
                d.packetsFilled = 0;
                full = d.bytesFilled >= d.packetBufferSize;
            }
        }
        if (full) enqueueBuffer();
    }
}

bool SoundPipe::waitForFreeBuffer() {
    // Never with the object lock held. Ends early on a pause (state 9) and whenever the player finishes,
    // so that neither a pause nor a stop leaves the feeding thread blocked; does not wait at all for a
    // refill's later pieces (mayWaitForBuffer).
    auto& d = *d_;
    std::unique_lock<std::mutex> lock(d.queueBuffersMutex);
    const auto isFree = [&] { return !d.inuse[d.fillBufferIndex]; };
    if (isFree()) return true;
    if (!d.mayWaitForBuffer) return false; // the packets stay pending
    d.waitedThisTick = true;
    d.waitingForBuffer = true;
    d.queueBufferReadyCondition.wait(
        lock, [&] { return isFree() || d.state.load() == StatePaused || isFinishing(); });
    d.waitingForBuffer = false;
    return isFree();
}

void SoundPipe::enqueueBuffer() {
    auto& d = *d_;
    Locker lock(*this);
    if (isFinishing() || !d.audioQueue) return;
    const uint32_t index = d.fillBufferIndex;
    media::AudioQueue::Buffer* buffer = d.audioQueueBuffer[index];
    int32_t used = 0;
    buffer->audioDataByteSize = d.bytesFilled;
    {
        std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
        d.inuse[index] = true;
        used = ++d.buffersUsed;
    }
    const auto status = d.audioQueue->enqueueBuffer(buffer, d.packetsFilled,
                                                    d.packetsFilled > 0 ? d.packetDescs.data() : nullptr);
    if (!status.ok()) {
        {
            std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
            d.inuse[index] = false;
            --d.buffersUsed;
        }
        failWithErrorCode(AudioQueueEnqueueFailed);
        return;
    }
    const int32_t s = d.state.load();
    if (s == StatePlaying && d.queuePausedEmpty) {
        // The slice check paused an emptied queue; data came before the feed noticed: play on.
        d.queuePausedEmpty = false;
        if (!d.audioQueue->start().ok()) {
            failWithErrorCode(AudioQueueStartFailed);
            return;
        }
    }
    const bool startable = s == StateWaitingForData || s == StateBuffering ||
                           (s == StateStopped && d.stopReason.load() == StopReasonTemporary);
    if (s == StateFlushingEOF ||
        (startable && (used >= kNumAQBufs - 1 || d.endOfDataFlushed || queuedBytes() >= d.startBytes)))
        startQueue();
    d.fillBufferIndex = (index + 1) % kNumAQBufs;
    d.bytesFilled = 0;
    d.packetsFilled = 0;
}

uint64_t SoundPipe::queuedBytes() const {
    // Object lock held (the buffers and their sizes are written under it); queueBuffersMutex for which are
    // in use.
    auto& d = *d_;
    uint64_t bytes = 0;
    std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
    for (int i = 0; i < kNumAQBufs; ++i) {
        if (d.inuse[size_t(i)] && d.audioQueueBuffer[size_t(i)])
            bytes += d.audioQueueBuffer[size_t(i)]->audioDataByteSize;
    }
    return bytes;
}

void SoundPipe::startQueue() {
    // Object lock held; starting does not wait for the queue's thread.
    auto& d = *d_;
    bool ok = false;
    if (d.state.load() == StateBuffering) {
        ok = d.audioQueue->start().ok();
        if (ok) setState(StatePlaying);
    } else {
        setState(StateWaitingForQueueToStart);
        ok = d.audioQueue->start().ok();
    }
    if (ok) {
        holdBackgroundTask();
    } else {
        failWithErrorCode(AudioQueueStartFailed);
    }
}

bool SoundPipe::createQueue() {
    // Object lock held, feeding thread, first packets.
    auto& d = *d_;
    if (!(d.asbd.sampleRate > 0)) {
        if (auto format = d.audioFileStream->dataFormat()) d.asbd = *format;
    }
    d.sampleRate = d.asbd.sampleRate;
    d.packetDuration = d.asbd.sampleRate > 0 ? double(d.asbd.framesPerPacket) / d.asbd.sampleRate : 0.0;
    d.numberOfChannels = d.asbd.channelsPerFrame;
    std::weak_ptr<SoundPipe> weak = weak_from_this();
    auto queue = media::AudioQueue::newOutput(
        d.asbd,
        [weak](media::AudioQueue&, media::AudioQueue::Buffer* buffer) {
            if (auto self = weak.lock()) self->handleBufferComplete(buffer);
        },
        d.sink);
    if (!queue.ok()) {
        failWithErrorCode(AudioQueueCreationFailed);
        return false;
    }
    // Before any buffer is queued: the queue's callbacks read it.
    d.refillMark = (*queue)->sink()->pacedByClock() ? kPacedRefillMark : kUnpacedRefillMark;
    (*queue)->setRunningListener([weak](media::AudioQueue&, bool running) {
        if (auto self = weak.lock()) self->handleQueueRunning(running);
    });
    // A buffer holds a feed piece's worth of packets (kAQDefaultBufSize), and never less than the largest
    // packet the stream can have. Sized to the largest packet alone (about 1 KB for 44.1 kHz MP3, half
    // that at 22.05 kHz), sixteen buffers held two seconds of a 64 kbps story or less: a clock-paced
    // output's one-second write then handed back half of them, and every write woke the feeding thread
    // for a refill. At 2048 bytes the queue holds about four seconds and a refill comes every other write.
    uint32_t size = kAQDefaultBufSize;
    uint32_t largest = 0;
    if (d.vbr) {
        largest = d.audioFileStream->packetSizeUpperBound();
        if (largest == 0) largest = d.audioFileStream->maximumPacketSize();
        size = std::max(size, largest);
    }
    d.packetBufferSize = size;
    // The queue starts with what fifteen buffers of the largest packet's size hold, however many of the
    // larger buffers that fills: a story starts as early as it did with buffers of that size.
    d.startBytes = uint64_t(kNumAQBufs - 1) * (largest > 0 ? largest : size);
    for (int i = 0; i < kNumAQBufs; ++i) {
        auto buffer = (*queue)->allocateBuffer(size);
        if (!buffer.ok()) {
            (*queue)->dispose();
            failWithErrorCode(AudioQueueBufferAllocationFailed);
            return false;
        }
        d.audioQueueBuffer[size_t(i)] = *buffer;
    }
    (*queue)->setMeteringEnabled(d.meteringEnabled);
    d.audioQueue = *queue;
    return true;
}

// --- Queue callbacks (on the queue's thread) --------------------------------------------------------------

void SoundPipe::handleBufferComplete(const void* buffer) {
    auto& d = *d_;
    int index = -1;
    for (int i = 0; i < kNumAQBufs; ++i) {
        if (d.audioQueueBuffer[size_t(i)] == buffer) {
            index = i;
            break;
        }
    }
    int32_t used = 0;
    {
        std::lock_guard<std::mutex> wait(d.queueBuffersMutex);
        if (index >= 0 && d.inuse[size_t(index)]) {
            d.inuse[size_t(index)] = false;
            --d.buffersUsed;
        }
        used = d.buffersUsed;
    }
    d.queueBufferReadyCondition.notify_all();
    if (index < 0) {
        failWithErrorCode(AudioQueueBufferMismatch);
        return;
    }
    // While playing, the feeder is woken once it may refill (see refillMark), not for every buffer; at the
    // mark also when its tick runs (waiting for the clock, or busy feeding while an output that takes
    // samples at once empties the queue behind it).
    const bool playing = d.state.load() == StatePlaying;
    const int32_t mark = d.refillMark.load();
    if (used <= mark || !playing) wakeFeeder(playing, playing && used == mark);
    if (used == 0) wakeSliceCheck(); // ran dry: the slice check pauses the queue until data comes
}

void SoundPipe::handleQueueRunning(bool running) {
    Locker lock(*this);
    const int32_t s = d_->state.load();
    if (running) {
        if (s == StateWaitingForQueueToStart) {
            holdBackgroundTask();
            setState(StatePlaying);
        }
    } else if (s == StateStopping) {
        setState(StateStopped);
    }
}
