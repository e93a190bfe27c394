#pragma once
// The command mode's companion screens:
//
//     open scenes      the scene update screen (the scene catalogue with download buttons), laid over the
//                      selected tab as the companion's playing screen lays it over itself
//     scenes manage    the scene manager (installed scenes, edit mode), pushed over the update screen
//     scenes close     the update screen's back button
//     open riddles     the riddle screen with a small built-in list of riddles, in riddle mode
//
// Main thread only, like the command mode.
#include <memory>
#include <ostream>
#include <string>

#include "app/driver/CommandMode.h"

namespace ui {
class NavigationController;
}

bool isCompanionManagerScreen(const std::string& name);
CommandMode::Reply openCompanionManagerScreen(const std::string& name, const std::string& arg);
CommandMode::Reply scenesCommand(const std::string& args, std::ostream& out);
// The navigation controller of the scene update screen shown by "open scenes", or null.
std::shared_ptr<ui::NavigationController> companionSceneNavigation();
