#pragma once
// MWPlayerVolumemanager: the app's dealings with the output volume — reading and setting it, the saved
// user volume, the hardware volume-key listener, and the one gentle start of a run: the first time
// something starts playing loudly the volume drops to a quarter and climbs back in quarter steps every
// half second.
//
//   MWPlayerVolumemanager::modifyVolumeByStep();   // a stream starts: ramp once per run
//   auto token = MWPlayerVolumemanager::addHardKeyVolumeListener(handler);  // keep the token alive
//
// The ramp reads the start-up engine's `systemVolume` (the last known system volume) and marks the
// engine's `volumeHasChange` when it completes; later starts in the same run do not ramp. It reaches the
// engine through launchVolume(), which the root sets at launch.
//
// Thread contract: main thread only (the ramp timer runs on the main run loop).
#include <functional>

#include "platform/core/NotificationCenter.h"

class MWPlayerVolumemanager {
public:
    MWPlayerVolumemanager() = delete;

    // Stores `volume` as the saved user volume ("SoundPipe.user.volume").
    static void saveVolume(float volume);
    // The saved user volume, or 0.8 when the stored value is -1 (the mark the version migration leaves).
    static float userSaveVolume();
    // YES when the audio session's current output route is none (empty).
    static bool isMuted();

    // The system output volume (0..1), as the application music player sees it.
    static float volume();
    static void setVolume(float volume);

    // The handler receives every system volume-change notification (hardware keys and the app's own
    // changes), with the new volume under media::kAudioVolumeNotificationParameter. The observation lasts
    // as long as the returned token.
    using VolumeListener = std::function<void(const core::Notification&)>;
    [[nodiscard]] static core::ObserverToken addHardKeyVolumeListener(VolumeListener handler);
    // Stops the observation held by `token`.
    static void removeVolumeListener(core::ObserverToken& token);

    // Starts the ramp when the engine's systemVolume is above 0.25, the ramp has not completed in this run
    // and no ramp is under way; otherwise does nothing.
    static void modifyVolumeByStep();
    // One step of the ramp: the current volume plus 0.25, clipped to the remembered target; reaching the
    // target marks the ramp done and stops its timer.
    static void increaseVolume();

    // The engine's launch volume state as the ramp sees it. The root sets the slots at launch
    // (installPlayerHooks in app/shell/wiring). Unset, there is no known system volume: the ramp never
    // starts, and a step that reaches its target marks nothing. Main thread.
    struct LaunchVolume {
        std::function<float()> systemVolume; // the engine's systemVolume
        std::function<bool()> hasChanged;    // the engine's volumeHasChange
        std::function<void()> markChanged;   // sets the engine's volumeHasChange
    };
    static LaunchVolume& launchVolume();

    // True while the ramp timer exists.
    static bool isRamping();
    // Drops the ramp timer and target (tests, between cases; the engine's flag is the engine's).
    static void resetRamp();
};
