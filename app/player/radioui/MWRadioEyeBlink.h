#pragma once
// MWRadioEyeBlink: the companion character's blinking eyes on the live radio screen. Each chain blinks
// the eye view and schedules itself again after randomTime() seconds (5 to 9); the screen starts one
// chain when it is built and another on every appearance, and cancel() ends them all when it leaves.
//
// A blink (beganEyeAnimation): the view gets the three eye pictures (once), starts them 0.1 s later as
// one 0.2 s cycle, and shows no picture again when the cycle is over.
//
// Timers run on core::Clock (the manual clock in tests). Main thread only.
#include <cstdint>
#include <list>
#include <memory>

#include "platform/core/Timer.h"
#include "platform/ui/ImageView.h"

class MWRadioEyeBlink {
public:
    static constexpr double kBlinkDuration = 0.2;
    static constexpr double kBlinkStartDelay = 0.1;

    explicit MWRadioEyeBlink(std::shared_ptr<ui::ImageView> eyes);

    // A new chain: the first blink after `delay` seconds, then every randomTime() seconds.
    void schedule(double delay);
    // Ends every chain and any blink under way (the eyes show no picture).
    void cancel();
    // Blinks once now.
    void beganEyeAnimation();
    size_t pendingChains() const { return chains_.size(); }

    // 5 + (a 32-bit random number mod 5): 5 to 9 seconds.
    static uint32_t randomTime();

private:
    void blinkAndReschedule(std::list<core::Timer>::iterator chain);

    std::shared_ptr<ui::ImageView> eyes_;
    std::list<core::Timer> chains_;
    core::Timer startTimer_;
    core::Timer endTimer_;
};
