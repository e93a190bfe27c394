#pragma once
// The command mode's contest data commands, printing what the contest data layer holds after asking the
// server:
//
//     contest list                 the contest list request; one line a contest (id, state now, title)
//     contest ranks ID [hot|new|total]
//                                  a contest's rank page from the rank memory cache, fetched when it
//                                  has none or it is stale; one line an entry
//     contest mine                 the signed-in user's entries with the totals
//     contest play ENTRYID         what a started playback of an entry does to its counters: reads and
//                                  merges them, counts the playback; one line with the counter bar
//     contest praise ENTRYID       praises an entry; the toast of a refused praise, then the counter bar
//
// Main thread only, like the command mode.
#include <iosfwd>
#include <string>

#include "app/driver/CommandMode.h"

CommandMode::Reply contestCommand(const std::string& args, std::ostream& out);
