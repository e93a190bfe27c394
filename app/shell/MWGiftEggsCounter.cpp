#include "app/shell/MWGiftEggsCounter.h"

#include <limits>
#include <utility>

#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/MWGiftEggsAction.h"
#include "platform/core/Numbers.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

namespace {

core::SharedSlot<MWGiftEggsCounter>& counterSlot() {
    static auto* slot = new core::SharedSlot<MWGiftEggsCounter>(core::SharedSlotHooks<MWGiftEggsCounter>{
        .make = [] { return MWGiftEggsCounter::create(); },
        .retire = [](const std::shared_ptr<MWGiftEggsCounter>& counter) { counter->cancel(); },
    });
    return *slot;
}

// One more offer made; nothing without the campaign file.
void countOfferMade() {
    auto plist = MWUtilityClass::readPlistFileWithPath(kGiftEggsPlistName, 0);
    if (!plist || !plist->is_object()) {
        return;
    }
    int64_t done = core::Numbers::integerValue(plist->value("done_times", core::Json(0)));
    if (done < std::numeric_limits<int64_t>::max()) {
        ++done;
    }
    (*plist)["done_times"] = done;
    MWUtilityClass::writeDataToPlistFile(*plist, kGiftEggsPlistName);
}

} // namespace

void MWGiftEggsCounter::install() {
    (void)counterSlot().get();
}

std::shared_ptr<MWGiftEggsCounter> MWGiftEggsCounter::sharedInstance() {
    return counterSlot().get();
}

void MWGiftEggsCounter::destroyInstance() {
    counterSlot().reset();
}

std::shared_ptr<MWGiftEggsCounter> MWGiftEggsCounter::create() {
    auto counter = std::make_shared<MWGiftEggsCounter>();
    std::weak_ptr<MWGiftEggsCounter> weak = counter;
    counter->playedObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWPlayerOneStoryPlayedProgressOver50PercentNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock()) {
                self->oneStoryHasPlayed();
            }
        });
    return counter;
}

MWGiftEggsCounter::~MWGiftEggsCounter() {
    cancel();
}

void MWGiftEggsCounter::oneStoryHasPlayed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (action_ && action_->service()) {
        return; // its answer resets the count
    }
    // An answer that found no campaign file told nobody: that action is done all the same.
    action_.reset();
    auto action = std::make_shared<MWGiftEggsAction>();
    action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(weak_from_this()));
    action_ = action;
    action->oneStoryHasPlayed();
    // Kept only while its request runs (a refused address has answered already).
    if (action_ == action && !action->service()) {
        action_.reset();
    }
}

void MWGiftEggsCounter::cancel() {
    if (auto action = std::exchange(action_, nullptr)) {
        action->setActionDelegate({});
        action->cancel();
    }
}

void MWGiftEggsCounter::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    if (action != action_) {
        return;
    }
    auto keep = shared_from_this();
    action_.reset();
    auto answer = data.as<core::Json>();
    if (!answer || !answer->is_object()) {
        return;
    }
    countOfferMade();
    core::NotificationCenter::defaultCenter().post(kGiftEggsShowNotification, nullptr, *answer);
}

void MWGiftEggsCounter::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error&) {
    if (action == action_) {
        action_.reset();
    }
}
