#pragma once
// The desktop window: shows the phone screen (what Renderer::renderScreen draws) in an SDL2 window and turns
// the window's input into the events a person makes on the phone.
//
//     auto host = ui::SdlWindowHost::open();               // after the application has launched
//     if (!host.ok()) { ... the error says why (no display) ... }
//     (*host)->setCloseHandler([] { ... save, as the phone does when the app goes ... });
//     (*host)->run();                                       // until the window is closed
//
// What it does, and what it leaves to the layers below:
// - Frames: a frame is drawn only when something may have changed what is on screen: an input event was
//   handled, a view marked a change of its drawing (View::setNeedsDisplay, which every setter of what a
//   view shows calls), the window was resized or uncovered, or an animation (or a spinning activity
//   indicator) is running; never more than kMaxFramesPerSecond. Work on the main run loop that changes no
//   view (a player's timers and notices behind a screen that shows nothing of them) draws nothing, and
//   neither does an idle window.
// - Mouse: the left button down, moves while down and up become touch events sent to
//   Application::sendEvent, the path the test driver uses (the window does the hit-testing, taps, pans,
//   long presses and table scrolling). The wheel drags the scroll view under the pointer.
// - Keyboard: typed text (committed input-method text too), Backspace and Return go through
//   Application::sendText / sendKey to the first responder of the window in front that takes keys (a
//   dialog's field while an alert is up, else the key window's), when it is a text field or an editable
//   text view; Backspace deletes, Return presses the field's return key.
//   Whenever a text field or text view becomes, or stops being, first responder, the host posts
//   kKeyboardWillShowNotification / kKeyboardWillHideNotification on the default centre, with user info
//   {"height": the keyboard's height in points (0: the desktop shows no keyboard on screen; see
//   setKeyboardHeight), "duration": its animation time in seconds, "curve": its animation curve as an
//   AnimationOptions curve value}, as the phone's keyboard does, and turns the
//   system's text input (the input method) on or off. The keyboard keeps its height while it shows, so
//   kKeyboardWillChangeFrameNotification (same user info), which screens observe for a keyboard that
//   changes size, is not posted by this host.
// - Size: the window opens at a size remembered from an earlier run when it still fits the display, else at
//   320x480 points at scale 2, or at the largest of 1.5, 1.25 and 1 whose window fits the display's usable
//   height (initialWindowSize); resizing scales the picture to fit, centred, with the same scale for input.
//   windowSize() tells the program what to remember.
// - Turned screens: while the screen on top is a landscape-only controller whose view is turned a quarter
//   clockwise over the portrait window (a full-screen video, as on the phone turned on its side), the host
//   shows the picture turned back, the right way up, and turns the window to landscape proportions; input
//   is turned with it. It turns back when that screen goes.
// - Partial frames: the window keeps what it drew. When only some views changed since the last frame (their
//   contents, visibility or frames, as DirtyAreas notes them), the host draws the screen again inside the
//   union of their areas only (in whole window pixels) and presents those rectangles; the pixels come out
//   as a whole frame would draw them. The whole window is drawn at the first frame, after it was resized,
//   uncovered or turned, when a window came or went or the status bar changed, while (and just after) an
//   animation moves things, when a layer transform changed, and when the changed areas cover most of the
//   screen. A picture view cycling through its pictures (a blink) is drawn again, in its area, each time
//   its picture changes. STORYAPP_PARTIAL_FRAMES=0 in the environment draws every frame whole.
// - Close: the close handler runs once (the program saves there, as on the way out of the phone's app),
//   then run() returns.
//
// Thread contract: main thread only (SDL's video and event functions are main-thread functions). The host
// works under SDL's offscreen and dummy video drivers, so tests need no display.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/ui/DirtyAreas.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

union SDL_Event;
struct SDL_Window;
typedef struct _cairo cairo_t;

