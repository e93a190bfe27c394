#include "app/player/radio/MWRadioColumnRefresh.h"

#include "app/player/radio/MWRadioColumManager.h"
#include "platform/core/ThreadChecker.h"

namespace {
// The display is refreshed this long after the column on air ends, so the next column has begun.
constexpr double kColumnRefreshAfterEnd = 10;
} // namespace

MWRadioColumnRefresh::MWRadioColumnRefresh(Callback sendColumnAction, Callback checkAndUpdateUI)
    : sendColumnAction_(std::move(sendColumnAction)), checkAndUpdateUI_(std::move(checkAndUpdateUI)) {
    // A timer must never fire an empty callback.
    if (!sendColumnAction_) sendColumnAction_ = [] {};
    if (!checkAndUpdateUI_) checkAndUpdateUI_ = [] {};
}

bool MWRadioColumnRefresh::dealDataWithColumInfo(bool streamStopped) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto schedule = MWRadioColumManager::instance();
    auto column = schedule->getCurrentColumn();
    checkAndUpdateUI_();

    // The callbacks are copied into the timers so that one may replace this object's members while the
    // other runs.
    fetchTimer_.start(static_cast<double>(schedule->nextFetchDelay()), false, sendColumnAction_);
    if (!column || streamStopped) return false;

    // On air means now < end, so the difference is positive.
    const uint32_t untilEnd = column->end() - schedule->currentTime();
    refreshTimer_.start(static_cast<double>(untilEnd) + kColumnRefreshAfterEnd, false, checkAndUpdateUI_);
    return true;
}

void MWRadioColumnRefresh::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    fetchTimer_.invalidate();
    refreshTimer_.invalidate();
}
