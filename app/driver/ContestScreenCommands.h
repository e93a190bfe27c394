#pragma once
// The command mode's contest screens:
//
//     open contests           the contest list screen, pushed on the selected tab (it shows the cached
//                             contests, or asks the server when there are none)
//     open babyshowtab        selects the baby-show tab and goes back to its root (the rank classes)
//     open ranklist CLASSID   the rank list of a class, pushed on the selected tab: the cached class of
//                             that id, else a newest class of recordings with only the id (as a link
//                             opens it)
//     open activities         the activity zone, pushed on the selected tab (the stored list at once, then
//                             the server's when its stamp changed)
//
// Main thread only, like the command mode.
#include <string>

#include "app/driver/CommandMode.h"

bool isContestScreen(const std::string& name);
CommandMode::Reply openContestScreen(const std::string& name, const std::string& arg);
