#pragma once
// The command mode's home commands: "link URL" opens a deep link through the router, as a push link
// opens it (without the push's age and player conditions).
#include <string>

#include "app/driver/CommandMode.h"

// Fails when the router refuses the link (malformed, or its screen is not in this build).
CommandMode::Reply routeDeepLink(const std::string& url);
