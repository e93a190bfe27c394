#include "app/shell/MWAppDelegate.h"

#include "app/community/relay/RelayWeiboSharers.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"

MWAppDelegate::~MWAppDelegate() {
    engine_.reset();
    MWIPhoneStartEngine::releaseInstance();
}

std::shared_ptr<MWIPhoneStartEngine> MWAppDelegate::currentStartEngine() {
    if (!engine_) {
        engine_ = MWIPhoneStartEngine::sharedInstance();
    }
    return engine_;
}

bool MWAppDelegate::didFinishLaunchingWithOptions(const core::Json& launchOptions) {
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->setBackgroundColor(ui::Color::whiteColor());
    ui::Application::shared().addWindow(window_);
    window_->makeKeyAndVisible();
    RelayRegisterWeiboSharers();
    return currentStartEngine()->applicationDidFinishLaunchingWithOptions(launchOptions);
}

void MWAppDelegate::willResignActive() {
    currentStartEngine()->applicationWillResignActive();
}
void MWAppDelegate::didEnterBackground() {
    currentStartEngine()->applicationDidEnterBackground();
}
void MWAppDelegate::willEnterForeground() {
    currentStartEngine()->applicationWillEnterForeground();
}
void MWAppDelegate::didBecomeActive() {
    currentStartEngine()->applicationDidBecomeActive();
}
void MWAppDelegate::willTerminate() {
    currentStartEngine()->applicationWillTerminate();
}
void MWAppDelegate::didReceiveMemoryWarning() {
    currentStartEngine()->didReceiveMemoryWarning();
}
bool MWAppDelegate::openURL(const std::string& url, const std::string& sourceApplication) {
    return currentStartEngine()->applicationOpenURL(url, sourceApplication);
}
bool MWAppDelegate::handleOpenURL(const std::string& url) {
    return currentStartEngine()->applicationHandleOpenURL(url);
}
void MWAppDelegate::didReceiveRemoteNotification(const core::Json& payload) {
    currentStartEngine()->applicationDidReceiveRemoteNotification(payload);
}
void MWAppDelegate::didReceiveLocalNotification(const core::Json& userInfo) {
    currentStartEngine()->applicationDidReceiveRemoteNotification(userInfo);
}
void MWAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) {
    currentStartEngine()->applicationdidRegisterForRemoteNotificationsWithDeviceToken(token);
}
void MWAppDelegate::remoteControlReceived(const ui::Event& event) {
    currentStartEngine()->remoteControlReceivedWithEvent(event);
}
