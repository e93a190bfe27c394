#pragma once
// The shared audio session and the system volume, as the app sees them. There is no audio hardware
// behind them: interruptions (a phone call), route changes, the microphone permission and hardware
// volume-key changes are injected (by tests, or by the program's debugging hooks) and reach the app as the
// platform delivers them: the session's interruption listener and notifications on the default
// notification centre.
//
// Thread contract: every method may be called from any thread; listeners and notifications run on the
// thread that injected the event (tests inject on the main thread), with no lock held.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace media {

inline constexpr const char* kCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* kCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* kCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* kCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr const char* kCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

inline constexpr const char* kInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline constexpr const char* kInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey"; // 1 began, 0 ended
inline constexpr const char* kRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline constexpr const char* kRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
inline constexpr const char* kRouteKey = "route"; // the new route's name, in the route-change user info

inline constexpr const char* kSystemVolumeDidChangeNotification =
    "AVSystemController_SystemVolumeDidChangeNotification";
inline constexpr const char* kAudioVolumeNotificationParameter =
    "AVSystemController_AudioVolumeNotificationParameter";
inline constexpr const char* kAudioVolumeChangeReasonParameter =
    "AVSystemController_AudioVolumeChangeReasonNotificationParameter";

enum class InterruptionState { Ended = 0, Began = 1 };
enum class RecordPermission { Undetermined, Granted, Denied };
// Route-change reasons, as the platform numbers them.
enum class RouteChangeReason {
    Unknown = 0,
    NewDeviceAvailable = 1,
    OldDeviceUnavailable = 2,
    CategoryChange = 3
};

class AudioSession {
public:
    static std::shared_ptr<AudioSession> sharedInstance();
    // Drops the shared session (tests, between cases).
    static void destroyInstance();

    core::Status setCategory(const std::string& category);
    std::string category() const;
    // Every category set, in order (what the app asked for).
    std::vector<std::string> categoryHistory() const;
    core::Status setActive(bool active);
    bool isActive() const;

    // The one interruption listener of the C-style session interface (the stream players install theirs
    // when they start; the last installed wins). Null removes it.
    using InterruptionListener = std::function<void(InterruptionState)>;
    void setInterruptionListener(InterruptionListener listener);

    // The current output route: "Speaker" by default, "Headphones", or "" for none (muted).
    std::string currentRoute() const;

    RecordPermission recordPermission() const;
    // Whether the machine has a microphone at all (true until told otherwise). Without one every request
    // is refused, whatever the permission, and the refusal can say why.
    bool hasInputDevice() const;
    void setInputDeviceAvailable(bool available);
    // Asks for the microphone: answered at once when decided, else when answerRecordPermission() is called.
    void requestRecordPermission(std::function<void(bool granted)> completion);

    bool isInterrupted() const;

    // Injection.
    void beginInterruption();
    void endInterruption();
    void changeRoute(const std::string& route, RouteChangeReason reason);
    void setRecordPermission(RecordPermission permission);
    // Decides an undetermined permission and answers the requests waiting for it.
    void answerRecordPermission(bool granted);

private:
    void interruption(InterruptionState state);

    mutable std::mutex mutex_;
    std::string category_ = kCategorySoloAmbient;
    std::vector<std::string> categoryHistory_;
    bool active_ = false;
    bool interrupted_ = false;
    std::string route_ = "Speaker";
    RecordPermission permission_ = RecordPermission::Granted;
    bool inputDevice_ = true;
    std::vector<std::function<void(bool)>> pendingPermission_;
    InterruptionListener listener_;
};

// The system output volume (what the application music player reads and sets). Every change, by the app
// or by the hardware keys, posts kSystemVolumeDidChangeNotification with the new volume (0..1, a number)
// under kAudioVolumeNotificationParameter and the reason under kAudioVolumeChangeReasonParameter.
class SystemVolume {
public:
    static std::shared_ptr<SystemVolume> shared();
    static void destroyInstance();

    float volume() const;
    void setVolume(float volume);
    // Injection: the user pressed a volume key (or moved the system slider).
    void hardwareVolumeChanged(float volume);

private:
    void change(float volume);
    mutable std::mutex mutex_;
    float volume_ = 0.5f;
};

} // namespace media
