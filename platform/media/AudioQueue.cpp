#include "platform/media/AudioQueue.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

#include "platform/media/Mp3Decoder.h"

namespace media {

namespace {

core::Error queueError(int64_t code, std::string message) {
    return core::Error{kDomain, code, std::move(message)};
}

bool isMpeg(uint32_t formatId) {
    return formatId == kFormatMPEGLayer1 || formatId == kFormatMPEGLayer2 || formatId == kFormatMPEGLayer3;
}

} // namespace

core::Result<std::shared_ptr<AudioQueue>> AudioQueue::newOutput(const StreamDescription& format,
                                                                OutputCallback callback,
                                                                std::shared_ptr<AudioSink> sink) {
    const bool pcm = format.isLinearPCM() && format.bitsPerChannel == 16 &&
                     (format.formatFlags & kFormatFlagIsNonInterleaved) == 0 && format.channelsPerFrame >= 1;
    if (!(format.sampleRate > 0) || (!pcm && !isMpeg(format.formatId))) {
        return queueError(kErrorUnsupportedFormat, "the queue plays MPEG audio or 16-bit interleaved PCM");
    }
    if (!sink) sink = makeDefaultSink();
    std::shared_ptr<AudioQueue> queue(new AudioQueue(format, std::move(callback), std::move(sink)));
    if (isMpeg(format.formatId)) {
        auto decoder = Mp3Decoder::create();
        if (!decoder) return decoder.error();
        queue->decoder_ = std::move(*decoder);
    }
    queue->startThread();
    return queue;
}

AudioQueue::AudioQueue(const StreamDescription& format, OutputCallback callback,
                       std::shared_ptr<AudioSink> sink)
    : format_(format), callback_(std::move(callback)), sink_(std::move(sink)), rate_(format.sampleRate) {
    levels_.resize(std::max<uint32_t>(format.channelsPerFrame, 1));
}

AudioQueue::~AudioQueue() {
    // No hand-back from here: nobody can be given a buffer of a queue that is going away.
    shutdown();
}

void AudioQueue::startThread() {
    std::promise<std::shared_ptr<core::RunLoop>> ready;
    auto future = ready.get_future();
    // The loop is made on its own thread so that it belongs to it; the thread keeps only the loop.
    thread_ = std::thread([&ready] {
        pthread_setname_np(pthread_self(), "AudioQueue");
        auto loop = std::make_shared<core::RunLoop>();
        ready.set_value(loop);
        loop->run();
    });
    loop_ = future.get();
    threadId_ = thread_.get_id();
}

bool AudioQueue::onQueueThread() const {
    return std::this_thread::get_id() == threadId_;
}

void AudioQueue::post(std::function<void(AudioQueue&)> task) {
    std::weak_ptr<AudioQueue> weak = weak_from_this();
    ++outstanding_;
    loop_->post([weak, task = std::move(task)] {
        if (auto self = weak.lock()) {
            task(*self);
            --self->outstanding_;
        }
    });
}

core::Result<AudioQueue::Buffer*> AudioQueue::allocateBuffer(uint32_t capacity) {
    if (capacity == 0) return queueError(kErrorInvalidArgument, "empty buffer");
    std::lock_guard<std::mutex> lock(mutex_);
    if (disposed_) return queueError(kErrorState, "queue disposed of");
    auto buffer = std::make_unique<Buffer>();
    buffer->audioData.resize(capacity);
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

core::Status AudioQueue::enqueueBuffer(Buffer* buffer, uint32_t numberPackets,
                                       const PacketDescription* descriptions) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (disposed_) return queueError(kErrorState, "queue disposed of");
        const bool ours = std::any_of(buffers_.begin(), buffers_.end(),
                                      [buffer](const auto& b) { return b.get() == buffer; });
        if (!ours) return queueError(kErrorInvalidArgument, "not a buffer of this queue");
        if (buffer->queued) return queueError(kErrorState, "buffer already queued");
        if (buffer->audioDataByteSize > buffer->capacity()) {
            return queueError(kErrorInvalidArgument, "byte size beyond the buffer's capacity");
        }
        buffer->packetDescriptions.assign(descriptions, descriptions + (descriptions ? numberPackets : 0));
        for (const auto& d : buffer->packetDescriptions) {
            if (d.startOffset < 0 || uint64_t(d.startOffset) + d.dataByteSize > buffer->audioDataByteSize) {
                buffer->packetDescriptions.clear();
                return queueError(kErrorInvalidArgument, "packet description outside the buffer");
            }
        }
        buffer->queued = true;
        queue_.push_back(buffer);
        if ((state_ != RunState::Running && state_ != RunState::Draining) || current_.active || pumpPosted_)
            return {};
        pumpPosted_ = true;
    }
    post([](AudioQueue& q) { q.pump(std::nullopt); });
    return {};
}

