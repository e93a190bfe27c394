#pragma once
// Animations on the clock.
//
// - Keyed layer animations (BasicAnimation, KeyframeAnimation, Transition) are added to a view's layer
//   under a key; they run from the moment they are added (plus beginTime) for duration x repeatCount
//   (twice that when autoreversing). An infinite repeatCount never ends by itself.
// - Block animations (View::animate) are kept per view and property by the Animator.
// Completions never run synchronously: they run from the main run loop (core::RunLoop::main()) when the
// clock reaches the end, so tests advance a ManualClock and run the loop until idle.
//
// Thread contract: main thread only.
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

class View;

using AnimationValue = std::variant<double, Point, Rect, Color, Transform3D>;

enum class TimingFunction { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

// Maps linear progress 0..1 through a timing curve.
double applyTiming(TimingFunction f, double t);

// The media time that layers' timing starts from: the clock's current time, in seconds.
double currentMediaTime();

class Animation {
public:
    virtual ~Animation() = default;
    virtual std::shared_ptr<Animation> clone() const = 0;

    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string k) { keyPath_ = std::move(k); }
    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    // Delay after being added before the animation starts.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t) { beginTime_ = t; }
    // HUGE_VAL (kRepeatForever) repeats without end.
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double c) { repeatCount_ = c; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool v) { autoreverses_ = v; }
    // Each repeat starts where the one before ended (for values that add up: numbers and points), so a turn
    // by an eighth repeated turns on and on instead of jumping back.
    bool isCumulative() const { return cumulative_; }
    void setCumulative(bool v) { cumulative_ = v; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool v) { removedOnCompletion_ = v; }
    TimingFunction timingFunction() const { return timing_; }
    void setTimingFunction(TimingFunction f) { timing_ = f; }
    // Called when the animation ends: finished = true when it ran to its end, false when removed early.
    void setCompletion(std::function<void(bool finished)> c) { completion_ = std::move(c); }
    const std::function<void(bool)>& completion() const { return completion_; }
    void setStartHandler(std::function<void()> h) { start_ = std::move(h); }
    const std::function<void()>& startHandler() const { return start_; }

    // Total running time, or nullopt when it never ends.
    std::optional<double> totalDuration() const;
    // Progress 0..1 of the current cycle at `elapsed` seconds after being added (timing applied).
    double progressAt(double elapsed) const;
    // Cycles run to their end before the current one at `elapsed` (all of them once the animation ended,
    // less the last, whose progress is then 1).
    double completedCyclesAt(double elapsed) const;
    // The value this animation shows at `elapsed`, if it animates a value.
    virtual std::optional<AnimationValue> valueAt(double elapsed) const {
        (void)elapsed;
        return std::nullopt;
    }

    static constexpr double kRepeatForever = HUGE_VAL;

protected:
    std::string keyPath_;
    double duration_ = 0.25;
    double beginTime_ = 0;
    double repeatCount_ = 1;
    bool autoreverses_ = false;
    bool cumulative_ = false;
    bool removedOnCompletion_ = true;
    TimingFunction timing_ = TimingFunction::Default;
    std::function<void(bool)> completion_;
    std::function<void()> start_;
};

class BasicAnimation : public Animation {
public:
    explicit BasicAnimation(std::string keyPath = {}) { keyPath_ = std::move(keyPath); }
    std::shared_ptr<Animation> clone() const override { return std::make_shared<BasicAnimation>(*this); }
    const std::optional<AnimationValue>& fromValue() const { return from_; }
    void setFromValue(AnimationValue v) { from_ = std::move(v); }
    const std::optional<AnimationValue>& toValue() const { return to_; }
    void setToValue(AnimationValue v) { to_ = std::move(v); }
    std::optional<AnimationValue> valueAt(double elapsed) const override;

private:
    std::optional<AnimationValue> from_;
    std::optional<AnimationValue> to_;
};

