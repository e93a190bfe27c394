/*
 * Builds a scene of tagged views from stored suits, objects and events, and plays the events as
 * chains of animations and timers. Building fills allObjects_ and allEvents_ first, then creates
 * the views, then starts the auto_run events, because buttons look up events and events look up
 * views. A run enters through runEvent, passes through the steps of its type and, for types that
 * work in passes, returns through runNextEvent, which may start it again. Steps hold the engine
 * weakly; pending_ and generation_ let cancel() cut them off wherever they stand. The cloud
 * transition covers the scene, rebuilds it underneath and uncovers it.
 */
#include "app/companion/scene/MWZireViewController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/companion/CDMSuit.h"
#include "app/companion/scene/MWAnimationView.h"
#include "app/companion/scene/MWMButton.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Config.h"
#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/Player.h"
#include "platform/store/Predicate.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace {

// Joins the path without looking for the file. Callers cope with a missing one: a cloud stays
// without a picture, and playAudio plays nothing.
std::string zireBundleFile(const std::string& name) {
    return core::Config::bundlePath() + "/zire/" + name;
}

bool zireIsExclusiveObject(int32_t objectID) {
    return objectID >= MWZireViewController::kExclusiveObjectMin &&
           objectID <= MWZireViewController::kExclusiveObjectMax;
}

// A turn by `radians` about the point `pivot` (relative to the view's centre).
ui::Transform3D zireTurnAbout(ui::Point pivot, double radians) {
    // The order matters: the pivot is moved to the origin, the turn is made there, and the pivot
    // is moved back. With pivot (0, -50) that point goes to (0, 0), is left alone by the rotation
    // and returns to (0, -50), so it stays fixed while the rest turns.
    return ui::Transform3D::translation(-pivot.x, -pivot.y, 0)
        .concat(ui::Transform3D::rotation(radians, 0, 0, 1))
        .concat(ui::Transform3D::translation(pivot.x, pivot.y, 0));
}

// The three clouds' start and closed origins for a scene of height h.
struct ZireCloudPlace {
    // Both points are the top left corner of a square with side kCloudSize; the angle turns only
    // the picture inside it.
    ui::Point open;
    ui::Point closed;
    double angle;
};
// Only the height is taken into account; the x values are fixed. For h = 480 the closed frames are
// (-100, -100), (-200, 80) and (20, 80), each 500 wide and high, and together they cover a scene
// 320 wide. The open frames then touch its top, left and right edges from outside.
std::array<ZireCloudPlace, 3> zireCloudPlaces(double h) {
    return {{{{-100, -500}, {-100, -100}, 1.35 * ui::kPi},
             {{-500, h - 200}, {-200, h - 400}, ui::kPi / 2},
             {{320, h - 200}, {20, h - 400}, 0}}};
}

} // namespace

MWZireViewController::MWZireViewController() {
    setHidesBottomBarWhenPushed(true);
}

MWZireViewController::~MWZireViewController() {
    // Views and their animations are left in place here, unlike in cancel(). Animation steps that
    // still fire find their weak pointer to the engine expired and return.
    observers_.clear();
    // The views may outlive the engine in a parent's tree: their runs end here all the same.
    for (auto id : pending_) {
        core::RunLoop::main()->cancel(id);
    }
    pending_.clear();
    audioEndToken_.reset();
    if (audioPlayer_) {
        audioPlayer_->pause();
    }
}

std::shared_ptr<MWZireViewController> MWZireViewController::self() {
    // Needs an engine owned by a shared_ptr. Building a scene uses this for button targets, timers
    // and observers, so it cannot be done from the constructor or the destructor.
    return std::static_pointer_cast<MWZireViewController>(shared_from_this());
}

void MWZireViewController::log(const std::string& line) const {
    if (log_) {
        log_(line);
    }
}

void MWZireViewController::loadView() {
    auto v = ui::make<ui::View>(ui::Screen::main().bounds());
    v->setBackgroundColor(ui::Color::clear());
    setView(v);
}

void MWZireViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    reloadActions();
    // Tells the first viewWillAppear that the scene has just been built. Without it the first
    // showing would build twice and restart the auto_run events.
    isFirstLoad_ = true;
}

void MWZireViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    if (isFirstLoad_) {
        isFirstLoad_ = false;
    } else {
        // A later showing rebuilds, which picks up a changed suit id and also brings back the
        // observers that viewWillDisappear dropped.
        reloadActions();
    }
}

void MWZireViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    // Running events go on; only the rebuild triggers stop.
    stopObservering();
}

// ---- Building ----

void MWZireViewController::reloadActions() {
    // The id is read from the store at this moment, so callers that waited, such as the cloud
    // transition, get the latest choice.
    changeBackgroundByBackgroundSuitID(static_cast<int32_t>(MWUserDefaults::currentSuitID()));
}

void MWZireViewController::changeBackgroundByBackgroundSuitID(int32_t suitID, bool animating) {
    if (!animating) {
        changeBackgroundByBackgroundSuitID(suitID);
        return;
    }
    // The old scene keeps running while the clouds close; it is cancelled only by the rebuild in
    // onCloudsClosed.
    startCloudTransition();
}

void MWZireViewController::changeBackgroundByBackgroundSuitID(int32_t suitID) {
    STORYAPP_DCHECK_MAIN_THREAD();
    stopObservering();
    cancel();
    view(); // the scene's views go into the engine's view

    std::vector<int32_t> objectIDs;
    std::vector<int32_t> eventIDs;
    // Duplicates are kept: an object named by two suits appears twice in the list, and
    // addObjectView reduces it to one view.
    auto collect = [&objectIDs, &eventIDs](const std::shared_ptr<CDMSuit>& suit) {
        auto o = suit->object_ids();
        auto e = suit->event_ids();
        objectIDs.insert(objectIDs.end(), o.begin(), o.end());
        eventIDs.insert(eventIDs.end(), e.begin(), e.end());
    };
    {
        auto request = CDMSuit::defaultFetchRequest();
        request.predicate =
            store::Key("suit_type") == CDMSuit::kBackground && store::Key("suit_id") == suitID;
        request.fetchLimit = 1;
        // An unknown background suit or a failed fetch adds nothing, and the scene is then made of
        // the animation suits alone.
        if (auto found = CDMSuit::executeFetchRequest(request); found && !found.value().empty()) {
            collect(found.value().front());
        }
    }
    for (const auto& suit : CDMSuit::suitsWithType(CDMSuit::kAnimation)) {
        collect(suit);
    }
    // Views are added in this order, so sorting decides which lies on top. The event ids stay
    // unsorted, and auto_run events start in the order the suits list them.
    std::sort(objectIDs.begin(), objectIDs.end());

    std::vector<store::Value> objectKeys(objectIDs.begin(), objectIDs.end());
    std::vector<store::Value> eventKeys(eventIDs.begin(), eventIDs.end());
    // Both maps are replaced before a view is made. Ids without a stored record are simply missing
    // from them, and the lookups below skip those.
    allObjects_.clear();
    allEvents_.clear();
    {
        auto request = CDMObject::defaultFetchRequest();
        request.predicate = store::Key("object_id").in(objectKeys);
        if (auto found = CDMObject::executeFetchRequest(request)) {
            for (const auto& o : found.value()) {
                allObjects_[o->object_id()] = o;
            }
        }
    }
    {
        auto request = CDMEvent::defaultFetchRequest();
        request.predicate = store::Key("event_id").in(eventKeys);
        if (auto found = CDMEvent::executeFetchRequest(request)) {
            for (const auto& e : found.value()) {
                allEvents_[e->event_id()] = e;
            }
        }
    }

    for (int32_t id : objectIDs) {
        addObjectView(id);
    }
    // Starts only after the loop above has added all views, since an event may act on an object
    // with a higher id than others already shown.
    for (int32_t id : eventIDs) {
        auto it = allEvents_.find(id);
        if (it != allEvents_.end() && it->second->auto_run()) {
            runEvent(MWMEventInfo::withEvent(it->second));
        }
    }
    startObservering();
}

