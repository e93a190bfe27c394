#pragma once
// The command mode's contest pages:
//
//     open contest ID     the contest page of a contest in the cached contest list, pushed on the selected
//                         tab (a running contest opens on its hottest list, an ended one on its overall
//                         ranking)
//     open activity ID    the whole detail page of an activity (a contest's activity id), pushed
//     contest tab N       on the contest page shown: tap tab N (0 hottest, 1 newest, 2 overall, 3 the
//                         reference recordings when the contest has them) and wait while its page slides
//                         in
//
// Main thread only, like the command mode.
#include <string>

#include "app/driver/CommandMode.h"

bool isContestPageScreen(const std::string& name);
CommandMode::Reply openContestPageScreen(const std::string& name, const std::string& arg);
CommandMode::Reply contestTabCommand(const std::string& arg);
