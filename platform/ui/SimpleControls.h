#pragma once
// Small controls: slider, switch, page control, progress bar and activity indicator. Main thread only.
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace ui {

class Slider : public Control {
public:
    explicit Slider(Rect frame = {});
    float value() const { return value_; }
    // Clamped to the range; no events (as the platform's setValue:).
    void setValue(float v, bool animated = false);
    float minimumValue() const { return min_; }
    void setMinimumValue(float v) {
        setDrawingState(min_, v);
        setValue(value_);
    }
    float maximumValue() const { return max_; }
    void setMaximumValue(float v) {
        setDrawingState(max_, v);
        setValue(value_);
    }
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool c) { continuous_ = c; }
    void setThumbImage(ImagePtr i, unsigned state = 0) {
        (void)state;
        setDrawingState(thumb_, std::move(i));
    }
    void setMinimumTrackImage(ImagePtr i, unsigned state = 0) {
        (void)state;
        setDrawingState(minTrack_, std::move(i));
    }
    void setMaximumTrackImage(ImagePtr i, unsigned state = 0) {
        (void)state;
        setDrawingState(maxTrack_, std::move(i));
    }
    // A person drags the thumb to `v`: sets it and sends value-changed.
    void userSlide(float v);
    bool handleTap(const Touch& touch) override;
    // A finger sliding along it: the value follows the finger from the first move (touch-down, then
    // value-changed at each move, or once at the end when not continuous), and touch-up-inside when it
    // lifts; a finger taken away (cancelled) leaves the value where it got to.
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    float valueAt(const Touch& touch) const;
    float value_ = 0, min_ = 0, max_ = 1;
    bool continuous_ = true;
    bool sliding_ = false;
    ImagePtr thumb_, minTrack_, maxTrack_;
};

class Switch : public Control {
public:
    explicit Switch(Rect frame = {});
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false) {
        (void)animated;
        setDrawingState(on_, on);
    }
    // A tap flips it and sends value-changed.
    bool handleTap(const Touch& touch) override;
    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    bool on_ = false;
};

class PageControl : public Control {
public:
    explicit PageControl(Rect frame = {}) : Control(frame) {}
    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n) { setDrawingState(pages_, n); }
    int currentPage() const { return current_; }
    void setCurrentPage(int p) { setDrawingState(current_, p); }
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool h) { setDrawingState(hidesForSinglePage_, h); }
    void setPageIndicatorTintColor(const Color& c) { setDrawingState(normal_, c); }
    void setCurrentPageIndicatorTintColor(const Color& c) { setDrawingState(currentColor_, c); }
    // A tap on the right half goes to the next page, on the left half to the previous (value-changed).
    bool handleTap(const Touch& touch) override;
    void draw(cairo_t* cr, const Rect& rect) const override;

private:
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    Color normal_ = Color::white(1, 0.4);
    Color currentColor_ = Color::whiteColor();
};

enum class ProgressViewStyle { Default, Bar };

class ProgressView : public View {
public:
    explicit ProgressView(Rect frame = {}, ProgressViewStyle style = ProgressViewStyle::Default);
    float progress() const { return progress_; }
    void setProgress(float p, bool animated = false);
    ProgressViewStyle progressViewStyle() const { return style_; }
    void setProgressTintColor(const Color& c) { setDrawingState(tint_, c); }
    void setTrackTintColor(const Color& c) { setDrawingState(track_, c); }
    void setProgressImage(ImagePtr i) { setDrawingState(progressImage_, std::move(i)); }
    void setTrackImage(ImagePtr i) { setDrawingState(trackImage_, std::move(i)); }
    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    ProgressViewStyle style_;
    float progress_ = 0;
    Color tint_ = Color::rgb(0, 122, 255);
    Color track_ = Color::rgb(183, 183, 183);
    ImagePtr progressImage_, trackImage_;
};

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    ActivityIndicatorStyle activityIndicatorViewStyle() const { return style_; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    void setColor(const Color& c) { color_ = c; }
    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    ActivityIndicatorStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    Color color_;
};

} // namespace ui
