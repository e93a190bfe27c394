/*
 * Drives the running application as a person would, with touches, typing and keys, and finds views
 * by the text they show. Touch actions check their target, then go through gesture() and send(),
 * which either calls the application directly or, once setWindowHost() has given a window, puts
 * SDL events in its queue and has them handled at once. Typing and keys split between the same two
 * routes, while alert buttons, sheet buttons and row deletion call their objects directly. The
 * window pointer, the last failure text and the event time line are shared by all calls, so
 * lastFailure() must be read before the next action. Time moves only through advance(); gestures
 * carry their durations in timestamps alone.
 */
#include "platform/ui/testing/TestDriver.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

void layoutWindows() {
    for (auto& w : Application::shared().windows()) {
        w->layoutIfNeeded();
    }
}

// Goes parent first, then subviews in order, so an outer view comes before the inner ones in each
// search result. A hidden or nearly clear view is dropped with everything below it, when only
// visible views are wanted.
void collect(const ViewPtr& v, bool visibleOnly, std::vector<ViewPtr>& out) {
    if (visibleOnly && (v->isHidden() || v->alpha() < 0.01)) {
        return;
    }
    out.push_back(v);
    for (auto& sub : v->subviews()) {
        collect(sub, visibleOnly, out);
    }
}

// The box of the text the view draws itself, when it draws `text` so (View::ownTexts).
std::optional<Rect> ownTextBox(const View& view, const std::string& text) {
    for (const ViewText& t : view.ownTexts()) {
        if (t.text == text) {
            return t.box;
        }
    }
    return std::nullopt;
}

// The match is the whole text, not a part of it, against either the text the view answers to or
// one it draws itself.
bool showsText(const ViewPtr& v, const std::string& text) {
    return TestDriver::textOf(*v) == text || ownTextBox(*v, text);
}

// The driver's own time line for the events it makes: the clock's time, never earlier than the last event
// (the clock does not move while a gesture is made, so a press's duration lives only in the timestamps).
double eventTime(double after = 0) {
    // The value lives as long as the process, so a clock that is later set back does not take
    // event times back with it. With the clock at 5, a press of 0.25 seconds ends at 5.25, and the
    // next gesture then starts at 5.25 although the clock still says 5.
    static double last = 0;
    double now = std::max(core::Clock::current(), last);
    last = now + after;
    return last;
}

SdlWindowHost* gWindowHost = nullptr;

std::string& failureText() {
    static std::string text;
    return text;
}

// Returns false so that a caller can record the reason and give up in one expression, as in
// "return fail(...)" or "done || fail(...)".
bool fail(std::string why) {
    failureText() = std::move(why);
    return false;
}

std::string pointText(Point p) {
    char text[48];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", p.x, p.y);
    return text;
}

// A view as a failure names it: its class, what it shows, and its frame on the screen.
std::string describe(const View& view) {
    std::string out = classNameOf(typeid(view));
    if (auto text = TestDriver::textOf(view); text && !text->empty()) out += " \"" + *text + "\"";
    const Rect r = view.convertRect(view.bounds(), nullptr);
    char frame[80];
    std::snprintf(frame, sizeof frame, " [%.0f,%.0f %.0fx%.0f]", r.x(), r.y(), r.width(), r.height());
    return out + frame;
}

// One SDL event handed to the window host, which handles it at once (with what its queue held before);
// answers whether the application took it.
bool pushToHost(SDL_Event event) {
    // SDL answers 1 only for an event it queued; 0 means an event filter dropped it and a negative
    // number is an error.
    if (SDL_PushEvent(&event) != 1)
        return fail(std::string("SDL's event queue refused the event: ") + SDL_GetError());
    gWindowHost->processEvents();
    return gWindowHost->lastInputTaken() || fail("the application did not take the event");
}

