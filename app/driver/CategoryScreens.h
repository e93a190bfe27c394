#pragma once
// The command mode's category screen: "open category ID [AGE]" pushes the screen of category ID of age plan
// AGE (the current age plan when left out) on the given navigation controller; its title and video flag
// come from the age's stored category list when the category is there. The category tab itself is tab 1
// ("tab 1"). Main thread only.
#include <memory>
#include <string>

#include "app/driver/CommandMode.h"
#include "platform/ui/NavigationController.h"

CommandMode::Reply openCategoryScreen(const std::shared_ptr<ui::NavigationController>& nav,
                                      const std::string& name, const std::string& arg);
