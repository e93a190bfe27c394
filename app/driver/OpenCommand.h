#pragma once
// The command mode's `open SCREEN [ARG]`: pushes a screen on the selected tab's navigation controller (or
// presents it) as the app's own entries do. The library and course screens are opened here; the other
// screens by the feature files beside this one, each answering for the names it knows (isXScreen).
//
// Main thread only, like the command mode.
#include <cstdint>
#include <memory>
#include <string>

#include "app/driver/CommandMode.h"

class MWCourse;

// `args` is the rest of the line after "open": the screen's name, then its argument.
CommandMode::Reply openCommand(const std::string& args);
// A course of the course lists loaded so far (the course list screen loads them), or null.
std::shared_ptr<MWCourse> loadedCourse(int64_t courseID);
