#pragma once
// The command mode's upload commands:
//
//     upload list        every recording, newest first: name, upload state, server id
//     upload pauseall    pauses every queued upload (their rows show "paused")
//     upload NAME        queues the recording named NAME, as a tap on its paused row does
//
// Main thread only, like the command mode.
#include <ostream>
#include <string>

#include "app/driver/CommandMode.h"

CommandMode::Reply uploadCommand(const std::string& arg, std::ostream& out);
// One line per recording, as "upload list" prints them.
std::string describeRecordings();
