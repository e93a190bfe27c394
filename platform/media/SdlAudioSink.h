#pragma once
// The speakers: an output sink over an SDL2 audio device.
//
//     media::SdlAudioSink::installAsDefaultOutput();      // the program, in window mode
//     auto queue = media::AudioQueue::newOutput(format, callback);   // now plays through the device
//
// The device paces playback: write() hands the samples to a small buffer that SDL's audio thread drains
// and blocks while that buffer is full, so an output queue's time moves as the device plays (the sink is
// not paced by the clock while it has a device). A blocked write() is woken once half the buffer is free
// (or all it still has to hand over fits), not on every callback of the device: the queue's thread wakes a
// few times a second while a story plays.
//
// The one rule: a device never hangs the queue. When no device can be opened, open() answers the error
// and the sink behaves as the clock-paced NullSink (silent playback keeps its timing). When the device
// stops taking samples (unplugged, or taken by another program) for the stall time, write() gives up, the
// sink falls back in the same way, and the shared audio session reports an interruption (audioDeviceLost
// in SdlAudio.h), so that the players pause as for a phone call. Once a device is added again
// (audioDeviceAdded) the next write() tries the device again.
//
// Thread contract: driven by one output queue on its thread, as every sink; the counters and the static
// functions may be called from any thread. The device's callback runs on SDL's audio thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/media/AudioSink.h"

namespace media {

class SdlAudioSink : public AudioSink {
public:
    // How long write() waits for the device to take samples before it counts the device as gone.
    static constexpr std::chrono::milliseconds kDefaultStallTime{1500};

    SdlAudioSink();
    ~SdlAudioSink() override;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;

    // Opens the default output device for 16-bit samples at this rate and channel count (SDL converts to
    // what the device takes). On failure the sink falls back to clock pacing and answers the error.
    core::Status open(int sampleRate, int channels) override;
    // Blocks while the device buffer is full, at most the stall time. Answers an error when the samples
    // were not played by a device (no device, or it went away); they were then taken at clock pace.
    core::Status write(const int16_t* samples, size_t frames) override;
    void close() override;
    // Wakes a write() waiting for room; it answers kErrorState ("interrupted") without waiting out the stall
    // time, and the device keeps playing what the ring holds.
    void interrupt() override;
    bool pacedByClock() const override { return !hasDevice(); }

    bool hasDevice() const { return device_.load() != 0; }
    // The SDL device id (0 without a device), for tests that stall the device.
    uint32_t deviceId() const { return device_.load(); }
    uint64_t framesWritten() const { return framesWritten_.load(); }
    // Frames the device has taken from the buffer.
    uint64_t framesPlayed() const { return framesPlayed_.load(); }
    void setStallTime(std::chrono::milliseconds stall) { stallTime_ = stall; }

    // Makes every output queue created afterwards without a sink of its own play through a new SdlAudioSink.
    static void installAsDefaultOutput();
    // Whether SDL can open an output device at all now (opens and closes one).
    static bool outputAvailable();

private:
    static void fillCallback(void* userdata, uint8_t* stream, int len);
    void fill(uint8_t* stream, int len);
    core::Status openDeviceLocked(int sampleRate, int channels);
    void closeDevice();
    void deviceLost();

    std::atomic<uint32_t> device_{0};
    std::atomic<uint64_t> framesWritten_{0};
    std::atomic<uint64_t> framesPlayed_{0};
    std::chrono::milliseconds stallTime_ = kDefaultStallTime;
    NullSink fallback_;
    int sampleRate_ = 0;
    int channels_ = 0;
    uint64_t seenGeneration_ = 0; // the device generation when the device was lost

    // The buffer between write() and the device's callback: samples, in a ring.
    std::mutex mutex_;
    std::condition_variable drained_;
    std::vector<int16_t> ring_;
    size_t head_ = 0;         // next sample to play
    size_t size_ = 0;         // samples held
    size_t wantRoom_ = 0;     // room a blocked write() waits for; the device's callback wakes it only then
    uint64_t interrupts_ = 0; // interrupt() calls: a blocked write() gives up when this moves
};

} // namespace media
