#pragma once
// The command mode's album screen: "open album ID [video]" pushes the album story list of album ID (under
// the all-ages plan; "video" for a video album) on the given navigation controller. Main thread only.
#include <memory>
#include <string>

#include "app/driver/CommandMode.h"
#include "platform/ui/NavigationController.h"

CommandMode::Reply openAlbumScreen(const std::shared_ptr<ui::NavigationController>& nav,
                                   const std::string& name, const std::string& arg);
