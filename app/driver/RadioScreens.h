#pragma once
// The command mode's radio screens, each opened as a person would reach it:
//
//     open radio              the home tab's radio entry: the live radio screen (it starts the stream on
//                             the first visit, as the entry does)
//     open radiolist          the live radio's "更多电台" button: the radio list, presented over it
//     open radioplaying ID    the playing screen of story-list radio ID over the shared story player
//
// Main thread only, like the command mode.
#include <string>

#include "app/driver/CommandMode.h"

bool isRadioScreen(const std::string& name);
CommandMode::Reply openRadioScreen(const std::string& name, const std::string& arg);
