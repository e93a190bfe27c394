#pragma once
// The command mode's `catalogue`: the ids a newcomer tries first (categories by age, albums, a few stories,
// courses with their home entry, contests), as the content server the app points at lists them in its
// "catalogue.json" (fetched over HTTP from the protocol host, so a remote server answers too), one line each:
//
//     category 2001 age 1 "童话故事"
//     album 20010 "经典童话故事" 300 stories
//     story 200000 "龟兔赛跑" album 20010
//
// Then `open category ID`, `open album ID` and `play ID` take it from there. Main thread only, like the
// command mode.
#include <iosfwd>
#include <string>

#include "app/driver/CommandMode.h"

CommandMode::Reply catalogueCommand(std::ostream& out);
// The lines of `catalogue` for a catalogue.json body; nothing when it has no guide.
std::string describeCatalogueGuide(const std::string& body);
