#pragma once
// SDL2's audio subsystem, started once for the process (the speakers and the microphone share it) and
// never stopped: devices may be opened on any thread up to the end of the process.
//
// A device that goes away (unplugged, taken by another program) is reported as the shared audio session
// reports a phone call: audioDeviceLost() begins its interruption on the main run loop, so that players
// and the recorder pause on the main thread; audioDeviceAdded() (the window saw a new device) ends it.
// Every function may be called from any thread.
#include <cstdint>
#include <string>

namespace media {

// Starts the subsystem on first use; answers whether it runs. `error` gets SDL's reason when it does not.
bool startSdlAudio(std::string* error = nullptr);

// Begins the session's interruption on the main run loop, once until audioDeviceAdded().
void audioDeviceLost();
// Ends the interruption that audioDeviceLost() began, if any, and moves the device generation on.
void audioDeviceAdded();
// Moves on with every audioDeviceAdded(): a sink or source that lost its device tries again once it moved.
uint64_t audioDeviceGeneration();

} // namespace media
