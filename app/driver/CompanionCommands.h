#pragma once
// The command mode's companion suits:
//
//     suits list          the installed suits (id, kind, catalogue id, "*" for the current background)
//                         and the scene catalogue (asked of the server when not loaded yet) with each
//                         item's state
//     suits download ID   downloads and installs catalogue item ID, as the scene manager's button does
//     suits delete ID     uninstalls catalogue item ID, as the scene manager's edit mode does
//
// Main thread only, like the command mode.
#include <ostream>
#include <string>

#include "app/driver/CommandMode.h"

CommandMode::Reply suitsCommand(const std::string& args, std::ostream& out);
