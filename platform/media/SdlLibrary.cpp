// SDL2 is loaded when the first SDL function is called, not when the program starts.
//
// Only the desktop window (ui::SdlWindowHost), the speakers (SdlAudioSink) and the microphone
// (SdlCaptureSource) use SDL, yet linked the usual way the library brings some twenty-five more with it
// (X11, Wayland, PulseAudio, ALSA, D-Bus, systemd and theirs), and mapping and relocating them at every
// launch is a good part of the program's start-up, headless or not. So the functions that those classes
// call are defined here, each with the declaration of SDL's own header (the compiler refuses a definition
// that differs from it), and each forwards to the library's function, looked up once on first use (dlopen
// by the library's versioned name, then dlsym; thread-safe). The window's functions live here too, beside
// the audio ones: a program links this file with both, and one definition of SDL_InitSubSystem or
// SDL_GetError serves them both. A program that links the window without this file (the UI layer's own
// tests) gets SDL from the dynamic loader as before.
//
// A function that these classes start to call needs its forwarder here. Without one the link still works:
// SDL is linked "as needed" and the missing function comes from it, but then it and its dependencies load
// at start again (bench/StartupBench counts the shared libraries a launch maps).
//
// A library that cannot be loaded is what a missing library is to the dynamic loader: the program says
// which and ends (a broken installation; there is no partial way on without it).
#include <SDL.h>

#include "platform/core/LazyLibrary.h"

namespace media::sdl_library {

core::LazyLibrary& library() {
    static core::LazyLibrary sdl("libSDL2-2.0.so.0", "SDL");
    return sdl;
}

} // namespace media::sdl_library

#define STORYAPP_SDL(function) core::forwardTo<&function>(media::sdl_library::library(), #function)

extern "C" {

// Start-up and errors
int SDL_InitSubSystem(Uint32 flags) {
    return STORYAPP_SDL(SDL_InitSubSystem)(flags);
}
const char* SDL_GetError(void) {
    return STORYAPP_SDL(SDL_GetError)();
}

// Audio devices
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes) {
    return STORYAPP_SDL(SDL_OpenAudioDevice)(device, iscapture, desired, obtained, allowed_changes);
}
void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
    STORYAPP_SDL(SDL_CloseAudioDevice)(dev);
}
void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
    STORYAPP_SDL(SDL_PauseAudioDevice)(dev, pause_on);
}
SDL_AudioStatus SDL_GetAudioDeviceStatus(SDL_AudioDeviceID dev) {
    return STORYAPP_SDL(SDL_GetAudioDeviceStatus)(dev);
}
Uint32 SDL_GetQueuedAudioSize(SDL_AudioDeviceID dev) {
    return STORYAPP_SDL(SDL_GetQueuedAudioSize)(dev);
}
Uint32 SDL_DequeueAudio(SDL_AudioDeviceID dev, void* data, Uint32 len) {
    return STORYAPP_SDL(SDL_DequeueAudio)(dev, data, len);
}

// The window and its surface
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    return STORYAPP_SDL(SDL_CreateWindow)(title, x, y, w, h, flags);
}
void SDL_DestroyWindow(SDL_Window* window) {
    STORYAPP_SDL(SDL_DestroyWindow)(window);
}
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    STORYAPP_SDL(SDL_GetWindowSize)(window, w, h);
}
void SDL_SetWindowSize(SDL_Window* window, int w, int h) {
    STORYAPP_SDL(SDL_SetWindowSize)(window, w, h);
}
int SDL_GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect) {
    return STORYAPP_SDL(SDL_GetDisplayUsableBounds)(displayIndex, rect);
}
SDL_Surface* SDL_GetWindowSurface(SDL_Window* window) {
    return STORYAPP_SDL(SDL_GetWindowSurface)(window);
}
int SDL_UpdateWindowSurface(SDL_Window* window) {
    return STORYAPP_SDL(SDL_UpdateWindowSurface)(window);
}
int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int numrects) {
    return STORYAPP_SDL(SDL_UpdateWindowSurfaceRects)(window, rects, numrects);
}
SDL_Surface* SDL_CreateRGBSurfaceWithFormatFrom(void* pixels, int width, int height, int depth, int pitch,
                                                Uint32 format) {
    return STORYAPP_SDL(SDL_CreateRGBSurfaceWithFormatFrom)(pixels, width, height, depth, pitch, format);
}
void SDL_FreeSurface(SDL_Surface* surface) {
    STORYAPP_SDL(SDL_FreeSurface)(surface);
}
int SDL_LockSurface(SDL_Surface* surface) {
    return STORYAPP_SDL(SDL_LockSurface)(surface);
}
void SDL_UnlockSurface(SDL_Surface* surface) {
    STORYAPP_SDL(SDL_UnlockSurface)(surface);
}
int SDL_SetSurfaceBlendMode(SDL_Surface* surface, SDL_BlendMode blendMode) {
    return STORYAPP_SDL(SDL_SetSurfaceBlendMode)(surface, blendMode);
}
int SDL_UpperBlit(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
    return STORYAPP_SDL(SDL_UpperBlit)(src, srcrect, dst, dstrect);
}

// Events and text input
int SDL_PollEvent(SDL_Event* event) {
    return STORYAPP_SDL(SDL_PollEvent)(event);
}
int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    return STORYAPP_SDL(SDL_WaitEventTimeout)(event, timeout);
}
// The test driver's input through the window (the tour and the crawl with --window).
int SDL_PushEvent(SDL_Event* event) {
    return STORYAPP_SDL(SDL_PushEvent)(event);
}
Uint32 SDL_GetWindowID(SDL_Window* window) {
    return STORYAPP_SDL(SDL_GetWindowID)(window);
}
void SDL_StartTextInput(void) {
    STORYAPP_SDL(SDL_StartTextInput)();
}
void SDL_StopTextInput(void) {
    STORYAPP_SDL(SDL_StopTextInput)();
}
void SDL_SetTextInputRect(const SDL_Rect* rect) {
    STORYAPP_SDL(SDL_SetTextInputRect)(rect);
}

} // extern "C"

#undef STORYAPP_SDL
