#include "platform/media/MovieAudioFeeder.h"

#include <algorithm>

namespace media {

MovieAudioFeeder::MovieAudioFeeder(FfmpegSource& source, std::shared_ptr<AudioSink> sink, int sampleRate,
                                   int channels, std::shared_ptr<const std::atomic<double>> loadedEnd)
    : source_(source), sink_(std::move(sink)), sampleRate_(sampleRate), channels_(channels),
      loadedEnd_(std::move(loadedEnd)) {}

MovieAudioFeeder::~MovieAudioFeeder() {
    STORYAPP_DCHECK_CALLED_ON(ownerThread_);
    // Drops the next turn and waits for one in progress (a write to a device returns within its buffer's
    // length, or its stall time).
    thread_.stopAndJoin();
    {
        std::lock_guard lock(mutex_);
        fedUpTo_ = -1;
    }
    fed_.notify_all();
}

void MovieAudioFeeder::setTimeline(const Timeline& timeline) {
    STORYAPP_DCHECK_CALLED_ON(ownerThread_);
    {
        std::lock_guard lock(mutex_);
        timeline_ = timeline;
    }
    if (!timeline.running) return; // the next turn finds it stopped and schedules no more
    // A feeding thread that went to sleep (paused, or not started) starts turning again at once.
    thread_.loop()->post([this] {
        if (scheduled_) return;
        nextDue_ = core::Clock::current();
        turn();
    });
}

double MovieAudioFeeder::positionAt(const Timeline& timeline, core::TimePoint now) const {
    const double loaded = loadedEnd_->load();
    if (!timeline.running) return std::min(timeline.base, loaded);
    return std::min(timeline.base + std::max(0.0, now - timeline.since), loaded);
}

void MovieAudioFeeder::turn() {
    scheduled_ = false;
    Timeline timeline;
    {
        std::lock_guard lock(mutex_);
        timeline = timeline_;
    }
    const double now = positionAt(timeline, core::Clock::current());
    if (timeline.running) {
        buffer_.clear();
        const size_t frames = source_.takeAudio(now - kInterval, now + kInterval + kLead, buffer_);
        if (frames > 0 && sink_ && sampleRate_ > 0) {
            if (!sinkOpen_) sinkOpen_ = sink_->open(sampleRate_, channels_).ok();
            if (sinkOpen_) {
                (void)sink_->write(buffer_.data(), frames);
                framesFed_ += frames;
            }
        }
    }
    {
        std::lock_guard lock(mutex_);
        fedUpTo_ = now;
    }
    fed_.notify_all();
    if (!timeline.running) return;
    // On a grid of the clock, so that a turn that ran late does not push the later ones back; after a jump
    // of the clock the turns missed are not made up (the sound they would have written is past).
    nextDue_ = std::max(nextDue_ + kInterval, core::Clock::current());
    scheduled_ = true;
    thread_.loop()->postAt(nextDue_, [this] { turn(); });
}

bool MovieAudioFeeder::waitUntilFed(double seconds, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return fed_.wait_for(lock, timeout, [&] { return fedUpTo_ >= seconds; });
}

} // namespace media