void MWZireViewController::addObjectView(int32_t objectID) {
    // Removes earlier views with this tag, so an id that comes twice leaves one view. The search
    // can also return the engine's own view when its tag equals the id; that one must stay, and
    // without the break the loop would not end.
    while (auto old = view()->viewWithTag(objectID)) {
        if (old == view()) {
            break;
        }
        old->removeFromSuperview();
    }
    auto it = allObjects_.find(objectID);
    if (it == allObjects_.end()) {
        return;
    }
    const auto& object = it->second;
    ui::ViewPtr v;
    switch (object->object_type()) {
    case CDMObject::kTouch: {
        auto button = ui::make<MWMButton>(object->frameRect());
        button->setTag(objectID);
        button->setBackgroundColor(ui::Color::clear());
        button->setAccessibilityLabel(std::string(kTouchObjectWord) + " " + std::to_string(objectID));
        if (auto path = object->defaultImagePath()) {
            if (auto image = ui::Image::fromFile(*path)) {
                button->setImage(image.value());
            }
        }
        button->setObject(object);
        std::vector<std::shared_ptr<CDMEvent>> events;
        // Keeps the object's own event order and drops ids that are not in allEvents_, meaning
        // events that no suit of this scene lists or that could not be fetched.
        for (int32_t eventID : object->event_ids()) {
            if (auto e = allEvents_.find(eventID); e != allEvents_.end()) {
                events.push_back(e->second);
            }
        }
        button->setEvents(std::move(events));
        button->addTarget(self(), &MWZireViewController::onClickButton, ui::ControlEventTouchUpInside);
        v = button;
        break;
    }
    case CDMObject::kImage: {
        auto image = ui::make<MWAnimationView>(object->frameRect());
        image->setUserInteractionEnabled(false);
        image->setIp4CutFrame(object->ip4CutFrame());
        if (auto path = object->defaultImagePath()) {
            image->setDefaultImagePath(*path);
        }
        image->setTag(objectID);
        v = image;
        break;
    }
    default:
        // Other object types get no view, so sceneView() finds nothing for them.
        return;
    }
    view()->addSubview(v);
}

void MWZireViewController::cancel() {
    stopObservering();
    // Raised before the animations are removed below, so a completion that fires during or after
    // the removal carries an older number and does nothing.
    ++generation_;
    {
        std::lock_guard lock(countLock_);
        // The runs cut off here do not reach runNextEvent, so nothing else would lower their
        // counts. Left above 0, they would block touches and exclusive objects in the next scene.
        animatingObjectInfo_.clear();
    }
    audioEndToken_.reset();
    if (audioPlayer_) {
        audioPlayer_->pause();
        audioPlayer_.reset();
        audioItem_.reset();
    }
    for (auto id : pending_) {
        core::RunLoop::main()->cancel(id);
    }
    pending_.clear();
    clouds_.clear();
    // Asking for view() on an engine that has not loaded it would load it and build a scene, which
    // a cancel must not do.
    if (!isViewLoaded()) {
        return;
    }
    view()->layer().removeAllAnimations();
    // A copy of the list, because removeFromSuperview changes the original while the loop runs.
    auto subviews = view()->subviews();
    for (const auto& v : subviews) {
        if (auto animation = std::dynamic_pointer_cast<MWAnimationView>(v)) {
            animation->stopAnimating();
        }
        v->layer().removeAllAnimations();
        v->removeFromSuperview();
    }
}

// ---- Delayed calls and views ----

void MWZireViewController::performAfterDelay(double seconds,
                                             std::function<void(MWZireViewController&)> call) {
    // The timer's id is known only once postDelayed returns, so the callback reads it through this
    // shared cell, which is filled before the main loop can run the callback.
    auto id = std::make_shared<core::RunLoop::TimerId>(0);
    std::weak_ptr<MWZireViewController> weak = self();
    *id = core::RunLoop::main()->postDelayed(seconds, [weak, id, call = std::move(call)] {
        auto me = weak.lock();
        // Erasing its own id is also the check that the call is still wanted: cancel() empties
        // pending_, and a callback that finds nothing to erase stops here.
        if (!me || me->pending_.erase(*id) == 0) {
            return;
        }
        call(*me);
    });
    pending_.insert(*id);
}

ui::ViewPtr MWZireViewController::sceneView(int32_t objectID) {
    if (!isViewLoaded()) {
        return nullptr;
    }
    // As in addObjectView, the search may return the engine's own view, which is not part of the
    // scene and must not be animated.
    auto v = view()->viewWithTag(objectID);
    return v == view() ? nullptr : v;
}

