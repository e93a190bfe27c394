#pragma once
// MWBaseActionViewController: a list fed by one request action (MWBaseAction). A first request (or a retry)
// shows the waiting view; a failure shows the error view (tap to retry) only while no items have been
// received; the load-more footer shows while fewer items have been received than the server holds; in
// get-all mode every page is fetched one after another.
//
// Subclasses override baseAction() to build their request (for the next page from the current items),
// tableViewArrayWithObj() (answer → every item so far) and tableViewCountWithObj() (answer → the server's
// total), and the cell hooks. The action is released after every answer; the next page is a new action.
//
// Paging ends when the received items reach the server's total, and also when a next page adds no item
// (a server whose total over-counts cannot keep the footer, or get-all mode, going for ever).
//
// Thread contract: main thread only. Ownership: the screen holds its action while it runs and is the
// action's delegate (not retained by it); views it shows are held by the view tree.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/base/MWBaseTableViewController.h"
#include "app/kit/base/MWLoadMoreFooterView.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/protocol/transport/MWBaseAction.h"

class MWNewErrorView;
class MWNewLoadingView;

class MWBaseActionViewController : public MWBaseTableViewController,
                                   public MWBaseActionDelegate,
                                   public MWLoadMoreFooterDelegate,
                                   public MWEmptyViewTouchDelegate {
public:
    static constexpr int kEmptyViewTag = 987654;

    MWBaseActionViewController();
    ~MWBaseActionViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The action, created when there is none (the base: a plain MWBaseAction with this screen as delegate).
    virtual std::shared_ptr<MWBaseAction> baseAction();
    const std::shared_ptr<MWBaseAction>& currentAction() const { return baseAction_; }
    void setBaseAction(std::shared_ptr<MWBaseAction> action) { baseAction_ = std::move(action); }
    void cancelAction();

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

    // Removes the error view, shows the waiting view and starts the action (the error view's tap).
    virtual void retryAction();
    // Starts the action for the next page, without a waiting view.
    virtual void reloadTableViewDataSource();
    void doneLoadingTableViewData();

    void loadMoreTableFooterDidTriggerRefresh() override { reloadTableViewDataSource(); }
    bool loadMoreTableFooterDataSourceIsLoading() override { return baseAction_ != nullptr; }
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    void showWaiting();
    void removeWaiting();
    // The error view, only while no items have been received.
    virtual void showError(const core::Error& error);
    // The error view even over items.
    void showItemError(const core::Error& error);
    void removeError();
    // The empty view (subclasses call it when an answer holds nothing to show).
    virtual void showErrorView(const std::string& text, bool canTap);
    virtual void removeEmptyView();
    void touchEmptyView() override {}

    // ---- Hooks (empty in the base) ----
    // Every item so far; a list the answer holds is best handed on shared (MWListInfo::sharedResult()).
    virtual SharedItems tableViewArrayWithObj(const MWActionData& data);
    virtual uint32_t tableViewCountWithObj(const MWActionData& data);
    virtual ui::ViewPtr headerViewWithObj(const MWActionData& data);
    virtual ui::ViewPtr footerViewWithObj(const MWActionData& data);
    virtual void actionDidSuccess(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data);
    virtual void actionDidFail(const std::shared_ptr<MWBaseAction>& action, const core::Error& error);
    virtual void updateProgress() {}
    virtual void hasGetAllInfo() {}

    // The items received so far (videos included), which the server's total counts.
    const Items& receivedItems() const { return MWBaseTableViewController::itemArray(); }
    uint32_t netCount() const { return netCount_; }
    bool isGetAll() const { return isGetAll_; }
    void setIsGetAll(bool v) { isGetAll_ = v; }
    bool forceRequestWhenAppear() const { return forceRequestWhenAppear_; }
    void setForceRequestWhenAppear(bool v) { forceRequestWhenAppear_ = v; }
    bool needPullAndrefresh() const { return needPullAndrefresh_; }
    void setNeedPullAndrefresh(bool v) { needPullAndrefresh_ = v; }
    const ui::ViewPtr& tableViewHeaderView() const { return tableViewHeaderView_; }
    void setTableViewHeaderView(ui::ViewPtr v) { tableViewHeaderView_ = std::move(v); }
    const ui::ViewPtr& tableViewFooterView() const { return tableViewFooterView_; }
    void setTableViewFooterView(ui::ViewPtr v) { tableViewFooterView_ = std::move(v); }

    std::shared_ptr<MWNewErrorView> errorView() const { return errorView_.lock(); }
    std::shared_ptr<MWNewLoadingView> waitingView() const { return waitingView_.lock(); }
    const std::shared_ptr<MWLoadMoreFooterView>& loadMoreFooter() const { return footer_; }

private:
    void startAction();
    void showFooter();
    void removeFooter();

    uint32_t netCount_ = 0;
    std::weak_ptr<MWNewErrorView> errorView_;
    std::weak_ptr<MWNewLoadingView> waitingView_;
    std::shared_ptr<MWBaseAction> baseAction_;
    std::shared_ptr<MWLoadMoreFooterView> footer_;
    bool isGetAll_ = false;
    bool forceRequestWhenAppear_ = false;
    bool needPullAndrefresh_ = true;
    ui::ViewPtr tableViewHeaderView_;
    ui::ViewPtr tableViewFooterView_;
    // The received count when the running request is a next page.
    std::optional<size_t> nextPageFrom_;
};

// A list that hides video items while video content is switched off (the setting "videoEnable"). Rows go
// through itemArray() (filtered); paging, get-all and the error rule count the received items.
// Video items are stories (MWAStory) marked as videos.
class MWVideoContainBaseActionController : public MWBaseActionViewController {
public:
    const Items& itemArray() const override;
    void setItemArray(SharedItems items) override;
    // The received items without the videos (the received list itself when it holds none).
    const Items& itemExceptVideoArray() const { return hasVideo_ ? itemExceptVideoArray_ : receivedItems(); }

private:
    // Made only for a list that holds a video: most albums hold none, and then the rows read the received
    // list.
    Items itemExceptVideoArray_;
    bool hasVideo_ = false;
};
