#include "platform/ui/testing/TestDriver.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

void layoutWindows() {
    for (auto& w : Application::shared().windows()) {
        w->layoutIfNeeded();
    }
}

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

bool showsText(const ViewPtr& v, const std::string& text) {
    return TestDriver::textOf(*v) == text || ownTextBox(*v, text);
}

// The driver's own time line for the events it makes: the clock's time, never earlier than the last event
// (the clock does not move while a gesture is made, so a press's duration lives only in the timestamps).
double eventTime(double after = 0) {
    static double last = 0;
    double now = std::max(core::Clock::current(), last);
    last = now + after;
    return last;
}

bool send(TouchPhase phase, Point screenPoint, double timestamp) {
    return Application::shared().sendEvent(TouchEvent{phase, screenPoint, timestamp});
}

// A finger down at `from`, through `path`, lifted at the last point (or at `from`), `duration` seconds in
// all. Answers what the application answers for the lift.
bool gesture(Point from, const std::vector<Point>& path, double duration) {
    double start = eventTime();
    if (!send(TouchPhase::Began, from, start)) {
        return false;
    }
    size_t steps = path.size() + 1;
    for (size_t i = 0; i < path.size(); ++i) {
        send(TouchPhase::Moved, path[i], start + duration * static_cast<double>(i + 1) / steps);
    }
    double end = eventTime(duration);
    return send(TouchPhase::Ended, path.empty() ? from : path.back(), end);
}

bool deliverTap(Point screenPoint) {
    return gesture(screenPoint, {}, 0);
}

bool isVisibleView(const View& view) {
    if (!view.window()) {
        return false;
    }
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
    return w ? w->convertPointToSuperview(inWindow) : inWindow;
}

// Whether a touch at the view's centre lands on the view or inside it.
bool reachable(const View& view, Point& screenPoint) {
    if (!isVisibleView(view)) {
        return false;
    }
    layoutWindows();
    screenPoint = centerOnScreen(view);
    auto hit = Application::shared().viewAtPoint(screenPoint);
    return hit && hit->isDescendantOf(view);
}

} // namespace

std::vector<ViewPtr> TestDriver::allViews(bool visibleOnly) {
    layoutWindows();
    std::vector<ViewPtr> out;
    auto windows = Application::shared().windows();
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
        if (parent && parent->isInternalSubview(*l)) {
            return std::nullopt; // a button's own title label: the button answers
        }
        return l->text();
    }
    if (auto* f = dynamic_cast<const TextField*>(&view)) {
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
    for (ViewText& t : view.ownTexts()) {
        out.push_back(std::move(t.text));
    }
    return out;
}

std::vector<ViewPtr> TestDriver::findViews(const std::string& text, const ViewPtr& root) {
    std::vector<ViewPtr> views;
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

bool TestDriver::tapAt(Point p) {
    return deliverTap(p);
}

bool TestDriver::tap(const ViewPtr& view) {
    Point p;
    return view && reachable(*view, p) && deliverTap(p);
}

bool TestDriver::tapText(const std::string& text) {
    auto v = findView(text);
    if (!v) {
        return false;
    }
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
    for (auto& v : findViews(title)) {
        if (auto b = std::dynamic_pointer_cast<Button>(v); b && tap(b)) {
            return true;
        }
    }
    return false;
}

bool TestDriver::selectRow(const std::shared_ptr<TableView>& table, const IndexPath& ip) {
    if (!table || ip.row >= table->numberOfRowsInSection(ip.section)) {
        return false;
    }
    table->scrollToRowAtIndexPath(ip, TableViewScrollPosition::None, false);
    auto cell = table->cellForRowAtIndexPath(ip);
    if (!cell) {
        return false;
    }
    return tap(cell) || (isVisible(*cell) && deliverTap(centerOnScreen(*cell)));
}

bool TestDriver::deleteRow(const std::shared_ptr<TableView>& table, const IndexPath& ip) {
    if (!table || !isVisible(*table)) {
        return false;
    }
    bool done = table->userDeleteRow(ip);
    layoutWindows();
    return done;
}

bool TestDriver::longPress(const ViewPtr& view, double seconds) {
    Point p;
    return view && reachable(*view, p) && gesture(p, {}, seconds);
}

bool TestDriver::swipe(const ViewPtr& view, SwipeDirection direction) {
    Point p;
    if (!view || !reachable(*view, p)) {
        return false;
    }
    double dx = direction & SwipeRight ? 1 : direction & SwipeLeft ? -1 : 0;
    double dy = direction & SwipeDown ? 1 : direction & SwipeUp ? -1 : 0;
    constexpr double kDistance = 80;
    return gesture(p,
                   {Point{p.x + dx * kDistance / 2, p.y + dy * kDistance / 2},
                    Point{p.x + dx * kDistance, p.y + dy * kDistance}},
                   0.1);
}

bool TestDriver::pan(const ViewPtr& view, Point translation, int steps) {
    Point p;
    if (!view || !reachable(*view, p)) {
        return false;
    }
    return panAt(p, translation, steps);
}

bool TestDriver::panAt(Point p, Point translation, int steps) {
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
    Point p;
    if (!scrollView || !scrollView->isUserInteractionEnabled() || !scrollView->isScrollEnabled() ||
        !reachable(*scrollView, p)) {
        return false;
    }
    return gesture(p,
                   {Point{p.x + dx / 3, p.y + dy / 3}, Point{p.x + dx * 2 / 3, p.y + dy * 2 / 3},
                    Point{p.x + dx, p.y + dy}},
                   0.3);
}

bool TestDriver::typeText(const std::shared_ptr<TextField>& field, const std::string& text) {
    if (!field || !isVisible(*field) || !field->isEnabled()) {
        return false;
    }
    if (!field->isFirstResponder() && !field->becomeFirstResponder()) {
        return false;
    }
    return field->insertText(text);
}

bool TestDriver::typeText(const std::shared_ptr<TextView>& textView, const std::string& text) {
    if (!textView || !isVisible(*textView) || !textView->isEditable()) {
        return false;
    }
    if (!textView->isFirstResponder() && !textView->becomeFirstResponder()) {
        return false;
    }
    return textView->insertText(text);
}

bool TestDriver::pressReturn(const std::shared_ptr<TextView>& textView) {
    if (!textView || !textView->isFirstResponder()) {
        return false;
    }
    (void)textView->pressReturn();
    return true;
}

bool TestDriver::pressReturn(const std::shared_ptr<TextField>& field) {
    if (!field || !field->isFirstResponder()) {
        return false;
    }
    field->pressReturn();
    return true;
}

bool TestDriver::clickAlertButton(const std::string& title) {
    auto alerts = Application::shared().visibleAlerts();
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
        runDue();
        return;
    }
    step = step > 0 ? step : seconds;
    double left = seconds;
    runDue();
    while (left > 1e-12) {
        double d = std::min(step, left);
        clock->advance(d);
        left -= d;
        runDue();
    }
}

void TestDriver::runDue() {
    core::RunLoop::main()->runUntilIdle();
    layoutWindows();
}

bool TestDriver::samePixels(const Image& a, const Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    cairo_surface_t* sa = a.surface();
    cairo_surface_t* sb = b.surface();
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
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
