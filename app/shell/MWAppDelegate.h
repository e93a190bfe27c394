#pragma once
// MWAppDelegate: the application delegate. It owns the window and forwards every application callback to
// the start-up engine (currentStartEngine, MWIPhoneStartEngine::sharedInstance() on first use).
//
// Thread contract: main thread.
#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

class MWIPhoneStartEngine;

class MWAppDelegate : public ui::ApplicationDelegate {
public:
    ~MWAppDelegate() override;
    const std::shared_ptr<ui::Window>& window() const { return window_; }
    std::shared_ptr<MWIPhoneStartEngine> currentStartEngine();

    bool didFinishLaunchingWithOptions(const core::Json& launchOptions) override;
    void willResignActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void didBecomeActive() override;
    void willTerminate() override;
    void didReceiveMemoryWarning() override;
    bool openURL(const std::string& url, const std::string& sourceApplication) override;
    bool handleOpenURL(const std::string& url) override;
    void didReceiveRemoteNotification(const core::Json& payload) override;
    void didReceiveLocalNotification(const core::Json& userInfo) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) override;
    void remoteControlReceived(const ui::Event& event) override;

private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<MWIPhoneStartEngine> engine_;
};
