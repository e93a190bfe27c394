#pragma once
// The application object: its windows and key window, the addresses it was asked to open, the icon badge,
// the status bar, the idle timer, the life-cycle state, and the alerts, action sheets and toasts on screen
// (recorded so that tests can find and click them).
//
// The program makes one with shared(); tests call Application::reset() between cases. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TouchEvent.h"

namespace core {
template <typename T> class SharedSlot;
} // namespace core

namespace ui {

class AlertView;
class ActionSheet;
class Toast;
class View;
class Window;

enum class StatusBarStyle { Default, LightContent, BlackTranslucent, BlackOpaque };

// Posted on the default notification centre (no object) after the delegate's call of the same moment:
// resignActive(), enterBackground(), enterForeground(), becomeActive() (launch() included) and terminate().
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
enum class ApplicationState { Active, Inactive, Background };

// An event the application hands to its delegate outside touches: remote-control events (type 2) carry the
// subtype of the media key (100 play, 101 pause, 102 stop, 103 toggle, 104 next, 105 previous).
inline constexpr int kEventTypeRemoteControl = 2;
struct Event {
    int type = 0;
    int subtype = 0;
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching() { return true; }
    // The launch options (an object; "remoteNotification" holds the payload of a push that launched the
    // application). By default the plain form above.
    virtual bool didFinishLaunchingWithOptions(const core::Json& launchOptions) {
        (void)launchOptions;
        return didFinishLaunching();
    }
    virtual void didReceiveRemoteNotification(const core::Json& payload) { (void)payload; }
    virtual void didReceiveLocalNotification(const core::Json& userInfo) { (void)userInfo; }
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) {
        (void)token;
    }
    virtual void remoteControlReceived(const Event& event) { (void)event; }
    // The older URL callback, without the source application.
    virtual bool handleOpenURL(const std::string& url) {
        (void)url;
        return false;
    }
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didBecomeActive() {}
    virtual void willTerminate() {}
    virtual void didReceiveMemoryWarning() {}
    virtual bool openURL(const std::string& url, const std::string& sourceApplication) {
        (void)url;
        (void)sourceApplication;
        return false;
    }
};

class Application {
public:
    static Application& shared();
    // Drops windows, alerts, toasts and recorded state (tests, between cases). Alerts, action sheets and
    // toasts still on screen are taken off it first, without telling their delegates.
    static void reset();

    void setDelegate(std::weak_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }

    // Windows, back to front (by level, then order shown).
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void addWindow(const std::shared_ptr<Window>& window);
    void removeWindow(const Window* window);
    void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