core::Status AudioQueue::start() {
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (disposed_) return queueError(kErrorState, "queue disposed of");
        if (state_ == RunState::Running) return {};
        started = state_ == RunState::Stopped;
        if (started) framesCompleted_ = 0;
        state_ = RunState::Running;
        // A slice left by pause() has no timer; one still timed (start() during a draining stop) plays on.
        if (current_.active && current_.timer == 0) scheduleSliceEndLocked(core::Clock::current());
    }
    if (started) {
        post([](AudioQueue& q) {
            RunningListener listener;
            {
                std::lock_guard<std::mutex> lock(q.mutex_);
                listener = q.runningListener_;
            }
            if (listener) listener(q, true);
        });
    }
    post([](AudioQueue& q) { q.pump(std::nullopt); });
    return {};
}

core::Status AudioQueue::pause() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (disposed_) return queueError(kErrorState, "queue disposed of");
        if (state_ == RunState::Running || state_ == RunState::Draining) {
            if (current_.active) {
                current_.played = playedInSliceLocked(core::Clock::current());
                if (current_.timer && loop_->cancel(current_.timer)) --outstanding_;
                current_.timer = 0;
            }
            state_ = RunState::Paused;
        }
        ++interruptions_;
    }
    cv_.notify_all();
    return {};
}

core::Status AudioQueue::stop(bool immediate, std::chrono::milliseconds deadline) {
    std::vector<Buffer*> handedBack;
    bool wasRunning = false;
    bool drain = false;
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (disposed_) return queueError(kErrorState, "queue disposed of");
        ++interruptions_;
        if (!immediate && (state_ == RunState::Running || state_ == RunState::Draining)) {
            state_ = RunState::Draining; // the last slice's end stops the queue
            drain = true;
        } else {
            wasRunning = state_ != RunState::Stopped;
            state_ = RunState::Stopped;
            ++generation_;
            if (current_.active) {
                if (current_.timer && loop_->cancel(current_.timer)) --outstanding_;
                current_.timer = 0;
                handedBack = current_.buffers;
                current_.active = false;
            }
            handedBack.insert(handedBack.end(), queue_.begin(), queue_.end());
            queue_.clear();
            // Free at once, so that a feeder waiting for a buffer wakes now; the callbacks follow.
            for (Buffer* b : handedBack)
                b->queued = false;
            framesCompleted_ = 0;
            std::fill(levels_.begin(), levels_.end(), LevelMeterState{});
            ticket = ++stopsRequested_;
        }
    }
    cv_.notify_all();
    // A write blocked on the output (a stalled device) would hold the queue's thread, and this stop, until
    // the output gave up: the samples it was writing are not wanted any more.
    if (!drain && sink_) sink_->interrupt();
    if (drain) {
        // The queue may already have played everything it held (an unpaced sink empties it at once); a pump
        // then finds it empty and completes the stop, which no slice end would otherwise do.
        post([](AudioQueue& q) { q.pump(std::nullopt); });
        return {};
    }
    post([handedBack, wasRunning, ticket](AudioQueue& q) {
        for (Buffer* b : handedBack) {
            if (q.callback_) q.callback_(q, b);
        }
        RunningListener listener;
        {
            std::lock_guard<std::mutex> lock(q.mutex_);
            listener = q.runningListener_;
        }
        if (wasRunning && listener) listener(q, false);
        {
            std::lock_guard<std::mutex> lock(q.mutex_);
            q.stopsAcknowledged_ = std::max(q.stopsAcknowledged_, ticket);
        }
        q.cv_.notify_all();
    });
    if (onQueueThread()) return {}; // the hand-back runs right after the current callback returns
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, deadline, [&] { return stopsAcknowledged_ >= ticket || disposed_; })) {
        return queueError(kErrorTimedOut, "the queue's thread did not hand the buffers back in time");
    }
    return {};
}

