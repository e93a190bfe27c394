#include "platform/ui/GrowingTextView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ThreadChecker.h"

namespace ui {

GrowingTextView::GrowingTextView(Rect frame) : TextView(frame) {
    setShowsHorizontalScrollIndicator(false);
    fitToText();
}

void GrowingTextView::setNumberOfLinesRange(int minimum, int maximum) {
    minLines_ = std::max(1, minimum);
    maxLines_ = std::max(minLines_, maximum);
    fitToText();
}

double GrowingTextView::heightForLines(int lines) const {
    return std::ceil(std::max(1, lines) * lineHeight()) + 2 * kTextInset;
}

int GrowingTextView::shownNumberOfLines() const {
    return std::clamp(numberOfLinesOfText(), minLines_, maxLines_);
}

void GrowingTextView::textDidChange() {
    fitToText();
}

void GrowingTextView::boundsSizeDidChange(Size oldSize) {
    TextView::boundsSizeDidChange(oldSize);
    // A new width wraps the text anew; a new height is the view's own doing (or its holder's).
    if (oldSize.width != bounds().width()) fitToText();
}

void GrowingTextView::fitToText() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (fitting_) return;
    fitting_ = true;
    const double from = frame().height();
    const double to = heightForLines(shownNumberOfLines());
    if (to != from) {
        if (heightChangeHandler_) heightChangeHandler_(from, to);
        Rect f = frame();
        f.size.height = to;
        setFrame(f);
    }
    // The whole text scrolls inside the view; the end, where typing goes, stays in view.
    const double content = std::max(textContentHeight(), to);
    setContentSize(Size{bounds().width(), content});
    setContentOffset(Point{0, std::max(0.0, content - to)});
    fitting_ = false;
}

} // namespace ui
