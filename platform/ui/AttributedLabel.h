#pragma once
// A label whose text carries colour runs: byte ranges of the text drawn in a colour of their own, the rest
// in the label's text colour (the platform's attributed label with foreground-colour attributes):
//
//     auto label = ui::make<ui::AttributedLabel>(frame);
//     label->setText("小熊过河");
//     label->setColorRuns({{0, 6, ui::Color::redColor()}});   // "小熊" in red
//
// Runs are byte ranges of the UTF-8 text; set them after the text, which they must fit (a run reaching
// past the end is cut at it when drawn). A later run wins where runs overlap. Setting another text keeps
// the runs: set them again with it.
//
// Thread contract: main thread only, like everything in namespace ui.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui/Label.h"

namespace ui {

struct ColorRun {
    size_t location = 0;
    size_t length = 0;
    Color color;
    bool operator==(const ColorRun&) const = default;
};

class AttributedLabel : public Label {
public:
    explicit AttributedLabel(Rect frame = {}) : Label(frame) {}

    const std::vector<ColorRun>& colorRuns() const { return runs_; }
    void setColorRuns(std::vector<ColorRun> runs) { setDrawingState(runs_, std::move(runs)); }
    // The colour the byte of the text at `index` is drawn in: the last run covering it, else the text
    // colour.
    Color colorAtIndex(size_t index) const;

    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    std::vector<ColorRun> runs_;
};

} // namespace ui
