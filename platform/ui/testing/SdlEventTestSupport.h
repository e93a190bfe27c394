#pragma once
// SDL events put into SDL's queue as a person's mouse and keyboard would, for tests of the desktop window
// (SdlWindowHost) opened at scale 2: points are screen points, sent in the window's own pixels. The window
// handles them at its next processEvents().
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/ui/Geometry.h"
#include "platform/ui/SdlWindowHost.h"

namespace ui::sdl_test {

// SDL's dummy video driver, which needs no display: set from a suite's set-up, before SDL starts.
inline void useDummyVideo() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

// The desktop window opened and sized in pixels (640 x 960 is the phone's screen at scale 2, whatever size
// the dummy display opened it at), with SDL's queue emptied of what the opening put there; null, and a
// failure recorded, when it cannot open.
inline std::unique_ptr<SdlWindowHost> openWindow(const char* title, int width, int height) {
    auto opened = SdlWindowHost::open(title);
    if (!opened.ok()) {
        ADD_FAILURE() << opened.error().describe();
        return nullptr;
    }
    auto host = std::move(*opened);
    SDL_SetWindowSize(host->sdlWindow(), width, height);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return host;
}

inline void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

inline void pushButton(Uint32 type, Point p) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = int(p.x * 2);
    e.button.y = int(p.y * 2);
    push(e);
}

// A move with the left button held.
inline void pushMotion(Point p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(p.x * 2);
    e.motion.y = int(p.y * 2);
    e.motion.state = SDL_BUTTON_LMASK;
    push(e);
}

// Text as a keyboard or an input method commits it.
inline void pushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    push(e);
}

inline void pushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    push(e);
}

} // namespace ui::sdl_test
