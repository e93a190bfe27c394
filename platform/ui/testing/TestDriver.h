#pragma once
// Drives the view tree as a person would, for tests and the program's command mode: taps, presses, swipes,
// pans and drags, rows, typing, alert buttons, and the clock.
//
// Gestures are made of touch events sent to ui::Application::sendEvent (a tap is a finger down and up at a
// point; a drag is down, a few moves, up); the windows dispatch them (see Window.h), the driver knows
// nothing of recognisers or responders. Gestures aimed at a view start at its centre and must land on the
// view or inside it (not on a view covering it).
//
// With a window host set (setWindowHost: the program sets it where it opens its window for the tour, the
// crawl or the command mode), the same gestures, typing and keys are SDL events (button down, motion, up,
// text input, key down) pushed into SDL's queue and handled by the host as a mouse and a keyboard are, so
// they meet the window's own mapping, hit-testing and key routing; without one they go straight to
// ui::Application (the unit tests' path). Either way the windows route them the same.
//
// The driver needs a core::ManualClock as the shared clock for advance(). Main thread only. Methods that
// cannot act (nothing found, view covered, hidden or not interactive) answer false or nullptr and act not;
// lastFailure() then says why.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace ui {

class Image;
class SdlWindowHost;
class Window;

class TestDriver {
public:
    // Views of every window on screen, front window first, in tree order.
    static std::vector<ViewPtr> allViews(bool visibleOnly = true);
    // Views showing exactly `text`: labels, button titles, text fields (text or placeholder), text views,
    // and views that draw it themselves (View::ownTexts).
    static std::vector<ViewPtr> findViews(const std::string& text, const ViewPtr& root = nullptr);
    static ViewPtr findView(const std::string& text, const ViewPtr& root = nullptr);
    // The text findViews matches a view by: a button's title (its accessibility label when it has none), the
    // accessibility label of another control or of a view with gesture recognisers, a label's text (nothing
    // for a button's own title label: the button answers), a text field's text or, while empty, its
    // placeholder, a text view's text. Nothing for other views.
    static std::optional<std::string> textOf(const View& view);
    // Every text the view shows by itself: textOf's, then the texts it draws itself (View::ownTexts).
    static std::vector<std::string> textsOf(const View& view);
    static std::shared_ptr<Button> findButton(const std::string& title, const ViewPtr& root = nullptr);
    template <typename T> static std::vector<std::shared_ptr<T>> findAll(const ViewPtr& root = nullptr);
    // Whether the view and all its ancestors are shown (not hidden, alpha above 0.01) in a window.
    static bool isVisible(const View& view);

    // Where the driver's input goes: through this window host as SDL events (not owned; it must outlive
    // the setting, so its owner sets nullptr before it goes), or, with nullptr (the default), straight to
    // the application.
    static void setWindowHost(SdlWindowHost* host);
    static SdlWindowHost* windowHost();
    // Why the last method that answered false did not act ("" when it acted): what covered a view, where
    // the keys went instead of the field.
    static const std::string& lastFailure();

    // The centre of the part of the view that shows: its bounds cut by the ancestors that clip and by the
    // screen, in screen points (the bounds' centre when nothing of it shows).
    static Point visibleCenter(const View& view);

    // Taps.
    static bool tapAt(Point windowPoint);
    // A tap at the view's visible centre that must land on the view or inside it; when something else is
    // under that point, nothing is tapped and lastFailure() names it.
    static bool tap(const ViewPtr& view);
    // A tap at the centre of the visible view that shows `text` (landing on whatever is there); for a view
    // that draws the text itself, at the centre of the text's box.
    static bool tapText(const std::string& text);
    static bool tapButton(const std::string& title);
    static bool selectRow(const std::shared_ptr<TableView>& table, const IndexPath& ip);
    static bool deleteRow(const std::shared_ptr<TableView>& table, const IndexPath& ip);
    // The finger held still on the view's centre for `seconds` (without a long-press recogniser to take
    // it, that ends as a tap).
    static bool longPress(const ViewPtr& view, double seconds = 1.0);
    // An 80-point stroke from the view's centre in one direction.
    static bool swipe(const ViewPtr& view, SwipeDirection direction);
    // A pan from the view's centre by `translation`, in `steps` moves. Moves within Window::kTapSlop of
    // the start are a tap, as for a person.
    static bool pan(const ViewPtr& view, Point translation, int steps = 3);
    // The same stroke from a point of the screen, to whatever view a finger there lands on.
    static bool panAt(Point screenPoint, Point translation, int steps = 3);
    // A finger dragging the scroll view's content by (dx, dy), from the centre of its visible part.
    static bool drag(const std::shared_ptr<ScrollView>& scrollView, double dx, double dy);

    // Text: focuses the field or the editable text view (through a window host, with a tap at its visible
    // centre, as a person does; else as a tap does) and types at the end. Through a window host the keys
    // go where the application routes them (Application::textInputResponder: a dialog's field while a
    // dialog is up): typing answers false, and types nothing, when they would not reach this field.
    static bool typeText(const std::shared_ptr<TextField>& field, const std::string& text);
    static bool typeText(const std::shared_ptr<TextView>& textView, const std::string& text);
    static bool pressReturn(const std::shared_ptr<TextField>& field);
    static bool pressReturn(const std::shared_ptr<TextView>& textView);
    // A keyboard's typing and keys wherever the application routes them (the command mode's `type` and
    // `key`); answers whether a text responder took them.
    static bool sendText(const std::string& text);
    static bool sendKey(Application::Key key);

    // Alerts and sheets.
    static bool clickAlertButton(const std::string& title);
    static bool clickActionSheetButton(const std::string& title);

    // Time: advances the manual clock (in steps no longer than `step`, so that work due in between runs in
    // order) and runs what became due on the main run loop, then lays out every window.
    static void advance(double seconds, double step = 0.05);
    static void runDue();

    // Pictures: whether two rendered pictures have the same size and the very same pixels.
    static bool samePixels(const Image& a, const Image& b);
};

template <typename T> std::vector<std::shared_ptr<T>> TestDriver::findAll(const ViewPtr& root) {
    std::vector<std::shared_ptr<T>> out;
    std::vector<ViewPtr> views;
    if (root) {
        std::vector<ViewPtr> stack{root};
        while (!stack.empty()) {
            auto v = stack.back();
            stack.pop_back();
            views.push_back(v);
            for (auto it = v->subviews().rbegin(); it != v->subviews().rend(); ++it) {
                stack.push_back(*it);
            }
        }
    } else {
        views = allViews(false);
    }
    for (auto& v : views) {
        if (auto t = std::dynamic_pointer_cast<T>(v)) {
            out.push_back(t);
        }
    }
    return out;
}

} // namespace ui
