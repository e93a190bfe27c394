#pragma once
// A text dump of a view tree, one line a view: two spaces of indentation per level, the class, the frame,
// then what the view shows (text, title, picture name, state; texts a view draws itself as
// `text(x,y,w,h)="..."` with their boxes). Hidden views show as "hidden" without
// their subviews; a view's own parts (a button's title label and picture view) are left out.
// Used as expected-output fixtures for whole screens. Main thread only.
#include <string>

#include "platform/ui/View.h"

namespace ui {

struct DumpOptions {
    bool showColors = false; // background colours as "bg=#RRGGBB"
    bool showHiddenSubtrees = false;
};

std::string dumpView(View& root, const DumpOptions& options = {});
// Every window of the application, back to front.
std::string dumpScreen(const DumpOptions& options = {});

} // namespace ui
