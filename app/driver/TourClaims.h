#pragma once
// What a step of the program's tour must show (its claims, a column of the step table in TourSteps.cpp), and
// the check of it against the windows as drawn.
//
// A claim is one of:
//   "text"     a visible view on screen shows exactly this text (a label, a button's title, a field)
//   "~text"    a visible view on screen shows a text containing this
//   "@Class"   a visible view of this class (View::className()) lies on screen
//   "!…"       the opposite of any of the above: nothing on screen shows it
//   "?…"       a known defect: the screen should show it and does not yet; the tour reports it without
//              failing, and fails once it holds (so that the mark is dropped with the fix)
// "Visible on screen" means: in a window, neither it nor an ancestor hidden or transparent, and its frame
// meets the screen inside every clipping ancestor. Main thread only.
#include <string>
#include <vector>

namespace tour {

struct ClaimCheck {
    std::vector<std::string> unmet;      // claims that do not hold (these fail the step)
    std::vector<std::string> knownUnmet; // "?" claims that still do not hold (reported only)
    std::vector<std::string> knownMet;   // "?" claims that hold now (these fail the step: drop the mark)
    bool ok() const { return unmet.empty() && knownMet.empty(); }
};
ClaimCheck checkClaims(const std::vector<std::string>& claims);

} // namespace tour
