#pragma once
// The command mode's video player commands:
//
//     open video STORY             fetches the story from the server and plays its video full screen
//     video url ADDRESS [TITLE]    plays an address as a one-video list, full screen
//     video                        the video player's state
//     video full                   enters or leaves full screen (a course video: the big button)
//     video controls [show|hide]   shows (or hides) the player's controls
//     video next|prev              the next or previous video of the list
//     video pause|play             pauses or plays the current video
//     video quit                   leaves the player
//
// Main thread only, like the command mode.
#include <ostream>
#include <string>

#include "app/driver/CommandMode.h"

CommandMode::Reply videoCommand(const std::string& args, std::ostream& out);
// `open video ARG`.
CommandMode::Reply openVideoCommand(const std::string& arg);
// One line: the video, its state and time, full screen and the controls.
std::string describeVideoPlayer();
