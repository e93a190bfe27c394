#include "platform/ui/SdlWindowHost.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

core::Error sdlHostError(const std::string& what) {
    return core::Error{"ui", 1, what + ": " + SDL_GetError()};
}

bool sdlHostAnimating(const View& view) {
    if (view.isHidden()) return false;
    if (view.hasRunningAnimations() || !view.layer().animationKeys().empty()) return true;
    // A spinner turns with the clock while it animates: every frame shows it further on.
    if (auto spinner = dynamic_cast<const ActivityIndicatorView*>(&view); spinner && spinner->isAnimating()) {
        return true;
    }
    for (const auto& sub : view.subviews()) {
        if (sdlHostAnimating(*sub)) return true;
    }
    return false;
}

} // namespace

Size SdlWindowHost::initialWindowSize(Size points, double preferredScale, std::optional<Size> usable,
                                      std::optional<Size> remembered) {
    const auto fits = [&](double width, double height) {
        return !usable || (width <= usable->width && height + kWindowFrameAllowance <= usable->height);
    };
    if (remembered && remembered->width >= points.width / 2 && remembered->height >= points.height / 2 &&
        fits(remembered->width, remembered->height)) {
        return *remembered;
    }
    for (double scale : {preferredScale, 1.5, 1.25, 1.0}) {
        if (scale > preferredScale) continue;
        const Size size{std::round(points.width * scale), std::round(points.height * scale)};
        if (fits(size.width, size.height)) return size;
    }
    // A display smaller than the phone's points: as large as its usable height allows.
    const double scale = std::max(0.25, (usable->height - kWindowFrameAllowance) / points.height);
    return {std::round(points.width * scale), std::round(points.height * scale)};
}

Size SdlWindowHost::windowSize() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {double(width), double(height)};
}

core::Result<std::unique_ptr<SdlWindowHost>> SdlWindowHost::open(const std::string& title,
                                                                 std::optional<Size> remembered) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdlHostError("no display");
    const Rect screen = Screen::main().bounds();
    std::optional<Size> usable;
    if (SDL_Rect bounds; SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        usable = Size{double(bounds.w), double(bounds.h)};
    }
    const Size size = initialWindowSize(screen.size, Screen::main().scale(), usable, remembered);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(size.width),
                         int(size.height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window) {
        return sdlHostError("cannot open the window");
    }
    // The system's text input (and its input method) is on only while a text field is being edited.
    SDL_StopTextInput();
    return std::unique_ptr<SdlWindowHost>(new SdlWindowHost(window));
}

SdlWindowHost::SdlWindowHost(SDL_Window* window) : window_(window) {
    const char* partial = std::getenv("STORYAPP_PARTIAL_FRAMES");
    partialFrames_ = !(partial && std::string(partial) == "0");
}

SdlWindowHost::~SdlWindowHost() {
    // SDL's video stays up for the rest of the process: stopping it unloads the libraries it loaded, and a
    // second window would load them again.
    SDL_DestroyWindow(window_);
}

void SdlWindowHost::run() {
    while (!closed_)
        runOnce();
}

