#pragma once
// MWLoadMoreFooterView: the pull-up footer placed below a list's last row. Pulling the list past its end
// by more than kTriggerDistance and letting go asks the delegate to load more, unless the delegate says a
// load is already running; the list tells it when the load has finished.
//
// Ownership: the table holds it as a subview; the delegate is not retained. Main thread only.
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class MWLoadMoreFooterDelegate {
public:
    virtual ~MWLoadMoreFooterDelegate() = default;
    virtual void loadMoreTableFooterDidTriggerRefresh() {}
    virtual bool loadMoreTableFooterDataSourceIsLoading() { return false; }
};

class MWLoadMoreFooterView : public ui::View {
public:
    enum class State { Normal, Pulling, Loading };
    static constexpr double kTriggerDistance = 65;

    explicit MWLoadMoreFooterView(const ui::Rect& frame);

    void setDelegate(std::weak_ptr<MWLoadMoreFooterDelegate> d) { delegate_ = std::move(d); }
    State state() const { return state_; }

    // Forwarded by the list.
    void loadMoreScrollViewDidScroll(ui::ScrollView& scrollView);
    void loadMoreScrollViewDidEndDragging(ui::ScrollView& scrollView);
    void loadMoreScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView);

private:
    // How far the list is pulled past its end.
    static double pullDistance(const ui::ScrollView& scrollView);
    void setState(State s);

    std::weak_ptr<MWLoadMoreFooterDelegate> delegate_;
    std::shared_ptr<ui::Label> label_;
    State state_ = State::Normal;
};
