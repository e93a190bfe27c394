#pragma once
// The command mode's companion playing screen:
//
//     open companion      the playing page in companion mode while a story plays (as the normal screen's
//                         mode button would): the scene of the current suit with its control bar
//     companion suit N    picks background suit N in the screen's suit picker (opening the picker and
//                         selecting its row, so the clouds close over the old scene and the new one is built)
//     companion picker    opens the suit picker (for a look at it)
//     companion normal    "普通模式" (once it is enabled): the page turns to the normal playing screen
//     companion           the screen's state: the current suit and the scene's objects
//
// The help picture of the screen's first showing is tapped away by the first companion command.
// Main thread only, like the command mode.
#include <ostream>
#include <string>

#include "app/driver/CommandMode.h"

bool isCompanionScreen(const std::string& name);
CommandMode::Reply openCompanionScreen(const std::string& name, const std::string& arg);
CommandMode::Reply companionCommand(const std::string& args, std::ostream& out);
