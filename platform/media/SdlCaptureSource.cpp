/*
 * Feeds a recorder from an SDL capture device that queues its samples, with no callback. start()
 * opens and unpauses the device and remembers the format; read() drains the queue and pads with
 * zeros; stop() closes the device. device_ ties them together: zero means closed, and read() then
 * gives pure silence, as it does when asked for a format other than the one started.
 */
#include "platform/media/SdlCaptureSource.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/media/AudioFormat.h"
#include "platform/media/SdlAudio.h"

namespace media {

namespace {

constexpr double kMaxCaptureLagSeconds = 0.5;

SDL_AudioDeviceID openCapture(int sampleRate, int channels) {
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    want.samples = 512;
    want.callback = nullptr; // queued: read() dequeues
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts the device's format to the one asked.
    return SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
}

} // namespace

SdlCaptureSource::~SdlCaptureSource() {
    stop();
}

core::Status SdlCaptureSource::start(int sampleRate, int channels) {
    if (sampleRate <= 0 || channels < 1 || channels > 2) {
        return core::Error{kDomain, kErrorInvalidArgument, "bad capture format"};
    }
    // Starting again in the running format keeps the device and its queued audio. Another format
    // closes the old device first, so a failed reopen leaves the source closed.
    if (device_ != 0 && sampleRate == sampleRate_ && channels == channels_) return {};
    stop();
    std::string reason;
    if (!startSdlAudio(&reason)) return core::Error{kDomain, kErrorIo, "no microphone: " + reason};
    const SDL_AudioDeviceID device = openCapture(sampleRate, channels);
    if (device == 0) return core::Error{kDomain, kErrorIo, std::string("no microphone: ") + SDL_GetError()};
    device_ = device;
    sampleRate_ = sampleRate;
    channels_ = channels;
    // SDL opens devices paused; nothing is captured until this call.
    SDL_PauseAudioDevice(device, 0);
    return {};
}

void SdlCaptureSource::stop() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

size_t SdlCaptureSource::pendingBytes() const {
    return device_ != 0 ? SDL_GetQueuedAudioSize(device_) : 0;
}

void SdlCaptureSource::read(int16_t* out, size_t frames, int sampleRate, int channels) {
    const size_t frameBytes = sizeof(int16_t) * size_t(std::max(1, channels));
    const size_t wanted = frames * frameBytes;
    size_t got = 0;
    if (device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
        // Unplugged: the recording pauses with an interruption instead of waiting for audio.
        stop();
        audioDeviceLost();
    }
    if (device_ != 0 && sampleRate == sampleRate_ && channels == channels_) {
        // At 44100 Hz mono, 1024 frames want 2048 bytes, so the limit is 2048 + 22050 * 2 = 46148;
        // with 50000 queued, the oldest 3852 go.
        const size_t lagLimit = wanted + size_t(kMaxCaptureLagSeconds * sampleRate) * frameBytes;
        size_t queued = SDL_GetQueuedAudioSize(device_);
        if (queued > lagLimit) {
            std::vector<uint8_t> drop(queued - lagLimit);
            // Whole frames only: dropping half a stereo frame would swap left and right from then
            // on.
            drop.resize(drop.size() - drop.size() % frameBytes);
            (void)SDL_DequeueAudio(device_, drop.data(), Uint32(drop.size()));
        }
        got = SDL_DequeueAudio(device_, out, Uint32(wanted));
        got -= got % frameBytes;
        framesCaptured_ += got / frameBytes;
    }
    if (got < wanted) std::memset(reinterpret_cast<uint8_t*>(out) + got, 0, wanted - got);
}

bool SdlCaptureSource::captureAvailable() {
    if (!startSdlAudio()) return false;
    const SDL_AudioDeviceID device = openCapture(44100, 1);
    if (device == 0) return false;
    SDL_CloseAudioDevice(device);
    return true;
}

} // namespace media
