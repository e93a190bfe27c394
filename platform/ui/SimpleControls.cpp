/*
 * Turns touches into new values and events for a slider, a switch and a page control, and paints
 * those three, a progress bar and a spinner through cairo. Touch handling changes the control's
 * stored state and sends actions, while the slider's and progress bar's own setters clamp and send
 * nothing. Drawing reads the stored state and the bounds, plus the clock for a turning spinner.
 * Several touch handlers call shared_from_this, so a control must be owned by a shared_ptr before
 * touches reach it.
 */
#include "platform/ui/SimpleControls.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/ui/Renderer.h"

namespace ui {

namespace {
void sourceColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
}
} // namespace

// Slider.

Slider::Slider(Rect frame) : Control(frame) {}

// The two limits are put in order first because std::clamp is undefined when the low one exceeds
// the high one, as happens while a range is being moved. With value 0 in 0 to 1, a new minimum of
// 5 clamps to 1..5 and gives 1; a new maximum of 10 then clamps to 5..10 and gives 5.
void Slider::setValue(float v, bool) {
    setDrawingState(value_, std::clamp(v, std::min(min_, max_), std::max(min_, max_)));
}

// The value is set before the events go out, so even a touch-down handler reads the new one. An
// unchanged value still sends all three events.
void Slider::userSlide(float v) {
    if (!isEnabled()) {
        return;
    }
    // Holds the slider until the last action is sent, since a handler may drop the final outside
    // reference to it.
    auto self = shared_from_this();
    setValue(v);
    sendActionsForControlEvents(ControlEventTouchDown);
    sendActionsForControlEvents(ControlEventValueChanged);
    sendActionsForControlEvents(ControlEventTouchUpInside);
}

float Slider::valueAt(const Touch& touch) const {
    Point p = touch.locationIn(*this);
    double w = bounds().width();
    return w > 0 ? static_cast<float>(min_ + (max_ - min_) * std::clamp(p.x / w, 0.0, 1.0)) : value_;
}

bool Slider::handleTap(const Touch& touch) {
    if (!isEnabled()) {
        return false;
    }
    userSlide(valueAt(touch));
    return true;
}

