#include "app/player/MWPlayerVolumemanager.h"

#include <memory>

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Timer.h"
#include "platform/media/AudioSession.h"

namespace {

constexpr float kMWPlayerVolumemanagerStep = 0.25f;
constexpr double kMWPlayerVolumemanagerInterval = 0.5;
constexpr float kMWPlayerVolumemanagerUnsetVolume = -1.0f;
constexpr float kMWPlayerVolumemanagerDefaultVolume = 0.8f;

// The class-wide ramp values. Created once and never destroyed: the timer belongs to the main loop for
// the whole run, and no exit-time destructor may cancel it off that thread.
struct MWPlayerVolumemanagerRamp {
    std::unique_ptr<core::Timer> timer; // null when no ramp timer exists
    float target = 0.0f;
};

MWPlayerVolumemanagerRamp& mwPlayerVolumemanagerRamp() {
    static auto* ramp = new MWPlayerVolumemanagerRamp;
    return *ramp;
}

void mwPlayerVolumemanagerDropTimer() {
    auto& ramp = mwPlayerVolumemanagerRamp();
    if (ramp.timer) {
        ramp.timer->invalidate();
        ramp.timer.reset();
    }
}

} // namespace

void MWPlayerVolumemanager::saveVolume(float volume) {
    MWUserDefaults::setUserSaveVolume(volume);
}

float MWPlayerVolumemanager::userSaveVolume() {
    const float saved = MWUserDefaults::userSaveVolume();
    return saved == kMWPlayerVolumemanagerUnsetVolume ? kMWPlayerVolumemanagerDefaultVolume : saved;
}

bool MWPlayerVolumemanager::isMuted() {
    return media::AudioSession::sharedInstance()->currentRoute().empty();
}

float MWPlayerVolumemanager::volume() {
    return media::SystemVolume::shared()->volume();
}

void MWPlayerVolumemanager::setVolume(float volume) {
    media::SystemVolume::shared()->setVolume(volume);
}

core::ObserverToken MWPlayerVolumemanager::addHardKeyVolumeListener(VolumeListener handler) {
    return core::NotificationCenter::defaultCenter().addObserver(media::kSystemVolumeDidChangeNotification,
                                                                 std::move(handler));
}

void MWPlayerVolumemanager::removeVolumeListener(core::ObserverToken& token) {
    token.reset();
}

void MWPlayerVolumemanager::modifyVolumeByStep() {
    const auto& launch = launchVolume();
    if (!launch.systemVolume || !launch.hasChanged) {
        return;
    }
    const float v = launch.systemVolume();
    auto& ramp = mwPlayerVolumemanagerRamp();
    if (!(v > kMWPlayerVolumemanagerStep) || launch.hasChanged() || ramp.timer) {
        return;
    }
    ramp.target = v;
    setVolume(kMWPlayerVolumemanagerStep);
    increaseVolume();
    // Scheduled after the immediate step even when that step already reached the target: the timer then
    // fires once, finds the target reached and ends.
    ramp.timer = std::make_unique<core::Timer>();
    ramp.timer->start(kMWPlayerVolumemanagerInterval, true, [] { increaseVolume(); });
}

void MWPlayerVolumemanager::increaseVolume() {
    auto& ramp = mwPlayerVolumemanagerRamp();
    float a = volume() + kMWPlayerVolumemanagerStep;
    if (ramp.target <= a) {
        if (const auto& mark = launchVolume().markChanged) {
            mark();
        }
        // Invalidated first so the timer fires no more; the object itself may be the one running this
        // step, and core::Timer allows its owner to destroy it from its own callback.
        mwPlayerVolumemanagerDropTimer();
        a = ramp.target;
    }
    setVolume(a);
}

MWPlayerVolumemanager::LaunchVolume& MWPlayerVolumemanager::launchVolume() {
    // Set once at launch and kept for the whole run.
    static auto* launch = new LaunchVolume();
    return *launch;
}

bool MWPlayerVolumemanager::isRamping() {
    return mwPlayerVolumemanagerRamp().timer != nullptr;
}

void MWPlayerVolumemanager::resetRamp() {
    mwPlayerVolumemanagerDropTimer();
    mwPlayerVolumemanagerRamp().target = 0.0f;
}
