#pragma once
// The command mode's contest joining:
//
//     contest join NAME CONTESTID   enter the recording NAME into contest CONTESTID as the app does
//                                   (upload, change or the short join by its cloud state); the outcome
//                                   shows as the app's toast or alert (follow with "wait")
//     open contestpopup             the open-contest popup over the window; a chosen contest enters the
//                                   recording of the local record page on screen, if any
//
// Main thread only, like the command mode.
#include <ostream>
#include <string>

#include "app/driver/CommandMode.h"

// `args`: what follows "contest join".
CommandMode::Reply contestJoinCommand(const std::string& args, std::ostream& out);
bool isContestJoinScreen(const std::string& name);
CommandMode::Reply openContestJoinScreen(const std::string& name, const std::string& arg);
