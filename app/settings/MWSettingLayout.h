#pragma once
// The look the settings screens share: the page colour, the section header with its line, and the white
// card each row sits on. Main thread only.
#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace settings_layout {

inline ui::Color pageColor() {
    return ui::Color::rgb(244, 243, 237);
}
inline ui::Color lineColor() {
    return ui::Color::rgb(221, 218, 213);
}
constexpr double kRowHeight = 50;
constexpr double kHeaderHeight = 10;

// The 10-point section header: the page colour with a line near its bottom.
std::shared_ptr<ui::View> sectionHeader();
// The card of a row inside a cell's content view: white, with lines at its bottom, left and right.
void addCard(ui::View& content);
// The row title at (20, 16), 200 × 18, bold 17.
std::shared_ptr<ui::Label> addTitle(ui::View& content);

} // namespace settings_layout