void SdlWindowHost::runOnce(std::chrono::milliseconds maxWait) {
    using namespace std::chrono;
    auto wait = maxWait;
    auto loop = core::RunLoop::main();
    if (auto due = loop->nextDueTime()) {
        const double seconds = std::max(0.0, *due - core::Clock::current());
        wait = std::min(wait, duration_cast<milliseconds>(duration<double>(seconds)));
    }
    if (!sequences_.empty()) {
        // A picture sequence on screen: looked at once a frame for its picture turning over.
        wait = std::min(wait, duration_cast<milliseconds>(microseconds(1000000 / kMaxFramesPerSecond)));
    }
    if (needsRedraw_ || animating_) {
        const auto next = lastFrame_ + microseconds(1000000 / kMaxFramesPerSecond);
        wait =
            std::min(wait, duration_cast<milliseconds>(std::max(next - steady_clock::now(), nanoseconds(0))));
    }
    SDL_Event event;
    // Waits with an event to fill: asked for none, SDL answers at once whenever its queue holds anything,
    // its own bookkeeping entries included.
    if (wait.count() > 0 && SDL_WaitEventTimeout(&event, int(wait.count())) == 1) handleEvent(event);
    processEvents();
    if (closed_) return;
    // Work on the main loop (a timer, a reply, a notice) changes the picture only when it marked a view.
    (void)loop->runUntilIdle();
    if (View::displayMarkCount() != marksDrawn_) needsRedraw_ = true;
    // The status bar's clock turns a minute on its own, marking no view.
    if (!Application::shared().isStatusBarHidden() &&
        Application::statusBarMinute() != shown_.statusBarMinute)
        needsRedraw_ = true;
    notePictureChanges();
    updateTurn();
    updateTextInput();
    (void)redrawIfNeeded();
}

int SdlWindowHost::processEvents() {
    int handled = 0;
    SDL_Event event;
    while (!closed_ && SDL_PollEvent(&event) != 0) {
        handleEvent(event);
        ++handled;
    }
    return handled;
}

void SdlWindowHost::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        close();
        return;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            close();
        } else {
            // Resized, uncovered, shown: the whole picture must be drawn again.
            setNeedsFullRedraw();
        }
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handleMouseButton(event, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        pointer_ = {double(event.motion.x), double(event.motion.y)};
        if (!mouseDown_) { // a pointer passing over changes nothing
            lastInputTaken_ = false;
            return;
        }
        handleMouseMotion(event);
        break;
    case SDL_MOUSEWHEEL:
        handleWheel(event);
        break;
    case SDL_TEXTINPUT:
        handleText(event.text.text);
        break;
    case SDL_KEYDOWN:
        handleKey(event);
        break;
    case SDL_AUDIODEVICEADDED:
        if (audioDeviceAdded_) audioDeviceAdded_();
        return;
    default:
        return;
    }
    needsRedraw_ = true;
}

SdlWindowHost::Mapping SdlWindowHost::mapping(int width, int height) const {
    const Rect screen = Screen::main().bounds();
    // Turned, the picture is the screen on its side: its height across the window.
    const double across = turned_ ? screen.height() : screen.width();
    const double down = turned_ ? screen.width() : screen.height();
    Mapping m;
    m.scale = std::min(width / across, height / down);
    if (!(m.scale > 0)) m.scale = 1;
    m.x = (width - across * m.scale) / 2;
    m.y = (height - down * m.scale) / 2;
    m.turned = turned_;
    return m;
}

Point SdlWindowHost::Mapping::toScreen(double windowX, double windowY) const {
    const Point p{(windowX - x) / scale, (windowY - y) / scale};
    if (!turned) return p;
    // The picture shows the screen turned a quarter to the left: its right edge along the window's top.
    return {Screen::main().bounds().width() - p.y, p.x};
}

Point SdlWindowHost::Mapping::toWindow(Point screen) const {
    const Point p = turned ? Point{screen.y, Screen::main().bounds().width() - screen.x} : screen;
    return {x + p.x * scale, y + p.y * scale};
}

void SdlWindowHost::Mapping::apply(cairo_t* cr) const {
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    if (turned) applyShownTurn(cr);
}

std::optional<Point> SdlWindowHost::screenPoint(double windowX, double windowY) const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Point p = mapping(w, h).toScreen(windowX, windowY);
    if (!Screen::main().bounds().contains(p)) return std::nullopt;
    return p;
}

void SdlWindowHost::updateTurn() {
    const bool turned = interfaceTurned();
    if (turned == turned_) return;
    turned_ = turned;
    // The window turns with the picture, as a phone turned on its side: its sides trade places.
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if ((w < h) == turned) SDL_SetWindowSize(window_, h, w);
    setNeedsFullRedraw();
}

