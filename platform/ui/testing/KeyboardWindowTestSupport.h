#pragma once
// A screen's fixture with the desktop window open over SDL's dummy video driver (no display is needed), so
// that the screen meets the phone's keyboard (SdlWindowHost::kKeyboardHeight) as the window announces it
// (SdlWindowHost::updateTextInput()).
//
//     class CommentKeyboardTest : public ui::KeyboardWindowTest<CommentPageTest> {};
//
// Base is the screen's fixture (anything with advance(seconds), such as ui::UiTest): its suite set-up and
// set-up run first, then the window opens (at scale 2: 640 x 960 pixels) and the clock moves on half a
// second; the window closes before Base's tear-down. The fixture's mouse and keyboard put SDL events into
// SDL's queue and let the window handle them, as a person's would be: click, drag, typeText, pressKey (points
// are screen points).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/View.h"
#include "platform/ui/testing/SdlEventTestSupport.h"

namespace ui {

template <typename Base> class KeyboardWindowTest : public Base {
protected:
    static void SetUpTestSuite() {
        Base::SetUpTestSuite();
        sdl_test::useDummyVideo();
    }
    void SetUp() override {
        Base::SetUp();
        host = sdl_test::openWindow("test", 640, 960);
        ASSERT_TRUE(host);
        host->setKeyboardHeight(SdlWindowHost::kKeyboardHeight);
        this->advance(0.5);
    }
    void TearDown() override {
        host.reset();
        Base::TearDown();
    }

    // The centre of a view on the screen.
    static Point centreOf(const View& view) {
        const Rect r = view.convertRect(view.bounds(), nullptr);
        return {r.midX(), r.midY()};
    }
    // The left button pressed and released at a point a tenth of a second later.
    void click(Point p) {
        sdl_test::pushButton(SDL_MOUSEBUTTONDOWN, p);
        host->processEvents();
        this->advance(0.1);
        sdl_test::pushButton(SDL_MOUSEBUTTONUP, p);
        host->processEvents();
        host->updateTextInput();
    }
    // The left button pressed at `from`, moved to `to` in ten steps over a quarter of a second, released.
    void drag(Point from, Point to) {
        sdl_test::pushButton(SDL_MOUSEBUTTONDOWN, from);
        host->processEvents();
        for (int step = 1; step <= 10; ++step) {
            this->advance(0.025);
            sdl_test::pushMotion(
                {from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10});
            host->processEvents();
        }
        sdl_test::pushButton(SDL_MOUSEBUTTONUP, to);
        host->processEvents();
    }
    // Text as a keyboard or an input method commits it.
    void typeText(const std::string& text) {
        sdl_test::pushText(text.c_str());
        host->processEvents();
    }
    void pressKey(SDL_Keycode key) {
        sdl_test::pushKey(key);
        host->processEvents();
    }

    std::unique_ptr<SdlWindowHost> host;
};

} // namespace ui
