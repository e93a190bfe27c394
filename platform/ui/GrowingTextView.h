#pragma once
// A text view that grows and shrinks with its text, between a least and a most number of lines (1 and 6
// unless set), as a comment box over the keyboard does:
//
//     auto box = ui::make<ui::GrowingTextView>(ui::Rect{6, 2, 308, 0});   // takes its one-line height
//     box->setHeightChangeHandler([container](double from, double to) {
//         ... grow the container upwards by to - from ...
//     });
//
// After every change of its text (an edit or setText) and of its font, width or line bounds it takes the
// height that shows its text's lines kept within the bounds (heightForLines), keeping its top edge; the
// handler hears of each change of that height just before the frame takes it, so that the view's holder
// can move the edge that has to move instead. Past the most lines the view keeps its height and scrolls to
// the end of its text, where typing goes. Main thread only.
#include <functional>

#include "platform/ui/TextView.h"

namespace ui {

class GrowingTextView : public TextView {
public:
    static constexpr int kDefaultMinimumNumberOfLines = 1;
    static constexpr int kDefaultMaximumNumberOfLines = 6;

    explicit GrowingTextView(Rect frame = {});

    int minimumNumberOfLines() const { return minLines_; }
    int maximumNumberOfLines() const { return maxLines_; }
    // Both at least 1, the most never below the least.
    void setNumberOfLinesRange(int minimum, int maximum);

    // The view's height for `lines` lines of its font, insets included.
    double heightForLines(int lines) const;
    // The lines the view shows for its text now: the text's lines kept within the bounds.
    int shownNumberOfLines() const;

    // Told (old height, new height) just before the view's own height changes.
    void setHeightChangeHandler(std::function<void(double from, double to)> handler) {
        heightChangeHandler_ = std::move(handler);
    }

protected:
    void textDidChange() override;
    void boundsSizeDidChange(Size oldSize) override;

private:
    // Takes the height for the text's lines and keeps the end of the text in view.
    void fitToText();

    int minLines_ = kDefaultMinimumNumberOfLines;
    int maxLines_ = kDefaultMaximumNumberOfLines;
    bool fitting_ = false;
    std::function<void(double, double)> heightChangeHandler_;
};

} // namespace ui
