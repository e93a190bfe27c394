/*
 * Turns the play engine's half-way notification into play counts. One process-wide observer
 * receives it, takes the player from the user object and picks a handler by the player's flag. The
 * handlers pass the count on to the statistics and parenting helpers and keep no state here. The
 * only shared state is the observer token, guarded by a mutex.
 */
#include "app/player/MWStoryPlayerStatHelper.h"

#include <mutex>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"

namespace {

// The registration, kept for the whole process. Never destroyed.
struct PlayerStatRegistration {
    std::mutex mutex;
    core::ObserverToken token;
};
PlayerStatRegistration& playerStatRegistration() {
    // Allocated and left in place, so no destructor removes the observer while other statics are
    // being torn down at exit.
    static auto* registration = new PlayerStatRegistration;
    return *registration;
}

// The parenting-play counters of the course pages' players.
void countParentingPlay() {
    MWUtilityClass::setValidPlayForParentingDic();
    MWUtilityClass::showReviewLogicInParental();
}

} // namespace

void MWStoryPlayerStatHelper::initialize() {
    auto& registration = playerStatRegistration();
    // Held across both the check and the registration; otherwise two threads could each find the
    // token inactive and every play would count twice.
    std::lock_guard lock(registration.mutex);
    if (registration.token.active()) {
        return;
    }
    registration.token = core::NotificationCenter::defaultCenter().addObserver(
        kMWPlayerOneStoryPlayedProgressOver50PercentNotification,
        [](const core::Notification& n) { onOneStoryPlayedNotification(n); });
}

void MWStoryPlayerStatHelper::onOneStoryPlayedNotification(const core::Notification& notification) {
    const auto* player = notification.userObjectAs<std::shared_ptr<MWStoryPlayerAction>>();
    // The first test covers a missing or differently typed user object, the second an empty player
    // pointer.
    if (!player || !*player) {
        return;
    }
    // The flag less one picks the handler; only 0 to 3 lead to one.
    switch ((*player)->flag() - 1) {
    case 0:
        onNormalStoryPlayed(*player);
        break;
    case 1:
        onLarkAudioPlayed(*player);
        break;
    case 2:
        onLarkRecomStoryPlayed(*player);
        break;
    case 3:
        onRadioStoryPlayed(*player);
        break;
    default:
        break;
    }
}

void MWStoryPlayerStatHelper::onNormalStoryPlayed(const std::shared_ptr<MWStoryPlayerAction>& player) {
    // Read when the notification is handled, so the play goes to whichever story is current then.
    auto story = player->currentStory();
    if (!story) {
        return;
    }
    MWStatHelper::addPlayedCountWithStoryID(story->storyID());
    MWStatHelper::indRecommWithStoryID(story->storyID(), MWStatHelper::kStatTypePlayedPastHalf);
}

void MWStoryPlayerStatHelper::onLarkAudioPlayed(const std::shared_ptr<MWStoryPlayerAction>& player) {
    // Comes before the story check, so the parenting play counts even without a current story;
    // only the servant call needs an id.
    countParentingPlay();
    if (auto story = player->currentStory()) {
        MWRozAdazServantHelper::sendListenCourse(story->storyID());
    }
}

void MWStoryPlayerStatHelper::onLarkRecomStoryPlayed(const std::shared_ptr<MWStoryPlayerAction>&) {
    countParentingPlay();
}

// Flag 4 is dispatched here and deliberately adds to no counter.
void MWStoryPlayerStatHelper::onRadioStoryPlayed(const std::shared_ptr<MWStoryPlayerAction>&) {}

void MWStoryPlayerStatHelper::resetForTesting() {
    auto& registration = playerStatRegistration();
    std::lock_guard lock(registration.mutex);
    registration.token.reset();
}
