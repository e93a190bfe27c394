#pragma once
// Small drawing steps that several course views share.
// Thread contract: main thread only.
#include <string>

#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"

namespace mwcourse_view {

// One turn a second, without end: the loading spinner of the course players' play buttons.
ui::BasicAnimation spinAnimation();

// The picture of a bundle address from the shared image cache (read into the cache on first use), else
// null.
ui::ImagePtr cachedBundleImage(const std::string& url);

} // namespace mwcourse_view