    // Addresses are recorded, and handed to the system opener when one is set (the desktop's, in the
    // window); answers whether a handler exists for the scheme (http, https, mailto, tel and sms by
    // default, plus those registered with setCanOpenScheme) and, with a system opener, whether it took the
    // address.
    bool openURL(const std::string& url);
    // The opener that takes addresses out of the app (none by default: headless runs and tests only
    // record them). It answers whether the address was handed on.
    using SystemOpener = std::function<bool(const std::string& url)>;
    void setSystemOpener(SystemOpener opener) { systemOpener_ = std::move(opener); }
    bool canOpenURL(const std::string& url) const;
    void setCanOpenScheme(const std::string& scheme, bool can);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false) {
        (void)animated;
        statusBarHidden_ = hidden;
    }
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle s, bool animated = false) {
        (void)animated;
        statusBarStyle_ = s;
    }
    Rect statusBarFrame() const { return statusBarHidden_ ? Rect() : Rect(0, 0, 320, 20); }
    // The status bar's clock: the local time of core::Clock as "HH:mm" (24-hour, the default time zone).
    static std::string statusBarTime();
    // The minute the status bar's clock shows (whole minutes of core::Clock since the epoch): a window
    // that keeps its picture draws the bar again when it changes.
    static int64_t statusBarMinute();
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool d) { idleTimerDisabled_ = d; }
    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkActivity_ = v; }
    void beginReceivingRemoteControlEvents() { remoteControl_ = true; }
    void endReceivingRemoteControlEvents() { remoteControl_ = false; }
    bool isReceivingRemoteControlEvents() const { return remoteControl_; }
    // Push registration, recorded: the notification types asked for (badge, sound, alert bits).
    void registerForRemoteNotificationTypes(unsigned types) { remoteNotificationTypes_ = types; }
    unsigned registeredRemoteNotificationTypes() const { return remoteNotificationTypes_; }
    // Touches. A sequence goes to the frontmost shown window with a view under the point where it began
    // (windows by level, then order shown), which routes it (Window::sendEvent); the rest of the sequence
    // follows it there. Answers what the window answers; false when no window takes it or while
    // interaction events are ignored (beginning to ignore cancels a touch in progress). Every window is
    // laid out before a sequence begins and after each event, so that the tree a person sees is the one hit.
    bool sendEvent(const TouchEvent& event);
    // The view a touch at this screen point would land on, and its window (nullptr: none).
    std::shared_ptr<View> viewAtPoint(Point screenPoint, std::shared_ptr<Window>* window = nullptr) const;

    // Keys: what a keyboard types (the desktop window's keys, the command mode's `type`). They go to the
    // window in front that takes keys: the frontmost shown alert or action sheet (their overlay windows stand
    // above the app's and are never key, so a field in a dialog is typed into while the screen under it
    // keeps its own focus), else the key window; toasts and other windows take none. An alert or sheet in
    // front without a field takes the keys too, so typing never lands in a field hidden under it.
    std::shared_ptr<Window> keyInputWindow() const;
    // That window's first responder when it is a text field or an editable text view (nullptr: none).
    std::shared_ptr<View> textInputResponder() const;
    // Typed text, inserted at the end of the text responder's text (through its delegate's checks, with
    // its change events). Answers whether it was taken.
    bool sendText(const std::string& text);
    // Backspace deletes the last whole character; Return presses a field's return key, or starts a new
    // line in a text view. Answers whether a text responder was there to take it.
    enum class Key { Backspace, Return };
    bool sendKey(Key key);

    // While ignoring, touches reach nothing.
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents() {
        if (ignoring_ > 0) {
            --ignoring_;
        }
    }
    bool isIgnoringInteractionEvents() const { return ignoring_ > 0; }

    // Life cycle, driven by the program or a test; each calls the delegate.
    ApplicationState applicationState() const { return state_; }
    void launch(const core::Json& launchOptions = nullptr);
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    void receiveMemoryWarning();
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = {});
    // The older URL callback (delegate handleOpenURL).
    bool handleLegacyOpenURL(const std::string& url);
    // Pushes and remote control, driven by the program or a test.
    void receiveRemoteNotification(const core::Json& payload);
    void receiveLocalNotification(const core::Json& userInfo);
    void registerDeviceToken(const std::vector<uint8_t>& token);
    // Delivered only while the application receives remote-control events; answers whether it was.
    bool sendRemoteControlEvent(const Event& event);

    // Background tasks: work that asks for time to finish should the application leave the foreground.
    // begin answers a new identifier (never kInvalidBackgroundTask) and keeps the expiry handler until the
    // task is ended; ending an unknown or already ended identifier does nothing. The desktop never
    // suspends the process, so a handler runs only when expireBackgroundTasks() asks (tests, the driver):
    // on the calling thread, outside every lock, each task's handler once, and the task then counts as
    // ended. begin and end may be called from any thread (players call them from their feeding threads);
    // the tasks live outside the application object, so they are safe while it is being replaced, and
    // reset() forgets them without running their handlers.
    using BackgroundTaskIdentifier = uint32_t;
    static constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;
    static BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler);
    static void endBackgroundTask(BackgroundTaskIdentifier identifier);
    static bool isBackgroundTaskRunning(BackgroundTaskIdentifier identifier);
    static size_t runningBackgroundTaskCount();
    static void expireBackgroundTasks();

    // Alerts, sheets and toasts on screen (front last).
    const std::vector<std::shared_ptr<AlertView>>& visibleAlerts() const { return alerts_; }
    std::shared_ptr<AlertView> topAlert() const { return alerts_.empty() ? nullptr : alerts_.back(); }
    const std::vector<std::shared_ptr<ActionSheet>>& visibleActionSheets() const { return sheets_; }
    const std::vector<std::shared_ptr<Toast>>& visibleToasts() const { return toasts_; }
    // Every toast text shown since the last reset, oldest first.
    const std::vector<std::string>& toastHistory() const { return toastHistory_; }

    // Used by AlertView, ActionSheet and Toast.
    void alertShown(const std::shared_ptr<AlertView>& a);
    void alertDismissed(const AlertView* a);
    void sheetShown(const std::shared_ptr<ActionSheet>& s);
    void sheetDismissed(const ActionSheet* s);
    void toastShown(const std::shared_ptr<Toast>& t);
    void toastDismissed(const Toast* t);

private:
    Application();
    static core::SharedSlot<Application>& slot();
    std::weak_ptr<ApplicationDelegate> delegate_;
    std::vector<std::shared_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    std::vector<std::string> openedURLs_;
    SystemOpener systemOpener_;
    std::set<std::string> schemes_;
    int badge_ = 0;
    bool statusBarHidden_ = false;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool idleTimerDisabled_ = false;
    bool networkActivity_ = false;
    bool remoteControl_ = false;
    unsigned remoteNotificationTypes_ = 0;
    int ignoring_ = 0;
    std::weak_ptr<Window> touchWindow_;
    ApplicationState state_ = ApplicationState::Inactive;
    std::vector<std::shared_ptr<AlertView>> alerts_;
    std::vector<std::shared_ptr<ActionSheet>> sheets_;
    std::vector<std::shared_ptr<Toast>> toasts_;
    std::vector<std::string> toastHistory_;
};

} // namespace ui
