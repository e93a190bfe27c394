#pragma once
// The radio screens' loading picture turns an eighth of a turn every 0.2 s, each going on from where the
// last ended, 999999 times: added as one linear turn through all of them, so that the angle adds up
// instead of starting again at 0. Main thread.
#include <numbers>
#include <string>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

inline void addRadioLoadingTurn(ui::Layer& layer, const std::string& key) {
    constexpr double kTurns = 999999;
    ui::BasicAnimation turn("transform.rotation.z");
    turn.setFromValue(0.0);
    turn.setToValue(kTurns * std::numbers::pi / 4);
    turn.setDuration(kTurns * 0.2);
    turn.setRepeatCount(1);
    turn.setTimingFunction(ui::TimingFunction::Linear);
    layer.addAnimation(turn, key);
}
