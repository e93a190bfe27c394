#include "platform/media/SdlAudio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioSession.h"

namespace media {

namespace {

std::atomic<uint64_t> gAudioDeviceGeneration{0};
// Whether a lost device began the session's interruption (audioDeviceAdded ends only that one).
std::atomic<bool> gInterruptedByLostDevice{false};

constexpr const char* kSoundLibraryLogTag = "sound";

// ALSA (which SDL loads) prints every failed probe of a device to standard error, eight lines each time a
// device opens on a machine without one. Its messages go to our log instead: the first as a warning, the
// rest at debug level.
std::atomic<bool> gSoundLibraryWarned{false};

extern "C" void soundLibraryError(const char* file, int line, const char* function, int err, const char* fmt,
                                  ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
    va_end(args);
    (void)file;
    (void)line;
    const std::string message = std::string(function ? function : "?") + ": " + text +
                                (err != 0 ? " (error " + std::to_string(err) + ")" : std::string());
    if (!gSoundLibraryWarned.exchange(true)) {
        LOG_WARN(kSoundLibraryLogTag, message << " (further messages of the sound library at debug level)");
    } else {
        LOG_DEBUG(kSoundLibraryLogTag, message);
    }
}

void routeSoundLibraryErrors() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // The library stays loaded for the process (SDL uses the same one); absent, there is nothing to route.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&soundLibraryError);
    }
}

} // namespace

bool startSdlAudio(std::string* error) {
    // Never destroyed: a sink opened while the process exits still asks.
    static auto& mutex = *new std::mutex;
    static bool started = false;
    static auto& failure = *new std::string;
    std::lock_guard<std::mutex> lock(mutex);
    if (!started && failure.empty()) {
        routeSoundLibraryErrors();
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
