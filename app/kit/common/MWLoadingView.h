#pragma once
// MWLoadingView: the older waiting view: a "loading" picture with three dots that appear one by one,
// ticking every 0.3 s between startAnimation and stopAnimation.
//
// Ownership: made with create() (frame from the caller), which builds and starts it. The tick timer is a
// member that holds the view only weakly, so releasing the view stops it; owners still send stopAnimation
// (or hidden) when the wait ends. The delegate is not retained. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/core/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWLoadingDelegate {
public:
    virtual ~MWLoadingDelegate() = default;
    virtual void loadingHidden() {}
};

class MWLoadingView : public ui::View {
public:
    static constexpr double kTickInterval = 0.3;

    static std::shared_ptr<MWLoadingView> create(const ui::Rect& frame);
    explicit MWLoadingView(const ui::Rect& frame);

    // Starts ticking from count 0; does nothing while a timer runs.
    void startAnimation();
    void stopAnimation();
    // Stops and tells the delegate.
    void hidden();
    // One tick: count += 1, then the dots by count modulo 4.
    void loading();

    std::shared_ptr<MWLoadingDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWLoadingDelegate> d) { delegate_ = std::move(d); }
    int32_t count() const { return count_; }
    bool isAnimating() const { return timer_.isValid(); }
    const std::shared_ptr<ui::ImageView>& firstPoint() const { return firstPoint_; }
    const std::shared_ptr<ui::ImageView>& secondPoint() const { return secondPoint_; }
    const std::shared_ptr<ui::ImageView>& thirdPoint() const { return thirdPoint_; }
    const std::shared_ptr<ui::View>& loadingbackView() const { return loadingbackView_; }

private:
    std::weak_ptr<MWLoadingDelegate> delegate_;
    std::shared_ptr<ui::ImageView> firstPoint_, secondPoint_, thirdPoint_;
    core::Timer timer_;
    std::shared_ptr<ui::View> loadingbackView_;
    int32_t count_ = 0;
};