// A touch as the window's mouse makes it: the left button down, moved while held, up, at the window's
// pixel for the point. A finger stays on the glass: points are kept inside the screen.
bool sendThroughHost(TouchPhase phase, Point screenPoint, double timestamp) {
    const Rect screen = Screen::main().bounds();
    // The right and bottom edges are not part of the screen, so the limit is half a point short of
    // them: on a screen 320 wide, x is held between 0 and 319.5.
    const Point p{std::clamp(screenPoint.x, 0.0, screen.width() - 0.5),
                  std::clamp(screenPoint.y, 0.0, screen.height() - 0.5)};
    const auto at = gWindowHost->windowPoint(p);
    if (!at) return fail(pointText(p) + " is off the screen");
    SDL_Event event{};
    // SDL's mouse events carry whole pixels, so the point is rounded to the nearest one rather
    // than cut down.
    const int x = static_cast<int>(std::lround(at->x));
    const int y = static_cast<int>(std::lround(at->y));
    const Uint32 windowId = SDL_GetWindowID(gWindowHost->sdlWindow());
    switch (phase) {
    case TouchPhase::Began:
    case TouchPhase::Ended:
        event.type = phase == TouchPhase::Began ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = phase == TouchPhase::Began ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        break;
    case TouchPhase::Moved:
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId;
        event.motion.state = SDL_BUTTON_LMASK;
        event.motion.x = x;
        event.motion.y = y;
        break;
    default:
        // Other phases, such as a cancelled touch, are refused before anything reaches the queue.
        return fail("a mouse makes no such touch");
    }
    // The time has to be set before the push, since the event is handled inside pushToHost(), and
    // it is cleared afterwards whether or not the event was taken, so it does not carry over to
    // later input.
    gWindowHost->setInputTime(timestamp);
    const bool taken = pushToHost(event);
    gWindowHost->setInputTime(std::nullopt);
    return taken;
}

bool send(TouchPhase phase, Point screenPoint, double timestamp) {
    if (gWindowHost) return sendThroughHost(phase, screenPoint, timestamp);
    return Application::shared().sendEvent(TouchEvent{phase, screenPoint, timestamp}) ||
           fail("no window took the touch at " + pointText(screenPoint));
}

// Typed text as SDL delivers it: in pieces of whole characters that fit a text input event.
bool typeThroughHost(const std::string& text) {
    // One byte of the event's buffer is kept for the closing zero, which the zeroed event already
    // holds.
    constexpr size_t kMaxBytes = sizeof(SDL_TextInputEvent::text) - 1;
    size_t start = 0;
    // Empty text sends no event and counts as success. When a piece is refused, the pieces before
    // it have already been delivered.
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + kMaxBytes);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the
        // start of one. With SDL's 32-byte buffer, twelve Chinese characters of 3 bytes each (36
        // bytes) would be cut at 31, inside the eleventh; the end moves to 30, giving ten
        // characters and then two.
        while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(gWindowHost->sdlWindow());
        std::memcpy(event.text.text, text.data() + start, end - start);
        if (!pushToHost(event)) return fail("the field took no text");
        start = end;
    }
    return true;
}

bool pressKeyThroughHost(Application::Key key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(gWindowHost->sdlWindow());
    event.key.state = SDL_PRESSED;
    // A key other than Return is sent as Backspace, so a new value in Application::Key needs its
    // own mapping here and for the scancode below.
    event.key.keysym.sym = key == Application::Key::Return ? SDLK_RETURN : SDLK_BACKSPACE;
    event.key.keysym.scancode =
        key == Application::Key::Return ? SDL_SCANCODE_RETURN : SDL_SCANCODE_BACKSPACE;
    return pushToHost(event) || fail("no field took the key");
}

