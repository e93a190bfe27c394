#include "platform/media/SdlAudioSink.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/media/AudioFormat.h"
#include "platform/media/SdlAudio.h"

namespace media {

namespace {

// The buffer between the queue and the device: a fifth of a second, enough to ride over the queue's
// decoding of its next buffer while keeping a pause quick to hear.
constexpr double kRingSeconds = 0.2;

} // namespace

SdlAudioSink::SdlAudioSink() = default;

SdlAudioSink::~SdlAudioSink() {
    closeDevice();
}

core::Status SdlAudioSink::open(int sampleRate, int channels) {
    if (sampleRate <= 0 || channels < 1 || channels > 8) {
        return core::Error{kDomain, kErrorInvalidArgument, "bad output format"};
    }
    closeDevice();
    (void)fallback_.open(sampleRate, channels);
    sampleRate_ = sampleRate;
    channels_ = channels;
    seenGeneration_ = audioDeviceGeneration();
    return openDeviceLocked(sampleRate, channels);
}

core::Status SdlAudioSink::openDeviceLocked(int sampleRate, int channels) {
    std::string reason;
    if (!startSdlAudio(&reason)) {
        return core::Error{kDomain, kErrorIo, "no audio output: " + reason};
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ring_.assign(size_t(std::max(1.0, sampleRate * kRingSeconds)) * size_t(channels), 0);
        head_ = 0;
        size_ = 0;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    want.samples = 1024;
    want.callback = &SdlAudioSink::fillCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our format to the device's.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        return core::Error{kDomain, kErrorIo, std::string("no audio output: ") + SDL_GetError()};
    }
    device_ = device;
    SDL_PauseAudioDevice(device, 0);
    return {};
}

void SdlAudioSink::closeDevice() {
    const SDL_AudioDeviceID device = device_.exchange(0);
    // Waits for a running callback to return: never with mutex_ held (the callback takes it).
    if (device != 0) SDL_CloseAudioDevice(device);
    drained_.notify_all();
}

void SdlAudioSink::close() {
    closeDevice();
}

void SdlAudioSink::interrupt() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++interrupts_;
    }
    drained_.notify_all();
}

core::Status SdlAudioSink::write(const int16_t* samples, size_t frames) {
    framesWritten_ += frames;
    if (!hasDevice() && sampleRate_ > 0 && audioDeviceGeneration() != seenGeneration_) {
        // A device came back since ours went: try it (the queue keeps its format, so it will not reopen).
        seenGeneration_ = audioDeviceGeneration();
        (void)openDeviceLocked(sampleRate_, channels_);
    }
    if (!hasDevice()) {
        (void)fallback_.write(samples, frames);
        return core::Error{kDomain, kErrorIo, "no audio output device"};
    }
    const size_t channels = size_t(std::max(1, channels_));
    size_t left = frames * channels;
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t interrupts = interrupts_;
    // Half the ring at a time: fewer, larger hand-overs, with a tenth of a second still queued to play.
    const size_t half = std::max(channels, (ring_.size() / 2) / channels * channels);
    while (left > 0) {
        wantRoom_ = std::min(left, half);
        const bool room = drained_.wait_for(lock, stallTime_, [&] {
            return ring_.size() - size_ >= wantRoom_ || !hasDevice() || interrupts_ != interrupts;
        });
        wantRoom_ = 0;
        if (interrupts_ != interrupts) {
            return core::Error{kDomain, kErrorState, "interrupted: the queue stopped"};
        }
        if (!hasDevice()) break;
        if (!room) {
            lock.unlock();
            deviceLost();
            return core::Error{kDomain, kErrorTimedOut, "the audio output device stopped taking samples"};
        }
        // Whole frames only, so that a lost device never leaves half a frame in the ring.
        size_t take = std::min(left, ring_.size() - size_);
        take -= take % channels;
        for (size_t i = 0; i < take; ++i) {
            ring_[(head_ + size_ + i) % ring_.size()] = *samples++;
        }
        size_ += take;
        left -= take;
    }
    if (left > 0) {
        lock.unlock();
        (void)fallback_.write(samples, left / channels);
        return core::Error{kDomain, kErrorIo, "the audio output device closed"};
    }
    return {};
}

void SdlAudioSink::fillCallback(void* userdata, uint8_t* stream, int len) {
    static_cast<SdlAudioSink*>(userdata)->fill(stream, len);
}

void SdlAudioSink::fill(uint8_t* stream, int len) {
    const size_t wanted = size_t(std::max(0, len)) / sizeof(int16_t);
    auto* out = reinterpret_cast<int16_t*>(stream);
    size_t taken = 0;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        taken = std::min(wanted, size_);
        for (size_t i = 0; i < taken; ++i) {
            out[i] = ring_[(head_ + i) % ring_.size()];
        }
        if (!ring_.empty()) head_ = (head_ + taken) % ring_.size();
        size_ -= taken;
        wake = wantRoom_ > 0 && ring_.size() - size_ >= wantRoom_;
    }
    // An empty ring plays silence (the queue was paused or is late).
    if (taken < wanted) std::memset(out + taken, 0, (wanted - taken) * sizeof(int16_t));
    if (channels_ > 0) framesPlayed_ += taken / size_t(channels_);
    if (wake) drained_.notify_all();
}

void SdlAudioSink::deviceLost() {
    core::Log::write(core::LogLevel::Warning, "audio", "the audio output device stopped; playback pauses");
    closeDevice();
    seenGeneration_ = audioDeviceGeneration();
    audioDeviceLost();
}

void SdlAudioSink::installAsDefaultOutput() {
    setDefaultSinkFactory([] { return std::make_shared<SdlAudioSink>(); });
}

bool SdlAudioSink::outputAvailable() {
    if (!startSdlAudio()) return false;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    SDL_CloseAudioDevice(device);
    return true;
}

} // namespace media
