#pragma once
// The retained view tree. A View has a frame in its superview's coordinates (kept as centre, bounds and
// transform, as the platform does), ordered subviews, appearance (hidden, alpha, background colour,
// clipping, layer corner radius, border, shadow, mask, transform), autoresizing, layout, hit testing,
// gesture recognisers and a content drawing hook for the renderer.
//
// Ownership: a superview holds its subviews (shared_ptr); a view knows its superview weakly. Views are made
// with std::make_shared (shared_from_this is used when adding subviews and delivering touches).
// Thread contract: main thread only, like everything in namespace ui.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TouchEvent.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Animation;
class GestureRecognizer;
class View;
class ViewController;
class Window;
struct RunningPropertyAnimation;

using ViewPtr = std::shared_ptr<View>;

// A text that a view draws itself in its content drawing, without a label of its own: what it reads, the
// box it is laid out in (the view's bounds coordinates, centred vertically in it, as a label's) and how it
// is drawn. A view that draws several texts this way (a table row's lines) lists them, so that what reads
// a screen as a person does (the test driver, the view dump, the screen audit) finds them as it finds the
// text of a label.
struct ViewText {
    std::string text;
    Rect box;
    Font font;
    Color color;
    TextAlignment alignment = TextAlignment::Left;
    int numberOfLines = 1;
    LineBreakMode lineBreakMode = LineBreakMode::TailTruncation;
};

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// Where a picture of `content` size goes inside `bounds` for a content mode.
Rect contentRect(ContentMode mode, Size content, const Rect& bounds);

// One finger's touch as a view receives it from its window (see Window::sendEvent).
struct Touch {
    Point locationInWindow;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Ended;
    double timestamp = 0;
    Point locationIn(const View& view) const;
};

// The layer part of a view: border, corners, shadow, mask, 3-D transform and keyed animations.
// Owned by its view; reach it with view->layer().
class Layer {
public:
    explicit Layer(View& owner) : view_(owner) {}
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    ~Layer();

    double cornerRadius() const { return parts().cornerRadius; }
    void setCornerRadius(double r);
    bool masksToBounds() const;
    void setMasksToBounds(bool v);
    double borderWidth() const { return parts().borderWidth; }
    void setBorderWidth(double w);
    const Color& borderColor() const { return parts().borderColor; }
    void setBorderColor(const Color& c);
    const Color& shadowColor() const { return parts().shadowColor; }
    void setShadowColor(const Color& c);
    double shadowOpacity() const { return parts().shadowOpacity; }
    void setShadowOpacity(double o);
    Size shadowOffset() const { return parts().shadowOffset; }
    void setShadowOffset(Size s);
    double shadowRadius() const { return parts().shadowRadius; }
    void setShadowRadius(double r);
    // The mask: only where the mask view draws (its background, content and subviews, by alpha) does this
    // layer show. Its frame is in this view's bounds coordinates.
    const ViewPtr& mask() const { return parts().mask; }
    void setMask(ViewPtr mask);
    double opacity() const;
    void setOpacity(double o);
    const Transform3D& transform() const { return parts().transform; }
    void setTransform(const Transform3D& t);
    // The transform on screen now: a keyed animation of "transform" where one runs, else the model value.
    Transform3D presentationTransform3D() const;
    double zPosition() const { return parts().zPosition; }
    void setZPosition(double z);
    // A layer that keeps its children's depth (the platform's transform layer): the renderer places each
    // child by the child's own 3-D transform followed by this layer's, and draws nothing of this layer's
    // own (no background, border or shadow).
    bool preservesDepth() const { return parts().preservesDepth; }
    void setPreservesDepth(bool v);

