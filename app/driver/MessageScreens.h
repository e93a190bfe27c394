#pragma once
// The command mode's message, comment and browser screens, pushed on the selected tab:
//
//     open messages           the message centre of the signed-in user (its cached messages)
//     open comments STORYID   the comments of a recording
//     open web URL            the in-app browser on an http or https address
//
// Main thread only, like the command mode.
#include <string>

#include "app/driver/CommandMode.h"

bool isMessageScreen(const std::string& name);
CommandMode::Reply openMessageScreen(const std::string& name, const std::string& arg);