namespace ui {

inline constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "KeyboardWillHideNotification";
inline constexpr const char* kKeyboardWillChangeFrameNotification = "KeyboardWillChangeFrameNotification";

class SdlWindowHost {
public:
    static constexpr int kMaxFramesPerSecond = 60;
    // The longest an idle turn waits for input. Work posted to the main run loop by other threads does not
    // wake SDL's wait, so it runs at most this late: one frame, which nobody sees.
    static constexpr std::chrono::milliseconds kIdleWait{16};
    // The phone's on-screen keyboard, for a host told to stand for one (setKeyboardHeight).
    static constexpr double kKeyboardHeight = 216;
    static constexpr double kKeyboardAnimationDuration = 0.25;
    static constexpr unsigned kKeyboardAnimationCurve = AnimationOptionCurveEaseInOut;
    // Points one notch of the wheel scrolls.
    static constexpr double kWheelStep = 40;

    // Starts SDL's video and opens the window. Fails (with SDL's reason) when there is no display.
    static core::Result<std::unique_ptr<SdlWindowHost>> open(const std::string& title = "storyapp",
                                                             std::optional<Size> remembered = std::nullopt);
    // Height a window's frame and title bar take beside its picture (an estimate: the system does not say
    // before the window exists).
    static constexpr int kWindowFrameAllowance = 40;
    // The window's first size in pixels: `remembered` when given and it fits within `usable` (the display's
    // usable area, when known), else the screen's points at `preferredScale`, or at the largest of 1.5,
    // 1.25 and 1 that fits the usable height, or scaled down to fit it.
    static Size initialWindowSize(Size points, double preferredScale, std::optional<Size> usable,
                                  std::optional<Size> remembered);
    // The window's size now, in pixels.
    Size windowSize() const;
    // The height the keyboard notifications report. The desktop types on its own keyboard and shows none
    // on screen, so 0 by default: screens keep their input bars at the foot. kKeyboardHeight makes the
    // window announce the phone's keyboard (tests of screens that ride on it).
    double keyboardHeight() const { return keyboardHeight_; }
    void setKeyboardHeight(double height) { keyboardHeight_ = height; }
    ~SdlWindowHost();
    SdlWindowHost(const SdlWindowHost&) = delete;
    SdlWindowHost& operator=(const SdlWindowHost&) = delete;

    // The program's loop: turns of runOnce() until the window is closed.
    void run();
    // One turn: waits up to `maxWait` for input or for the main run loop's next timer, handles the input,
    // runs the main run loop's due work, notices a changed first responder, and draws a frame if one is due.
    void runOnce(std::chrono::milliseconds maxWait = kIdleWait);
    // Handles every event SDL holds now (the part of runOnce() that tests drive); answers how many.
    int processEvents();
    // Handles one event.
    void handleEvent(const SDL_Event& event);
    // Posts the keyboard notifications when the first responder has changed since the last call, and turns
    // the system's text input on or off to match (runOnce() calls it).
    void updateTextInput();
    // Draws a frame when one is due; answers whether it drew.
    bool redrawIfNeeded();
    // Draws a frame now, due or not: whole, or only where views changed (see "Partial frames").
    void drawFrame();
    void setNeedsRedraw() { needsRedraw_ = true; }
    // The next frame draws the whole window.
    void setNeedsFullRedraw() {
        needsRedraw_ = true;
        fullRedraw_ = true;
    }
    // Whether frames may be drawn in part (on unless STORYAPP_PARTIAL_FRAMES=0; tests switch it).
    void setDrawsPartialFrames(bool partial) { partialFrames_ = partial; }
    // Frames drawn in part, and the window pixels the last frame drew (the whole window for a whole one).
    uint64_t partialFramesDrawn() const { return partialFramesDrawn_; }
    uint64_t pixelsLastDrawn() const { return pixelsLastDrawn_; }
    // Whether the picture is shown turned (see "Turned screens").
    bool isTurned() const { return turned_; }
    // Whether a frame is wanted (something changed, or an animation runs), whatever the frame rate allows.
    bool frameDue() const { return needsRedraw_ || animating_; }