    // Timing. The layer's local time is (media time - beginTime) x speed + timeOffset, media time being
    // the clock (currentMediaTime()). Its keyed animations run on that local time: speed 0 freezes them
    // where they are (and holds their ends), a later speed 1 with a shifted beginTime lets them go on
    // from there. The layer's timing reaches only its own keyed animations, not its subviews' nor block
    // animations. A speed of 0 or less never reaches an animation's end.
    //
    //   pause:  t = layer.convertTime(currentMediaTime()); layer.setSpeed(0); layer.setTimeOffset(t);
    //   resume: t = layer.timeOffset(); layer.setSpeed(1); layer.setTimeOffset(0); layer.setBeginTime(0);
    //           layer.setBeginTime(layer.convertTime(currentMediaTime()) - t);
    double speed() const { return parts().speed; }
    void setSpeed(double speed);
    double timeOffset() const { return parts().timeOffset; }
    void setTimeOffset(double offset);
    double beginTime() const { return parts().beginTime; }
    void setBeginTime(double time);
    // A time of `from`'s local time (media time when null) as this layer's local time. A `from` whose
    // speed is 0 reads every moment alike; its begin time stands for the media time then.
    double convertTime(double time, const Layer* from = nullptr) const;
    double localTime() const;

    // Keyed animations (see Animation.h). The layer keeps its own copy; adding under a key that is in use
    // stops the earlier one (its completion gets finished = false). An animation ends when the layer's
    // local time passes its end; then it is removed (unless removedOnCompletion is off) and its completion
    // runs.
    void addAnimation(const Animation& animation, const std::string& key);
    std::shared_ptr<const Animation> animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return parts_ && !parts_->animations.empty(); }
    // Value of a key path ("opacity", "transform.rotation.z", "transform.scale", "position") as the keyed
    // animations show it now, if one animates it.
    std::optional<double> presentationScalar(const std::string& keyPath) const;
    std::optional<Point> presentationPoint(const std::string& keyPath) const;

    View& view() const { return view_; }

private:
    friend class Animator;
    struct Running {
        std::shared_ptr<Animation> animation;
        double begin = 0; // local time
        uint64_t timer = 0;
    };
    void finishAnimation(const std::string& key, bool finished);
    // (Re)posts the end of a running animation at the media time its local end falls on.
    void scheduleEnd(const std::string& key, Running& running);
    void timingChanged();
    // The value of type T that the latest started animation of `keyPath` shows now, if any.
    template <typename T> std::optional<T> presentationValue(const std::string& keyPath) const;

    // Everything but the owner: most views keep every default, so the parts are made on the first change
    // and kept from then on (references into them stay valid). Until then reads answer the defaults.
    struct Parts {
        double cornerRadius = 0;
        double borderWidth = 0;
        Color borderColor = Color::black();
        Color shadowColor = Color::black();
        double shadowOpacity = 0;
        Size shadowOffset{0, -3};
        double shadowRadius = 3;
        ViewPtr mask;
        Transform3D transform;
        double zPosition = 0;
        bool preservesDepth = false;
        double speed = 1;
        double timeOffset = 0;
        double beginTime = 0;
        std::vector<std::pair<std::string, Running>> animations;
    };
    static const Parts kDefaultParts;
    const Parts& parts() const { return parts_ ? *parts_ : kDefaultParts; }
    Parts& editParts() {
        if (!parts_) parts_ = std::make_unique<Parts>();
        return *parts_;
    }

    View& view_;
    std::unique_ptr<Parts> parts_;
};

// Options of block animations.
enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionLayoutSubviews = 1 << 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionRepeat = 1 << 3,
    AnimationOptionAutoreverse = 1 << 4,
    AnimationOptionCurveEaseInOut = 0,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
    AnimationOptionTransitionNone = 0,
    AnimationOptionTransitionFlipFromLeft = 1 << 20,
    AnimationOptionTransitionFlipFromRight = 2 << 20,
    AnimationOptionTransitionCurlUp = 3 << 20,
    AnimationOptionTransitionCurlDown = 4 << 20,
    AnimationOptionTransitionCrossDissolve = 5 << 20,
    AnimationOptionTransitionFlipFromTop = 6 << 20,
    AnimationOptionTransitionFlipFromBottom = 7 << 20,
};

