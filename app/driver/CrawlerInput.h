#pragma once
// The window crawl's input check (storyapp --crawl DIR --window): on each screen it reaches, the crawler
// types into every text field and editable text view a finger can reach, and drags every slider and every
// wheel of a picker, through the desktop window as a person's keyboard and mouse do (ui::TestDriver with a
// window host). Each is put back as it was: the typed text deleted key by key and the field left as it was
// focused or not, the thumb and the wheel dragged back.
//
//     for (auto& finding : crawler::inputFindings(crawler::tryInputs(window)))
//     screen.findings.push_back(finding);
//
// A control that takes nothing (the text did not land in the field, the thumb or the wheel did not move)
// is a finding of the rule "takes-no-input", judged with the screen's audit findings by the reviewed
// lists. Main thread only; the driver's window host must be set.
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/testing/ScreenAudit.h"

namespace crawler {

// What is typed: Chinese characters, or digits into a field whose keyboard types numbers.
inline constexpr const char* kInputText = "小熊";
inline constexpr const char* kInputDigits = "12";
// How far a picker's wheel is dragged: a little more than a row of the app's wheels (35 and 40 points).
inline constexpr double kWheelDrag = 60;

// The input tried on one control.
struct InputTrial {
    std::string viewPath; // from its window (ui::auditViewPath)
    std::string what; // "typed 「小熊」", "dragged the thumb 50 points", "dragged the wheel 60 points"
    bool taken = false;
    std::string why; // when not taken: what the control did, and why the driver gave up
};

// Tries every text field, editable text view, slider and picker wheel under `root` (a window) that shows
// and that a finger reaches, in tree order, settling the main loop after each (ui::TestDriver::advance).
std::vector<InputTrial> tryInputs(const ui::ViewPtr& root);
// The trials that were not taken, as audit findings (rule TakesNoInput).
std::vector<ui::AuditFinding> inputFindings(const std::vector<InputTrial>& trials);

} // namespace crawler