void AudioQueue::dispose() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (disposed_) return;
    }
    (void)stop(true);
    shutdown();
}

void AudioQueue::shutdown() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!disposed_) {
            for (auto& b : buffers_)
                b->queued = false;
            queue_.clear();
            if (current_.active && current_.timer && loop_->cancel(current_.timer)) --outstanding_;
            current_.timer = 0;
            current_.active = false;
            state_ = RunState::Stopped;
        }
        disposed_ = true;
        ++interruptions_;
        if (threadReleased_) {
            // Another caller (dispose() on two threads, or from a callback) ends the thread: let it
            // finish, unless this is the queue's thread, which that caller may be joining.
            if (!onQueueThread()) cv_.wait(lock, [this] { return shutDown_; });
            return;
        }
        threadReleased_ = true;
    }
    cv_.notify_all();
    if (loop_) {
        loop_->stop();
        if (thread_.joinable()) {
            if (onQueueThread()) {
                thread_.detach(); // disposed of from its own callback: the thread ends by itself
            } else {
                thread_.join();
            }
        }
    }
    sink_->close();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutDown_ = true;
    }
    cv_.notify_all();
}

double AudioQueue::playedInSliceLocked(core::TimePoint now) const {
    if (!current_.active) return 0;
    double played = current_.played;
    if (current_.timer != 0 && rate_ > 0) played += std::max(0.0, now - current_.startedAt) * rate_;
    return std::min(played, double(current_.frames));
}

void AudioQueue::scheduleSliceEndLocked(core::TimePoint now) {
    Slice& s = current_;
    s.startedAt = now;
    std::weak_ptr<AudioQueue> weak = weak_from_this();
    const uint64_t id = s.id;
    ++outstanding_;
    s.timer = loop_->postAt(s.end(rate_), [weak, id] {
        if (auto self = weak.lock()) {
            self->onSliceEnd(id);
            --self->outstanding_;
        }
    });
}

core::Result<double> AudioQueue::currentTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == RunState::Stopped || disposed_) return queueError(kErrorState, "queue not running");
    return framesCompleted_ + playedInSliceLocked(core::Clock::current());
}

bool AudioQueue::isRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ != RunState::Stopped && !disposed_;
}

void AudioQueue::setRunningListener(RunningListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    runningListener_ = std::move(listener);
}

void AudioQueue::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioQueue::setMeteringEnabled(bool enabled) {
    metering_ = enabled;
}

std::vector<LevelMeterState> AudioQueue::currentLevelMeter() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool playing = (state_ == RunState::Running || state_ == RunState::Draining) && current_.active;
    if (!metering_ || !playing) return std::vector<LevelMeterState>(levels_.size());
    const Slice& s = current_;
    if (!s.levels.empty()) {
        // The levels of the buffer whose samples are playing now.
        const double played = playedInSliceLocked(core::Clock::current());
        size_t i = 0;
        while (i + 1 < s.ends.size() && double(s.ends[i]) <= played)
            ++i;
        return s.levels[i];
    }
    return levels_;
}

std::vector<LevelMeterState> AudioQueue::currentLevelMeterDB() const {
    auto levels = currentLevelMeter();
    for (auto& l : levels) {
        l.averagePower = decibels(l.averagePower);
        l.peakPower = decibels(l.peakPower);
    }
    return levels;
}

bool AudioQueue::waitUntilFree(const Buffer* buffer) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t seen = interruptions_;
    cv_.wait(lock, [&] { return !buffer->queued || disposed_ || interruptions_ != seen; });
    return !buffer->queued;
}

void AudioQueue::wakeWaiters() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++interruptions_;
    }
    cv_.notify_all();
}

size_t AudioQueue::queuedBufferCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + (current_.active ? current_.buffers.size() : 0);
}

bool AudioQueue::isCaughtUp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (disposed_) return true;
    const bool timed = current_.active && current_.timer != 0;
    if (outstanding_.load() > (timed ? 1 : 0)) return false; // posted work waiting or running
    const bool running = state_ == RunState::Running || state_ == RunState::Draining;
    if (running && !current_.active && !queue_.empty()) return false;
    if (timed && current_.end(rate_) <= core::Clock::current()) return false;
    return true;
}