// A finger down at `from`, through `path`, lifted at the last point (or at `from`), `duration` seconds in
// all. Answers what the application answers for the lift.
bool gesture(Point from, const std::vector<Point>& path, double duration) {
    double start = eventTime();
    if (!send(TouchPhase::Began, from, start)) {
        return false;
    }
    // The lift counts as a step of its own, so the last move comes before the end. Two moves in
    // 0.3 seconds fall at 0.1 and 0.2, with the lift at 0.3.
    size_t steps = path.size() + 1;
    for (size_t i = 0; i < path.size(); ++i) {
        // The answer is ignored on purpose: a move that nothing takes must not stop the gesture,
        // or the touch would be left without its lift.
        send(TouchPhase::Moved, path[i], start + duration * static_cast<double>(i + 1) / steps);
    }
    double end = eventTime(duration);
    if (!send(TouchPhase::Ended, path.empty() ? from : path.back(), end)) return false;
    failureText().clear(); // a move the window let pass is no failure of the gesture
    return true;
}

bool deliverTap(Point screenPoint) {
    return gesture(screenPoint, {}, 0);
}

bool isVisibleView(const View& view) {
    if (!view.window()) {
        return false;
    }
    // Each view up the chain is tested by itself, and alphas are not multiplied together. Clipping
    // and covering are not looked at here; reachable() finds those through the hit test.
    for (const View* v = &view; v; v = v->superview().get()) {
        if (v->isHidden() || v->alpha() < 0.01) {
            return false;
        }
    }
    return true;
}

Point centerOnScreen(const View& view) {
    Rect b = view.bounds();
    auto w = view.window();
    Point inWindow = view.convertPoint(b.center(), nullptr);
    // A conversion to nullptr ends in the window's coordinates, so the window's own position is
    // added in a second step. This matters for windows that do not start at the screen's corner.
    return w ? w->convertPointToSuperview(inWindow) : inWindow;
}

// Whether a touch at the view's visible centre lands on the view or inside it.
bool reachable(const View& view, Point& screenPoint) {
    if (!isVisibleView(view)) {
        return fail(describe(view) + " is not shown");
    }
    // Frames must be up to date before the centre is taken, or the touch would aim at where the
    // view used to be.
    layoutWindows();
    screenPoint = TestDriver::visibleCenter(view);
    auto hit = Application::shared().viewAtPoint(screenPoint);
    // A hit on a subview counts too, as when a label inside a table cell is what lies under the
    // finger. A hit on a superview or on another view does not.
    if (hit && hit->isDescendantOf(view)) return true;
    return fail(hit ? describe(view) + " is covered at " + pointText(screenPoint) + " by " + describe(*hit)
                    : "nothing takes a touch at " + pointText(screenPoint) + " over " + describe(view));
}

// Focuses the text field or text view (through the window: a tap), and checks that the keys the
// application routes reach it.
bool focusThroughHost(const ViewPtr& responder) {
    // A responder that already has the focus is not tapped again. The check after the tap is
    // needed because a tap can be taken without moving the focus.
    if (!responder->isFirstResponder()) {
        if (!TestDriver::tap(responder)) return false;
        if (!responder->isFirstResponder())
            return fail("a tap on " + describe(*responder) + " did not focus it");
    }
    // As the window's own turn does: the system's text input on, the keyboard announced.
    gWindowHost->updateTextInput();
    const auto routed = Application::shared().textInputResponder();
    // Being first responder is not enough, since SDL's keys go where the application routes them;
    // without this check the text could end up in another field while the call reported success.
    if (routed != responder) {
        return fail("the keys go to " + (routed ? describe(*routed) : std::string("no field")) + ", not to " +
                    describe(*responder));
    }
    return true;
}

} // namespace

std::vector<ViewPtr> TestDriver::allViews(bool visibleOnly) {
    layoutWindows();
    std::vector<ViewPtr> out;
    auto windows = Application::shared().windows();
    // Windows are gathered from the last in the list to the first, so with equal texts a match in
    // a later window comes first and is the one findView() returns.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (visibleOnly && (*it)->isHidden()) {
            continue;
        }
        collect(*it, visibleOnly, out);
    }
    return out;
}

