/*
 * Routes touches to windows, turns lifecycle changes and system messages into delegate calls and
 * notifications, and keeps the process's background tasks. A touch is hit-tested only when it
 * begins; its later phases follow the window remembered then. The lifecycle methods set the state
 * first, then call the delegate, then post the notification, so both see the new state. Alerts,
 * sheets and toasts are listed while shown so that a reset can take them down. Background tasks
 * live outside the application object, behind a mutex of their own.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/core/Clock.h"
#include "platform/core/Dates.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// The background tasks of the process: reached from any thread, created once and never destroyed.
struct BackgroundTasks {
    std::mutex mutex;
    Application::BackgroundTaskIdentifier last = Application::kInvalidBackgroundTask;
    std::map<Application::BackgroundTaskIdentifier, std::function<void()>> running;
};

BackgroundTasks& backgroundTasks() {
    static auto* tasks = new BackgroundTasks();
    return *tasks;
}

// Swaps the map into a local declared before the lock, so the handlers are destroyed, without
// being run, once the mutex is free. A destructor among their captures that called
// endBackgroundTask() under the lock would deadlock, since std::mutex is not recursive.
void forgetBackgroundTasks() {
    auto& tasks = backgroundTasks();
    decltype(tasks.running) dropped;
    {
        std::lock_guard lock(tasks.mutex);
        dropped.swap(tasks.running);
    }
    // The handlers (and what they hold) go outside the lock.
}

std::string schemeOf(const std::string& url) {
    auto pos = url.find(':');
    if (pos == std::string::npos) {
        return {};
    }
    std::string s = url.substr(0, pos);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 become where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
} // namespace

Application::Application() : schemes_{"http", "https", "mailto", "tel", "sms"} {}

core::SharedSlot<Application>& Application::slot() {
    static auto* slot = new core::SharedSlot<Application>(
        {.make = [] { return std::shared_ptr<Application>(new Application()); },
         // Alerts, sheets and toasts on screen and their overlay windows hold each other: they go off screen
         // first, or the pair outlives the application. Their delegates are not told (nothing was clicked).
         // Destroying the windows afterwards may call back into shared(), which makes the next one.
         .retire =
             [](const std::shared_ptr<Application>& old) {
                 // Moved into locals so that the loops walk lists which alertDismissed() and
                 // sheetDismissed() cannot erase from; the locals also hold each item until its
                 // discard() has returned.
                 auto alerts = std::move(old->alerts_);
                 auto sheets = std::move(old->sheets_);
                 for (const auto& a : alerts) {
                     a->discard();
                 }
                 for (const auto& s : sheets) {
                     s->discard();
                 }
                 // A toast has no delegate: its own dismissal is enough (it also cancels its timer).
                 auto toasts = old->toasts_;
                 // The loop runs over a copy, so a toastDismissed() call made meanwhile shortens
                 // toasts_ without invalidating this iteration.
                 for (const auto& t : toasts) {
                     t->dismiss();
                 }
             }});
    return *slot;
}

Application& Application::shared() {
    return *slot().get();
}

void Application::reset() {
    slot().reset();
    forgetBackgroundTasks();
}

// Returns a sorted copy, lowest level first. The stable sort keeps windows of equal level in the
// order they were added: A at 0, B at 5 and C at 0 come out as A, C, B. As a copy, it can be
// walked while windows are added or removed.
std::vector<std::shared_ptr<Window>> Application::windows() const {
    auto out = windows_;
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return out;
}

namespace {
void layoutWindows(const std::vector<std::shared_ptr<Window>>& windows) {
    for (auto& w : windows) {
        w->layoutIfNeeded();
    }
}
} // namespace

// Walks from the topmost window down, and a visible window whose hitTest() finds nothing lets the
// point through to the one below. `window` may be null and is written only on a hit.
std::shared_ptr<View> Application::viewAtPoint(Point screenPoint, std::shared_ptr<Window>* window) const {
    auto all = windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto& w = *it;
        if (w->isHidden()) {
            continue;
        }
        if (auto hit = w->hitTest(w->convertPointFromSuperview(screenPoint))) {
            if (window) {
                *window = w;
            }
            return hit;
        }
    }
    return nullptr;
}

// Returns whether the target window took the event; false also when interaction is ignored or no
// window has the touch. A press in window A that is dragged over window B keeps going to A.
bool Application::sendEvent(const TouchEvent& event) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isIgnoringInteractionEvents()) {
        return false;
    }
    std::shared_ptr<Window> target;
    if (event.phase == TouchPhase::Began) {
        // A new touch replaces one that never ended: its window is told to cancel before the new
        // target is looked up.
        if (auto previous = touchWindow_.lock()) {
            previous->cancelTouches();
        }
        // Hit testing reads frames, so pending layout has to be done first.
        layoutWindows(windows());
        if (!viewAtPoint(event.location, &target)) {
            touchWindow_.reset();
            return false;
        }
        touchWindow_ = target;
    } else {
        target = touchWindow_.lock();
        if (!target) {
            return false;
        }
        if (event.phase == TouchPhase::Ended || event.phase == TouchPhase::Cancelled) {
            // Forgotten before delivery: if handling the event calls
            // beginIgnoringInteractionEvents(), this touch, already ending, is not cancelled as
            // well. `target` keeps the window alive through the call.
            touchWindow_.reset();
        }
    }
    bool taken = target->sendEvent(event);
    layoutWindows(windows());
    return taken;
}

// Counts up, so calls can nest. The touch under way is cancelled and its window forgotten, so its
// remaining phases are dropped even if events are accepted again before it ends.
void Application::beginIgnoringInteractionEvents() {
    ++ignoring_;
    if (auto w = touchWindow_.lock()) {
        touchWindow_.reset();
        w->cancelTouches();
    }
}

// Null and already listed windows are ignored; adding a window again does not move it within its
// level.
void Application::addWindow(const std::shared_ptr<Window>& window) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
        windows_.push_back(window);
    }
}

void Application::removeWindow(const Window* window) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [window](const auto& w) { return w.get() == window; }),
                   windows_.end());
}

bool Application::canOpenURL(const std::string& url) const {
    return schemes_.count(schemeOf(url)) > 0;
}

// The scheme is stored as given but looked up in lower case, so pass it in lower case and without
// the colon.
void Application::setCanOpenScheme(const std::string& scheme, bool can) {
    if (can) {
        schemes_.insert(scheme);
    } else {
        schemes_.erase(scheme);
    }
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) {
        return false;
    }
    // Recorded before the opener runs, so the list also holds URLs that the opener then turned
    // down. With no opener set, a permitted URL counts as opened.
    openedURLs_.push_back(url);
    return !systemOpener_ || systemOpener_(url);
}

void Application::launch(const core::Json& launchOptions) {
    state_ = ApplicationState::Inactive;
    if (auto d = delegate()) {
        // Options that are not a JSON object, such as null, reach the delegate as an empty object.
        d->didFinishLaunchingWithOptions(launchOptions.is_object() ? launchOptions : core::Json::object());
    }
    becomeActive();
}

void Application::resignActive() {
    state_ = ApplicationState::Inactive;
    if (auto d = delegate()) {
        d->willResignActive();
    }
    core::NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification);
}

void Application::enterBackground() {
    // Only an active application resigns first; one already inactive goes to the background
    // without a second resign message.
    if (state_ == ApplicationState::Active) {
        resignActive();
    }
    state_ = ApplicationState::Background;
    if (auto d = delegate()) {
        d->didEnterBackground();
    }
    core::NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
}

// Stops at Inactive; becomeActive() is a separate step.
void Application::enterForeground() {
    state_ = ApplicationState::Inactive;
    if (auto d = delegate()) {
        d->willEnterForeground();
    }
    core::NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
}

void Application::becomeActive() {
    state_ = ApplicationState::Active;
    if (auto d = delegate()) {
        d->didBecomeActive();
    }
    core::NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
}

void Application::terminate() {
    if (auto d = delegate()) {
        d->willTerminate();
    }
    core::NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification);
}

void Application::receiveMemoryWarning() {
    if (auto d = delegate()) {
        d->didReceiveMemoryWarning();
    }
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
    auto d = delegate();
    return d && d->openURL(url, sourceApplication);
}

bool Application::handleLegacyOpenURL(const std::string& url) {
    auto d = delegate();
    return d && d->handleOpenURL(url);
}

void Application::receiveRemoteNotification(const core::Json& payload) {
    if (auto d = delegate()) {
        d->didReceiveRemoteNotification(payload);
    }
}

void Application::receiveLocalNotification(const core::Json& userInfo) {
    if (auto d = delegate()) {
        d->didReceiveLocalNotification(userInfo);
    }
}

void Application::registerDeviceToken(const std::vector<uint8_t>& token) {
    if (auto d = delegate()) {
        d->didRegisterForRemoteNotificationsWithDeviceToken(token);
    }
}

bool Application::sendRemoteControlEvent(const Event& event) {
    auto d = delegate();
    if (!d || !remoteControl_) {
        return false;
    }
    d->remoteControlReceived(event);
    return true;
}

// Removing the alert first keeps it listed once and moves it to the end when it is shown again.
void Application::alertShown(const std::shared_ptr<AlertView>& a) {
    alertDismissed(a.get());
    alerts_.push_back(a);
}

void Application::alertDismissed(const AlertView* a) {
    alerts_.erase(std::remove_if(alerts_.begin(), alerts_.end(), [a](const auto& x) { return x.get() == a; }),
                  alerts_.end());
}

void Application::sheetShown(const std::shared_ptr<ActionSheet>& s) {
    sheetDismissed(s.get());
    sheets_.push_back(s);
}

void Application::sheetDismissed(const ActionSheet* s) {
    sheets_.erase(std::remove_if(sheets_.begin(), sheets_.end(), [s](const auto& x) { return x.get() == s; }),
                  sheets_.end());
}

void Application::toastShown(const std::shared_ptr<Toast>& t) {
    toasts_.push_back(t);
    // Dismissal leaves the history alone, so the text stays on record after the toast has gone.
    toastHistory_.push_back(t->text());
}

void Application::toastDismissed(const Toast* t) {
    toasts_.erase(std::remove_if(toasts_.begin(), toasts_.end(), [t](const auto& x) { return x.get() == t; }),
                  toasts_.end());
}

} // namespace ui

namespace ui {

Application::BackgroundTaskIdentifier
Application::beginBackgroundTask(std::function<void()> expirationHandler) {
    auto& tasks = backgroundTasks();
    std::lock_guard lock(tasks.mutex);
    // Skips the invalid identifier and those still running: with 7 given last and 8 still running
    // after a wrap, the next is 9.
    do {
        ++tasks.last; // wraps past the invalid identifier after 2^32 tasks
    } while (tasks.last == kInvalidBackgroundTask || tasks.running.count(tasks.last) != 0);
    tasks.running.emplace(tasks.last, std::move(expirationHandler));
    return tasks.last;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    auto& tasks = backgroundTasks();
    // Declared outside the locked scope so that the handler, dropped here without being called, is
    // destroyed after the mutex is released. Unknown or already ended identifiers are ignored.
    std::function<void()> handler;
    {
        std::lock_guard lock(tasks.mutex);
        auto it = tasks.running.find(identifier);
        if (it == tasks.running.end()) return;
        handler = std::move(it->second);
        tasks.running.erase(it);
    }
}

bool Application::isBackgroundTaskRunning(BackgroundTaskIdentifier identifier) {
    auto& tasks = backgroundTasks();
    std::lock_guard lock(tasks.mutex);
    return tasks.running.count(identifier) != 0;
}

size_t Application::runningBackgroundTaskCount() {
    auto& tasks = backgroundTasks();
    std::lock_guard lock(tasks.mutex);
    return tasks.running.size();
}

// Empties the map before calling the handlers, with the lock released. A handler may therefore
// call endBackgroundTask() on its own identifier, which finds nothing and returns, and a task it
// begins stays running instead of expiring in this pass.
void Application::expireBackgroundTasks() {
    auto& tasks = backgroundTasks();
    decltype(tasks.running) expiring;
    {
        std::lock_guard lock(tasks.mutex);
        expiring.swap(tasks.running);
    }
    for (auto& [identifier, handler] : expiring) {
        if (handler) handler();
    }
}

std::string Application::statusBarTime() {
    // Every frame of the window draws the bar (an animation's too): the text is made when the minute or
    // the zone changes, not with a new date formatter each frame.
    struct Shown {
        std::mutex mutex;
        int64_t minute = 0;
        std::string zone;
        std::string text;
    };
    static auto& shown = *new Shown; // never destroyed: frames may be drawn until the process ends
    // Read before the clock is read again for the text. If the minute turns in between, the text
    // is stored under the older minute and the next call makes it anew.
    const int64_t minute = statusBarMinute();
    const core::TimeZone zone = core::TimeZone::defaultZone();
    std::lock_guard lock(shown.mutex);
    if (shown.text.empty() || shown.minute != minute || shown.zone != zone.name()) {
        shown.text = core::formatDate(core::Clock::current(), "HH:mm", zone);
        shown.minute = minute;
        shown.zone = zone.name();
    }
    return shown.text;
}

int64_t Application::statusBarMinute() {
    // Zones differ from UTC by whole minutes (the ones in use), so the local minute turns with this one.
    return static_cast<int64_t>(std::floor(core::Clock::current() / 60));
}

} // namespace ui
