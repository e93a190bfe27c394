#pragma once
// The remote-control notification: the start engine posts it on the default centre for every remote-control
// event the application receives (the media keys, the headset button), with the ui::Event as the user
// object and no object; the playing pages, the radio, the course players and the riddle player observe it.
//
// Thread contract: posted on the main thread.
inline constexpr const char* kRemoteControlChangedNotification = "remoteControlChanged";
