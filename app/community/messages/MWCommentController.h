#pragma once
// MWCommentController: a recording's comments as a list page (title "评论"), built on the older list
// screen (MWListViewController), which fetches the first page the first time the page appears (behind the
// older loading view), hangs the rope in the table's header after an answer, and loads the next page from
// its load-more footer or loadMore(). Each page asks for the comments after the last shown one (command
// 530) and is appended to the shown ones; deleted comments are not shown. An empty first answer shows
// "这个故事还没有评论哦\n快来评论一下吧"; a failed load on an empty list shows the list's older error view
// (tappable, a tap loads again) with "当前无网络\n请点击屏幕刷新" without a network and
// "列表拉取失败\n请点击屏幕刷新" otherwise.
//
//   navigation->pushViewController(std::make_shared<MWCommentController>(storyID), true);
//
// Thread contract: main thread only.
#include <memory>
#include <vector>

#include "app/kit/base/MWTableViewController.h"

class MWCommentData;

class MWCommentController : public MWListViewController {
public:
    static constexpr int kEmptyViewTag = MWListViewController::kErrorTag;
    static constexpr const char* kNoCommentText = "这个故事还没有评论哦\n快来评论一下吧";
    static constexpr const char* kNoNetworkText = "当前无网络\n请点击屏幕刷新";
    static constexpr const char* kLoadFailedText = "列表拉取失败\n请点击屏幕刷新";

    explicit MWCommentController(int32_t storyID);
    ~MWCommentController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The list request: the comments after the last shown one (0 when none is shown), with this page as
    // its delegate.
    std::shared_ptr<MWBaseAction> action() override;
    // Loads the page after the last shown comment; nothing while a load runs.
    void loadMore();
    bool isLoading() const { return actionState() == StateRequesting || reloading(); }
    bool hasMore() const { return static_cast<int64_t>(comments_.size()) < countInNet(); }
    const std::vector<std::shared_ptr<MWCommentData>>& comments() const { return comments_; }

    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const ui::IndexPath& ip,
                                                                      const std::string& identifier) override;
    using MWListViewController::updateTableViewCell;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    void requestNullData() override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

private:
    int32_t storyID_;
    std::vector<std::shared_ptr<MWCommentData>> comments_;
};
