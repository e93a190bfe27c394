/*
 * Builds the bars once as child views and keeps them in views_, so that a redraw only resizes
 * them. Starting and stopping change the timer and the flag together.
 */
#include "app/player/radioui/MWRadioMelodyView.h"

#include "app/player/MWMelodyBars.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"

MWRadioMelodyView::MWRadioMelodyView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    const double width = bounds().width() / 19;
    const double height = bounds().height();
    // i counts nineteenths in steps of two: the bars take slots 0, 2 and so on to 18, which ends
    // at the right edge. A width of 105 gives slots of about 5.5 points.
    for (int i = 0; i < 2 * kBarCount; i += 2) {
        const double h = random();
        auto bar = ui::make<ui::View>(ui::Rect(width * i, height - h, width, h));
        bar->setBackgroundColor(ui::Color::rgb(222, 222, 222));
        addSubview(bar);
        views_.push_back(std::move(bar));
    }
}

MWRadioMelodyView::~MWRadioMelodyView() {
    isAnimating_ = false;
    timer_.invalidate();
}

double MWRadioMelodyView::random() const {
    return melody_bars::randomHeight(bounds().height());
}

void MWRadioMelodyView::startAnimating() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isAnimating_ = true;
    timer_.invalidate();
    melody_bars::startRedrawing(timer_, *this, kRedrawInterval);
}

void MWRadioMelodyView::stopAnimating() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isAnimating_ = false;
    timer_.invalidate();
}

void MWRadioMelodyView::redrawViews() {
    STORYAPP_DCHECK_MAIN_THREAD();
    melody_bars::redraw(views_, bounds().height());
}
