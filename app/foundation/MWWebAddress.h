#pragma once
// The one rule for links the app opens from outside (banners, pushes, the check-in's update address, the
// splash): an absolute http or https address with a host (the scheme in any case), with no spaces or
// control characters anywhere. Any thread.
#include <string>

// Whether the text is an absolute http or https address with a host.
bool MWIsWebAddress(const std::string& text);
