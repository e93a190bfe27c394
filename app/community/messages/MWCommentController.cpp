#include "app/community/messages/MWCommentController.h"

#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWCommentData.h"
#include "app/community/messages/MWMessageCells.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/ThreadChecker.h"

namespace {
constexpr const char* kCommentCellId = "MWCommentCell";
}

MWCommentController::MWCommentController(int32_t storyID) : storyID_(storyID) {
    setHidesBottomBarWhenPushed(true);
}

MWCommentController::~MWCommentController() {
    if (listAction_) listAction_->setActionDelegate({});
}

void MWCommentController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(245, 246, 238));
    const auto bounds = view()->bounds();
    tableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 15, bounds.size.width, bounds.size.height - 15});
    // The page is built at the screen's size and then fitted under the bar: the list follows, so its last
    // rows scroll into view above the window's foot.
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setSeparatorColor(ui::Color::rgb(219, 219, 205));
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setTableFooterView(std::make_shared<ui::View>(ui::Rect{}));
    auto self = std::static_pointer_cast<MWCommentController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    loadMore();
}

void MWCommentController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNavBarTitle("评论");
}

void MWCommentController::loadMore() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (listAction_) return;
    const int32_t last = comments_.empty() ? 0 : comments_.back()->commentID;
    listAction_ = std::make_shared<MWGetCommentListAction>(storyID_, last);
    listAction_->setActionDelegate(std::static_pointer_cast<MWCommentController>(shared_from_this()));
    listAction_->start();
}

int MWCommentController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(comments_.size());
}

std::shared_ptr<ui::TableViewCell> MWCommentController::cellForRowAtIndexPath(ui::TableView& table,
                                                                              const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MWCommentCell>(table.dequeueReusableCell(kCommentCellId));
    if (!cell) cell = MWCommentCell::create(kCommentCellId);
    cell->setData(comments_.at(static_cast<size_t>(ip.row)));
    return cell;
}

double MWCommentController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return MWCommentCell::heightFor(*comments_.at(static_cast<size_t>(ip.row)));
}

void MWCommentController::touchEmptyView() {
    removeEmptyView();
    loadMore();
}

void MWCommentController::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    if (action != listAction_) return;
    listAction_.reset();
    auto info = data.as<MWListInfo>();
    if (!info) return;
    for (const auto& e : info->result()) {
        if (auto c = e.as<MWCommentData>()) comments_.push_back(std::move(c));
    }
    total_ = info->countInNet();
    tableView_->reloadData();
    removeEmptyView();
    if (comments_.empty()) showEmptyView("这个故事还没有评论哦\n快来评论一下吧", false);
}

void MWCommentController::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    if (action != listAction_) return;
    listAction_.reset();
    if (!comments_.empty()) return;
    const bool offline = error.domain == "com.garrow.service" && error.code == -4;
    showEmptyView(offline ? "当前无网络\n请点击屏幕刷新" : "列表拉取失败\n请点击屏幕刷新", true);
}

void MWCommentController::showEmptyView(const std::string& text, bool canTap) {
    removeEmptyView();
    auto empty = MWEmptyView::initWithContent(text, canTap);
    empty->setBackgroundColor(ui::Color::clear());
    empty->setFrame(ui::Rect{0, 80, view()->bounds().size.width, view()->bounds().size.height});
    empty->setTag(kEmptyViewTag);
    empty->setEmptyViewTouchDelegate(std::static_pointer_cast<MWCommentController>(shared_from_this()));
    tableView_->addSubview(empty);
}

void MWCommentController::removeEmptyView() {
    if (!tableView_) return;
    while (auto v = tableView_->viewWithTag(kEmptyViewTag))
        v->removeFromSuperview();
}
