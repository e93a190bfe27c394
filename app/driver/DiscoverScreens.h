#pragma once
// The command mode's discovery screens, pushed on the given navigation controller:
//   newest [HOME] | search [TEXT] | rank [HOME] | collections [HOME] | collection ID
// HOME is a home entry's id (the content server answers every id; default: its sample ids); search with a
// text types it into the search bar and presses the search key. Main thread only.
#include <memory>
#include <string>

#include "app/driver/CommandMode.h"
#include "platform/ui/NavigationController.h"

bool isDiscoverScreen(const std::string& name);
CommandMode::Reply openDiscoverScreen(const std::shared_ptr<ui::NavigationController>& nav,
                                      const std::string& name, const std::string& arg);
