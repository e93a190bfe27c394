#pragma once
// The command mode's age screens: "open agechooser" presents the age chooser modally over the tab bar (as
// the category tab's age button does); "open birthday [SECONDS]" puts a birthday confirmation page on top of
// the window, seeded with the birthday (seconds since 1970; none: the page's own seed).
// Main thread only.
#include <string>

#include "app/driver/CommandMode.h"

// Whether `name` is one of the age screens.
bool isAgeScreen(const std::string& name);
CommandMode::Reply openAgeScreen(const std::string& name, const std::string& arg);
