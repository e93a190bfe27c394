#include "app/player/alarm/MWAlarm.h"

#include <mutex>

#include "app/player/alarm/MWAlarmNotifications.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"

namespace {

constexpr double kTickInterval = 1.0;

std::mutex& instanceMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<MWAlarm>& instanceSlot() {
    static auto* slot = new std::shared_ptr<MWAlarm>;
    return *slot;
}

} // namespace

std::shared_ptr<MWAlarm> MWAlarm::sharedInstance() {
    std::lock_guard lock(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) {
        slot = std::make_shared<MWAlarm>();
    }
    return slot;
}

void MWAlarm::destorySharedInstance() {
    std::shared_ptr<MWAlarm> old;
    {
        std::lock_guard lock(instanceMutex());
        old.swap(instanceSlot());
    }
    // `old` (and its tick, when this was the last holder) goes here, outside the lock.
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
