#pragma once
// Screens of other subsystems that the recording screens open, set at start-up by their owners. Unset, the
// recording screens stay where they are.
//
// Thread contract: set once at start-up (or by a test before it opens a screen); read on the main thread.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/ViewController.h"

namespace MWRecordingHooks {

// The signed-in user's baby-show page (their home page), by server user id: pushed after an upload
// finished.
using BabyShowPageMaker = std::function<std::shared_ptr<ui::ViewController>(int64_t userId)>;
inline BabyShowPageMaker& babyShowPageMaker() {
    static BabyShowPageMaker maker;
    return maker;
}

} // namespace MWRecordingHooks