void MWZireViewController::animateView(double duration, double delay, unsigned options, bool changes,
                                       const std::function<void()>& animations,
                                       std::function<void(MWZireViewController&)> then) {
    // The two paths are stopped in different ways: this timer through pending_, the block
    // animation below through the generation number. Negative times count as 0, so a delay of -1
    // and a duration of 2 wait 2 seconds.
    if (!changes) {
        animations();
        performAfterDelay(std::max(0.0, delay) + std::max(0.0, duration), std::move(then));
        return;
    }
    std::weak_ptr<MWZireViewController> weak = self();
    const uint64_t generation = generation_;
    ui::View::animate(duration, delay, options, animations,
                      [weak, generation, then = std::move(then)](bool finished) {
                          auto me = weak.lock();
                          // An interrupted animation ends its chain here, so the run takes no
                          // further step and does not reach runNextEvent.
                          if (!me || !finished || me->generation_ != generation) {
                              return;
                          }
                          then(*me);
                      });
}

// ---- Events ----

void MWZireViewController::runEvent(const std::shared_ptr<MWMEventInfo>& info) {
    // The checks come before the report, the sound and the count, so a refused run leaves no
    // trace. A run that passes them raises its object's count, and runNextEvent lowers it at the
    // end of the pass.
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!info || !info->event) {
        return;
    }
    const auto& event = info->event;
    const int32_t eventID = event->event_id();
    if (allEvents_.find(eventID) == allEvents_.end()) {
        return; // the scene was rebuilt without it
    }
    const int32_t objectID = event->object_id();
    const std::string key = keyOf(objectID);
    // The count is per object, so one event of an exclusive object also keeps out its other
    // events. A repeating run whose next turn falls while another holds the object ends here, as
    // nothing schedules it again.
    if (zireIsExclusiveObject(objectID) && getCount(key) > 0) {
        return;
    }
    if (info->repeatCount == 0) {
        return;
    }
    MWStatHelper::reportEvent("MWSubStat_4_6_ZireEventRunCount", std::to_string(eventID));
    // Counts down the passes left; a negative value is not changed and so repeats without limit.
    // Starting from 2, the first pass leaves 1, the second leaves 0, and the third call returns at
    // the check above.
    if (info->repeatCount > 0) {
        --info->repeatCount;
    }
    log("run " + std::to_string(eventID));
    playAudio(event->audioPath());
    increaseCount(key);

    switch (event->event_type()) {
    case CDMEvent::kMove:
        runMoveEvent(info);
        break;
    case CDMEvent::kImages: {
        auto v = std::dynamic_pointer_cast<MWAnimationView>(sceneView(objectID));
        if (!v) {
            return;
        }
        v->setAnimationDuration(event->run_duration());
        v->setImagePaths(event->imagePaths());
        v->startAnimating();
        // The pass is ended by this timer and not by the view, so its length is run_duration
        // whatever the number of pictures.
        performAfterDelay(event->run_duration(), [info](MWZireViewController& me) { me.runNextEvent(info); });
        break;
    }
    case CDMEvent::kAlpha: {
        auto v = sceneView(objectID);
        if (!v) {
            return;
        }
        // One pass jumps to alpha1, fades to alpha2 over duration12, waits interval12 and fades
        // back over duration21; runNextEvent then waits interval21. The change test compares
        // against the clamped target, so for a view at 1.0 an alpha2 of 1.5 counts as no change
        // and the step is timed instead.
        v->setAlpha(event->alpha1());
        animateView(
            event->duration12(), 0, ui::AnimationOptionNone,
            v->alpha() != std::clamp(event->alpha2(), 0.0, 1.0), [v, event] { v->setAlpha(event->alpha2()); },
            // The view keeps its running animations (and so this step) alive: the step holds it weakly.
            [weakView = std::weak_ptr<ui::View>(v), info](MWZireViewController& me) {
                auto view = weakView.lock();
                if (!view) {
                    return;
                }
                const auto& e = info->event;
                me.animateView(
                    e->duration21(), e->interval12(), ui::AnimationOptionAllowUserInteraction,
                    view->alpha() != std::clamp(e->alpha1(), 0.0, 1.0),
                    [view, e] { view->setAlpha(e->alpha1()); },
                    [info](MWZireViewController& m) { m.runNextEvent(info); });
            });
        break;
    }
    case CDMEvent::kSwing: {
        auto v = sceneView(objectID);
        auto object = allObjects_.find(objectID);
        if (!v || object == allObjects_.end()) {
            return;
        }
        runSwingEvent(info);
        break;
    }
    case CDMEvent::kCycle:
        // Each pass turns from 0 again; the steps inside a pass call runCycleEvent directly and so
        // keep the angle they have reached.
        angle_ = 0;
        runCycleEvent(info);
        break;
    default:
        break;
    }
}

