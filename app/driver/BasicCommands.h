#pragma once
// The command mode's basic commands: the screen as a person sees and touches it, the clock, the
// application's events, the story player and the library.
//
//     tap TEXT|TAG      swipe DIRECTION [TEXT|TAG]      row SECTION ROW      type TEXT      back      tab [N]
//     wait [SECONDS]
//     event NAME [ARG]  play STORY...        download STORY...        png PATH
//     dump              player               library
//
// Each takes the rest of its line after the command's name, as the dispatcher passes it; argument counts
// are checked by the dispatcher (CommandTable.h), the arguments' values here. Main thread only, like the
// command mode.
#include <ostream>
#include <string>

#include "app/driver/CommandMode.h"

// Taps the view showing `target` (its text or title), else the view with that tag.
CommandMode::Reply tapCommand(const std::string& target);
// A finger stroke (left, right, up or down) across the view showing TEXT (or tagged TAG), or across the
// middle of the screen.
CommandMode::Reply swipeCommand(const std::string& args);
// Selects a row of the first visible table (of the screen presented on top, if any).
CommandMode::Reply rowCommand(const std::string& args);
// Types as the keyboard does (ui::Application::sendText): into the field being edited in the window in
// front (a dialog's while one is up); with none, that window's first visible text field, or editable text
// view, is focused first.
CommandMode::Reply typeCommand(const std::string& text);
// Presses backspace or return on the keyboard (ui::Application::sendKey).
CommandMode::Reply keyCommand(const std::string& name);
// Pops the selected tab's navigation controller.
CommandMode::Reply backCommand();
// Taps tab N's button on the tab bar (0 when none is given), as a finger would; refused while the button
// is hidden or covered.
CommandMode::Reply tabCommand(const std::string& arg);
// Lets the clock run (1 s when no time is given).
CommandMode::Reply waitCommand(const std::string& arg);
// resign | background | foreground | active | terminate | memory | remote SUBTYPE | push JSON | url ADDRESS.
CommandMode::Reply eventCommand(CommandMode& mode, const std::string& args);
// Story ids separated by spaces: played as one list, or queued for download.
CommandMode::Reply playCommand(const std::string& args);
CommandMode::Reply downloadCommand(const std::string& args);
// Saves a PNG of the screen.
CommandMode::Reply pngCommand(const std::string& path);
// The screen as a text tree, then the player's line.
CommandMode::Reply welcomeCommand(const std::string& args);
CommandMode::Reply dumpCommand(const std::string& args, std::ostream& out);
