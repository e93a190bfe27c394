/*
 * Runs the countdown and reports each step of it to observers. Both starts drop a running tick,
 * then set mode, state and remains before they post, so an observer reads settled fields. The
 * clock tick and decreaseCount() meet in decreaseCountInternal(), which either announces the new
 * value or finishes. Posts pass shared_from_this(), so an alarm must be owned by a shared_ptr
 * before it is started or stopped.
 */
#include "app/player/alarm/MWAlarm.h"

#include "app/player/alarm/MWAlarmNotifications.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

namespace {

constexpr double kTickInterval = 1.0;

// The slot is allocated once and never deleted, so no static destructor takes it down at process
// exit.
core::SharedSlot<MWAlarm>& alarmSlot() {
    static auto* slot = new core::SharedSlot<MWAlarm>();
    return *slot;
}

} // namespace

std::shared_ptr<MWAlarm> MWAlarm::sharedInstance() {
    return alarmSlot().get();
}

void MWAlarm::destorySharedInstance() {
    alarmSlot().reset();
}

MWAlarm::~MWAlarm() = default;

void MWAlarm::startTiming(uint32_t seconds) {
    STORYAPP_DCHECK_MAIN_THREAD();
    stopTimerInternal();
    if (seconds == 0) {
        // Nothing would ever tick a running timer down from here: a zero duration cancels.
        stop();
        return;
    }
    mode_ = kModeTiming;
    state_ = kStateRunning;
    remains_ = seconds;
    startTimerInternal();
    MWAlarmNotifications::postNotificationName(kMWAlarmDidStartedNotification, shared_from_this());
}

void MWAlarm::startCounting(uint32_t stories) {
    STORYAPP_DCHECK_MAIN_THREAD();
    stopTimerInternal();
    if (stories == 0) {
        // Same as timing: a running timer whose tick was just stopped must not stay running.
        stop();
        return;
    }
    mode_ = kModeCounting;
    state_ = kStateRunning;
    remains_ = stories;
    MWAlarmNotifications::postNotificationName(kMWAlarmDidStartedNotification, shared_from_this());
}

void MWAlarm::decreaseCount() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (state_ == kStateRunning && mode_ == kModeCounting) {
        decreaseCountInternal();
    }
}

void MWAlarm::stop() {
    STORYAPP_DCHECK_MAIN_THREAD();
    stopTimerInternal();
    state_ = kStateIdle;
    remains_ = 0;
    MWAlarmNotifications::postNotificationName(kMWAlarmDidStopedNotification, shared_from_this());
}

void MWAlarm::startTimerInternal() {
    if (timer_.isValid()) {
        return;
    }
    // The closure is held for timer_, a member of this object; a strong pointer in it would make
    // the alarm keep itself alive.
    std::weak_ptr<MWAlarm> weak = weak_from_this();
    timer_.start(
        kTickInterval, true,
        [weak] {
            if (auto self = weak.lock()) {
                self->decreaseCountInternal();
            }
        },
        core::RunLoop::main());
}

void MWAlarm::stopTimerInternal() {
    timer_.invalidate();
}

void MWAlarm::decreaseCountInternal() {
    // After startTiming(2) the first tick takes remains from 2 to 1 and returns after
    // value-changed; the second takes it to 0 and falls through to the finish.
    if (remains_ > 0) {
        --remains_;
        if (remains_ > 0) {
            MWAlarmNotifications::postNotificationName(kMWAlarmValueChangedNotification, shared_from_this());
            return;
        }
    }
    state_ = kStateFinished;
    mode_ = kModeTiming;
    // The tick ends before observers hear of the end, so one that starts a new timer keeps it.
    stopTimerInternal();
    MWAlarmNotifications::postNotificationName(kMWAlarmDidFinishedNotification, shared_from_this());
}
