#pragma once
// MWCommentController: a recording's comments as a list page (title "评论"). It loads the first page of
// comments (command 530) when its view loads and the next page, after the last shown comment, on
// loadMore(); deleted comments are not shown. An empty first answer shows
// "这个故事还没有评论哦\n快来评论一下吧"; a failed load on an empty list shows a tappable error view that
// loads again.
//
//   navigation->pushViewController(std::make_shared<MWCommentController>(storyID), true);
//
// Thread contract: main thread only.
#include <memory>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "platform/ui/TableView.h"

class MWCommentData;
class MWGetCommentListAction;

class MWCommentController : public MWBaseViewController,
                            public MWBaseActionDelegate,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public MWEmptyViewTouchDelegate {
public:
    static constexpr int kEmptyViewTag = 101;

    explicit MWCommentController(int32_t storyID);
    ~MWCommentController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Loads the page after the last shown comment; nothing while a load runs.
    void loadMore();
    bool isLoading() const { return listAction_ != nullptr; }
    bool hasMore() const { return static_cast<int64_t>(comments_.size()) < total_; }
    const std::vector<std::shared_ptr<MWCommentData>>& comments() const { return comments_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void touchEmptyView() override;

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

private:
    void showEmptyView(const std::string& text, bool canTap);
    void removeEmptyView();

    int32_t storyID_;
    int32_t total_ = 0;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWGetCommentListAction> listAction_;
    std::vector<std::shared_ptr<MWCommentData>> comments_;
};
