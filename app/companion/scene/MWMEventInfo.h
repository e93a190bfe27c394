#pragma once
// MWMEventInfo: one run of a scene event. A new info is made for every start of an event (auto-run at
// build, or a touch) with the event's repeat_count; it travels through every phase of that run and its
// count goes down by one at each pass. A negative count never changes: the run has no end.
//
// Thread contract: main thread only (the scene engine's).
#include <cstdint>
#include <memory>

#include "app/companion/CDMEvent.h"

struct MWMEventInfo {
    std::shared_ptr<CDMEvent> event;
    int32_t repeatCount = 0;

    static std::shared_ptr<MWMEventInfo> withEvent(const std::shared_ptr<CDMEvent>& event) {
        auto info = std::make_shared<MWMEventInfo>();
        info->event = event;
        info->repeatCount = event ? event->repeat_count() : 0;
        return info;
    }
};