// The name of a dynamic type as the dumps show it: demangled, without namespaces ("MWHomeController").
std::string classNameOf(const std::type_info& type);

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return layer_.transform().affine(); }
    void setTransform(const AffineTransform& t);

    // Hierarchy. Adding a view that has another superview moves it; adding it to its own superview
    // brings it to the front.
    // Null while this view has no superview, or while the superview is still being constructed.
    ViewPtr superview() const;
    const std::vector<ViewPtr>& subviews() const { return subviews_; }
    void addSubview(const ViewPtr& view);
    void insertSubview(const ViewPtr& view, size_t index);
    void insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling);
    void insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const ViewPtr& view);
    void sendSubviewToBack(const ViewPtr& view);
    void exchangeSubviews(size_t a, size_t b);
    bool isDescendantOf(const View& view) const; // true for the view itself
    // This view or the first descendant (depth first, in subview order) with the tag.
    ViewPtr viewWithTag(int tag);
    std::shared_ptr<Window> window() const;

    // Appearance.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }

    // Interaction.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool v) { exclusiveTouch_ = v; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool v) { multipleTouchEnabled_ = v; }

    // Autoresizing and layout.
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool v) { autoresizesSubviews_ = v; }
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view when needed, then its subviews, recursively.
    void layoutIfNeeded();
    // Subclasses place their subviews here; the base runs the layout handler, if any.
    virtual void layoutSubviews();
    // For views that are not subclassed: called from layoutSubviews.
    void setLayoutHandler(std::function<void(View&)> handler) {
        if (extras_ || handler) extras().layoutHandler = std::move(handler);
    }
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // The view's drawing changed: the renderer's kept layers of this view and of its ancestors are redrawn
    // on the next frame. The view's own properties mark by themselves; a class that keeps drawing state of
    // its own marks when that changes.
    void setNeedsDisplay();
    // How many times any view has marked a change of its drawing (setNeedsDisplay) on this process's main
    // thread: a window that shows the views draws again only when it moved (or something else asks).
    static uint64_t displayMarkCount();
    // Whether the renderer keeps this view's drawing (its subtree included) as a layer between frames and
    // composes frames from it until something inside marks a change (see Renderer). Table views turn it on
    // for their rows.
    bool keepsLayer() const { return keepsLayer_; }
    void setKeepsLayer(bool keeps);
    // The class whose every change of drawing marks (setNeedsDisplay), when it is exactly this view's
    // class: views of such a class may sit inside a kept layer. The platform's own drawing classes are
    // known to the renderer; a subclass answers typeid(itself) when it draws nothing that a mark does
    // not cover (it changes what shows only through the setters of its own and its subviews' drawing
    // properties, which mark, or marks by itself). A subclass of that class that does not answer its
    // own type again is drawn as usual. Asked once per class.
    virtual const std::type_info* markedDrawingClass() const { return nullptr; }
    // The class whose drawing is View's own (it overrides no draw() between View and itself, so draws
    // nothing), when it is exactly this view's class: the renderer then leaves its drawing step out, as for
    // a plain View. A subclass that draws answers nothing (a subclass of that class that does not answer
    // its own type again is drawn as usual). Asked once per class.
    virtual const std::type_info* emptyDrawingClass() const { return nullptr; }

    // Hit testing, in this view's bounds coordinates. Hidden views, views with alpha below 0.01 and views
    // with user interaction off receive nothing, nor do their subviews.
    virtual ViewPtr hitTest(Point point);
    virtual bool pointInside(Point point) const;
    // A view that makes some of its controls only when a touch first reaches them (the many rows of a
    // list that are never touched then make none) makes them here. Tools that walk a screen's controls
    // instead of touching it (the crawler) call it before they look at the view's subviews.
    virtual void makeDeferredControls() {}
    Point convertPointToSuperview(Point p) const;
    Point convertPointFromSuperview(Point p) const;
    // To or from another view of the same tree; nullptr means the root of the tree (the window).
    Point convertPoint(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRect(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;

    // A tap that reached this view (after gesture recognisers had their turn). Answers whether it was
    // handled; unhandled taps go on to the superview.
    virtual bool handleTap(const Touch& touch);
    // The finger's steps over the view it landed on, before they are read as a gesture: the window sends
    // them to the touched view; the defaults pass them on to the superview (the responder chain). When a
    // gesture recogniser or a scroll view takes the touch over, the view gets touchesCancelled.
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesMoved(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);

    // First responder (text entry); the window keeps track of it.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Resigns the first responder within this view's subtree (the platform's endEditing:).
    bool endEditing(bool force);

    // Gesture recognisers, held by the view.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const;

    // The controller whose view this is, if any.
    std::shared_ptr<ViewController> viewController() const {
        return extras_ ? extras_->controller.lock() : nullptr;
    }
    void setViewController(const std::shared_ptr<ViewController>& c) {
        if (extras_ || c) extras().controller = c;
    }

    // Content drawing for the renderer: `cr` is in this view's bounds coordinates, background already
    // filled. Subclasses draw their content here (the platform's drawRect:).
    virtual void draw(cairo_t* cr, const Rect& rect) const;

    // Dumps: the class name (the dynamic type, without namespace), the details after the frame, and which
    // subviews are parts of this view rather than content (buttons' own label and picture).
    virtual std::string className() const;
    virtual void describe(std::ostream& out) const;
    virtual bool isInternalSubview(const View&) const { return false; }
    // The texts this view draws itself (ViewText), in drawing order; none by default. Labels, buttons,
    // text fields and text views are read through their own properties and list nothing here. Not for
    // drawing: a view lists what its draw() shows, including texts that happen to be empty.
    virtual std::vector<ViewText> ownTexts() const { return {}; }
    // The name of the picture that stands for this control when it shows no text (a button with only a
    // picture), for tools that name what they tap; empty by default.
    virtual std::string tapPictureName() const { return {}; }
    // The text that names this view to assistive tools when it shows none itself (a button with only a
    // picture); the test driver and the command mode find the view by it. Not drawn; empty by default.
    std::string accessibilityLabel() const { return extras_ ? extras_->accessibilityLabel : std::string(); }
    void setAccessibilityLabel(std::string label) {
        if (extras_ || !label.empty()) extras().accessibilityLabel = std::move(label);
    }

    // Values on screen now: model values, or where a running animation has got to on the clock.
    Point presentationCenter() const;
    Rect presentationBounds() const;
    double presentationAlpha() const;
    AffineTransform presentationTransform() const;
    Color presentationBackgroundColor() const;
    bool hasRunningAnimations() const;

    // Block animations on the clock. Changes made inside `animations` take effect at once (the model);
    // the renderer shows them moving; `completion(finished)` runs from the main run loop once the clock
    // passes delay + duration (finished = false when every change was superseded by a later animation),
    // also when the block changed nothing (at once, from the run loop, for a zero duration).
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool)> completion = {});
    static void animate(double duration, double delay, unsigned options,
                        const std::function<void()>& animations, std::function<void(bool)> completion = {});
    // Transition of a container's contents (flip, curl, cross-dissolve) of `duration`.
    static void transition(const ViewPtr& view, double duration, unsigned options,
                           const std::function<void()>& animations,
                           std::function<void(bool)> completion = {});
    // The older begin/commit form. A stop handler gets the animation name and whether it finished.
    static void beginAnimations(const std::string& name);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(unsigned curveOption);
    static void setAnimationRepeatCount(double count);
    static void setAnimationDidStopHandler(std::function<void(const std::string& name, bool finished)> h);
    static void commitAnimations();
    // Runs `changes` without animating even inside an animation block.
    static void performWithoutAnimation(const std::function<void()>& changes);

