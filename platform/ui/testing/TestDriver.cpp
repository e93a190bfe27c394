#include "platform/ui/testing/TestDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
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

bool showsText(const ViewPtr& v, const std::string& text) {
    if (auto b = std::dynamic_pointer_cast<Button>(v)) {
        return b->currentTitle() == text;
    }
    if (auto l = std::dynamic_pointer_cast<Label>(v)) {
        auto parent = l->superview();
        if (parent && parent->isInternalSubview(*l)) {
            return false; // a button's own title label: the button answers
        }
        return l->text() == text;
    }
    if (auto f = std::dynamic_pointer_cast<TextField>(v)) {
        return f->text() == text || (f->text().empty() && f->placeholder() == text);
    }
    if (auto t = std::dynamic_pointer_cast<TextView>(v)) {
        return t->text() == text;
    }
    return false;
}

std::shared_ptr<Window> frontWindowAt(Point p, ViewPtr& hit) {
    auto windows = Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto& w = *it;
        if (w->isHidden()) {
            continue;
        }
        Point local = w->convertPointFromSuperview(p);
        if (auto h = w->hitTest(local)) {
            hit = h;
            return w;
        }
    }
    return nullptr;
}

bool deliverTap(Point screenPoint) {
    if (Application::shared().isIgnoringInteractionEvents()) {
        return false;
    }
    layoutWindows();
    ViewPtr hit;
    auto window = frontWindowAt(screenPoint, hit);
    if (!window || !hit) {
        return false;
    }
    Touch touch{window->convertPointFromSuperview(screenPoint), 1};
    // Recognisers first, unless an enabled control under the finger comes before them.
    std::shared_ptr<GestureRecognizer> recognizer;
    for (ViewPtr v = hit; v && !recognizer; v = v->superview()) {
        if (auto c = std::dynamic_pointer_cast<Control>(v); c && c->isEnabled()) {
            break;
        }
        for (auto& r : v->gestureRecognizers()) {
            auto tapRecognizer = std::dynamic_pointer_cast<TapGestureRecognizer>(r);
            if (tapRecognizer && tapRecognizer->numberOfTapsRequired() == 1 &&
                r->acceptsTouch(touch.locationInWindow)) {
                recognizer = r;
                break;
            }
        }
    }
    if (recognizer) {
        auto keep = recognizer;
        bool recognised = recognizer->deliver(GestureState::Ended, touch.locationInWindow);
        if (recognised && recognizer->cancelsTouchesInView()) {
            layoutWindows();
            return true;
        }
    }
    for (ViewPtr v = hit; v; v = v->superview()) {
        if (v->handleTap(touch)) {
            layoutWindows();
            return true;
        }
    }
    return recognizer != nullptr;
}

Point centerOnScreen(const View& view) {
    Rect b = view.bounds();
    auto w = view.window();
    Point inWindow = view.convertPoint(b.center(), nullptr);
    return w ? w->convertPointToSuperview(inWindow) : inWindow;
}

template <typename R> std::shared_ptr<R> recognizerOn(const ViewPtr& view) {
    for (ViewPtr v = view; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            if (auto typed = std::dynamic_pointer_cast<R>(r); typed && typed->isEnabled()) {
                return typed;
            }
        }
    }
    return nullptr;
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

bool TestDriver::tapAt(Point p) {
    return deliverTap(p);
}

bool TestDriver::tap(const ViewPtr& view) {
    if (!view || !isVisible(*view)) {
        return false;
    }
    layoutWindows();
    Point p = centerOnScreen(*view);
    ViewPtr hit;
    auto window = frontWindowAt(p, hit);
    if (!window || !hit || !hit->isDescendantOf(*view)) {
        return false;
    }
    return deliverTap(p);
}

bool TestDriver::tapText(const std::string& text) {
    auto v = findView(text);
    if (!v) {
        return false;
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

bool TestDriver::longPress(const ViewPtr& view) {
    if (!view || !isVisible(*view)) {
        return false;
    }
    auto r = recognizerOn<LongPressGestureRecognizer>(view);
    if (!r) {
        return false;
    }
    Point p = centerOnScreen(*view);
    if (!r->acceptsTouch(p)) {
        return false;
    }
    bool began = r->deliver(GestureState::Began, p);
    if (began) {
        r->deliver(GestureState::Ended, p);
    }
    layoutWindows();
    return began;
}

bool TestDriver::swipe(const ViewPtr& view, SwipeDirection direction) {
    if (!view || !isVisible(*view)) {
        return false;
    }
    for (ViewPtr v = view; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            auto s = std::dynamic_pointer_cast<SwipeGestureRecognizer>(r);
            if (s && (s->direction() & direction) && s->acceptsTouch(centerOnScreen(*view))) {
                bool done = s->deliver(GestureState::Ended, centerOnScreen(*view));
                layoutWindows();
                return done;
            }
        }
    }
    return false;
}

bool TestDriver::pan(const ViewPtr& view, Point translation, int steps) {
    if (!view || !isVisible(*view)) {
        return false;
    }
    auto r = recognizerOn<PanGestureRecognizer>(view);
    Point start = centerOnScreen(*view);
    if (!r || !r->acceptsTouch(start)) {
        return false;
    }
    steps = std::max(1, steps);
    if (!r->deliverPan(GestureState::Began, start, {})) {
        return false;
    }
    for (int i = 1; i <= steps; ++i) {
        double f = static_cast<double>(i) / steps;
        r->deliverPan(GestureState::Changed, Point{start.x + translation.x * f, start.y + translation.y * f},
                      Point{translation.x * 4, translation.y * 4});
    }
    r->deliverPan(GestureState::Ended, start + translation, Point{translation.x * 4, translation.y * 4});
    layoutWindows();
    return true;
}

bool TestDriver::drag(const std::shared_ptr<ScrollView>& scrollView, double dx, double dy) {
    if (!scrollView || !isVisible(*scrollView) || !scrollView->isUserInteractionEnabled() ||
        !scrollView->isScrollEnabled()) {
        return false;
    }
    scrollView->drag(dx, dy);
    layoutWindows();
    return true;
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

} // namespace ui
