#pragma once
// Rectangles in the platform's text form "{{x, y}, {width, height}}", as suit manifests and the suit
// entities keep them.
//
// Reading is as lenient as the platform's parser: the first four numbers of the text, in order, are x, y,
// width and height; numbers that are missing read as 0, so an empty or foreign text is the zero rectangle.
// Any thread; no state.
#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"

namespace mwrect {

ui::Rect rectFromString(std::string_view text);
std::string stringFromRect(const ui::Rect& rect);

} // namespace mwrect
