#pragma once
// A scroll view: content size, content offset (its bounds origin), insets, paging, bouncing and a delegate
// told about scrolling, dragging and deceleration. A person's drag (a finger moving over it, see
// Window::sendEvent): willBeginDragging, didScroll, didEndDragging, then, when it decelerates (paging or
// pulled past an edge), willBeginDecelerating and, kDecelerationDuration later on the clock, the resting
// offset, didScroll and didEndDecelerating. Main thread only.
#include <cmath>
#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s) { contentSize_ = s; }
    Point contentOffset() const { return bounds().origin; }
    // Moves the content; tells the delegate (didScroll). Animated: the offset moves over
    // kScrollAnimationDuration and didEndScrollingAnimation follows.
    void setContentOffset(Point offset, bool animated = false);
    // Moves the content as a block animation of `duration` seconds (View::animate) from where it is shown
    // now: a move that replaces a running one carries on from where that one got to, without a jump. The
    // offset itself changes at once; didScroll follows. It takes over from a deceleration under way (which
    // then never ends); a finger's drag or another move of the offset replaces it. `completion(finished)`
    // runs from the main run loop at its end (finished = false when it was replaced), also when the
    // content is already shown at `offset`.
    void animateContentOffset(Point offset, double duration, std::function<void(bool finished)> completion);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets i) { contentInset_ = i; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool p) { paging_ = p; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }
    // Whether a finger that has moved by `translation` since it touched down becomes a drag of this view
    // (asked by the window once per touch, when the touch starts moving). A view that declines lets the
    // touch go on to its superviews' recognisers and scroll views. Default: every drag but a sideways one
    // over content that cannot move sideways (a list inside a pager leaves the pager its swipes).
    virtual bool claimsDrag(Point translation) const {
        return !(std::abs(translation.x) > std::abs(translation.y) && contentSize_.width <= bounds().width());
    }
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
    bool showsVerticalScrollIndicator() const { return showsV_; }
    void setShowsVerticalScrollIndicator(bool s) { showsV_ = s; }
    bool showsHorizontalScrollIndicator() const { return showsH_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsH_ = s; }
    // Shows the scroll indicators (those switched on, along an axis the content overflows) for
    // kIndicatorFlashDuration on the clock, as a hint that the view scrolls.
    void flashScrollIndicators();
    // Keeps the indicators, once flashed, on screen for good (along an axis the content overflows) rather
    // than fading them after the flash: for a short list whose scroll bar tells the user there is more.
    bool keepsScrollIndicators() const { return keepsIndicators_; }
    void setKeepsScrollIndicators(bool k) { keepsIndicators_ = k; }
    bool scrollIndicatorsVisible() const { return indicatorTimer_ != 0 || (keepsIndicators_ && flashed_); }
    // Where the indicators are drawn, in the view's own (content) coordinates; empty when not shown.
    Rect verticalScrollIndicatorFrame() const;
    Rect horizontalScrollIndicatorFrame() const;
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return delegate_.lock(); }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // The largest offset that keeps content on screen (insets included).
    Point maximumContentOffset() const;
    Point minimumContentOffset() const;
    void scrollRectToVisible(const Rect& rect, bool animated);

    // A person's drag of the content by (dx, dy) finger movement (content moves with the finger: the
    // offset changes by -dx, -dy): beginDragging, dragBy, endDragging in one.
    void drag(double dx, double dy);
    // The steps of a drag, as the window sends them while a finger moves over the scroll view:
    // willBeginDragging; didScroll per step; didEndDragging, then deceleration to a resting offset (a page
    // when paging, else inside the content) on the clock. Steps outside a begun drag do nothing.
    void beginDragging();
    void dragBy(double dx, double dy);
    void endDragging();
    // A tap on the status bar.
    void scrollToTop();

    static constexpr double kDecelerationDuration = 0.3;
    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kIndicatorFlashDuration = 1.0;
    static constexpr double kIndicatorThickness = 2.5;
    static constexpr double kIndicatorMinimumLength = 7;

protected:
    // Called after every offset change (before the delegate); table views lay out rows here.
    virtual void contentOffsetDidChange() {}
    void setOffsetQuietly(Point p);

private:
    Point clampOffset(Point p) const;
    Point pageOffset(Point p) const;
    void notifyScroll();

    Size contentSize_;
    EdgeInsets contentInset_;
    bool paging_ = false;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool showsV_ = true;
    bool showsH_ = true;
    bool scrollsToTop_ = true;
    bool dragging_ = false;
    bool decelerating_ = false;
    uint64_t timer_ = 0;
    uint64_t indicatorTimer_ = 0;
    bool keepsIndicators_ = false;
    // The indicators have been flashed at least once.
    bool flashed_ = false;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

} // namespace ui
