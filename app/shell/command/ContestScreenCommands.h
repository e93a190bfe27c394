#pragma once
// The command mode's contest screens:
//
//     open contests           the contest list screen, pushed on the selected tab (it shows the cached
//                             contests, or asks the server when there are none)
//
// Main thread only, like the command mode.
#include <string>

#include "app/shell/command/CommandMode.h"

bool isContestScreen(const std::string& name);
CommandMode::Reply openContestScreen(const std::string& name, const std::string& arg);
