#pragma once
// Values the waiting, error and empty views share: their picture, text colours and font.
// Plain values; any thread.
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace mw_common {

// The shared placeholder picture of the state views (149 x 97 points).
inline constexpr const char* kDefaultNormalImage = "default_normal.png";

// Text colour of the loading and error views (the fractional red is the design's own value).
inline ui::Color stateTextColor() {
    return ui::Color::rgb(99.9, 98, 96);
}
// Text colour of the empty view.
inline ui::Color emptyTextColor() {
    return ui::Color::rgb(100, 98, 96);
}
inline ui::Font stateTextFont() {
    return ui::Font::system(19);
}

} // namespace mw_common
