#pragma once
// Test support for the recording screens: the recording engines' home (stores, a tone as the microphone,
// fresh recorder and music manager) with a key window whose root is a navigation controller, and helpers
// that drive the screens as a person would on the manual clock.
#include <gtest/gtest.h>

#include <memory>

#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWShowAllDownloaAlert.h"
#include "app/recording/RecordingTestSupport.h"
#include "app/recording/screens/MWNewRecordComfirmPlayView.h"
#include "app/recording/screens/MWRecordController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

class RecordingScreensTest : public RecordingTestHome {
protected:
    void SetUp() override {
        RecordingTestHome::SetUp();
        window_ = std::make_shared<ui::Window>();
        nav_ = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
        MWNewRecordComfirmPlayView::setAfterSaveScreenMaker({});
    }
    void TearDown() override {
        while (auto alert = ui::Application::shared().topAlert())
            alert->dismissWithClickedButtonIndex(-1, false);
        if (auto confirm = std::dynamic_pointer_cast<MWNewRecordComfirmPlayView>(nav_->topViewController())) {
            confirm->stopStory();
        }
        nav_->popToRootViewController(false);
        core::RunLoop::main()->runUntilIdle();
        nav_.reset();
        window_.reset();
        advance(3.0); // a toast still showing hides and lets its view go
        MWDownLoadAlertView::destroySharedAlertView();
        MWShowAllDownloaAlert::destroySharedInstance();
        RecordingTestHome::TearDown();
    }

    // Pushes a recording screen and lets it appear.
    std::shared_ptr<MWRecordController> openRecordScreen(int32_t gameID = 0) {
        auto screen = std::make_shared<MWRecordController>();
        screen->setGameID(gameID);
        nav_->pushViewController(screen, false);
        core::RunLoop::main()->runUntilIdle();
        return screen;
    }
    // A new recording screen that has been recording for `seconds`.
    std::shared_ptr<MWRecordController> recordingFor(double seconds) {
        auto screen = openRecordScreen();
        ui::TestDriver::tap(screen->recordBtn());
        advance(seconds);
        return screen;
    }
    static void advance(double seconds) { ui::TestDriver::advance(seconds); }
    std::shared_ptr<MWNewRecordComfirmPlayView> confirmScreen() const {
        return std::dynamic_pointer_cast<MWNewRecordComfirmPlayView>(nav_->topViewController());
    }
    // Records `seconds` on the recording screen and finishes with the button: the confirm screen.
    std::shared_ptr<MWNewRecordComfirmPlayView> recordAndConfirm(double seconds) {
        auto screen = recordingFor(seconds);
        ui::TestDriver::tap(screen->recordBtn());
        core::RunLoop::main()->runUntilIdle();
        auto confirm = confirmScreen();
        EXPECT_TRUE(confirm);
        return confirm;
    }
    static std::shared_ptr<ui::AlertView> topAlert() { return ui::Application::shared().topAlert(); }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> nav_;
};
