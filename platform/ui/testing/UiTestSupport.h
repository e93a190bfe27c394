#pragma once
// Test fixture for view-tree tests: a manual clock, a fresh Application and a key window of the screen's
// size, emptied of pending main-loop work afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace ui {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::reset();
        window = std::make_shared<Window>();
        window->setBackgroundColor(Color::whiteColor());
    }
    void TearDown() override {
        core::RunLoop::main()->runUntilIdle();
        window.reset();
        Application::reset();
        core::RunLoop::main()->runUntilIdle();
    }
    void advance(double seconds) { TestDriver::advance(seconds); }

    core::ManualClockScope clock;
    std::shared_ptr<Window> window;
};

} // namespace ui
