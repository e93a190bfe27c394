#include "platform/media/AudioSession.h"

#include <algorithm>

#include "platform/core/NotificationCenter.h"
#include "platform/media/AudioFormat.h"

namespace media {

namespace {

// Process-lifetime: players' threads may still reach the shared objects while the process exits, after
// function-local statics would have been destroyed.
std::mutex& instanceMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::shared_ptr<AudioSession>& sessionInstance() {
    static auto* instance = new std::shared_ptr<AudioSession>;
    return *instance;
}
std::shared_ptr<SystemVolume>& volumeInstance() {
    static auto* instance = new std::shared_ptr<SystemVolume>;
    return *instance;
}

} // namespace

std::shared_ptr<AudioSession> AudioSession::sharedInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    auto& instance = sessionInstance();
    if (!instance) instance = std::make_shared<AudioSession>();
    return instance;
}

void AudioSession::destroyInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    sessionInstance().reset();
}

core::Status AudioSession::setCategory(const std::string& category) {
    static const std::vector<std::string> known{kCategoryAmbient, kCategorySoloAmbient, kCategoryPlayback,
                                                kCategoryRecord, kCategoryPlayAndRecord};
    if (std::find(known.begin(), known.end(), category) == known.end()) {
        return core::Error{kDomain, kErrorInvalidArgument, "unknown category " + category};
    }
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = category;
    categoryHistory_.push_back(category);
    return {};
}

std::string AudioSession::category() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return category_;
}

std::vector<std::string> AudioSession::categoryHistory() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return categoryHistory_;
}

core::Status AudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The platform refuses to activate a session while a call holds the audio.
    if (active && interrupted_) return core::Error{kDomain, kErrorState, "session interrupted"};
    active_ = active;
    return {};
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

void AudioSession::setInterruptionListener(InterruptionListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

std::string AudioSession::currentRoute() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return route_;
}

RecordPermission AudioSession::recordPermission() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return permission_;
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> completion) {
    RecordPermission permission;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        permission = permission_;
        if (permission == RecordPermission::Undetermined) {
            pendingPermission_.push_back(std::move(completion));
            return;
        }
    }
    if (completion) completion(permission == RecordPermission::Granted);
}

bool AudioSession::isInterrupted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return interrupted_;
}

void AudioSession::interruption(InterruptionState state) {
    InterruptionListener listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool began = state == InterruptionState::Began;
        if (interrupted_ == began) return; // no nested or unmatched interruptions
        interrupted_ = began;
        if (began) active_ = false; // the call takes the audio
        listener = listener_;
    }
    if (listener) listener(state);
    core::NotificationCenter::defaultCenter().post(kInterruptionNotification, {},
                                                   core::Json{{kInterruptionTypeKey, int(state)}});
}

void AudioSession::beginInterruption() {
    interruption(InterruptionState::Began);
}

void AudioSession::endInterruption() {
    interruption(InterruptionState::Ended);
}

void AudioSession::changeRoute(const std::string& route, RouteChangeReason reason) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        route_ = route;
    }
    core::NotificationCenter::defaultCenter().post(
        kRouteChangeNotification, {}, core::Json{{kRouteChangeReasonKey, int(reason)}, {kRouteKey, route}});
}

void AudioSession::setRecordPermission(RecordPermission permission) {
    std::lock_guard<std::mutex> lock(mutex_);
    permission_ = permission;
}

void AudioSession::answerRecordPermission(bool granted) {
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        permission_ = granted ? RecordPermission::Granted : RecordPermission::Denied;
        waiting.swap(pendingPermission_);
    }
    for (auto& completion : waiting) {
        if (completion) completion(granted);
    }
}

// SystemVolume

std::shared_ptr<SystemVolume> SystemVolume::shared() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    auto& instance = volumeInstance();
    if (!instance) instance = std::make_shared<SystemVolume>();
    return instance;
}

void SystemVolume::destroyInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    volumeInstance().reset();
}

float SystemVolume::volume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return volume_;
}

void SystemVolume::change(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        volume_ = volume;
    }
}

void SystemVolume::setVolume(float volume) {
    change(volume);
    core::NotificationCenter::defaultCenter().post(
        kSystemVolumeDidChangeNotification, {},
        core::Json{{kAudioVolumeNotificationParameter, this->volume()},
                   {kAudioVolumeChangeReasonParameter, "ExplicitVolumeChange"}});
}

void SystemVolume::hardwareVolumeChanged(float volume) {
    // The keys change the same system volume and report it the same way.
    setVolume(volume);
}

} // namespace media