void Slider::touchesMoved(const Touch& touch) {
    if (!isEnabled()) {
        Control::touchesMoved(touch);
        return;
    }
    auto self = shared_from_this();
    // Touch-down goes out once per slide and before the value changes, so its handler still reads
    // the old value.
    if (!sliding_) {
        sliding_ = true;
        sendActionsForControlEvents(ControlEventTouchDown);
    }
    setValue(valueAt(touch));
    // When not continuous, the value and the picture still follow the finger; the event alone
    // waits for the end.
    if (continuous_) sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::touchesEnded(const Touch& touch) {
    // No slide has begun, so the touch is left to Control.
    if (!sliding_) {
        Control::touchesEnded(touch);
        return;
    }
    auto self = shared_from_this();
    sliding_ = false;
    // Continuous, the value followed the last move (and the screen may have answered it): kept as it is.
    if (!continuous_) {
        setValue(valueAt(touch));
        sendActionsForControlEvents(ControlEventValueChanged);
    }
    sendActionsForControlEvents(ControlEventTouchUpInside);
}

// The moves have already stored the value, so nothing is set here. A slider that is not continuous
// still owes its one value-changed, and touch-up-inside is not sent.
void Slider::touchesCancelled(const Touch& touch) {
    if (!sliding_) {
        Control::touchesCancelled(touch);
        return;
    }
    sliding_ = false;
    if (!continuous_) sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::draw(cairo_t* cr, const Rect&) const {
    Rect b = bounds();
    // An empty or reversed range puts the thumb at the left end instead of dividing by zero or a
    // negative span.
    double t = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    double x = b.width() * t;
    Rect track(0, b.height() / 2 - 1, b.width(), 2);
    if (maxTrack_) {
        // Track images are 6 high and start 2 above the 2-point line, which centres them on it: in
        // a height of 30 the line spans 14 to 16 and the image 12 to 18.
        maxTrack_->drawInRect(cr, Rect(x, track.y() - 2, b.width() - x, 6));
    } else {
        sourceColor(cr, Color::rgb(183, 183, 183));
        cairo_rectangle(cr, x, track.y(), b.width() - x, 2);
        cairo_fill(cr);
    }
    if (minTrack_) {
        minTrack_->drawInRect(cr, Rect(0, track.y() - 2, x, 6));
    } else {
        sourceColor(cr, Color::rgb(0, 122, 255));
        cairo_rectangle(cr, 0, track.y(), x, 2);
        cairo_fill(cr);
    }
    if (thumb_) {
        Size s = thumb_->size();
        thumb_->drawInRect(cr, Rect(x - s.width / 2, b.height() / 2 - s.height / 2, s.width, s.height));
    } else {
        sourceColor(cr, Color::whiteColor());
        // The drawn knob is kept a radius away from the ends: on a slider 100 wide at its minimum
        // it centres on 10, though the track still splits at 0. A thumb image is centred on x
        // itself.
        cairo_arc(cr, std::clamp(x, 10.0, b.width() - 10), b.height() / 2, 10, 0, 2 * kPi);
        // Keeps the circle's path for the outline below; a plain fill would clear it.
        cairo_fill_preserve(cr);
        sourceColor(cr, Color::rgb(200, 200, 200));
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
}

void Slider::describe(std::ostream& out) const {
    out << " value=" << formatNumber(value_);
}

// Switch.

Switch::Switch(Rect frame) : Control(Rect(frame.x(), frame.y(), 51, 31)) {}

bool Switch::handleTap(const Touch&) {
    if (!isEnabled()) {
        return false;
    }
    auto self = shared_from_this();
    on_ = !on_;
    sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

void Switch::draw(cairo_t* cr, const Rect&) const {
    Rect b = bounds();
    Renderer::addRoundedRectPath(cr, b, b.height() / 2);
    sourceColor(cr, on_ ? Color::rgb(76, 217, 100) : Color::rgb(229, 229, 229));
    cairo_fill(cr);
    // The knob sits half a height in from its end, so it shares a centre with the rounded cap: at
    // 51 by 31 that is x 35.5 when on and 15.5 when off, with a radius of 13.5.
    double cx = on_ ? b.width() - b.height() / 2 : b.height() / 2;
    cairo_arc(cr, cx, b.height() / 2, b.height() / 2 - 2, 0, 2 * kPi);
    sourceColor(cr, Color::whiteColor());
    cairo_fill(cr);
}

void Switch::describe(std::ostream& out) const {
    out << (on_ ? " on" : " off");
}

// PageControl.

bool PageControl::handleTap(const Touch& touch) {
    if (!isEnabled() || pages_ <= 0) {
        return false;
    }
    auto self = shared_from_this();
    Point p = touch.locationIn(*this);
    // The step stops at the ends instead of wrapping: on page 2 of 0 to 2, a tap on the right
    // gives min(3, 2) = 2. Such a tap is still consumed but sends no event.
    int next = p.x >= bounds().width() / 2 ? std::min(current_ + 1, pages_ - 1) : std::max(current_ - 1, 0);
    if (next != current_) {
        current_ = next;
        sendActionsForControlEvents(ControlEventValueChanged);
    }
    return true;
}

void PageControl::draw(cairo_t* cr, const Rect&) const {
    if (pages_ <= 0 || (pages_ == 1 && hidesForSinglePage_)) {
        return;
    }
    Rect b = bounds();
    double gap = 16;
    // Centres the row of dots: three pages start 16 left of the middle, and four start 24 left.
    double x0 = b.midX() - gap * (pages_ - 1) / 2.0;
    for (int i = 0; i < pages_; ++i) {
        sourceColor(cr, i == current_ ? currentColor_ : normal_);
        cairo_arc(cr, x0 + gap * i, b.midY(), 3.5, 0, 2 * kPi);
        cairo_fill(cr);
    }
}

// ProgressView.

ProgressView::ProgressView(Rect frame, ProgressViewStyle style) : View(frame), style_(style) {
    // Without images the bar may fill just a strip at the top of the bounds, leaving the rest
    // unpainted.
    setOpaque(false);
}

void ProgressView::setProgress(float p, bool) {
    setDrawingState(progress_, std::clamp(p, 0.0f, 1.0f));
}

void ProgressView::draw(cairo_t* cr, const Rect&) const {
    Rect b = bounds();
    double h = std::min(b.height(), style_ == ProgressViewStyle::Bar ? 3.0 : 2.0);
    Rect track(0, 0, b.width(), trackImage_ ? b.height() : h);
    if (trackImage_) {
        trackImage_->drawInRect(cr, track);
    } else {
        sourceColor(cr, track_);
        cairo_rectangle(cr, track.x(), track.y(), track.width(), track.height());
        cairo_fill(cr);
    }
    // Takes the track's height, so a track image also makes the progress part as tall as the view.
    Rect fill(0, 0, b.width() * progress_, track.height());
    if (progressImage_) {
        progressImage_->drawInRect(cr, fill);
    } else {
        sourceColor(cr, tint_);
        cairo_rectangle(cr, fill.x(), fill.y(), fill.width(), fill.height());
        cairo_fill(cr);
    }
}

void ProgressView::describe(std::ostream& out) const {
    out << " progress=" << formatNumber(progress_);
}

// ActivityIndicatorView.

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(style == ActivityIndicatorStyle::WhiteLarge ? Rect(0, 0, 37, 37) : Rect(0, 0, 20, 20)),
      style_(style) {
    color_ = style == ActivityIndicatorStyle::Gray ? Color::gray() : Color::whiteColor();
    // Matches the initial state, stopped with hidesWhenStopped_ set; startAnimating shows it.
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) {
        setHidden(true);
    }
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    // Applies the new rule at once: a stopped spinner appears or vanishes, and a turning one stays
    // visible.
    setHidden(h && !animating_);
}

void ActivityIndicatorView::draw(cairo_t* cr, const Rect&) const {
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    // Twelve spokes, turned by the clock so that successive pictures show it spinning.
    double phase = animating_ ? std::fmod(core::Clock::current(), 1.0) : 0;
    // One turn takes a second of the clock: a phase of 0.25 gives 3. When stopped it stays 0, a
    // still picture.
    int lead = static_cast<int>(phase * 12);
    cairo_set_line_width(cr, r / 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 12; ++i) {
        double a = i * kPi / 6;
        // Opacity rises around the circle from 0.25 at lead to 1.0 at the spoke just before it.
        // With lead 3, spoke 3 gives 0 and 0.25, spoke 4 gives 1/11 of the way up, and spoke 2
        // gives 11 and 1.0. Adding 12 keeps the remainder from going negative.
        double fade = 0.25 + 0.75 * ((i - lead + 12) % 12) / 11.0;
        sourceColor(cr, color_.withAlpha(color_.alpha() * fade));
        cairo_move_to(cr, b.midX() + std::cos(a) * r * 0.5, b.midY() + std::sin(a) * r * 0.5);
        cairo_line_to(cr, b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9);
        cairo_stroke(cr);
    }
}

void ActivityIndicatorView::describe(std::ostream& out) const {
    out << (animating_ ? " animating" : " stopped");
}

} // namespace ui