void MWZireViewController::runNextEvent(const std::shared_ptr<MWMEventInfo>& info) {
    const auto& event = info->event;
    // Lowered before the pause, so during the interval the object counts as idle: a touch is
    // accepted, and another run may take an exclusive object.
    decreaseCount(keyOf(event->object_id()));
    log("pass " + std::to_string(event->event_id()));
    auto again = [info](MWZireViewController& me) { me.runEvent(info); };
    switch (event->event_type()) {
    case CDMEvent::kMove:
        performAfterDelay(event->interval31(), again);
        break;
    case CDMEvent::kImages:
        performAfterDelay(event->run_interval(), again);
        break;
    case CDMEvent::kAlpha:
        performAfterDelay(event->interval21(), again);
        break;
    case CDMEvent::kSwing:
    case CDMEvent::kCycle:
        runEvent(info);
        break;
    default:
        break;
    }
}

void MWZireViewController::runMoveEvent(const std::shared_ptr<MWMEventInfo>& info) {
    // With durations 2, interval12 and interval23 of 1 and interval31 of 5, the view reaches
    // frame2 at 2 s, leaves it at 3, reaches frame3 at 5, leaves it at 7 after waiting interval23
    // twice, is back at 9, and the next pass begins at 14.
    runMove12Event(info);
}

void MWZireViewController::runMove12Event(const std::shared_ptr<MWMEventInfo>& info) {
    const auto& e = info->event;
    auto v = sceneView(e->object_id());
    if (!v) {
        // Without a view the pass ends at once but still goes through runNextEvent, so the count
        // raised by runEvent is lowered again.
        runNextEvent(info);
        return;
    }
    v->setFrame(e->frame1());
    auto next = [info](MWZireViewController& me) {
        me.performAfterDelay(info->event->interval12(),
                             [info](MWZireViewController& m) { m.runMove23Event(info); });
    };
    // A duration of 0 or less means a jump: the frame is set directly, and the pause before the
    // next leg still applies.
    if (e->duration12() <= 0) {
        v->setFrame(e->frame2());
        next(*this);
        return;
    }
    const ui::Rect to = e->frame2();
    animateView(
        e->duration12(), 0, ui::AnimationOptionNone, !(v->frame() == to), [v, to] { v->setFrame(to); }, next);
}

void MWZireViewController::runMove23Event(const std::shared_ptr<MWMEventInfo>& info) {
    const auto& e = info->event;
    auto v = sceneView(e->object_id());
    if (!v) {
        runNextEvent(info);
        return;
    }
    auto next = [info](MWZireViewController& me) {
        me.performAfterDelay(info->event->interval23(),
                             [info](MWZireViewController& m) { m.runMove31Event(info); });
    };
    if (e->duration23() <= 0) {
        v->setFrame(e->frame3());
        next(*this);
        return;
    }
    const ui::Rect to = e->frame3();
    animateView(
        e->duration23(), 0, ui::AnimationOptionNone, !(v->frame() == to), [v, to] { v->setFrame(to); }, next);
}

void MWZireViewController::runMove31Event(const std::shared_ptr<MWMEventInfo>& info) {
    const auto& e = info->event;
    auto v = sceneView(e->object_id());
    if (!v) {
        runNextEvent(info);
        return;
    }
    if (e->duration31() > 0) {
        // The way back waits interval23 again (not interval31, which separates the passes).
        const ui::Rect to = e->frame1();
        animateView(
            e->duration31(), e->interval23(), ui::AnimationOptionAllowUserInteraction, !(v->frame() == to),
            [v, to] { v->setFrame(to); }, [info](MWZireViewController& me) { me.runNextEvent(info); });
        return;
    }
    v->setFrame(e->frame1());
    runNextEvent(info);
}