std::optional<std::string> TestDriver::textOf(const View& view) {
    if (auto* b = dynamic_cast<const Button*>(&view)) {
        // The title wins over the accessibility label, so a button with both is found by its title
        // only. The order of the tests in this method decides which text a view answers to.
        std::string title = b->currentTitle();
        // A button with only a picture answers to the text that names it.
        if (title.empty()) return b->accessibilityLabel();
        return title;
    }
    if (auto* c = dynamic_cast<const Control*>(&view); c && !c->accessibilityLabel().empty()) {
        return c->accessibilityLabel(); // a control drawn as a picture answers to its name
    }
    if (!view.accessibilityLabel().empty() && !view.gestureRecognizers().empty()) {
        return view.accessibilityLabel(); // so does a picture that answers taps through its recognisers
    }
    if (auto* l = dynamic_cast<const Label*>(&view)) {
        auto parent = l->superview();
        // Without this, the same title would be found twice, once for the label and once for its
        // button.
        if (parent && parent->isInternalSubview(*l)) {
            return std::nullopt; // a button's own title label: the button answers
        }
        return l->text();
    }
    if (auto* f = dynamic_cast<const TextField*>(&view)) {
        // An empty field answers with its placeholder, so a test can find it by the hint it shows;
        // once it holds text, the hint no longer matches.
        return f->text().empty() ? f->placeholder() : f->text();
    }
    if (auto* t = dynamic_cast<const TextView*>(&view)) {
        return t->text().empty() && !t->placeholder().empty() ? t->placeholder() : t->text();
    }
    return std::nullopt;
}

std::vector<std::string> TestDriver::textsOf(const View& view) {
    std::vector<std::string> out;
    if (auto text = textOf(view)) {
        out.push_back(std::move(*text));
    }
    // Texts the view draws itself follow the one it answers to, and equal texts are not merged.
    for (ViewText& t : view.ownTexts()) {
        out.push_back(std::move(t.text));
    }
    return out;
}

std::vector<ViewPtr> TestDriver::findViews(const std::string& text, const ViewPtr& root) {
    std::vector<ViewPtr> views;
    // With a root, the search covers the root and what is below it. Views above the root are not
    // checked, so matches under a hidden superview are still returned.
    if (root) {
        root->layoutIfNeeded();
        collect(root, true, views);
    } else {
        views = allViews(true);
    }
    std::vector<ViewPtr> out;
    for (auto& v : views) {
        if (showsText(v, text)) {
            out.push_back(v);
        }
    }
    return out;
}

