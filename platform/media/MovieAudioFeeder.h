#pragma once
// Feeds the sound of a decoded stream into an audio sink on a thread of its own, so that the thread that
// owns the movie player (the main thread) does no audio work while a stream plays:
//
//     MovieAudioFeeder feeder(source, sink, info.sampleRate, info.channels, loadedEnd);
//     feeder.setTimeline({true, base, since});   // playing from `base` seconds since clock time `since`
//     ...
//     feeder.setTimeline({false, base, since});  // paused: the feeding thread sleeps
//
// Every kInterval seconds of core::Clock while the timeline runs, the feeding thread takes from the source
// the sound up to kInterval + kLead seconds ahead of the playback time and writes it to the sink in one
// write (which may block while a device's buffer is full: it blocks this thread only). The playback time
// is the owner's: base + (clock - since), held at `loadedEnd` (what the source has read so far, kept up to
// date by the owner's source listener without a trip through the owner's thread).
//
// The one rule: destroy the feeder before the source it reads (the destructor joins the feeding thread,
// after any write in progress).
//
// Thread contract: construct, setTimeline and destroy on the owner's thread; waitUntilFed and framesFed from
// any thread. The sink is written on the feeding thread only.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioSink.h"
#include "platform/media/FfmpegSource.h"

namespace media {

class MovieAudioFeeder {
public:
    // Seconds of the clock between two writes, and how far beyond the next turn each write reaches (so that
    // a device does not run dry between two turns). A write then holds at most about 0.15 s plus a codec
    // frame: less than a device sink's buffer, so a write rarely waits for the device.
    static constexpr double kInterval = 0.1;
    static constexpr double kLead = 0.05;

    struct Timeline {
        bool running = false;
        double base = 0;           // playback seconds at `since`
        core::TimePoint since = 0; // clock time
    };

    MovieAudioFeeder(FfmpegSource& source, std::shared_ptr<AudioSink> sink, int sampleRate, int channels,
                     std::shared_ptr<const std::atomic<double>> loadedEnd);
    ~MovieAudioFeeder();
    MovieAudioFeeder(const MovieAudioFeeder&) = delete;
    MovieAudioFeeder& operator=(const MovieAudioFeeder&) = delete;

    void setTimeline(const Timeline& timeline);

    // Waits (bounded by `timeout`) until a feeding turn has taken the sound up to playback time `seconds`
    // (or beyond); answers whether it did. For tests that drive the clock.
    bool waitUntilFed(double seconds, std::chrono::milliseconds timeout);
    uint64_t framesFed() const { return framesFed_.load(); }

private:
    // Feeding thread.
    void turn();
    double positionAt(const Timeline& timeline, core::TimePoint now) const;

    FfmpegSource& source_;
    const std::shared_ptr<AudioSink> sink_;
    const int sampleRate_;
    const int channels_;
    const std::shared_ptr<const std::atomic<double>> loadedEnd_;
    core::ThreadChecker ownerThread_;

    mutable std::mutex mutex_; // guards timeline_ and fedUpTo_
    std::condition_variable fed_;
    Timeline timeline_;
    double fedUpTo_ = -1;
    std::atomic<uint64_t> framesFed_{0};

    // Feeding thread only.
    bool scheduled_ = false;
    core::TimePoint nextDue_ = 0;
    bool sinkOpen_ = false;
    std::vector<int16_t> buffer_;

    core::RunLoopThread thread_{"MovieAudio"}; // last: stopped and joined first
};

} // namespace media