void MWZireViewController::runSwingEvent(const std::shared_ptr<MWMEventInfo>& info) {
    const auto& e = info->event;
    const int32_t objectID = e->object_id();
    auto v = sceneView(objectID);
    auto object = allObjects_.find(objectID);
    if (!v || object == allObjects_.end()) {
        return;
    }
    // The layer turns about the pivot (anchor_x, anchor_y of the object's rectangle), so the view stays
    // where it is while it swings.
    const ui::Rect r = object->second->frameRect();
    // The anchor is a fraction of the rectangle, the pivot an offset from its centre. For a 100 by
    // 200 object with anchor (0.5, 0) the pivot is (0, -100), the middle of the top edge.
    const ui::Point pivot{r.width() * (e->anchor_x() - 0.5), r.height() * (e->anchor_y() - 0.5)};
    const double to = e->rotation_angle();
    std::weak_ptr<MWZireViewController> weak = self();
    const uint64_t generation = generation_;
    // The layer keeps its animation and so the completion: the view is held weakly to break the cycle.
    std::weak_ptr<ui::View> weakView = v;
    // One stroke of the swing. A lambda cannot name itself, so it receives itself as an argument,
    // and the completion keeps a copy for the next stroke. Strokes follow one another until the
    // generation changes, the view goes or an animation is interrupted; repeatCount is not
    // consulted between them.
    auto half = [weak, generation, weakView, pivot, info](double from, double target, auto& recurse) -> void {
        auto me = weak.lock();
        auto v = weakView.lock();
        if (!me || !v || me->generation_ != generation) {
            return;
        }
        const auto& ev = info->event;
        ui::KeyframeAnimation turn("transform");
        std::vector<ui::AnimationValue> values;
        constexpr int kSteps = 8;
        // Nine transforms, each computed about the pivot, keep the path on an arc. From -0.4 to
        // 0.4 the angles are -0.4, -0.3 and so on up to 0.4.
        for (int i = 0; i <= kSteps; ++i) {
            values.emplace_back(zireTurnAbout(pivot, from + (target - from) * i / kSteps));
        }
        turn.setValues(std::move(values));
        turn.setDuration(ev->run_duration());
        turn.setBeginTime(ev->run_interval());
        turn.setTimingFunction(ui::TimingFunction::Linear);
        auto selfCopy = recurse;
        turn.setCompletion([weak, generation, target, selfCopy](bool finished) {
            auto m = weak.lock();
            if (!m || !finished || m->generation_ != generation) {
                return;
            }
            selfCopy(target, -target, selfCopy);
        });
        // The layer itself takes the end position, so it rests there when the animation is over
        // instead of jumping back.
        v->layer().setTransform(zireTurnAbout(pivot, target));
        v->layer().addAnimation(turn, "zire.swing");
    };
    // An unturned layer starts with a half stroke from the middle. For an angle of 0.5 the strokes
    // run 0 to 0.5, 0.5 to -0.5, -0.5 to 0.5; a layer that is already turned starts from -0.5.
    const double from = v->layer().transform().isIdentity() ? 0.0 : -to;
    half(from, to, half);
}

void MWZireViewController::runCycleEvent(const std::shared_ptr<MWMEventInfo>& info) {
    const auto& e = info->event;
    const int32_t turns = e->rotation_turns();
    auto v = sceneView(e->object_id());
    // Zero turns must stop here, because n below would be 0 and is a divisor.
    if (turns == 0 || !v) {
        return;
    }
    const int32_t n = std::abs(turns * 90 / 10);
    const double step = e->run_duration() / n / n;
    const double radians = angle_ * ui::kPi / 180.0;
    log("cycle " + std::to_string(e->event_id()) + " " + std::to_string(angle_));
    const auto turn = ui::AffineTransform::rotation(radians);
    animateView(
        step, 0, ui::AnimationOptionNone, !(v->layer().transform() == ui::Transform3D::fromAffine(turn)),
        [v, turn] { v->setTransform(turn); },
        [info, turns](MWZireViewController& me) {
            // The sign of turns gives the direction, and a turn here is 90 degrees. For turns = -1
            // the angle goes 0, -10 and so on to -90, ten calls in all, and the one at -90 ends
            // the pass.
            if (turns > 0 ? me.angle_ < turns * 90 : me.angle_ > turns * 90) {
                me.angle_ += turns > 0 ? 10 : -10;
                me.runCycleEvent(info);
            } else {
                me.runNextEvent(info);
            }
        });
}