ViewPtr TestDriver::findView(const std::string& text, const ViewPtr& root) {
    auto all = findViews(text, root);
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<Button> TestDriver::findButton(const std::string& title, const ViewPtr& root) {
    // Looks past matches of other kinds, because a plain label with the same text may come before
    // the button.
    for (auto& v : findViews(title, root)) {
        if (auto b = std::dynamic_pointer_cast<Button>(v)) {
            return b;
        }
    }
    return nullptr;
}

bool TestDriver::isVisible(const View& view) {
    return isVisibleView(view);
}

void TestDriver::setWindowHost(SdlWindowHost* host) {
    // The pointer is borrowed, not owned: the caller must set it back to null before the window is
    // destroyed, since later actions would use it.
    gWindowHost = host;
}

SdlWindowHost* TestDriver::windowHost() {
    return gWindowHost;
}

const std::string& TestDriver::lastFailure() {
    // Callers get a reference to the one shared string, which the next action clears or replaces;
    // copy it to keep it.
    return failureText();
}

Point TestDriver::visibleCenter(const View& view) {
    Rect shown = view.convertRect(view.bounds(), nullptr);
    for (auto v = view.superview(); v; v = v->superview()) {
        // The view's area is cut down by each superview that clips, all in window coordinates. A
        // row from y 460 to 520 in a table that ends at 480 keeps 460 to 480, so the touch goes to
        // 470 and not to 490, where the row cannot be seen.
        if (v->clipsToBounds()) shown = shown.intersection(v->convertRect(v->bounds(), nullptr));
    }
    auto w = view.window();
    if (w) shown = shown.intersection(w->bounds());
    // When nothing is left, the plain centre is returned; it need not be touchable, which is why
    // reachable() still does a hit test at the point.
    if (shown.isEmpty()) return centerOnScreen(view);
    const Point center = shown.center();
    Point onScreen = w ? w->convertPointToSuperview(center) : center;
    const Rect screen = Screen::main().bounds();
    if (!screen.contains(onScreen)) {
        // Partly off the glass: the middle of the part that is on it.
        const Rect all{w ? w->convertPointToSuperview(shown.origin) : shown.origin, shown.size};
        const Rect on = all.intersection(screen);
        if (!on.isEmpty()) onScreen = on.center();
    }
    return onScreen;
}

bool TestDriver::tapAt(Point p) {
    failureText().clear();
    // There is no target view here and so no check for one: the touch goes to whatever is at the
    // point.
    return deliverTap(p);
}

bool TestDriver::tap(const ViewPtr& view) {
    failureText().clear();
    Point p;
    if (!view) return fail("no view to tap");
    return reachable(*view, p) && deliverTap(p);
}

bool TestDriver::tapText(const std::string& text) {
    failureText().clear();
    auto v = findView(text);
    if (!v) {
        return false;
    }
    // A different text here means the match came from what the view draws itself, so the tap goes
    // to the middle of that text's box. In a view that draws several texts, the view's own centre
    // could belong to another one.
    if (textOf(*v) != text) {
        if (auto box = ownTextBox(*v, text)) {
            const Point inWindow = v->convertPoint(box->center(), nullptr);
            auto w = v->window();
            return deliverTap(w ? w->convertPointToSuperview(inWindow) : inWindow);
        }
    }
    return deliverTap(centerOnScreen(*v));
}

bool TestDriver::tapButton(const std::string& title) {
    failureText().clear();
    for (auto& v : findViews(title)) {
        // Goes on to the next match when a tap fails, so a covered button does not hide a
        // reachable one with the same title.
        if (auto b = std::dynamic_pointer_cast<Button>(v); b && tap(b)) {
            return true;
        }
    }
    return false;
}

bool TestDriver::selectRow(const std::shared_ptr<TableView>& table, const IndexPath& ip) {
    failureText().clear();
    if (!table || ip.row >= table->numberOfRowsInSection(ip.section)) {
        return false;
    }
    // Scrolls without animation, so the cell is in place for the next call and no time has to
    // pass.
    table->scrollToRowAtIndexPath(ip, TableViewScrollPosition::None, false);
    auto cell = table->cellForRowAtIndexPath(ip);
    if (!cell) {
        return false;
    }
    // If the checked tap fails, a cell that is still visible gets a second one at its full centre,
    // without the hit test.
    return tap(cell) || (isVisible(*cell) && deliverTap(centerOnScreen(*cell)));
}

bool TestDriver::deleteRow(const std::shared_ptr<TableView>& table, const IndexPath& ip) {
    if (!table || !isVisible(*table)) {
        return false;
    }
    // Asks the table directly, with no touches, so this works the same with or without a window
    // host.
    bool done = table->userDeleteRow(ip);
    layoutWindows();
    return done;
}

bool TestDriver::longPress(const ViewPtr& view, double seconds) {
    failureText().clear();
    Point p;
    // The press lasts only in its timestamps; the clock stays where it is, so timers do not come
    // due during it.
    return view && reachable(*view, p) && gesture(p, {}, seconds);
}

bool TestDriver::swipe(const ViewPtr& view, SwipeDirection direction) {
    failureText().clear();
    Point p;
    if (!view || !reachable(*view, p)) {
        return false;
    }
    // The direction is tested as bits, so a vertical and a horizontal one together give a diagonal
    // swipe. Right wins over left and down over up when both are set.
    double dx = direction & SwipeRight ? 1 : direction & SwipeLeft ? -1 : 0;
    double dy = direction & SwipeDown ? 1 : direction & SwipeUp ? -1 : 0;
    constexpr double kDistance = 80;
    return gesture(p,
                   {Point{p.x + dx * kDistance / 2, p.y + dy * kDistance / 2},
                    Point{p.x + dx * kDistance, p.y + dy * kDistance}},
                   0.1);
}

bool TestDriver::pan(const ViewPtr& view, Point translation, int steps) {
    failureText().clear();
    Point p;
    if (!view || !reachable(*view, p)) {
        return false;
    }
    return panAt(p, translation, steps);
}

bool TestDriver::panAt(Point p, Point translation, int steps) {
    failureText().clear();
    // At least one step keeps the divisions below from dividing by zero and makes the finger move
    // at all.
    steps = std::max(1, steps);
    std::vector<Point> path;
    for (int i = 1; i <= steps; ++i) {
        double f = static_cast<double>(i) / steps;
        path.push_back(Point{p.x + translation.x * f, p.y + translation.y * f});
    }
    // A quarter of a second in all: the recogniser sees a velocity of four times the translation.
    return gesture(p, path, 0.25 * (steps + 1) / steps);
}

bool TestDriver::drag(const std::shared_ptr<ScrollView>& scrollView, double dx, double dy) {
    failureText().clear();
    Point p;
    // A scroll view that does not scroll is refused here, before any touch is made.
    if (!scrollView || !scrollView->isUserInteractionEnabled() || !scrollView->isScrollEnabled() ||
        !reachable(*scrollView, p)) {
        return false;
    }
    // The distances are the finger's, not the content's: with dy -90 the finger goes up by 30, 60
    // and 90 points.
    return gesture(p,
                   {Point{p.x + dx / 3, p.y + dy / 3}, Point{p.x + dx * 2 / 3, p.y + dy * 2 / 3},
                    Point{p.x + dx, p.y + dy}},
                   0.3);
}

bool TestDriver::typeText(const std::shared_ptr<TextField>& field, const std::string& text) {
    failureText().clear();
    if (!field || !isVisible(*field) || !field->isEnabled()) {
        return fail(field ? describe(*field) + " is not shown or not enabled" : "no field");
    }
    // Through a window the field gets its focus from a real tap, so it must also be uncovered;
    // without one the focus is given directly.
    if (gWindowHost) {
        return focusThroughHost(field) && typeThroughHost(text);
    }
    if (!field->isFirstResponder() && !field->becomeFirstResponder()) {
        return fail(describe(*field) + " does not take the focus");
    }
    return field->insertText(text) || fail(describe(*field) + " took no text");
}

bool TestDriver::typeText(const std::shared_ptr<TextView>& textView, const std::string& text) {
    failureText().clear();
    if (!textView || !isVisible(*textView) || !textView->isEditable()) {
        return fail(textView ? describe(*textView) + " is not shown or not editable" : "no text view");
    }
    if (gWindowHost) {
        return focusThroughHost(textView) && typeThroughHost(text);
    }
    if (!textView->isFirstResponder() && !textView->becomeFirstResponder()) {
        return fail(describe(*textView) + " does not take the focus");
    }
    return textView->insertText(text) || fail(describe(*textView) + " took no text");
}

bool TestDriver::pressReturn(const std::shared_ptr<TextView>& textView) {
    failureText().clear();
    // Unlike typeText(), this does not give the focus: a Return makes sense only in a text already
    // being edited.
    if (!textView || !textView->isFirstResponder()) {
        return fail("the text view is not being edited");
    }
    if (gWindowHost) {
        return focusThroughHost(textView) && pressKeyThroughHost(Application::Key::Return);
    }
    (void)textView->pressReturn();
    return true;
}

bool TestDriver::pressReturn(const std::shared_ptr<TextField>& field) {
    failureText().clear();
    if (!field || !field->isFirstResponder()) {
        return fail("the field is not being edited");
    }
    if (gWindowHost) {
        return focusThroughHost(field) && pressKeyThroughHost(Application::Key::Return);
    }
    field->pressReturn();
    return true;
}

bool TestDriver::sendText(const std::string& text) {
    failureText().clear();
    if (gWindowHost) {
        // The focus may have changed in code since the window's last turn, so its text input is
        // brought up to date before the text arrives.
        gWindowHost->updateTextInput();
        return typeThroughHost(text);
    }
    return Application::shared().sendText(text) || fail("no field took the text");
}

bool TestDriver::sendKey(Application::Key key) {
    failureText().clear();
    if (gWindowHost) {
        gWindowHost->updateTextInput();
        return pressKeyThroughHost(key);
    }
    return Application::shared().sendKey(key) || fail("no field took the key");
}

bool TestDriver::clickAlertButton(const std::string& title) {
    auto alerts = Application::shared().visibleAlerts();
    // The last alert in the list is asked first, so with equal titles the later one gets the
    // click. The list is a local copy, so a click that dismisses the alert does not disturb the
    // loop.
    for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
        int index = (*it)->indexOfButtonWithTitle(title);
        if (index >= 0) {
            auto alert = *it;
            alert->clickButtonAtIndex(index);
            layoutWindows();
            return true;
        }
    }
    return false;
}

