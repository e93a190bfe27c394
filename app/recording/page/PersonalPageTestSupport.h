#pragma once
// The recordings page on the screen for the upload tests: the page as the root of a navigation controller
// on the key window, and its orderly close (alerts dismissed, the work queue idle, toasts hidden).
#include <memory>

#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

class PersonalPageTestHome : public UploadTestHome {
protected:
    // Shows the page; a test installs the hooks its taps need first.
    void showPage() {
        window_ = std::make_shared<ui::Window>();
        page_ = std::make_shared<MWPersonalViewController>();
        nav_ = ui::NavigationController::create(page_);
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
        core::RunLoop::main()->runUntilIdle();
    }
    void closePage() {
        while (auto alert = ui::Application::shared().topAlert())
            alert->dismissWithClickedButtonIndex(-1, false);
        waitForIdleQueue();
        page_.reset();
        nav_.reset();
        window_.reset();
        ui::TestDriver::advance(3.0); // toasts hide
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> nav_;
    std::shared_ptr<MWPersonalViewController> page_;
};
