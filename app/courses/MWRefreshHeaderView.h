#pragma once
// MWRefreshHeaderView: the pull-to-refresh header placed above a table's content. Pulling the table down
// past kTriggerHeight and letting go triggers its delegate once, unless a refresh is running; while loading
// it holds the table's top inset open, and dataSourceDidFinishedLoading() closes it again. Its texts show
// only while the table's content is pulled below its top.
//
// Thread contract: main thread only. Create with std::make_shared.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class MWRefreshHeaderView : public ui::View {
public:
    static constexpr double kTriggerHeight = 65;

    struct Delegate {
        std::function<void()> didTriggerRefresh;
        std::function<bool()> isLoading;
    };

    explicit MWRefreshHeaderView(const ui::Rect& frame);

    void setDelegate(Delegate d) { delegate_ = std::move(d); }
    // Shows the current time as the last update.
    void refreshLastUpdatedDate();
    void scrollViewDidScroll(ui::ScrollView& scrollView);
    void scrollViewDidEndDragging(ui::ScrollView& scrollView);
    void dataSourceDidFinishedLoading(ui::ScrollView& scrollView);
    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }

private:
    void revealFor(double contentOffsetY);

    Delegate delegate_;
    std::shared_ptr<ui::Label> statusLabel_;
    std::shared_ptr<ui::Label> dateLabel_;
};
