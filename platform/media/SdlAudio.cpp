#include "platform/media/SdlAudio.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

#include "platform/core/RunLoop.h"
#include "platform/media/AudioSession.h"

namespace media {

namespace {

std::atomic<uint64_t> gAudioDeviceGeneration{0};
// Whether a lost device began the session's interruption (audioDeviceAdded ends only that one).
std::atomic<bool> gInterruptedByLostDevice{false};

} // namespace

bool startSdlAudio(std::string* error) {
    static std::mutex mutex;
    static bool started = false;
    static std::string failure;
    std::lock_guard<std::mutex> lock(mutex);
    if (!started && failure.empty()) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            started = true;
        } else {
            failure = SDL_GetError();
            if (failure.empty()) failure = "SDL audio did not start";
        }
    }
    if (!started && error) *error = failure;
    return started;
}

void audioDeviceLost() {
    if (!gInterruptedByLostDevice.exchange(true)) {
        core::RunLoop::main()->post([] { AudioSession::sharedInstance()->beginInterruption(); });
    }
}

void audioDeviceAdded() {
    ++gAudioDeviceGeneration;
    if (gInterruptedByLostDevice.exchange(false)) {
        core::RunLoop::main()->post([] { AudioSession::sharedInstance()->endInterruption(); });
    }
}

uint64_t audioDeviceGeneration() {
    return gAudioDeviceGeneration.load();
}

} // namespace media
