#pragma once
// A screen's fixture with the desktop window open over SDL's dummy video driver (no display is needed), so
// that the screen meets the phone's keyboard (SdlWindowHost::kKeyboardHeight) as the window announces it
// (SdlWindowHost::updateTextInput()).
//
//     class CommentKeyboardTest : public ui::KeyboardWindowTest<CommentPageTest> {};
//
// Base is the screen's fixture (anything with advance(seconds), such as ui::UiTest): its suite set-up and
// set-up run first, then the window opens and the clock moves on half a second; the window closes before
// Base's tear-down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/ui/SdlWindowHost.h"

namespace ui {

template <typename Base> class KeyboardWindowTest : public Base {
protected:
    static void SetUpTestSuite() {
        Base::SetUpTestSuite();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    void SetUp() override {
        Base::SetUp();
        auto opened = SdlWindowHost::open("test");
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        host = std::move(*opened);
        host->setKeyboardHeight(SdlWindowHost::kKeyboardHeight);
        this->advance(0.5);
    }
    void TearDown() override {
        host.reset();
        Base::TearDown();
    }

    std::unique_ptr<SdlWindowHost> host;
};

} // namespace ui