protected:
    // Sets a field that drawing reads, marking the view when the value changes.
    template <typename T, typename U> void setDrawingState(T& field, U&& value) {
        if (field == value) return;
        field = std::forward<U>(value);
        setNeedsDisplay();
    }
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View&) {}
    virtual void willRemoveSubview(View&) {}
    // Bounds size changed: autoresizes the subviews and asks for layout.
    virtual void boundsSizeDidChange(Size oldSize);

private:
    friend class Animator;
    friend class DirtyAreas;
    friend class Layer;
    friend class Renderer;
    friend class Window;
    // The window at the root of this view's tree, or nullptr, as window() answers (without taking a
    // reference: for comparisons).
    const View* windowRoot() const;
    // The superview's drawing changed (this view moved, showed, hid or faded): its kept layers are out of
    // date, and this view's area is drawn again (DirtyAreas).
    void superviewNeedsDisplay();
    // Counts a mark and makes the kept layers of this view and its ancestors out of date, noting no area.
    void markDrawingChanged();
    void attach(const ViewPtr& view, size_t index);
    void detachFromSuperview();
    void autoresizeSubview(View& sub, Size oldSize, Size newSize);
    static void notifyWindowChange(View& view);
    // Calls f(subview) for each subview of `view` as the list stood when the walk began, each held while f
    // runs (f may change the tree): a list that changes while walked keeps its old buffer for the walk.
    template <typename F> static void forEachSubviewHeld(View& view, const F& f);
    // Whether a setter must tell the animator: inside an animation block, or to replace a running
    // animation of the property.
    bool mayAnimate() const;

    // Not owning: a superview owns its subviews and clears this link when it goes.
    View* superview_ = nullptr;
    std::vector<ViewPtr> subviews_;
    Point center_;
    Rect bounds_;
    Layer layer_;
    bool hidden_ = false;
    double alpha_ = 1.0;
    Color backgroundColor_;
    bool clipsToBounds_ = false;
    bool opaque_ = true;
    int tag_ = 0;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;
    bool multipleTouchEnabled_ = false;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    // What few views have (a layout handler, gesture recognisers, a controller, running animations of
    // properties): made on first use and kept until the view goes (references into it stay valid), so
    // that the many plain views of a screen stay small.
    struct Extras {
        std::function<void(View&)> layoutHandler;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        std::weak_ptr<ViewController> controller;
        std::map<int, std::shared_ptr<RunningPropertyAnimation>> running;
        std::string accessibilityLabel;
    };
    Extras& extras() {
        if (!extras_) extras_ = std::make_unique<Extras>();
        return *extras_;
    }
    bool hasRunningProperties() const { return extras_ && !extras_->running.empty(); }
    std::unique_ptr<Extras> extras_;
    // The renderer's kept layer (owned; see Renderer) and what it knows of the subtree: changed since the
    // last frame, unchanged since a frame drew it as usual, shown by the layer, or refused (it cannot be
    // kept: drawn as usual until a mark).
    enum class KeptLayerState : unsigned char { Stale, Unchanged, Current, Refused };
    bool isWindow_ = false; // set by ui::Window
    // What DirtyAreas holds of this view: noted since the last take, a picture reaching past the bounds.
    static constexpr unsigned char kDirtyNoted = 1, kDirtyOverflow = 2;
    unsigned char dirtyNotes_ = 0;
    bool keepsLayer_ = false;
    KeptLayerState keptLayerState_ = KeptLayerState::Stale;
    cairo_surface_t* keptLayer_ = nullptr;
    Rect keptLayerRect_;        // device pixels, from the device point of the bounds' origin
    double keptLayerScale_ = 0; // device pixels per point when it was drawn
};

// Makes a view of type T with a frame: auto v = ui::make<ui::Label>(ui::Rect(0, 0, 100, 20)).
template <typename T = View, typename... Args> std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

} // namespace ui
