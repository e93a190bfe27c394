#pragma once
// The command mode's online entry page, reached as a person would (an entry opened from a list, then the
// page's own controls):
//
//     open entry ENTRYID      the entry page playing the entry (fetched from the server by its id); it
//                             waits (bounded) for the entry's counters and first comments
//     open author ENTRYID     the entry page of ENTRYID, then a tap on its author's picture: the author's
//                             page
//     entry praise            the praise item of the entry page on top; prints the counter bar
//     entry comment TEXT      writes TEXT as a new comment on the entry page on top and waits for the
//                             server's answer; prints the comment count
//
// Main thread only, like the command mode.
#include <iosfwd>
#include <string>

#include "app/driver/CommandMode.h"

bool isContestEntryScreen(const std::string& name);
CommandMode::Reply openContestEntryScreen(const std::string& name, const std::string& arg);
CommandMode::Reply entryCommand(const std::string& args, std::ostream& out);