bool AudioQueue::isPlayingBuffer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_.active && current_.timer != 0;
}

void AudioQueue::render(Buffer* buffer, int& sampleRate, int& channels) {
    std::vector<int16_t>& pcm = pcm_;
    const size_t start = pcm.size();
    sampleRate = int(format_.sampleRate);
    channels = int(format_.channelsPerFrame);
    if (decoder_) {
        const auto& descs = buffer->packetDescriptions;
        bool contiguous = !descs.empty();
        for (size_t i = 1; contiguous && i < descs.size(); ++i) {
            contiguous =
                descs[i].startOffset == descs[i - 1].startOffset + int64_t(descs[i - 1].dataByteSize);
        }
        if (descs.empty()) {
            (void)decoder_->decode(buffer->audioData.data(), buffer->audioDataByteSize, pcm);
        } else if (contiguous) {
            // Packets back to back (as a parser's run is) go to the decoder in one piece: the same bytes
            // in the same order, at a fraction of the per-call cost.
            const auto end = descs.back().startOffset + int64_t(descs.back().dataByteSize);
            (void)decoder_->decode(buffer->audioData.data() + descs.front().startOffset,
                                   size_t(end - descs.front().startOffset), pcm);
        } else {
            for (const auto& d : buffer->packetDescriptions) {
                (void)decoder_->decode(buffer->audioData.data() + d.startOffset, d.dataByteSize, pcm);
            }
        }
        if (decoder_->channels() > 0) {
            sampleRate = decoder_->sampleRate();
            channels = decoder_->channels();
        }
    } else {
        const size_t frameBytes = 2 * size_t(std::max(channels, 1));
        const size_t frames = buffer->audioDataByteSize / frameBytes;
        pcm.resize(start + frames * frameBytes / 2);
        std::memcpy(pcm.data() + start, buffer->audioData.data(), frames * frameBytes);
    }
    if (channels < 1) channels = 1;
    pcm.resize(pcm.size() - (pcm.size() - start) % size_t(channels));
    const float gain = volume_.load();
    if (gain < 1.0f) {
        for (size_t i = start; i < pcm.size(); ++i)
            pcm[i] = int16_t(std::lround(float(pcm[i]) * gain));
    }
}

