#include "platform/media/AudioQueue.h"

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
        if ((state_ != RunState::Running && state_ != RunState::Draining) || current_ || pumpPosted_)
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
        if (current_ && current_->timer == 0) scheduleSliceEndLocked(core::Clock::current());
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
            if (current_) {
                current_->played = playedInSliceLocked(core::Clock::current());
                if (current_->timer && loop_->cancel(current_->timer)) --outstanding_;
                current_->timer = 0;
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
            if (current_) {
                if (current_->timer && loop_->cancel(current_->timer)) --outstanding_;
                handedBack.push_back(current_->buffer);
                current_.reset();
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
            if (current_ && current_->timer && loop_->cancel(current_->timer)) --outstanding_;
            current_.reset();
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
    if (!current_) return 0;
    double played = current_->played;
    if (current_->timer != 0 && rate_ > 0) played += std::max(0.0, now - current_->startedAt) * rate_;
    return std::min(played, double(current_->frames));
}

void AudioQueue::scheduleSliceEndLocked(core::TimePoint now) {
    Slice& s = *current_;
    s.startedAt = now;
    const double remaining = std::max(0.0, double(s.frames) - s.played);
    std::weak_ptr<AudioQueue> weak = weak_from_this();
    const uint64_t id = s.id;
    ++outstanding_;
    s.timer = loop_->postAt(now + remaining / rate_, [weak, id] {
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
    const bool playing = (state_ == RunState::Running || state_ == RunState::Draining) && current_;
    if (!metering_ || !playing) return std::vector<LevelMeterState>(levels_.size());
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
    return queue_.size() + (current_ ? 1 : 0);
}

bool AudioQueue::isCaughtUp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (disposed_) return true;
    const bool timed = current_ && current_->timer != 0;
    if (outstanding_.load() > (timed ? 1 : 0)) return false; // posted work waiting or running
    const bool running = state_ == RunState::Running || state_ == RunState::Draining;
    if (running && !current_ && !queue_.empty()) return false;
    if (timed) {
        const double due = current_->startedAt + (double(current_->frames) - current_->played) / rate_;
        if (due <= core::Clock::current()) return false;
    }
    return true;
}

bool AudioQueue::isPlayingBuffer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_ && current_->timer != 0;
}

void AudioQueue::render(Buffer* buffer, int& sampleRate, int& channels) {
    std::vector<int16_t>& pcm = pcm_;
    pcm.clear();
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
        const size_t frameBytes = 2 * size_t(channels);
        const size_t frames = buffer->audioDataByteSize / frameBytes;
        pcm.resize(frames * size_t(channels));
        std::memcpy(pcm.data(), buffer->audioData.data(), frames * frameBytes);
    }
    if (channels < 1) channels = 1;
    pcm.resize(pcm.size() - pcm.size() % size_t(channels));
    const float gain = volume_.load();
    if (gain < 1.0f) {
        for (auto& s : pcm)
            s = int16_t(std::lround(float(s) * gain));
    }
}

void AudioQueue::pump(std::optional<core::TimePoint> continueAt) {
    for (;;) {
        Buffer* buffer = nullptr;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pumpPosted_ = false; // what is queued from now on needs a pump of its own
            if (disposed_ || current_ || (state_ != RunState::Running && state_ != RunState::Draining))
                return;
            if (queue_.empty()) {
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
            buffer = queue_.front();
            generation = generation_;
        }
        if (decoder_ && decoderGeneration_ != generation) {
            (void)decoder_->reset(); // bytes after a stop do not follow the ones before
            decoderGeneration_ = generation;
        }
        int rate = 0;
        int channels = 0;
        render(buffer, rate, channels);
        const std::vector<int16_t>& pcm = pcm_;
        const size_t frames = pcm.size() / size_t(channels);
        if (frames > 0) {
            if (rate != sinkRate_ || channels != sinkChannels_) {
                (void)sink_->open(rate, channels);
                sinkRate_ = rate;
                sinkChannels_ = channels;
            }
            (void)sink_->write(pcm.data(), frames);
        }
        const bool metering = metering_.load();
        std::vector<LevelMeterState> levels;
        if (metering) levels = measureLevels(pcm.data(), frames, channels);
        const core::TimePoint now = core::Clock::current();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation != generation_ || queue_.empty() || queue_.front() != buffer)
                return; // stopped meanwhile
            queue_.pop_front();
            rate_ = rate;
            if (metering) {
                levels_ = std::move(levels);
            } else {
                levels_.assign(size_t(channels), LevelMeterState{}); // no allocation once sized
            }
            if (frames > 0 && sink_->pacedByClock()) {
                current_ = Slice{buffer, frames, 0, 0, 0, nextSliceId_++};
                if (state_ == RunState::Running || state_ == RunState::Draining) {
                    // Back to back with the previous buffer when it ended just now, so that a clock jump over
                    // several buffers plays all of them.
                    scheduleSliceEndLocked(continueAt ? std::min(*continueAt, now) : now);
                }
                return;
            }
            framesCompleted_ += double(frames);
            buffer->queued = false;
        }
        cv_.notify_all();
        if (callback_) callback_(*this, buffer);
        continueAt.reset();
    }
}

void AudioQueue::onSliceEnd(uint64_t sliceId) {
    Buffer* buffer = nullptr;
    core::TimePoint endedAt = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!current_ || current_->id != sliceId) return;
        buffer = current_->buffer;
        framesCompleted_ += double(current_->frames);
        endedAt = current_->startedAt + (double(current_->frames) - current_->played) / rate_;
        current_.reset();
        buffer->queued = false;
    }
    cv_.notify_all();
    if (callback_) callback_(*this, buffer);
    pump(endedAt);
}

} // namespace media
