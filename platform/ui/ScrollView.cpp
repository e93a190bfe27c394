/*
 * Scrolls by moving the origin of the view's own bounds, so subviews keep their frames while the
 * content offset changes. Programmatic moves, drags and the settling after a drag set that origin
 * at once or inside an animation, then tell the delegate. A drag runs beginDragging, dragBy,
 * endDragging; dragging_ makes calls out of that order do nothing. The end of an animated
 * setContentOffset and the settling share timer_, which a new drag or animated move cancels first.
 * Timer blocks hold the view weakly, so a pending one doesn't keep it alive.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/RunLoop.h"

namespace ui {

ScrollView::ScrollView(Rect frame) : View(frame) {
    setClipsToBounds(true);
}

ScrollView::~ScrollView() {
    if (timer_) {
        core::RunLoop::main()->cancel(timer_);
    }
    if (indicatorTimer_) {
        core::RunLoop::main()->cancel(indicatorTimer_);
    }
}

void ScrollView::flashScrollIndicators() {
    flashed_ = true;
    // A second flash restarts the wait instead of leaving the earlier timer to end it early.
    if (indicatorTimer_) {
        core::RunLoop::main()->cancel(indicatorTimer_);
    }
    std::weak_ptr<View> weak = weak_from_this();
    // The timer's firing also tells a window host that something changed, so the indicators go away.
    indicatorTimer_ = core::RunLoop::main()->postDelayed(kIndicatorFlashDuration, [weak] {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
            self->indicatorTimer_ = 0;
        }
    });
}

namespace {

// One indicator along an axis: the visible share of the content, at least a few points long, placed by how
// far the content has scrolled. Empty when the content fits.
bool scrollIndicatorSpan(double visible, double content, double offset, double minimum, double& start,
                         double& length) {
    // On false, start and length are left unwritten; the callers then return an empty rectangle.
    if (!(content > visible) || visible <= 0) return false;
    length = std::max(minimum, std::min(visible, visible * visible / content));
    const double range = content - visible;
    const double progress = std::clamp(offset / range, 0.0, 1.0);
    // The offset is added because the indicator lives in the scrolled bounds. With 480 visible of
    // 1920 at offset 720, length is 120, progress 0.5 and start 720 + 0.5 * 360 = 900, the middle
    // of what is shown.
    start = offset + progress * (visible - length);
    return true;
}

} // namespace

Rect ScrollView::verticalScrollIndicatorFrame() const {
    double start = 0, length = 0;
    const Rect b = bounds();
    if (!scrollIndicatorsVisible() || !showsV_ ||
        !scrollIndicatorSpan(b.height(), contentSize_.height, b.y(), kIndicatorMinimumLength, start,
                             length)) {
        return {};
    }
    return Rect(b.x() + b.width() - kIndicatorThickness - 1, start, kIndicatorThickness, length);
}

Rect ScrollView::horizontalScrollIndicatorFrame() const {
    double start = 0, length = 0;
    const Rect b = bounds();
    if (!scrollIndicatorsVisible() || !showsH_ ||
        !scrollIndicatorSpan(b.width(), contentSize_.width, b.x(), kIndicatorMinimumLength, start, length)) {
        return {};
    }
    return Rect(start, b.y() + b.height() - kIndicatorThickness - 1, length, kIndicatorThickness);
}

Point ScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

Point ScrollView::maximumContentOffset() const {
    Rect b = bounds();
    // Content shorter than the view would put the maximum below the minimum, which std::clamp does
    // not allow, so the minimum is the floor. Content 300 high in a view of 480 with a top inset
    // of 20 gives -180, raised to -20.
    double mx = std::max(contentSize_.width + contentInset_.right - b.width(), -contentInset_.left);
    double my = std::max(contentSize_.height + contentInset_.bottom - b.height(), -contentInset_.top);
    return {mx, my};
}

Point ScrollView::clampOffset(Point p) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

Point ScrollView::pageOffset(Point p) const {
    Rect b = bounds();
    Point q = p;
    // An axis without extent is left as it is, avoiding a division by zero. At width 320, x 170
    // rounds to page 1 (320) and x 150 to page 0; the clamp then keeps a partial last page within
    // the limits.
    if (b.width() > 0) {
        q.x = std::round(p.x / b.width()) * b.width();
    }
    if (b.height() > 0) {
        q.y = std::round(p.y / b.height()) * b.height();
    }
    return clampOffset(q);
}

// Moves at once even when called inside an animation block. The delegate is not told here: callers
// that want it told call notifyScroll afterwards.
void ScrollView::setOffsetQuietly(Point p) {
    Rect b = bounds();
    b.origin = p;
    View::performWithoutAnimation([&] { setBounds(b); });
    contentOffsetDidChange();
}

void ScrollView::notifyScroll() {
    if (auto d = scrollDelegate()) {
        d->scrollViewDidScroll(*this);
    }
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated) {
        if (offset == contentOffset()) {
            return;
        }
        setOffsetQuietly(offset);
        notifyScroll();
        return;
    }
    if (timer_) {
        core::RunLoop::main()->cancel(timer_);
        timer_ = 0;
    }
    Rect target = bounds();
    target.origin = offset;
    // The bounds take the target immediately and only the presentation catches up, so the delegate
    // hears of one scroll, already at the final offset.
    View::animate(kScrollAnimationDuration, [&] { setBounds(target); });
    contentOffsetDidChange();
    notifyScroll();
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = core::RunLoop::main()->postDelayed(kScrollAnimationDuration, [weak] {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
            // Cleared before the delegate is called, so a new animated scroll started from the
            // callback keeps its own timer.
            self->timer_ = 0;
            if (auto d = self->scrollDelegate()) {
                d->scrollViewDidEndScrollingAnimation(*self);
            }
        }
    });
}

void ScrollView::animateContentOffset(Point offset, double duration, std::function<void(bool)> completion) {
    if (timer_) {
        core::RunLoop::main()->cancel(timer_);
        timer_ = 0;
        // The cancelled timer may have been the settling one, whose block would have cleared this
        // flag.
        decelerating_ = false;
    }
    // The move starts where the content is shown: a running move stops there (and ends unfinished).
    Rect shown = bounds();
    shown.origin = presentationBounds().origin;
    if (shown.origin != bounds().origin) {
        View::performWithoutAnimation([&] { setBounds(shown); });
    }
    // Content already shown at `offset` moves nowhere: the block changes nothing and still ends on time.
    Rect target = shown;
    target.origin = offset;
    View::animate(
        duration, [&] { setBounds(target); }, std::move(completion));
    contentOffsetDidChange();
    notifyScroll();
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect b = bounds();
    Point p = b.origin;
    if (rect.maxY() > b.maxY()) {
        p.y = rect.maxY() - b.height();
    }
    // Tested against the offset already adjusted for the bottom edge, so the top wins when the
    // rectangle is taller than the view: for y 600 and height 600 in a view of 480, the offset
    // becomes 720, then 600. The horizontal axis works alike.
    if (rect.y() < p.y) {
        p.y = rect.y();
    }
    if (rect.maxX() > b.maxX()) {
        p.x = rect.maxX() - b.width();
    }
    if (rect.x() < p.x) {
        p.x = rect.x();
    }
    setContentOffset(clampOffset(p), animated);
}

void ScrollView::drag(double dx, double dy) {
    if (!scrollEnabled_) {
        return;
    }
    // Delegate calls may drop the last other reference to the view; this one keeps it alive until
    // the gesture ends. The view must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    beginDragging();
    dragBy(dx, dy);
    endDragging();
}

void ScrollView::beginDragging() {
    if (!scrollEnabled_ || dragging_) {
        return;
    }
    auto self = shared_from_this();
    if (timer_) {
        core::RunLoop::main()->cancel(timer_);
        timer_ = 0;
        decelerating_ = false;
    }
    // A finger stops a move under way where the content is shown, and drags it on from there.
    if (Point shown = presentationBounds().origin; shown != contentOffset()) {
        setOffsetQuietly(shown);
    }
    dragging_ = true;
    if (auto d = scrollDelegate()) {
        d->scrollViewWillBeginDragging(*this);
    }
}

void ScrollView::dragBy(double dx, double dy) {
    if (!dragging_) {
        return;
    }
    auto self = shared_from_this();
    Point p = contentOffset();
    // The content follows the finger, so the offset moves the other way: at offset 100, a dy of 30
    // gives 70.
    p.x -= dx;
    p.y -= dy;
    bool canBounceV =
        bounces_ && (alwaysBounceVertical_ || contentSize_.height > bounds().height() || dy != 0);
    if (!canBounceV) {
        p.y = clampOffset(p).y;
    }
    // With bouncing on, the offset may pass the limits here; endDragging brings it back.
    if (!bounces_) {
        p = clampOffset(p);
    }
    // Content no wider than the view does not move sideways, whatever dx is.
    if (contentSize_.width <= bounds().width()) {
        p.x = contentOffset().x;
    }
    setOffsetQuietly(p);
    notifyScroll();
}

void ScrollView::endDragging() {
    if (!dragging_) {
        return;
    }
    auto self = shared_from_this();
    dragging_ = false;
    Point p = contentOffset();
    // An offset of -60 without insets rests at 0, so settling follows; an offset already at rest
    // ends the gesture here, without the deceleration callbacks.
    Point rest = paging_ ? pageOffset(p) : clampOffset(p);
    bool decelerate = rest != p;
    if (auto d = scrollDelegate()) {
        d->scrollViewDidEndDragging(*this, decelerate);
    }
    if (!decelerate) {
        return;
    }
    decelerating_ = true;
    if (auto d = scrollDelegate()) {
        d->scrollViewWillBeginDecelerating(*this);
    }
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = core::RunLoop::main()->postDelayed(kDecelerationDuration, [weak] {
        auto s = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!s) {
            return;
        }
        s->timer_ = 0;
        // Worked out again when the timer fires, since the offset, content size or paging may have
        // changed during the wait. The settling is a single jump, not a series of steps.
        Point target = s->paging_ ? s->pageOffset(s->contentOffset()) : s->clampOffset(s->contentOffset());
        if (target != s->contentOffset()) {
            s->setOffsetQuietly(target);
            s->notifyScroll();
        }
        // Cleared before the last callback, so the delegate sees the view at rest.
        s->decelerating_ = false;
        if (auto d = s->scrollDelegate()) {
            d->scrollViewDidEndDecelerating(*s);
        }
    });
}

void ScrollView::scrollToTop() {
    if (!scrollsToTop_) {
        return;
    }
    auto self = shared_from_this();
    // Without a delegate the scroll is allowed.
    if (auto d = scrollDelegate(); d && !d->scrollViewShouldScrollToTop(*this)) {
        return;
    }
    // Jumps without animation and keeps the horizontal offset; a top inset of 64 gives y -64.
    setOffsetQuietly(Point{contentOffset().x, -contentInset_.top});
    notifyScroll();
    if (auto d = scrollDelegate()) {
        d->scrollViewDidScrollToTop(*this);
    }
}

} // namespace ui
