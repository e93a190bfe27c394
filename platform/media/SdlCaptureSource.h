#pragma once
// The microphone: a recorder input over an SDL2 capture device.
//
//     media::AudioRecorder::setDefaultInputSource(std::make_shared<media::SdlCaptureSource>());
//
// The recorder takes audio by the clock (see AudioRecorder.h); this source opens the device when a
// recording starts (start()), keeps what the device captured in SDL's queue, and hands it over in read().
// When the device has delivered less than asked (it delivers in blocks), the rest is silence, so the
// recording keeps the length the clock gives it; captured audio that piles up beyond half a second is
// dropped, so the recording never lags the microphone by more.
//
// start() fails when no capture device can be opened (the recorder then refuses to record). A device
// that stops (unplugged) ends in silence and reports an interruption (audioDeviceLost in SdlAudio.h),
// which pauses the recorder.
//
// Thread contract: the recorder's thread (the main thread); the counters may be read from any thread.
#include <atomic>
#include <cstdint>

#include "platform/media/AudioRecorder.h"

namespace media {

class SdlCaptureSource : public AudioInputSource {
public:
    SdlCaptureSource() = default;
    ~SdlCaptureSource() override;
    SdlCaptureSource(const SdlCaptureSource&) = delete;
    SdlCaptureSource& operator=(const SdlCaptureSource&) = delete;

    core::Status start(int sampleRate, int channels) override;
    void stop() override;
    void read(int16_t* out, size_t frames, int sampleRate, int channels) override;

    bool isOpen() const { return device_ != 0; }
    // Frames taken from the device (the rest of what read() gave was silence).
    uint64_t framesCaptured() const { return framesCaptured_.load(); }
    // Bytes the device has captured and read() has not taken yet.
    size_t pendingBytes() const;

    // Whether SDL can open a capture device now (opens and closes one).
    static bool captureAvailable();

private:
    uint32_t device_ = 0;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::atomic<uint64_t> framesCaptured_{0};
};

} // namespace media