bool TestDriver::clickActionSheetButton(const std::string& title) {
    auto sheets = Application::shared().visibleActionSheets();
    for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
        int index = (*it)->indexOfButtonWithTitle(title);
        if (index >= 0) {
            auto sheet = *it;
            sheet->clickButtonAtIndex(index);
            layoutWindows();
            return true;
        }
    }
    return false;
}

void TestDriver::advance(double seconds, double step) {
    auto clock = std::dynamic_pointer_cast<core::ManualClock>(core::Clock::shared());
    if (!clock) {
        // Only a manual clock can be moved; with another one the seconds are ignored and just what
        // is already due runs.
        runDue();
        return;
    }
    // A step of zero or less means one jump. advance(1, 0.4) moves 0.4, 0.4 and 0.2, running due
    // work after each.
    step = step > 0 ? step : seconds;
    double left = seconds;
    // Work already due runs before the clock moves, so timers it starts count from the present
    // time.
    runDue();
    // Repeated subtraction leaves tiny remainders, as taking 0.1 from 1 ten times does; the limit
    // keeps such a rest from causing one more turn.
    while (left > 1e-12) {
        double d = std::min(step, left);
        clock->advance(d);
        left -= d;
        runDue();
    }
}

void TestDriver::runDue() {
    core::RunLoop::main()->runUntilIdle();
    // Layout comes after the run loop because its callbacks may have changed the views.
    layoutWindows();
    // Through a window: the keyboard follows the field being edited, as at each of the window's own turns.
    if (gWindowHost) gWindowHost->updateTextInput();
}

bool TestDriver::samePixels(const Image& a, const Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    cairo_surface_t* sa = a.surface();
    cairo_surface_t* sb = b.surface();
    // Cairo may hold drawing back, so both surfaces are flushed before their bytes are read
    // directly.
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    // Compares only the pixels of a row, at 4 bytes each. The stride can be longer and can differ
    // between the images, and the padding bytes have no defined content.
    const auto rowBytes = static_cast<size_t>(a.pixelWidth()) * 4;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        const unsigned char* ra =
            cairo_image_surface_get_data(sa) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(sa);
        const unsigned char* rb =
            cairo_image_surface_get_data(sb) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(sb);
        if (std::memcmp(ra, rb, rowBytes) != 0) return false;
    }
    return true;
}

} // namespace ui