class KeyframeAnimation : public Animation {
public:
    explicit KeyframeAnimation(std::string keyPath = {}) { keyPath_ = std::move(keyPath); }
    std::shared_ptr<Animation> clone() const override { return std::make_shared<KeyframeAnimation>(*this); }
    const std::vector<AnimationValue>& values() const { return values_; }
    void setValues(std::vector<AnimationValue> v) { values_ = std::move(v); }
    // Times 0..1 of each value; evenly spaced when empty.
    void setKeyTimes(std::vector<double> t) { keyTimes_ = std::move(t); }
    std::optional<AnimationValue> valueAt(double elapsed) const override;

private:
    std::vector<AnimationValue> values_;
    std::vector<double> keyTimes_;
};

// A transition of a layer's contents ("fade", "push", "moveIn", "reveal"; subtype "fromLeft",
// "fromRight", "fromTop", "fromBottom"). Added under the key "transition" when none is given.
class Transition : public Animation {
public:
    Transition() { keyPath_ = "transition"; }
    std::shared_ptr<Animation> clone() const override { return std::make_shared<Transition>(*this); }
    const std::string& type() const { return type_; }
    void setType(std::string t) { type_ = std::move(t); }
    const std::string& subtype() const { return subtype_; }
    void setSubtype(std::string s) { subtype_ = std::move(s); }

private:
    std::string type_ = "fade";
    std::string subtype_;
};

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t);

// Animatable view properties.
enum class ViewProperty { Center = 0, Bounds = 1, Alpha = 2, Transform = 3, BackgroundColor = 4 };

// A block animation group: one call of View::animate.
struct AnimationGroup {
    std::function<void(bool)> completion;
    std::function<void(const std::string&, bool)> stopHandler; // begin/commit form
    std::string name;
    int live = 0; // property animations not yet superseded
    bool anyChange = false;
    uint64_t timer = 0;
    bool done = false;
    // The views and properties it animates, to clear their entries when it ends.
    std::vector<std::pair<std::weak_ptr<View>, int>> members;
};

struct RunningPropertyAnimation {
    AnimationValue from;
    AnimationValue to;
    double begin = 0;
    double duration = 0;
    unsigned options = 0;
    std::shared_ptr<AnimationGroup> group;
};

// Internal book-keeping of block and keyed animations.
class Animator {
public:
    Animator() = default;
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;
    ~Animator() { openBlocks_ -= static_cast<int>(stack_.size()); }
    static Animator& shared();
    // Inside an animation block with a positive duration: remembers the change so that it animates.
    void record(View& view, ViewProperty property, const AnimationValue& from, const AnimationValue& to);
    bool inAnimationBlock() const { return !stack_.empty() && !suppressed_; }
    std::optional<AnimationValue> presentation(const View& view, ViewProperty property) const;

    struct Block {
        double duration = 0;
        double delay = 0;
        unsigned options = 0;
        double repeatCount = 1;
        std::shared_ptr<AnimationGroup> group;
    };
    void push(Block block) {
        stack_.push_back(std::move(block));
        ++openBlocks_;
    }
    Block pop();
    // Whether any animator has a block open: when none has, and a view has no running animation, a
    // change of the view records nothing (the views' setters skip asking the shared animator).
    static bool anyBlockOpen() { return openBlocks_ > 0; }
    Block* top() { return stack_.empty() ? nullptr : &stack_.back(); }
    // Schedules the group's end when the clock passes delay + duration (every cycle of a finite repeat),
    // whether or not anything in it runs: a block that changed nothing completes then too. A group that
    // repeats for ever ends only when superseded.
    void schedule(const Block& block);
    void setSuppressed(bool s) { suppressed_ = s; }
    bool suppressed() const { return suppressed_; }

    static void finishGroup(const std::shared_ptr<AnimationGroup>& group, bool finished);

    // Remembers a view that starts running an animation (block or keyed), for abandonAll().
    static void noteAnimating(View& view);
    // Tests, between cases: every view still animating drops its animations, block and keyed, without
    // running their completions or stop handlers. A case that ends clears the main run loop, and with it the
    // ends these animations wait for; a completion that holds its controllers (a presentation holds the
    // presenting and the presented one, which hold their views, which hold the animation) would keep them,
    // and whatever they observe, for the rest of the process.
    static void abandonAll();

private:
    std::vector<Block> stack_;
    bool suppressed_ = false;
    // Blocks pushed and not yet popped, over every animator the slot ever made (main thread).
    static inline int openBlocks_ = 0;
};

} // namespace ui
