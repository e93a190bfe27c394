#pragma once
// The command mode's "playing" command: looks at and pages the normal playing screen while the playing
// page shows it.
//
//     playing page lyrics|playlist|picture    pages the screen's content area
//     playing                                 which page shows, of how many
//
// Main thread only, like the command mode.
#include <string>

#include "app/driver/CommandMode.h"

CommandMode::Reply playingScreenCommand(const std::string& args, std::ostream& out);