std::optional<Point> SdlWindowHost::windowPoint(Point screen) const {
    if (!Screen::main().bounds().contains(screen)) return std::nullopt;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return mapping(w, h).toWindow(screen);
}

void SdlWindowHost::handleMouseButton(const SDL_Event& event, bool down) {
    lastInputTaken_ = false;
    if (event.button.button != SDL_BUTTON_LEFT) return;
    auto& app = Application::shared();
    const double now = inputTime_.value_or(core::Clock::current());
    pointer_ = {double(event.button.x), double(event.button.y)};
    auto point = screenPoint(event.button.x, event.button.y);
    if (down) {
        if (!point) return;
        mouseDown_ = true;
        lastInputTaken_ = app.sendEvent({TouchPhase::Began, *point, now});
        return;
    }
    if (!mouseDown_) return;
    mouseDown_ = false;
    if (point) {
        lastInputTaken_ = app.sendEvent({TouchPhase::Ended, *point, now});
    } else {
        // Released outside the picture: the finger left the screen.
        (void)app.sendEvent({TouchPhase::Cancelled, {}, now});
    }
}

void SdlWindowHost::handleMouseMotion(const SDL_Event& event) {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Point raw = mapping(w, h).toScreen(event.motion.x, event.motion.y);
    // A drag past the picture's edge keeps going along it, as a finger at the screen's edge.
    const Rect screen = Screen::main().bounds();
    const Point p{std::clamp(raw.x, 0.0, screen.width()), std::clamp(raw.y, 0.0, screen.height())};
    lastInputTaken_ =
        Application::shared().sendEvent({TouchPhase::Moved, p, inputTime_.value_or(core::Clock::current())});
}

void SdlWindowHost::handleWheel(const SDL_Event& event) {
    auto point = screenPoint(pointer_.x, pointer_.y);
    if (!point || mouseDown_) return;
    double dx = event.wheel.x * kWheelStep;
    double dy = event.wheel.y * kWheelStep;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
    }
    // Wheel up shows what is above: the content moves down, as under a finger dragging down.
    for (auto view = Application::shared().viewAtPoint(*point); view; view = view->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(view);
        if (!scroll || !scroll->isScrollEnabled()) continue;
        const Point min = scroll->minimumContentOffset();
        const Point max = scroll->maximumContentOffset();
        const bool vertical = dy != 0 && max.y > min.y;
        const bool horizontal = dx != 0 && max.x > min.x;
        if (!vertical && !horizontal) continue;
        scroll->drag(horizontal ? -dx : 0, vertical ? dy : 0);
        return;
    }
}

void SdlWindowHost::handleText(const std::string& text) {
    lastInputTaken_ = Application::shared().sendText(text);
}

void SdlWindowHost::handleKey(const SDL_Event& event) {
    const SDL_Keycode key = event.key.keysym.sym;
    lastInputTaken_ = false;
    if (key == SDLK_BACKSPACE) {
        lastInputTaken_ = Application::shared().sendKey(Application::Key::Backspace);
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        lastInputTaken_ = Application::shared().sendKey(Application::Key::Return);
    }
}

void SdlWindowHost::updateTextInput() {
    auto responder = Application::shared().textInputResponder();
    if (responder == textResponder_.lock() && (responder != nullptr) == keyboardShown_) return;
    auto& center = core::NotificationCenter::defaultCenter();
    const core::Json info{{"height", keyboardHeight_},
                          {"duration", kKeyboardAnimationDuration},
                          {"curve", kKeyboardAnimationCurve}};
    if (!responder) {
        textResponder_.reset();
        keyboardShown_ = false;
        SDL_StopTextInput();
        center.post(kKeyboardWillHideNotification, {}, info);
        return;
    }
    textResponder_ = responder;
    // The input method's candidates go under the field being edited.
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Mapping m = mapping(w, h);
    const Rect frame = responder->convertRect(responder->bounds(), nullptr);
    const Point a = m.toWindow(frame.origin);
    const Point b = m.toWindow({frame.maxX(), frame.maxY()});
    SDL_Rect rect{int(std::min(a.x, b.x)), int(std::min(a.y, b.y)), int(std::fabs(b.x - a.x)),
                  int(std::fabs(b.y - a.y))};
    SDL_SetTextInputRect(&rect);
    SDL_StartTextInput();
    // Moving from one field to the next keeps the keyboard up: only the first one shows it.
    if (!keyboardShown_) {
        keyboardShown_ = true;
        center.post(kKeyboardWillShowNotification, {}, info);
    }
}

