#include "platform/ui/testing/ViewDump.h"

#include <sstream>

#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
void describeLine(std::ostringstream& out, View& view, const DumpOptions& options) {
    out << view.className() << " " << toString(view.frame());
    if (view.tag() != 0) {
        out << " tag=" << view.tag();
    }
    if (view.isHidden()) {
        out << " hidden";
    }
    if (view.alpha() < 1) {
        out << " alpha=" << formatNumber(view.alpha());
    }
    if (options.showColors && !view.backgroundColor().isClear()) {
        out << " bg=" << view.backgroundColor().hex();
    }
    view.describe(out);
    // Texts the view draws itself, each with its box, as a label's line would show them.
    for (const ViewText& t : view.ownTexts()) {
        out << " text" << toString(t.box) << "=\"" << t.text << "\"";
    }
}

void dumpInto(std::ostringstream& out, View& view, int depth, const DumpOptions& options) {
    // One line a view, whatever its texts hold: a text's line breaks and other control characters are
    // written as escapes, so a reader of the dump (or of the command mode's answer) sees one view a line.
    std::ostringstream line;
    describeLine(line, view, options);
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << core::escapeControlCharacters(line.str())
        << "\n";
    if (view.isHidden() && !options.showHiddenSubtrees) {
        return;
    }
    for (auto& sub : view.subviews()) {
        if (view.isInternalSubview(*sub)) {
            continue;
        }
        dumpInto(out, *sub, depth + 1, options);
    }
}
} // namespace

std::string dumpView(View& root, const DumpOptions& options) {
    root.layoutIfNeeded();
    std::ostringstream out;
    dumpInto(out, root, 0, options);
    return out.str();
}

std::string dumpScreen(const DumpOptions& options) {
    std::string out;
    for (auto& w : Application::shared().windows()) {
        out += dumpView(*w, options);
    }
    return out;
}

} // namespace ui