void MWZireViewController::onClickButton(MWMButton& button) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto& object = button.object();
    if (!object) {
        return;
    }
    const int32_t objectID = object->object_id();
    MWStatHelper::reportEvent("MWSubStat_4_6_ZireObjectClickedCount", std::to_string(objectID));
    const auto& events = button.events();
    // The test is on the objects the events act on, which may differ from the one touched. One
    // busy object is enough to drop the whole touch, so no part of a group starts alone.
    for (const auto& e : events) {
        if (getCount(keyOf(e->object_id())) > 0) {
            log("ignored " + std::to_string(objectID));
            return;
        }
    }
    log("touch " + std::to_string(objectID));
    switch (object->execute_type()) {
    case 2:
        if (!events.empty()) {
            // The cast to unsigned comes before the remainder, so a negative random number still
            // gives a valid index: with 4 events, -3 becomes 4294967293 and picks index 1.
            const auto pick =
                static_cast<uint32_t>(core::Random::shared()->next()) % static_cast<uint32_t>(events.size());
            runEvent(MWMEventInfo::withEvent(events[pick]));
        }
        break;
    case 1: {
        auto all = events; // a run may rebuild nothing, but keep the list stable while starting
        // Events start in list order. If two of them act on the same exclusive object, the first
        // raises its count and runEvent refuses the second.
        for (const auto& e : all) {
            runEvent(MWMEventInfo::withEvent(e));
        }
        break;
    }
    default:
        break;
    }
}

// ---- Counts ----

void MWZireViewController::increaseCount(const std::string& key) {
    std::lock_guard lock(countLock_);
    ++animatingObjectInfo_[key];
}

void MWZireViewController::decreaseCount(const std::string& key) {
    std::lock_guard lock(countLock_);
    // Must pair with an earlier increase. On a missing key the map would start at 0 and go to -1,
    // which is why steps from before a cancel must not get this far.
    --animatingObjectInfo_[key];
}

int32_t MWZireViewController::getCount(const std::string& key) {
    std::lock_guard lock(countLock_);
    // Uses find, so asking about an object does not add an entry to the map.
    auto it = animatingObjectInfo_.find(key);
    return it == animatingObjectInfo_.end() ? 0 : it->second;
}

// ---- Sound ----

void MWZireViewController::playAudio(const std::optional<std::string>& path) {
    // Having no path leaves the current sound playing, while a path to a missing file does cut it
    // off, because the file check comes after the old player is dropped.
    if (!path || path->empty()) {
        return;
    }
    log("sound " + *path);
    audioEndToken_.reset();
    if (audioPlayer_) {
        audioPlayer_->pause();
        audioPlayer_.reset();
        audioItem_.reset();
    }
    std::error_code ec;
    // The error_code form returns false on a file system error instead of throwing.
    if (!std::filesystem::is_regular_file(*path, ec)) {
        return; // a sound that cannot be opened plays nothing
    }
    audioItem_ = media::PlayerItem::withUrl(*path);
    audioPlayer_ = media::Player::create(audioItem_);
    std::weak_ptr<MWZireViewController> weak = self();
    audioEndToken_ = core::NotificationCenter::defaultCenter().addObserver(
        media::kPlayerItemDidPlayToEndTimeNotification, audioItem_, [weak](const core::Notification&) {
            if (auto me = weak.lock()) {
                me->audioPlayerDidFinishPlaying(true);
            }
        });
    audioPlayer_->play();
}

void MWZireViewController::audioPlayerDidFinishPlaying(bool successfully) {
    (void)successfully;
    // Dropping the player makes audioPlayer() null again once a sound has played to its end.
    audioEndToken_.reset();
    audioPlayer_.reset();
    audioItem_.reset();
}

// ---- Observation ----

