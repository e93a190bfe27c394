#pragma once
// MWRadioColumnRefresh: the two delayed performs that keep the live radio's schedule current, owned as a
// member by the radio screen.
//
//     refresh_ = std::make_unique<MWRadioColumnRefresh>(
//         [weak] { if (auto self = weak.lock()) self->sendColumnAction(); },
//         [weak] { if (auto self = weak.lock()) self->checkAndUpdateUI(); });
//     ...
//     if (refresh_->dealDataWithColumInfo(streamType_ == 2)) startStream(); else stop();   // stop → cancel()
//
// After each successful columns answer dealDataWithColumInfo() shows the column on air at once, schedules
// the next fetch (MWRadioColumManager::nextFetchDelay(), replacing any earlier one) and, when a column is
// on air and the stream may play, a display refresh 10 seconds after that column ends. The display refresh
// is not repeated by itself: the next fetch schedules it anew. cancel() drops both; every stop of the stream
// calls it, so nothing is fetched while the stream is stopped.
//
// Threads: main thread only; the callbacks run on the main run loop, never after cancel() or destruction.
#include <functional>
#include <optional>

#include "platform/core/Timer.h"

class MWRadioColumnRefresh {
public:
    using Callback = std::function<void()>;

    MWRadioColumnRefresh(Callback sendColumnAction, Callback checkAndUpdateUI);

    // Runs checkAndUpdateUI, schedules the next fetch, and answers whether the stream may play: no when
    // nothing is on air or `streamStopped` (the user or a call stopped it), else yes with the display
    // refresh scheduled.
    bool dealDataWithColumInfo(bool streamStopped);
    // Cancels the scheduled fetch and display refresh.
    void cancel();

    // When the next fetch and display refresh are due (device clock), if scheduled.
    std::optional<core::TimePoint> nextFetchDate() const { return fetchTimer_.fireDate(); }
    std::optional<core::TimePoint> nextDisplayRefreshDate() const { return refreshTimer_.fireDate(); }

private:
    Callback sendColumnAction_;
    Callback checkAndUpdateUI_;
    core::Timer fetchTimer_;
    core::Timer refreshTimer_;
};
