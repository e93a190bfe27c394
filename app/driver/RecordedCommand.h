#pragma once
// The command mode's view of the recordings as stored, for checks that stop the program at any moment
// (scripts/check-kill-conversion):
//
//     recorded           every recording, newest first: "NAME: converted, MP3 S.S s", "NAME: converted,
//                        MP3 missing" or "... does not decode", "NAME: converting" (its MP3 is being made
//                        now) or "NAME: not converted" (still being saved, and nothing makes its MP3);
//                        "no recordings" when there are none
//
// Main thread only, like the command mode.
#include <ostream>
#include <string>

#include "app/driver/CommandMode.h"

CommandMode::Reply recordedCommand(std::ostream& out);