void MWZireViewController::startObservering() {
    // Clears earlier tokens first, so a repeated call does not make one notification rebuild the
    // scene twice.
    stopObservering();
    std::weak_ptr<MWZireViewController> weak = self();
    auto reload = [weak](const core::Notification&) {
        if (auto me = weak.lock()) {
            me->reloadActions();
        }
    };
    auto& center = core::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(kZiruDaziNeedReloadNotification, reload));
    observers_.push_back(center.addObserver(ui::kApplicationDidBecomeActiveNotification, reload));
}

void MWZireViewController::stopObservering() {
    observers_.clear();
}

// ---- The cloud transition ----

ui::ViewPtr MWZireViewController::cloudViewWithFrame(const ui::Rect& frame, double angle) {
    auto cloud = ui::make<ui::View>(frame);
    cloud->setUserInteractionEnabled(false);
    // The picture is turned inside an unturned parent, so the transition can move the parent by
    // its frame; the frame of a rotated view would not be its plain rectangle.
    auto picture = ui::make<ui::ImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    if (auto image = ui::Image::fromFile(zireBundleFile("zire_cloud.png"))) {
        picture->setImage(image.value());
    }
    picture->setTransform(ui::AffineTransform::rotation(angle));
    cloud->addSubview(picture);
    return cloud;
}

void MWZireViewController::startCloudTransition() {
    const double h = view()->bounds().height();
    const auto places = zireCloudPlaces(h);
    clouds_.clear();
    for (const auto& p : places) {
        auto cloud = cloudViewWithFrame(ui::Rect(p.open.x, p.open.y, kCloudSize, kCloudSize), p.angle);
        view()->addSubview(cloud);
        clouds_.push_back(cloud);
    }
    playAudio(zireBundleFile("zire_switch_background.wav"));
    std::weak_ptr<MWZireViewController> weak = self();
    auto clouds = clouds_;
    ui::View::animate(
        kCloudDuration, 0, ui::AnimationOptionCurveEaseIn,
        [clouds, places] {
            for (size_t i = 0; i < clouds.size(); ++i) {
                clouds[i]->setFrame(ui::Rect(places[i].closed.x, places[i].closed.y, kCloudSize, kCloudSize));
            }
        },
        // Only the engine is captured: the clouds hold this completion while they move.
        [weak, generation = generation_, transition = ++cloudTransition_](bool finished) {
            auto me = weak.lock();
            // A rebuild, a cancel or a newer transition meanwhile: this one ends here.
            if (!me || !finished || me->generation_ != generation || me->cloudTransition_ != transition) {
                return;
            }
            me->onCloudsClosed(finished);
        });
}

void MWZireViewController::onCloudsClosed(bool finished) {
    if (!finished) {
        return;
    }
    // Copied first, because the rebuild goes through cancel(), which empties clouds_.
    auto clouds = clouds_;
    reloadActions(); // with the suit id stored now; removes the clouds with the rest
    // Put back after the new views, so the clouds lie above the scene they are about to uncover.
    for (const auto& cloud : clouds) {
        view()->addSubview(cloud);
    }
    clouds_ = clouds;
    // Has to follow the rebuild, since cancel() stops the sound. It also replaces a sound that an
    // auto_run event has just started.
    playAudio(zireBundleFile("zire_switch_background.wav"));
    const auto places = zireCloudPlaces(view()->bounds().height());
    std::weak_ptr<MWZireViewController> weak = self();
    ui::View::animate(
        kCloudDuration, 0, ui::AnimationOptionCurveEaseOut,
        [clouds, places] {
            for (size_t i = 0; i < clouds.size(); ++i) {
                clouds[i]->setFrame(ui::Rect(places[i].open.x, places[i].open.y, kCloudSize, kCloudSize));
            }
        },
        [weak, generation = generation_](bool) {
            // The generation was captured after the rebuild, so it belongs to the new scene. The
            // finished flag is not read: the clouds are removed even if the opening was cut short.
            auto me = weak.lock();
            if (!me || me->generation_ != generation) {
                return; // a rebuild took the clouds away already
            }
            for (const auto& cloud : me->clouds_) {
                cloud->removeFromSuperview();
            }
            me->clouds_.clear();
        });
}