    bool isClosed() const { return closed_; }
    // Runs when the window is closed (once), before run() returns.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    // Runs when SDL reports a new audio device (output or capture): the program lets its speakers and
    // microphone try again.
    void setAudioDeviceAddedHandler(std::function<void()> handler) { audioDeviceAdded_ = std::move(handler); }
    uint64_t framesDrawn() const { return framesDrawn_; }
    // The screen point under a point of the window (its own coordinates); nothing when it falls outside
    // the picture (the bands of a window not of the screen's shape).
    std::optional<Point> screenPoint(double windowX, double windowY) const;
    SDL_Window* sdlWindow() const { return window_; }

    // Input made by a program rather than a person (the test driver when the program runs with a window:
    // the tour, the crawler, the command mode) comes as SDL events too, handled by processEvents().
    // The window point (its own coordinates) where a mouse event lands on a screen point; nothing when the
    // point is off the screen.
    std::optional<Point> windowPoint(Point screenPoint) const;
    // The time the touch events made from mouse events carry: the clock's (nothing, the default), or the
    // given one, for a driver that makes a whole gesture while the clock stands still (a swipe's speed and
    // a press's length live in the events' times).
    void setInputTime(std::optional<double> time) { inputTime_ = time; }
    // Whether the application took the last mouse button, motion, text or key event handled (what
    // Application::sendEvent, sendText or sendKey answered; false for an event the host dropped: a button
    // other than the left, a press outside the picture, a key it does not map).
    bool lastInputTaken() const { return lastInputTaken_; }

private:
    explicit SdlWindowHost(SDL_Window* window);
    struct Mapping {
        double scale = 1; // window units a point
        double x = 0;
        double y = 0;
        bool turned = false; // the screen is shown turned a quarter to the left
        Point toScreen(double windowX, double windowY) const;
        Point toWindow(Point screen) const;
        // Sets a context of the window's pixels to draw the screen in its points.
        void apply(cairo_t* cr) const;
    };
    Mapping mapping(int width, int height) const;
    void handleMouseButton(const SDL_Event& event, bool down);
    void handleMouseMotion(const SDL_Event& event);
    void handleWheel(const SDL_Event& event);
    void handleText(const std::string& text);
    void handleKey(const SDL_Event& event);
    void close();
    bool animationsRunning() const;
    // Finds the picture views cycling through pictures on screen (after a frame), and notes those whose
    // picture changed since (each turn).
    void findPictureSequences();
    void notePictureChanges();
    // Whether the whole window must be drawn (see "Partial frames"), before the changed areas are asked.
    bool wholeFrameWanted(bool wasAnimating, int width, int height);
    // Follows the screen on top: turned or not (runOnce() calls it).
    void updateTurn();

    SDL_Window* window_ = nullptr;
    bool closed_ = false;
    bool needsRedraw_ = true;
    bool animating_ = false;
    bool turned_ = false;
    bool mouseDown_ = false;
    std::optional<double> inputTime_;
    bool lastInputTaken_ = false;
    Point pointer_{-1, -1}; // where the pointer was last seen, in the window's coordinates
    uint64_t framesDrawn_ = 0;
    uint64_t partialFramesDrawn_ = 0;
    uint64_t pixelsLastDrawn_ = 0;
    bool fullRedraw_ = true;
    bool partialFrames_ = true;
    // What the last frame showed of the screen's state that no view marks.
    struct Shown {
        std::vector<const View*> windows; // visible, back to front
        bool statusBarHidden = false;
        int statusBarStyle = 0;
        int64_t statusBarMinute = 0; // the clock's minute while the bar shows, else 0
        Size screen;
        Size surface;
        bool operator==(const Shown&) const = default;
    };
    Shown shown_;
    Shown screenState(int width, int height) const;
    struct PictureSequence {
        std::weak_ptr<View> view;
        const void* picture = nullptr; // the picture drawn last
    };
    std::vector<PictureSequence> sequences_;
    DirtyAreas::Tracking tracking_;
    uint64_t marksDrawn_ = 0; // View::displayMarkCount() when the last frame was drawn
    std::chrono::steady_clock::time_point lastFrame_{};
    std::weak_ptr<View> textResponder_; // the text field or view the keyboard is up for
    bool keyboardShown_ = false;
    double keyboardHeight_ = 0;
    std::function<void()> closeHandler_;
    std::function<void()> audioDeviceAdded_;
};

} // namespace ui
