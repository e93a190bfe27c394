#pragma once
// MWAlarm: the sleep timer. It stops playback after a chosen time (timing mode, remains counts seconds) or
// after a chosen number of stories (counting mode, remains counts stories). It stops nothing itself: when
// it runs out it posts kMWAlarmDidFinishedNotification and the playing-screen container stops the player;
// in counting mode the container calls decreaseCount() at each end of story.
//
//   MWAlarm::sharedInstance()->startTiming(20 * 60);   // 1 s ticks on the main run loop
//   MWAlarm::sharedInstance()->startCounting(3);       // the container counts stories down
//   MWAlarm::sharedInstance()->stop();                 // cancelled: state idle, stopped notification
//
// Notifications (MWAlarmNotifications.h) carry the timer as object and as user object: started on a
// start, value-changed while remains goes down and stays above 0, finished when it reaches 0, stopped on
// stop(). A new start replaces a running one (its ticks end; no stopped notification is posted).
//
// Thread contract: main thread only; the 1-second timer runs on the main run loop. sharedInstance() may be
// called from any thread (a core::SharedSlot); destorySharedInstance() belongs on the main thread, since
// the forgotten timer may be released there with its tick.
#include <cstdint>
#include <memory>

#include "platform/core/Timer.h"

class MWAlarm : public std::enable_shared_from_this<MWAlarm> {
public:
    // mode
    static constexpr int32_t kModeTiming = 0;   // remains counts seconds
    static constexpr int32_t kModeCounting = 1; // remains counts stories
    // state
    static constexpr int32_t kStateIdle = 0;
    static constexpr int32_t kStateRunning = 1;
    static constexpr int32_t kStateFinished = 2;

    // The shared timer, created on first use.
    static std::shared_ptr<MWAlarm> sharedInstance();
    // Forgets the shared timer (its ticks end with it); the next sharedInstance() makes a new one. Tests
    // use it between cases.
    static void destorySharedInstance();

    MWAlarm() = default;
    ~MWAlarm();
    MWAlarm(const MWAlarm&) = delete;
    MWAlarm& operator=(const MWAlarm&) = delete;

    // Starts timing `seconds`: mode timing, state running, remains `seconds`, a repeating 1 s tick, the
    // started notification. 0 seconds stops the timer as stop() does (a running timer must not stay
    // running with no tick to end it).
    void startTiming(uint32_t seconds);
    // Starts counting `stories`: mode counting, state running, remains `stories`, no tick, the started
    // notification. 0 stories stops the timer as stop() does.
    void startCounting(uint32_t stories);
    // One story ended: counts down only while counting runs (otherwise nothing).
    void decreaseCount();
    // Ends the tick; state idle, remains 0 (mode kept); the stopped notification.
    void stop();

    int32_t mode() const { return mode_; }
    int32_t state() const { return state_; }
    uint32_t remains() const { return remains_; }

    // True while the 1 s tick is scheduled (timing mode while running).
    bool isTicking() const { return timer_.isValid(); }

private:
    void startTimerInternal();
    void stopTimerInternal();
    // A tick or a counted story: remains down by one; value-changed while above 0, else finished (state
    // finished, mode timing, tick ended).
    void decreaseCountInternal();

    core::Timer timer_;
    int32_t mode_ = kModeTiming;
    int32_t state_ = kStateIdle;
    uint32_t remains_ = 0;
};
