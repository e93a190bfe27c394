/*
 * Keeps the state of the shared audio session and the system volume behind one mutex per object
 * and turns injected events into callbacks and notifications. An event first changes the state
 * under the lock, copies out what it has to call, releases the lock and only then calls out. Code
 * that is called back can therefore query or change the same object, which would deadlock on the
 * non-recursive mutex otherwise, and it finds the new state already in place.
 */
#include "platform/media/AudioSession.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedSlot.h"
#include "platform/media/AudioFormat.h"

namespace media {

namespace {

// Never destroyed: players' threads may still reach the shared objects while the process exits.
core::SharedSlot<AudioSession>& audioSessionSlot() {
    // Only the pointer is static, so no destructor runs at exit, and the language makes its first
    // initialisation safe between threads.
    static auto* slot = new core::SharedSlot<AudioSession>();
    return *slot;
}
core::SharedSlot<SystemVolume>& systemVolumeSlot() {
    static auto* slot = new core::SharedSlot<SystemVolume>();
    return *slot;
}

} // namespace

std::shared_ptr<AudioSession> AudioSession::sharedInstance() {
    return audioSessionSlot().get();
}

// Empties the slot only; whoever still holds the shared pointer keeps the old session alive, with
// its old state.
void AudioSession::destroyInstance() {
    audioSessionSlot().reset();
}

core::Status AudioSession::setCategory(const std::string& category) {
    // Nothing to destroy: a player stopped while the process exits still asks.
    static constexpr std::array<std::string_view, 5> known{
        kCategoryAmbient, kCategorySoloAmbient, kCategoryPlayback, kCategoryRecord, kCategoryPlayAndRecord};
    // Compares the text, not the pointers. An unknown name returns here, before the category or
    // its history is touched.
    if (std::find(known.begin(), known.end(), std::string_view(category)) == known.end()) {
        return core::Error{kDomain, kErrorInvalidArgument, "unknown category " + category};
    }
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = category;
    // Setting the current category again adds another entry, since the history lists requests
    // rather than changes.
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

// Only activation can fail; deactivating is accepted during an interruption too. The end of an
// interruption does not restore the active flag, so the app has to activate the session again.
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

// An interruption that has already copied the previous listener may still call it after this
// returns, so what that listener captured must stay valid until then.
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

bool AudioSession::hasInputDevice() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inputDevice_;
}

void AudioSession::setInputDeviceAvailable(bool available) {
    std::lock_guard<std::mutex> lock(mutex_);
    inputDevice_ = available;
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> completion) {
    RecordPermission permission;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A missing device counts as a refusal for this request only; the stored permission is
        // unchanged. An undetermined request is then refused at once instead of being queued.
        permission = inputDevice_ ? permission_ : RecordPermission::Denied;
        if (permission == RecordPermission::Undetermined) {
            // Queued under the same lock that read the permission, so an answer arriving from
            // another thread cannot slip between the check and the queueing and leave this request
            // waiting.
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
        // With the flag already set, a second begin returns here, as does an end without a begin;
        // neither the listener nor the observers hear of it.
        if (interrupted_ == began) return; // no nested or unmatched interruptions
        interrupted_ = began;
        if (began) active_ = false; // the call takes the audio
        listener = listener_;
    }
    // The listener runs before the observers, on the copy taken under the lock, so it may replace
    // itself while running.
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

// Posts even when the route is the same as before. The route is stored first, so an observer that
// asks for currentRoute() gets the new one.
void AudioSession::changeRoute(const std::string& route, RouteChangeReason reason) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        route_ = route;
    }
    core::NotificationCenter::defaultCenter().post(
        kRouteChangeNotification, {}, core::Json{{kRouteChangeReasonKey, int(reason)}, {kRouteKey, route}});
}

// Sets the state without answering queued requests; those wait for answerRecordPermission().
void AudioSession::setRecordPermission(RecordPermission permission) {
    std::lock_guard<std::mutex> lock(mutex_);
    permission_ = permission;
}

void AudioSession::answerRecordPermission(bool granted) {
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        permission_ = granted ? RecordPermission::Granted : RecordPermission::Denied;
        // Swapping empties the queue before any completion runs, so a request is answered once. A
        // completion that asks again finds the permission decided and is not added to the list
        // being walked.
        waiting.swap(pendingPermission_);
    }
    for (auto& completion : waiting) {
        if (completion) completion(granted);
    }
}

// SystemVolume

std::shared_ptr<SystemVolume> SystemVolume::shared() {
    return systemVolumeSlot().get();
}

void SystemVolume::destroyInstance() {
    systemVolumeSlot().reset();
}

float SystemVolume::volume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return volume_;
}

void SystemVolume::change(float volume) {
    // Limits the value before it is stored, so 1.5 becomes 1 and -0.2 becomes 0.
    volume = std::clamp(volume, 0.0f, 1.0f);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        volume_ = volume;
    }
}

void SystemVolume::setVolume(float volume) {
    change(volume);
    // Reads the volume back instead of using the argument, so observers get the clamped value: 1.5
    // is reported as 1. The parameter hides the method of the same name, hence the explicit this.
    // Setting an unchanged volume posts as well.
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