void AudioQueue::pump(std::optional<core::TimePoint> continueAt) {
    // An unpaced sink may block in write() (a device taking samples at its pace): one buffer a write, so
    // that a stop is never held up behind a long one.
    const bool paced = sink_->pacedByClock();
    for (;;) {
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // This pump looks at the queue again before it returns: buffers queued meanwhile ride on it.
            pumpPosted_ = true;
            if (disposed_ || current_.active ||
                (state_ != RunState::Running && state_ != RunState::Draining)) {
                pumpPosted_ = false;
                return;
            }
            if (queue_.empty()) {
                pumpPosted_ = false; // what is queued from now on needs a pump of its own
                if (state_ == RunState::Draining) {
                    state_ = RunState::Stopped;
                    framesCompleted_ = 0;
                    ++interruptions_;
                    cv_.notify_all();
                    RunningListener listener = runningListener_;
                    if (listener) {
                        ++outstanding_;
                        loop_->post([weak = weak_from_this(), listener] {
                            if (auto self = weak.lock()) {
                                listener(*self, false);
                                --self->outstanding_;
                            }
                        });
                    }
                }
                return;
            }
            generation = generation_;
            batch_.assign(queue_.begin(), queue_.begin() + ptrdiff_t(paced ? queue_.size() : 1));
        }
        if (decoder_ && decoderGeneration_ != generation) {
            (void)decoder_->reset(); // bytes after a stop do not follow the ones before
            decoderGeneration_ = generation;
        }
        // Buffers are rendered in order until the write holds kWriteSeconds; each one's end is noted. Each
        // goes to the sink as soon as it is rendered, from one buffer of samples reused for all: gathered
        // into one write, a second of samples went through memory that had gone cold since the last one.
        batchEnds_.clear();
        const bool metering = metering_.load();
        std::vector<std::vector<LevelMeterState>> levels;
        if (metering) levels.reserve(batch_.size());
        int rate = 0;
        int channels = 0;
        size_t taken = 0;
        size_t frames = 0;
        for (Buffer* buffer : batch_) {
            pcm_.clear();
            int bufferRate = 0;
            int bufferChannels = 0;
            if (buffer == carryFor_ && carryGeneration_ == generation) {
                pcm_.assign(carry_.begin(), carry_.end());
                bufferRate = carryRate_;
                bufferChannels = carryChannels_;
            } else {
                render(buffer, bufferRate, bufferChannels);
            }
            carryFor_ = nullptr;
            if (taken > 0 && (bufferRate != rate || bufferChannels != channels)) {
                // Decoded already: kept for the next write, which it opens.
                carry_.assign(pcm_.begin(), pcm_.end());
                carryFor_ = buffer;
                carryGeneration_ = generation;
                carryRate_ = bufferRate;
                carryChannels_ = bufferChannels;
                break;
            }
            rate = bufferRate;
            channels = bufferChannels;
            ++taken;
            const size_t bufferFrames = pcm_.size() / size_t(channels);
            if (bufferFrames > 0) {
                if (rate != sinkRate_ || channels != sinkChannels_) {
                    (void)sink_->open(rate, channels);
                    sinkRate_ = rate;
                    sinkChannels_ = channels;
                }
                (void)sink_->write(pcm_.data(), bufferFrames);
            }
            // Each buffer's own levels: they are reported while that buffer plays.
            if (metering) levels.push_back(measureLevels(pcm_.data(), bufferFrames, channels));
            frames += bufferFrames;
            batchEnds_.push_back(frames);
            if (double(frames) >= kWriteSeconds * double(rate)) break;
        }
        const bool timed = frames > 0 && paced;
        const core::TimePoint now = core::Clock::current();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation != generation_ || queue_.size() < taken ||
                !std::equal(batch_.begin(), batch_.begin() + ptrdiff_t(taken), queue_.begin())) {
                pumpPosted_ = false;
                return; // stopped meanwhile
            }
            queue_.erase(queue_.begin(), queue_.begin() + ptrdiff_t(taken));
            rate_ = rate;
            if (metering) {
                levels_ = timed ? levels.front() : levels.back();
            } else {
                levels_.assign(size_t(channels), LevelMeterState{}); // no allocation once sized
            }
            if (timed) {
                Slice& s = current_;
                s.active = true;
                s.buffers.assign(batch_.begin(), batch_.begin() + ptrdiff_t(taken));
                s.ends.assign(batchEnds_.begin(), batchEnds_.end());
                s.levels = std::move(levels);
                s.frames = frames;
                s.played = 0;
                s.timer = 0;
                s.id = nextSliceId_++;
                if (state_ == RunState::Running || state_ == RunState::Draining) {
                    // Back to back with the previous write when it ended just now, so that a clock jump over
                    // several buffers plays all of them.
                    scheduleSliceEndLocked(continueAt ? std::min(*continueAt, now) : now);
                }
                pumpPosted_ = false;
                return;
            }
            framesCompleted_ += double(frames);
            for (size_t i = 0; i < taken; ++i)
                batch_[i]->queued = false;
        }
        cv_.notify_all();
        // The callbacks may enqueue again, which only posts a pump: batch_ stays as it is meanwhile.
        for (size_t i = 0; i < taken; ++i) {
            if (callback_) callback_(*this, batch_[i]);
        }
        continueAt.reset();
    }
}

void AudioQueue::onSliceEnd(uint64_t sliceId) {
    core::TimePoint endedAt = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slice& s = current_;
        if (!s.active || s.id != sliceId) return;
        endedAt = s.end(rate_);
        handBack_.assign(s.buffers.begin(), s.buffers.end());
        for (Buffer* buffer : handBack_)
            buffer->queued = false;
        framesCompleted_ += double(s.frames);
        if (!s.levels.empty()) levels_ = s.levels.back();
        s.timer = 0;
        s.active = false;
    }
    cv_.notify_all();
    for (Buffer* buffer : handBack_) {
        if (callback_) callback_(*this, buffer);
    }
    pump(endedAt);
}

} // namespace media
