#pragma once
// BGVBaseListView: a plain table wrapped with a pull-to-refresh header and a load-more footer, as the rank
// list and the contest tab pages use it.
//
//   auto list = BGVBaseListView::create(frame, dataSource, tableDelegate);
//   list->setRefreshDelegate(screen);          // didStartHeaderRefresh / didStartFooterRefresh
//   list->setUseHeaderRefreshView(true);
//   list->refresh();                           // as if the user had pulled: one didStartHeaderRefresh
//   ...                                        // when the page arrives:
//   list->resetHeaderRefreshView();            // reloads, scrolls back, clears the loading flag
//
// The one rule: a header (footer) that has triggered stays loading, and triggers no second refresh, until
// its reset is called; a screen must reset on success and on failure, or the list never refreshes again.
//
// The list view is the table's delegate: row heights and scroll events go on to the given table delegate
// (rows are 44 points when it gives none). The footer sits below the last row, or below the visible area
// when the content is shorter than the table (resetFooterViewFrame). While the user drags or the table
// flings, the shared image request queue is suspended so that picture downloads wait.
//
// Ownership: the data source, the table delegate and the refresh delegate are not retained. Main thread
// only.
#include <memory>

#include "app/kit/base/MWLoadMoreFooterView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

// Optional methods: a refresh started by the header (pull down) or the footer (pull up).
class BGVRefreshHeaderAndFooterDelegate {
public:
    virtual ~BGVRefreshHeaderAndFooterDelegate() = default;
    virtual void didStartHeaderRefresh() {}
    virtual void didStartFooterRefresh() {}
};

// The pull-to-refresh header above the table's content. It triggers when the table is released pulled
// down by at least kTriggerHeight plus the top offset; while loading it holds the top inset open.
class BGVRefreshHeaderView : public ui::View {
public:
    static constexpr double kTriggerHeight = 65;
    static constexpr double kLoadingInset = 60;

    explicit BGVRefreshHeaderView(const ui::Rect& frame);

    double topOffset() const { return topOffset_; }
    void setTopOffset(double offset) { topOffset_ = offset; }
    bool isLoading() const { return loading_; }
    // Answers whether the release triggered a refresh (the caller then tells its delegate).
    bool scrollViewDidEndDragging(ui::ScrollView& scrollView);
    void scrollViewDidScroll(ui::ScrollView& scrollView);
    // Ends the loading state: closes the inset, scrolls back and shows the time of the update.
    void dataSourceDidFinishedLoading(ui::ScrollView& scrollView);
    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }

private:
    double topOffset_ = 0;
    bool loading_ = false;
    std::shared_ptr<ui::Label> statusLabel_;
    std::shared_ptr<ui::Label> dateLabel_;
};

class BGVBaseListView : public ui::View, public ui::TableViewDelegate, public MWLoadMoreFooterDelegate {
public:
    static constexpr double kDefaultRowHeight = 44;
    // How far above the top refresh() scrolls the table (beyond the header's trigger height).
    static constexpr double kProgrammaticPull = 70;

    // Use create(): the list view must be shared before the table can hold it as its delegate.
    BGVBaseListView(ui::Rect frame, std::weak_ptr<ui::TableViewDataSource> dataSource,
                    std::weak_ptr<ui::TableViewDelegate> tableViewDelegate);
    static std::shared_ptr<BGVBaseListView> create(ui::Rect frame,
                                                   std::weak_ptr<ui::TableViewDataSource> dataSource,
                                                   std::weak_ptr<ui::TableViewDelegate> tableViewDelegate);

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    std::shared_ptr<ui::TableViewDelegate> tableViewDelegate() const { return tableViewDelegate_.lock(); }
    void setTableViewDelegate(std::weak_ptr<ui::TableViewDelegate> d) { tableViewDelegate_ = std::move(d); }
    std::shared_ptr<BGVRefreshHeaderAndFooterDelegate> refreshDelegate() const {
        return refreshDelegate_.lock();
    }
    void setRefreshDelegate(std::weak_ptr<BGVRefreshHeaderAndFooterDelegate> d) {
        refreshDelegate_ = std::move(d);
    }

    bool useHeaderRefreshView() const { return headerView_ != nullptr; }
    bool useFooterRefreshView() const { return footerView_ != nullptr; }
    // On: adds the view (when absent) and clears its loading flag. Off: removes and releases it.
    void setUseHeaderRefreshView(bool use);
    void setUseFooterRefreshView(bool use);
    const std::shared_ptr<BGVRefreshHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<MWLoadMoreFooterView>& footerView() const { return footerView_; }
    bool isHeaderLoading() const { return headerLoading_; }
    bool isFooterLoading() const { return footerLoading_; }

    // End the loading state: reload the table, let the view scroll back, place the footer, clear the flag.
    void resetHeaderRefreshView();
    void resetFooterRefreshView();
    // Starts a refresh as if the user had pulled (nothing when the header is off or already loading).
    void refresh();

    double topOffset() const { return topOffset_; }
    // A new value becomes the table's top content inset (other insets kept) and the header's offset.
    void setTopOffset(double offset);
    void reloadData();
    // Puts the footer just below the last row, or below the visible area when the content is shorter.
    void resetFooterViewFrame();
    // Restart / stop the picture loads of the visible contest all-list cells (tower cells are left alone).
    void imagesStartLoading();
    void imagesStopLoading();

    // ui::TableViewDelegate (the table's delegate is the list view).
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    bool scrollViewShouldScrollToTop(ui::ScrollView& scrollView) override;
    void scrollViewDidScrollToTop(ui::ScrollView& scrollView) override;

    // MWLoadMoreFooterDelegate
    void loadMoreTableFooterDidTriggerRefresh() override;
    bool loadMoreTableFooterDataSourceIsLoading() override { return footerLoading_; }

    void layoutSubviews() override;

private:
    void headerDidTrigger();

    std::shared_ptr<ui::TableView> tableView_;
    std::weak_ptr<ui::TableViewDataSource> dataSource_;
    std::weak_ptr<ui::TableViewDelegate> tableViewDelegate_;
    std::weak_ptr<BGVRefreshHeaderAndFooterDelegate> refreshDelegate_;
    std::shared_ptr<BGVRefreshHeaderView> headerView_;
    std::shared_ptr<MWLoadMoreFooterView> footerView_;
    bool headerLoading_ = false;
    bool footerLoading_ = false;
    double topOffset_ = 0;
};