bool SdlWindowHost::animationsRunning() const {
    for (const auto& window : Application::shared().windows()) {
        if (sdlHostAnimating(*window)) return true;
    }
    return false;
}

bool SdlWindowHost::redrawIfNeeded() {
    if (!needsRedraw_ && !animating_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (framesDrawn_ > 0 && now - lastFrame_ < std::chrono::microseconds(1000000 / kMaxFramesPerSecond)) {
        return false;
    }
    drawFrame();
    return true;
}

SdlWindowHost::Shown SdlWindowHost::screenState(int width, int height) const {
    Shown shown;
    const auto& app = Application::shared();
    for (const auto& window : app.windows()) {
        if (!window->isHidden()) shown.windows.push_back(window.get());
    }
    shown.statusBarHidden = app.isStatusBarHidden();
    shown.statusBarStyle = static_cast<int>(app.statusBarStyle());
    shown.statusBarMinute = app.isStatusBarHidden() ? 0 : Application::statusBarMinute();
    shown.screen = Screen::main().bounds().size;
    shown.surface = {double(width), double(height)};
    return shown;
}

bool SdlWindowHost::wholeFrameWanted(bool wasAnimating, int width, int height) {
    Shown now = screenState(width, height);
    const bool changed = !(now == shown_);
    shown_ = std::move(now);
    // An animation moves things where no area says (the frame after its end puts them at rest).
    return !partialFrames_ || fullRedraw_ || changed || turned_ || wasAnimating;
}

void SdlWindowHost::findPictureSequences() {
    sequences_.clear();
    const auto walk = [this](auto& self, const ViewPtr& view) -> void {
        if (view->isHidden()) return;
        if (auto* image = dynamic_cast<ImageView*>(view.get()); image && image->isAnimating()) {
            sequences_.push_back({view, image->currentImage().get()});
        }
        for (const auto& sub : view->subviews())
            self(self, sub);
    };
    for (const auto& window : Application::shared().windows())
        walk(walk, window);
}

void SdlWindowHost::notePictureChanges() {
    for (auto& sequence : sequences_) {
        auto view = sequence.view.lock();
        auto* image = static_cast<ImageView*>(view.get());
        if (!image || image->currentImage().get() == sequence.picture) continue;
        // The clock turned the picture over (or the sequence ended): its area is drawn again.
        sequence.picture = image->currentImage().get();
        DirtyAreas::noteChanged(*view);
        needsRedraw_ = true;
    }
}

void SdlWindowHost::drawFrame() {
    const bool wasAnimating = animating_;
    // Read before drawing, on the clock the frame begins with: the clock goes on while the frame is drawn,
    // and an animation that ends meanwhile is shown still under way by the views drawn before its end.
    // The frame after shows it at rest.
    const bool animatingAtStart = animationsRunning();
    needsRedraw_ = false;
    marksDrawn_ = View::displayMarkCount();
    lastFrame_ = std::chrono::steady_clock::now();
    ++framesDrawn_;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) {
        (void)DirtyAreas::take();
        return;
    }
    const Mapping m = mapping(target->w, target->h);
    const Uint32 format = target->format->format;
    // The window's pixels are Cairo's own layout (32-bit native-endian xRGB): drawn into straight, and
    // kept between frames. Another layout is drawn whole into a picture that SDL converts.
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    bool whole = wholeFrameWanted(wasAnimating || animatingAtStart, target->w, target->h) || !direct;
    const DirtyAreas::Taken dirty = DirtyAreas::take();
    fullRedraw_ = false;
    // The changed areas in whole window pixels.
    std::vector<SDL_Rect> rects;
    cairo_region_t* region = cairo_region_create();
    if (!whole && !dirty.everything) {
        for (const Rect& area : dirty.areas) {
            const Point a = m.toWindow(area.origin);
            const Point b = m.toWindow({area.maxX(), area.maxY()});
            const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x))));
            const int y0 = std::max(0, int(std::floor(std::min(a.y, b.y))));
            const int x1 = std::min(target->w, int(std::ceil(std::max(a.x, b.x))));
            const int y1 = std::min(target->h, int(std::ceil(std::max(a.y, b.y))));
            if (x1 <= x0 || y1 <= y0) continue;
            const cairo_rectangle_int_t r{x0, y0, x1 - x0, y1 - y0};
            cairo_region_union_rectangle(region, &r);
        }
        uint64_t pixels = 0;
        for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, i, &r);
            rects.push_back(SDL_Rect{r.x, r.y, r.width, r.height});
            pixels += uint64_t(r.width) * uint64_t(r.height);
        }
        // Most of the screen: drawn whole, in one go.
        if (pixels * 2 > uint64_t(target->w) * uint64_t(target->h)) whole = true;
        pixelsLastDrawn_ = pixels;
    } else {
        whole = true;
    }
    if (whole) pixelsLastDrawn_ = uint64_t(target->w) * uint64_t(target->h);
    const auto draw = [&](cairo_surface_t* pixels) {
        cairo_t* cr = cairo_create(pixels);
        std::optional<Renderer::PartialFrameScope> partial;
        if (!whole) {
            cairo_rectangle_int_t box;
            cairo_region_get_extents(region, &box);
            for (const SDL_Rect& r : rects)
                cairo_rectangle(cr, r.x, r.y, r.w, r.h);
            cairo_clip(cr);
            // Views wholly outside the changed areas' box are not drawn.
            partial.emplace(cr, Rect(box.x, box.y, box.width, box.height));
        } else if (m.x > 0 || m.y > 0) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
        }
        m.apply(cr);
        Renderer::drawScreen(cr);
        partial.reset();
        cairo_destroy(cr);
        cairo_surface_flush(pixels);
    };
    if (!whole && rects.empty()) {
        // Nothing on screen changed.
    } else if (direct) {
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        cairo_surface_t* pixels =
            cairo_image_surface_create_for_data(static_cast<unsigned char*>(target->pixels),
                                                CAIRO_FORMAT_RGB24, target->w, target->h, target->pitch);
        draw(pixels);
        cairo_surface_destroy(pixels);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    } else {
        cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, target->w, target->h);
        draw(pixels);
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(pixels), cairo_image_surface_get_width(pixels),
            cairo_image_surface_get_height(pixels), 32, cairo_image_surface_get_stride(pixels),
            SDL_PIXELFORMAT_RGB888);
        if (source) {
            SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(source, nullptr, target, nullptr);
            SDL_FreeSurface(source);
        }
        cairo_surface_destroy(pixels);
    }
    cairo_region_destroy(region);
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        ++partialFramesDrawn_;
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    }
    // An animation on screen needs the next frame too; a picture sequence, a frame when its picture turns.
    animating_ = animatingAtStart || animationsRunning();
    findPictureSequences();
}

void SdlWindowHost::close() {
    if (closed_) return;
    if (mouseDown_) {
        mouseDown_ = false;
        (void)Application::shared().sendEvent({TouchPhase::Cancelled, {}, core::Clock::current()});
    }
    closed_ = true;
    if (closeHandler_) {
        auto handler = std::move(closeHandler_);
        handler();
    }
}

} // namespace ui
