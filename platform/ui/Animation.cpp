/*
 * Runs two kinds of animation on one clock. Property changes made inside a block on the Animator's
 * stack go through record(), which stores a running change on the view; schedule() then times the
 * end of the block's group, and finishGroup() clears its changes and calls its handlers. Layers
 * instead keep keyed Animation copies with their own begin times, read through the layer's speed,
 * offset and begin time. Drawn values are computed from the clock when asked for, by
 * presentation() and presentationValue(), while run loop timers only end things. Views with either
 * kind are listed so that abandonAll() can drop everything.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

double now() {
    return core::Clock::current();
}

// The curve is a two-bit field at bits 16 and 17, so it is masked out before comparing and other
// options may be set beside it. Ease-in-out is the default branch.
double curveFromOptions(unsigned options, double t) {
    switch (options & (3u << 16)) {
    case AnimationOptionCurveEaseIn:
        return applyTiming(TimingFunction::EaseIn, t);
    case AnimationOptionCurveEaseOut:
        return applyTiming(TimingFunction::EaseOut, t);
    case AnimationOptionCurveLinear:
        return t;
    default:
        return applyTiming(TimingFunction::EaseInEaseOut, t);
    }
}

} // namespace

double currentMediaTime() {
    return now();
}

// Input outside 0..1 is clamped, so the result stays in 0..1 too. At t = 0.25 ease-in gives
// 0.0625, ease-out 0.4375 and ease-in-out 0.0625 * 2.5 = 0.15625.
double applyTiming(TimingFunction f, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (f) {
    case TimingFunction::Linear:
        return t;
    case TimingFunction::EaseIn:
        return t * t;
    case TimingFunction::EaseOut:
        return 1 - (1 - t) * (1 - t);
    case TimingFunction::EaseInEaseOut:
    case TimingFunction::Default:
        return t * t * (3 - 2 * t);
    }
    return t;
}

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t) {
    // Values of different types cannot be blended: the start value holds until t reaches 1, then
    // the end value takes over. The check also lets the std::get calls on `to` below rely on the
    // type found in `from`.
    if (from.index() != to.index()) {
        return t < 1 ? from : to;
    }
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    if (auto* a = std::get_if<double>(&from)) {
        return lerp(*a, std::get<double>(to));
    }
    if (auto* p = std::get_if<Point>(&from)) {
        const auto& q = std::get<Point>(to);
        return Point{lerp(p->x, q.x), lerp(p->y, q.y)};
    }
    if (auto* r = std::get_if<Rect>(&from)) {
        const auto& s = std::get<Rect>(to);
        return Rect(lerp(r->x(), s.x()), lerp(r->y(), s.y()), lerp(r->width(), s.width()),
                    lerp(r->height(), s.height()));
    }
    if (auto* c = std::get_if<Color>(&from)) {
        return c->mix(std::get<Color>(to), t);
    }
    // What is left must be a transform, or std::get throws. The matrices are blended entry by
    // entry, not split into rotation and scale first.
    const auto& m = std::get<Transform3D>(from);
    const auto& n = std::get<Transform3D>(to);
    Transform3D out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out.m[i][j] = lerp(m.m[i][j], n.m[i][j]);
        }
    }
    return out;
}

// The length counted from when the animation was added, so the begin time is part of it; empty
// means it has no end. A repeat count of zero or less counts as one. Begin 0.5, duration 2, three
// repeats and autoreverse give 0.5 + 2 * 3 * 2 = 12.5.
std::optional<double> Animation::totalDuration() const {
    if (std::isinf(repeatCount_)) {
        return std::nullopt;
    }
    double repeats = repeatCount_ > 0 ? repeatCount_ : 1;
    return beginTime_ + std::max(0.0, duration_) * repeats * (autoreverses_ ? 2 : 1);
}

// `elapsed` starts after the begin time, which is why the begin time is added back before
// comparing with the total. Odd segments run backwards under autoreverse: with duration 2 and
// elapsed 2.5 there are 1.25 segments, so the fraction 0.25 becomes 0.75 before the timing curve
// is applied.
double Animation::progressAt(double elapsed) const {
    // Returns before the division by the duration below. An animation with no length is already at
    // its end, which under autoreverse is its start.
    if (duration_ <= 0) {
        return autoreverses_ ? 0 : 1;
    }
    auto total = totalDuration();
    // Without this the last instant would wrap round: duration 2 at elapsed 2 is exactly one
    // segment, whose fraction is 0, and the value would jump back to the start.
    if (total && elapsed + beginTime_ >= *total) {
        return autoreverses_ ? applyTiming(timing_, 0) : applyTiming(timing_, 1);
    }
    double segments = std::max(0.0, elapsed) / duration_;
    double index = std::floor(segments);
    double frac = segments - index;
    if (autoreverses_ && static_cast<long long>(index) % 2 == 1) {
        frac = 1 - frac;
    }
    return applyTiming(timing_, frac);
}

double Animation::completedCyclesAt(double elapsed) const {
    if (duration_ <= 0) {
        return 0;
    }
    auto total = totalDuration();
    if (total && elapsed + beginTime_ >= *total) {
        const double repeats = repeatCount_ > 0 ? repeatCount_ : 1;
        // At the end progressAt() gives 1 for the last cycle, so that cycle must not be counted
        // here as well: three repeats give 2 completed cycles plus progress 1, which makes 3.
        return std::max(0.0, std::ceil(repeats) - 1);
    }
    return std::floor(std::max(0.0, elapsed) / duration_);
}

// With just one end set the value is constant, and with neither there is no value to show.
std::optional<AnimationValue> BasicAnimation::valueAt(double elapsed) const {
    if (!from_ && !to_) {
        return std::nullopt;
    }
    if (!from_) {
        return *to_;
    }
    if (!to_) {
        return *from_;
    }
    // A cumulative animation carries on from where the last cycle stopped. From 0 to 90 with
    // duration 2 and three repeats, linear timing at elapsed 5 gives 2 cycles plus 0.5, hence 225.
    // Numbers and points add up this way; other types, and autoreversing animations, fall through
    // to the plain blend.
    if (cumulative_ && !autoreverses_) {
        const double t = completedCyclesAt(elapsed) + progressAt(elapsed);
        if (const auto* from = std::get_if<double>(&*from_); from && std::holds_alternative<double>(*to_)) {
            return *from + (std::get<double>(*to_) - *from) * t;
        }
        if (const auto* from = std::get_if<Point>(&*from_); from && std::holds_alternative<Point>(*to_)) {
            const Point& to = std::get<Point>(*to_);
            return Point{from->x + (to.x - from->x) * t, from->y + (to.y - from->y) * t};
        }
    }
    return interpolate(*from_, *to_, progressAt(elapsed));
}

std::optional<AnimationValue> KeyframeAnimation::valueAt(double elapsed) const {
    if (values_.empty()) {
        return std::nullopt;
    }
    if (values_.size() == 1) {
        return values_.front();
    }
    double t = progressAt(elapsed);
    size_t n = values_.size();
    std::vector<double> times = keyTimes_;
    // Key times are used only if there is one for each value; otherwise the values are spread
    // evenly. Five values get 0, 0.25, 0.5, 0.75 and 1. The early returns above leave n at 2 or
    // more, so n - 1 is not zero.
    if (times.size() != n) {
        times.clear();
        for (size_t i = 0; i < n; ++i) {
            times.push_back(static_cast<double>(i) / static_cast<double>(n - 1));
        }
    }
    // Takes the first segment whose end is not before t, which relies on the times being in
    // ascending order. With the five even times, t = 0.6 falls between 0.5 and 0.75 and gives 0.1
    // / 0.25 = 0.4 within that segment. Two equal times make a jump straight to the later value,
    // without dividing by zero.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (t <= times[i + 1]) {
            double span = times[i + 1] - times[i];
            double local = span > 0 ? (t - times[i]) / span : 1;
            return interpolate(values_[i], values_[i + 1], local);
        }
    }
    return values_.back();
}

// Animator.

namespace {

// The views that started an animation since the last abandonAll(): weak, and pruned of the gone and the idle
// as the list grows. Main thread.
struct AnimatingViews {
    std::vector<std::weak_ptr<View>> views;
    // The list length at which the next prune happens. It is reset to twice what survived, with a
    // floor of 64, so a long list of views that are still animating is not scanned at each
    // addition: 50 survivors set it to 100.
    size_t pruneAt = 64;
};

AnimatingViews& animatingViews() {
    // Allocated once and not deleted, so the list outlasts static destruction at exit.
    static auto* list = new AnimatingViews();
    return *list;
}

} // namespace

Animator& Animator::shared() {
    static auto* slot = new core::SharedSlot<Animator>();
    return *slot->get();
}

// The stack must not be empty: animate() has just pushed its block and commitAnimations() checks
// top() first. The block is moved out so that schedule() can work after it has left the stack.
Animator::Block Animator::pop() {
    Block b = std::move(stack_.back());
    stack_.pop_back();
    --openBlocks_;
    return b;
}

// Ends a group once. `done` is set before anything else, so a second call, from a timer, a posted
// end or a handler, returns at the top.
void Animator::finishGroup(const std::shared_ptr<AnimationGroup>& group, bool finished) {
    if (!group || group->done) {
        return;
    }
    group->done = true;
    if (group->timer) {
        core::RunLoop::main()->cancel(group->timer);
        group->timer = 0;
    }
    for (auto& [weakView, prop] : group->members) {
        if (auto v = weakView.lock()) {
            if (!v->extras_) {
                continue;
            }
            auto& running = v->extras_->running;
            auto it = running.find(prop);
            // A newer animation may have taken over this property since, and its entry must stay;
            // only an entry still belonging to this group is removed.
            if (it != running.end() && it->second->group == group) {
                running.erase(it);
            }
        }
    }
    group->members.clear();
    // The handlers are moved out and called after the group's changes are gone, so they see the
    // views at rest and may start new animations on the same properties. The completion comes
    // before the stop handler.
    auto completion = std::move(group->completion);
    auto stop = std::move(group->stopHandler);
    if (completion) {
        completion(finished);
    }
    if (stop) {
        stop(group->name, finished);
    }
}

// A change to a property first ends whatever was running on it, even when the new change is not
// animated; otherwise the old animation would go on hiding the new value. Only then is a new
// running change stored, if a block is open and has a duration.
void Animator::record(View& view, ViewProperty property, const AnimationValue& from,
                      const AnimationValue& to) {
    int key = static_cast<int>(property);
    std::optional<AnimationValue> current;
    if (view.hasRunningProperties()) {
        auto& runningNow = view.extras_->running;
        auto existing = runningNow.find(key);
        if (existing != runningNow.end()) {
            // Read before the entry is erased, as the value on screen is worked out from it.
            current = presentation(view, property);
            auto old = existing->second->group;
            runningNow.erase(existing);
            // `live` counts a group's changes that still run. A group that animates two properties
            // goes on when one is replaced and ends when both are. The end is posted because its
            // completion could change views while this change is still being made.
            if (old && --old->live == 0 && !old->done) {
                // Every change of that animation was replaced: it ends unfinished, from the run loop.
                core::RunLoop::main()->post([old] { finishGroup(old, false); });
            }
        }
    }
    if (!inAnimationBlock()) {
        return;
    }
    Block& block = stack_.back();
    block.group->anyChange = true;
    // With no duration the change takes effect at once and nothing runs for it, but it has already
    // been noted in anyChange. It also keeps zero durations out of the division in presentation().
    if (block.duration <= 0) {
        return;
    }
    auto running = std::make_shared<RunningPropertyAnimation>();
    // Say a running change has reached 0.5 on its way from 0 to 1 and a new one goes from 1 to 0.
    // With the begin-from-current option it starts at 0.5; without it, the value first jumps to 1.
    bool fromCurrent = (block.options & AnimationOptionBeginFromCurrentState) && current;
    running->from = fromCurrent ? *current : from;
    running->to = to;
    running->begin = now() + block.delay;
    running->duration = block.duration;
    running->options = block.options;
    if (block.repeatCount != 1 && !(block.options & AnimationOptionRepeat)) {
        running->options |= 1u << 30; // finite repeats: handled through the group's end
    }
    running->group = block.group;
    block.group->live++;
    block.group->members.emplace_back(view.weak_from_this(), key);
    // Must be asked before the new entry goes in, since the view is listed when it goes from idle
    // to running. A view can end up listed twice; abandonAll() then finds nothing running on the
    // second visit.
    if (!view.hasRunningProperties()) {
        noteAnimating(view);
    }
    view.extras().running[key] = running;
}

void Animator::noteAnimating(View& view) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& list = animatingViews();
    if (list.views.size() >= list.pruneAt) {
        std::erase_if(list.views, [](const std::weak_ptr<View>& weak) {
            auto v = weak.lock();
            return !v || (!v->hasRunningProperties() &&
                          (!v->layer().parts_ || v->layer().parts_->animations.empty()));
        });
        list.pruneAt = std::max<size_t>(64, list.views.size() * 2);
    }
    list.views.push_back(view.weak_from_this());
}

// Drops the animations of the listed views without calling their handlers, and cancels their
// timers. Destroying what they held can start new animations, which land in the fresh list and are
// taken by the next round; ten rounds is the limit, so a chain that keeps restarting cannot loop
// for ever.
void Animator::abandonAll() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // What the animations hold goes at the end of a round, once no list is being walked: a completion's
    // captures may be the last holders of views and controllers whose destructors change views again.
    for (int round = 0; round < 10 && !animatingViews().views.empty(); ++round) {
        auto views = std::move(animatingViews().views);
        animatingViews().views.clear();
        std::vector<std::shared_ptr<View>> held;
        std::vector<std::shared_ptr<RunningPropertyAnimation>> blocks;
        std::vector<std::function<void(bool)>> completions;
        std::vector<std::function<void(const std::string&, bool)>> stopHandlers;
        std::vector<std::shared_ptr<Animation>> keyed;
        for (const auto& weak : views) {
            auto v = weak.lock();
            if (!v) {
                continue;
            }
            if (v->extras_) {
                for (auto& [key, running] : v->extras_->running) {
                    if (const auto& group = running->group; group && !group->done) {
                        // Set so that an end already posted for this group returns early in
                        // finishGroup(). It also keeps the handlers from being collected again
                        // through the group's other changes.
                        group->done = true;
                        if (group->timer) {
                            core::RunLoop::main()->cancel(group->timer);
                            group->timer = 0;
                        }
                        group->members.clear();
                        completions.push_back(std::move(group->completion));
                        stopHandlers.push_back(std::move(group->stopHandler));
                    }
                    blocks.push_back(std::move(running));
                }
                v->extras_->running.clear();
            }
            if (auto& parts = v->layer().parts_) {
                for (auto& [key, running] : parts->animations) {
                    if (running.timer) {
                        core::RunLoop::main()->cancel(running.timer);
                    }
                    keyed.push_back(std::move(running.animation));
                }
                parts->animations.clear();
            }
            // The strong reference keeps the view alive until the walk is over. `held` is cleared
            // last, after the handlers and animations that may refer to views.
            held.push_back(std::move(v));
        }
        completions.clear();
        stopHandlers.clear();
        keyed.clear();
        blocks.clear();
        held.clear();
    }
}

// The value on screen now, or empty when the property's own value should be used: nothing runs, or
// a change that does not repeat has had its time.
std::optional<AnimationValue> Animator::presentation(const View& view, ViewProperty property) const {
    if (!view.hasRunningProperties()) {
        return std::nullopt;
    }
    auto it = view.extras_->running.find(static_cast<int>(property));
    if (it == view.extras_->running.end()) {
        return std::nullopt;
    }
    const auto& r = *it->second;
    double elapsed = now() - r.begin;
    // Still in the delay: the start value is shown, although the property already has its new one.
    if (elapsed < 0) {
        return r.from;
    }
    bool repeats = (r.options & AnimationOptionRepeat) || (r.options & (1u << 30));
    if (!repeats && elapsed >= r.duration) {
        return std::nullopt;
    }
    double segments = elapsed / r.duration;
    double index = std::floor(segments);
    double frac = segments - index;
    // Odd passes run backwards: with duration 1 and elapsed 1.25 the fraction 0.25 becomes 0.75
    // before the curve is applied.
    if ((r.options & AnimationOptionAutoreverse) && static_cast<long long>(index) % 2 == 1) {
        frac = 1 - frac;
    }
    return interpolate(r.from, r.to, curveFromOptions(r.options, frac));
}

// Sets the timer that ends the group. Autoreverse doubles the cycles: duration 0.5, delay 0.1 and
// three repeats end 0.1 + 0.5 * 6 = 3.1 seconds from now.
void Animator::schedule(const Block& block) {
    auto group = block.group;
    bool forever = (block.options & AnimationOptionRepeat) || std::isinf(block.repeatCount);
    if (forever) {
        return; // ends only when superseded
    }
    double repeats = block.repeatCount > 0 ? block.repeatCount : 1;
    double cycles = repeats * ((block.options & AnimationOptionAutoreverse) ? 2 : 1);
    double end = now() + std::max(0.0, block.delay) + std::max(0.0, block.duration) * cycles;
    if (group->live == 0) {
        // Nothing runs for it (the block changed nothing, or had no time to animate in): no view holds the
        // group, so its end does, and its completion still comes when the clock gets there.
        group->timer = core::RunLoop::main()->postAt(end, [group] {
            group->timer = 0;
            finishGroup(group, true);
        });
        return;
    }
    // Held weakly because the running changes own the group. If the views carrying them go first,
    // the group goes too and its handlers are not called.
    std::weak_ptr<AnimationGroup> weak = group;
    group->timer = core::RunLoop::main()->postAt(end, [weak] {
        if (auto g = weak.lock()) {
            g->timer = 0;
            finishGroup(g, true);
        }
    });
}

// View's animation entry points.

void View::animate(double duration, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    animate(duration, 0, AnimationOptionNone, animations, std::move(completion));
}

// The closure runs at once, and the changes it makes are recorded against the block pushed here.
// The end is scheduled after the pop, when the group's count of running changes is known.
void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& animator = Animator::shared();
    Animator::Block block;
    block.duration = duration;
    block.delay = delay;
    block.options = options;
    block.group = std::make_shared<AnimationGroup>();
    block.group->completion = std::move(completion);
    animator.push(block);
    bool wasSuppressed = animator.suppressed();
    // Lifted so that an animation asked for inside performWithoutAnimation() still animates; the
    // outer state comes back after the closure.
    animator.setSuppressed(false);
    if (animations) {
        animations();
    }
    animator.setSuppressed(wasSuppressed);
    animator.schedule(animator.pop());
}

void View::transition(const ViewPtr& view, double duration, unsigned options,
                      const std::function<void()>& animations, std::function<void(bool)> completion) {
    // The changes are made first and without animation, even for a null view; the transition is
    // then a layer animation over the finished result. With no view there is nothing to end, so
    // the completion is posted with true and still arrives after this call returns.
    performWithoutAnimation(animations);
    if (!view) {
        if (completion) {
            core::RunLoop::main()->post([completion] { completion(true); });
        }
        return;
    }
    Transition t;
    unsigned kind = options & (7u << 20);
    t.setType(kind == AnimationOptionTransitionCrossDissolve ? "fade"
              : kind == AnimationOptionTransitionCurlUp      ? "pageCurl"
              : kind == AnimationOptionTransitionCurlDown    ? "pageUnCurl"
                                                             : "flip");
    t.setDuration(duration);
    if (completion) {
        t.setCompletion(std::move(completion));
    }
    view->layer().addAnimation(t, "transition");
}

// Opens a block that stays on the stack until commitAnimations(), so the two calls must be paired.
// Changes made in between belong to it, lasting 0.2 seconds unless set otherwise.
void View::beginAnimations(const std::string& name) {
    Animator::Block block;
    block.duration = 0.2;
    block.group = std::make_shared<AnimationGroup>();
    block.group->name = name;
    Animator::shared().push(block);
}

// Call this, like the delay, curve and repeat count, before making changes: record() copies the
// block's settings into each change, so earlier ones keep the old values, while schedule() times
// the group's end by the last ones set.
void View::setAnimationDuration(double seconds) {
    if (auto* b = Animator::shared().top()) {
        b->duration = seconds;
    }
}

void View::setAnimationDelay(double seconds) {
    if (auto* b = Animator::shared().top()) {
        b->delay = seconds;
    }
}

void View::setAnimationCurve(unsigned curveOption) {
    if (auto* b = Animator::shared().top()) {
        // Replaces just the two curve bits; the block's other options stay, and stray bits in the
        // argument are ignored.
        b->options = (b->options & ~(3u << 16)) | (curveOption & (3u << 16));
    }
}

void View::setAnimationRepeatCount(double count) {
    if (auto* b = Animator::shared().top()) {
        b->repeatCount = count;
    }
}

void View::setAnimationDidStopHandler(std::function<void(const std::string&, bool)> h) {
    if (auto* b = Animator::shared().top()) {
        b->group->stopHandler = std::move(h);
    }
}

void View::commitAnimations() {
    auto& animator = Animator::shared();
    // A commit with no open block does nothing; pop() needs one on the stack.
    if (!animator.top()) {
        return;
    }
    animator.schedule(animator.pop());
}

// Restores the earlier state instead of clearing it, so a nested call does not end the outer one's
// suppression.
void View::performWithoutAnimation(const std::function<void()>& changes) {
    auto& animator = Animator::shared();
    bool was = animator.suppressed();
    animator.setSuppressed(true);
    if (changes) {
        changes();
    }
    animator.setSuppressed(was);
}

// Keyed layer animations.

void Layer::addAnimation(const Animation& animation, const std::string& keyIn) {
    std::string key =
        keyIn.empty() ? (animation.keyPath().empty() ? "animation" : animation.keyPath()) : keyIn;
    removeAnimationForKey(key);
    Running r;
    // A copy, so later edits to the caller's object do not reach the running animation. The begin
    // is in the layer's local time, which follows its speed and offset.
    r.animation = animation.clone();
    r.begin = localTime();
    scheduleEnd(key, r);
    if (r.animation->startHandler()) {
        auto start = r.animation->startHandler();
        core::RunLoop::main()->post([start] { start(); });
    }
    // Asked before the new animation is added, so the view is listed when its layer goes from no
    // animations to one.
    if (parts().animations.empty()) {
        Animator::noteAnimating(view_);
    }
    editParts().animations.emplace_back(key, std::move(r));
    // What the layer shows now moves with the clock: no kept layer may hold it.
    view_.setNeedsDisplay();
    view_.superviewNeedsDisplay();
}

void Layer::scheduleEnd(const std::string& key, Running& r) {
    if (r.timer) {
        core::RunLoop::main()->cancel(r.timer);
        r.timer = 0;
    }
    auto total = r.animation->totalDuration();
    const Parts& p = parts();
    if (!total || p.speed <= 0) {
        return; // never ends by itself, or the layer's time stands still or runs back
    }
    // The media time at which the local time reaches begin + total.
    const double due = p.beginTime + (r.begin + *total - p.timeOffset) / p.speed;
    auto anim = r.animation;
    std::weak_ptr<View> weakView = view_.weak_from_this();
    r.timer = core::RunLoop::main()->postAt(due, [weakView, key, anim] {
        auto v = weakView.lock();
        if (!v) {
            return;
        }
        if (!v->layer().parts_) {
            return;
        }
        auto& list = v->layer().parts_->animations;
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const auto& e) { return e.first == key && e.second.animation == anim; });
        if (it != list.end()) {
            // Cleared first, as this timer is the one now firing and finishAnimation() would
            // otherwise cancel it.
            it->second.timer = 0;
            v->layer().finishAnimation(key, true);
        }
    });
}

// Speed 0 makes local time equal to the time offset. To freeze a layer where it is, read
// localTime() first and set it as the offset; at local time 20 with offset 0, stopping alone would
// throw it back to 0.
void Layer::setSpeed(double speed) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (speed == parts().speed) return;
    editParts().speed = speed;
    timingChanged();
}

void Layer::setTimeOffset(double offset) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (offset == parts().timeOffset) return;
    editParts().timeOffset = offset;
    timingChanged();
}

void Layer::setBeginTime(double time) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (time == parts().beginTime) return;
    editParts().beginTime = time;
    timingChanged();
}

// The end timers were set from the old speed, offset and begin time, so each is worked out again.
void Layer::timingChanged() {
    for (auto& [key, running] : editParts().animations) {
        scheduleEnd(key, running);
    }
    view_.setNeedsDisplay();
    view_.superviewNeedsDisplay();
}

// Goes through media time: `from` is undone first, then this layer's timing applied; without
// `from` the time is already media time. For begin time 10, speed 0.5 and offset 3, media time 14
// gives 4 * 0.5 + 3 = 5.
double Layer::convertTime(double time, const Layer* from) const {
    double media = time;
    if (from) {
        // A stopped layer's every media time reads as its offset: take its begin time as the media time.
        const Parts& f = from->parts();
        media = f.speed == 0 ? f.beginTime : f.beginTime + (time - f.timeOffset) / f.speed;
    }
    const Parts& p = parts();
    return (media - p.beginTime) * p.speed + p.timeOffset;
}

double Layer::localTime() const {
    return convertTime(now());
}

void Layer::finishAnimation(const std::string& key, bool finished) {
    if (!parts_) {
        return;
    }
    auto& animations = parts_->animations;
    auto it =
        std::find_if(animations.begin(), animations.end(), [&](const auto& e) { return e.first == key; });
    if (it == animations.end()) {
        return;
    }
    // Keeps the animation alive past the erase for its completion. `key` must not be read after
    // the erase: removeAllAnimations() passes a reference to the key inside the erased entry.
    auto anim = it->second.animation;
    if (it->second.timer) {
        core::RunLoop::main()->cancel(it->second.timer);
        it->second.timer = 0;
    }
    // An animation that ran to its end can ask to stay, and then goes on showing its last value;
    // one that was cut short is taken out regardless.
    if (!finished || anim->isRemovedOnCompletion()) {
        animations.erase(it);
    }
    view_.setNeedsDisplay();
    view_.superviewNeedsDisplay();
    if (anim->completion()) {
        auto completion = anim->completion();
        completion(finished);
    }
}

std::shared_ptr<const Animation> Layer::animationForKey(const std::string& key) const {
    for (const auto& [k, r] : parts().animations) {
        if (k == key) {
            return r.animation;
        }
    }
    return nullptr;
}

void Layer::removeAnimationForKey(const std::string& key) {
    finishAnimation(key, false);
}

void Layer::removeAllAnimations() {
    // Takes the front afresh each time because a completion may change the list. Animations that a
    // completion adds are removed as well.
    while (hasAnimations()) {
        finishAnimation(parts_->animations.front().first, false);
    }
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& e : parts().animations) {
        keys.push_back(e.first);
    }
    return keys;
}

template <typename T> std::optional<T> Layer::presentationValue(const std::string& keyPath) const {
    if (!hasAnimations()) {
        return std::nullopt; // the common case: no clock reading needed
    }
    const auto& animations = parts_->animations;
    double t = localTime();
    // Newest first: the latest animation of this key path that has begun and gives a value of the
    // wanted type decides. One still waiting for its begin time is passed over, so an older one
    // shows through until then.
    for (auto it = animations.rbegin(); it != animations.rend(); ++it) {
        const auto& r = it->second;
        if (r.animation->keyPath() != keyPath) {
            continue;
        }
        double elapsed = t - r.begin - r.animation->beginTime();
        if (elapsed < 0) {
            continue;
        }
        auto v = r.animation->valueAt(elapsed);
        if (v && std::holds_alternative<T>(*v)) {
            return std::get<T>(*v);
        }
    }
    return std::nullopt;
}

std::optional<double> Layer::presentationScalar(const std::string& keyPath) const {
    return presentationValue<double>(keyPath);
}

std::optional<Point> Layer::presentationPoint(const std::string& keyPath) const {
    return presentationValue<Point>(keyPath);
}

// Falls back to the layer's own transform, while the scalar and point versions leave that to the
// caller.
Transform3D Layer::presentationTransform3D() const {
    return presentationValue<Transform3D>("transform").value_or(parts().transform);
}

} // namespace ui
