#pragma once
// Where an output queue's samples go. This layer runs without a sound device: the null sink discards the
// samples but takes their duration on core::Clock to "play" them, so playback time, buffer completion and
// metering behave as on a device (with a ManualClock, advancing the clock plays the matching amount of
// audio); the WAVE file sink writes them to a file as fast as they come.
//
// Thread contract: a sink is driven by one output queue, on that queue's thread; the counters may be read
// from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Error.h"
#include "platform/media/AudioFile.h"

namespace media {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Before the first samples, and again when the format changes.
    virtual core::Status open(int sampleRate, int channels) = 0;
    virtual core::Status write(const int16_t* samples, size_t frames) = 0;
    // When the queue is disposed of.
    virtual void close() {}
    // The queue stopped: a write() blocked on the output (a device that stopped taking samples) returns at
    // once, leaving the rest of its samples unplayed, so that the stop does not wait for the output. Later
    // writes play as usual. Any thread.
    virtual void interrupt() {}
    // Whether written audio takes its own duration on core::Clock to play (true), or is taken at once.
    virtual bool pacedByClock() const = 0;
};

// The sink of an output queue made without one: a NullSink, unless the program installs another maker (the
// desktop program installs its speakers). A null maker restores the NullSink. Any thread.
using SinkFactory = std::function<std::shared_ptr<AudioSink>()>;
void setDefaultSinkFactory(SinkFactory factory);
std::shared_ptr<AudioSink> makeDefaultSink();

class NullSink : public AudioSink {
public:
    // An unpaced null sink takes its samples at once, as a file sink does, and only counts them.
    explicit NullSink(bool pacedByClock = true) : pacedByClock_(pacedByClock) {}
    core::Status open(int sampleRate, int channels) override;
    core::Status write(const int16_t* samples, size_t frames) override;
    bool pacedByClock() const override { return pacedByClock_; }

    uint64_t framesWritten() const { return framesWritten_.load(); }
    int sampleRate() const { return sampleRate_.load(); }
    int channels() const { return channels_.load(); }

private:
    const bool pacedByClock_;
    std::atomic<uint64_t> framesWritten_{0};
    std::atomic<int> sampleRate_{0};
    std::atomic<int> channels_{0};
};

// Writes everything the queue renders into one WAVE file (the samples after volume). The file is
// complete once the queue is disposed of (or close() is called); a format change starts the file over.
class WavFileSink : public AudioSink {
public:
    explicit WavFileSink(std::string path) : path_(std::move(path)) {}
    ~WavFileSink() override { close(); }
    core::Status open(int sampleRate, int channels) override;
    core::Status write(const int16_t* samples, size_t frames) override;
    void close() override;
    bool pacedByClock() const override { return false; }

    const std::string& path() const { return path_; }
    uint64_t framesWritten() const;

private:
    std::string path_;
    mutable std::mutex mutex_;
    WavWriter writer_;
    int sampleRate_ = 0;
    int channels_ = 0;
};

} // namespace media
