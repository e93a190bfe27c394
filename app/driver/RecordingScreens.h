#pragma once
// The command mode's recording screens and the recording command:
//
//     open record             the recording screen, pushed on the selected tab as its openers push it
//     open recordplay NAME    the local record play page of the saved recording NAME, playing it
//     record start            the round button: start a recording (the recording screen on top)
//     record pause            the back button while recording: the recording pauses and the save alert
//                             opens (before the first second the recording is given up)
//     record stop             the round button again: finish and go on to the confirm screen
//     record music N          on the confirm screen: choose music N in the chooser (0 the plain voice),
//                             downloading it first when needed, wait for its mix and confirm it
//     record save NAME        on the confirm screen: name and save the recording, and wait for its MP3
//
// Main thread only, like the command mode.
#include <string>

#include "app/driver/CommandMode.h"

bool isRecordingScreen(const std::string& name);
CommandMode::Reply openRecordingScreen(const std::string& name, const std::string& arg);
CommandMode::Reply recordCommand(const std::string& rest);
