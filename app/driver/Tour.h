#pragma once
// The program's tour (storyapp --tour DIR): from a launch against the content server, passes the first
// start's pages, visits the app's screens step by step, and for each step writes a PNG, a dump of the view
// tree and the screen audit's findings into DIR and prints a line. A step fails when its state or its
// screen's claims do not hold; the run fails when a step failed or when the audit's findings are on neither
// reviewed list (or a known defect no longer occurs). Returns 0 when all held, 1 otherwise, 2 when a list
// could not be read. The steps are a table (TourSteps.h: each step's name, how it is reached, what its screen
// shows); this runner goes down it. Main thread, after launch.
#include <string>

struct TourOptions {
    std::string allowedList; // reviewed exceptions (empty: none, every error finding fails)
    std::string knownList;   // today's known defects
    std::string writeKnown;  // when set, every error finding is written there in list form
};

int runTour(const std::string& dir, const TourOptions& options = {});
