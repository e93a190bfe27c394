#include "app/community/messages/MWCommentController.h"

#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWCommentData.h"
#include "app/community/messages/MWMessageCells.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/ThreadChecker.h"

MWCommentController::MWCommentController(int32_t storyID) : storyID_(storyID) {
    setHidesBottomBarWhenPushed(true);
}

MWCommentController::~MWCommentController() = default;

void MWCommentController::viewDidLoad() {
    MWListViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(245, 246, 238));
    // Five points higher than the list places its table; the rope hangs in the table's header.
    const auto& table = tableView();
    ui::Rect f = table->frame();
    table->setFrame(ui::Rect(f.x(), f.y() - 5, f.width(), f.height()));
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::SingleLine);
    table->setSeparatorColor(ui::Color::rgb(219, 219, 205));
}

void MWCommentController::viewWillAppear(bool animated) {
    MWListViewController::viewWillAppear(animated);
    setNavBarTitle("评论");
}

std::shared_ptr<MWBaseAction> MWCommentController::action() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto running = runningAction()) return running;
    const int32_t last = comments_.empty() ? 0 : comments_.back()->commentID;
    auto list = std::make_shared<MWGetCommentListAction>(storyID_, last);
    list->setActionDelegate(std::static_pointer_cast<MWCommentController>(shared_from_this()));
    setAction(list);
    return list;
}

void MWCommentController::loadMore() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isLoading()) return;
    reloadTableViewDataSource();
}

std::shared_ptr<ui::TableViewCell>
MWCommentController::tableViewCellForRowAtIndexPath(const ui::IndexPath&, const std::string& id) {
    return MWCommentCell::create(id);
}

void MWCommentController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    auto* row = dynamic_cast<MWCommentCell*>(&cell);
    auto comment = object.as<MWCommentData>();
    if (row && comment) row->setData(comment);
}

double MWCommentController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    auto comment = objectAtRow(ip.row).as<MWCommentData>();
    return comment ? MWCommentCell::heightFor(*comment) : 77;
}

void MWCommentController::requestNullData() {
    // Nothing shown and nothing to come: no footer under the empty view.
    if (footer_) {
        footer_->removeFromSuperview();
        footer_.reset();
    }
    showErrorView(kNoCommentText, false);
}

void MWCommentController::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    if (!info) {
        MWListViewController::onAction(action, data);
        return;
    }
    // Each page follows the shown comments: the list hands the whole list on.
    MWListInfo::Entries all;
    all.reserve(comments_.size() + info->result().size());
    for (const auto& c : comments_)
        all.emplace_back(c);
    for (const auto& e : info->result()) {
        if (auto c = e.as<MWCommentData>()) all.emplace_back(std::move(c));
    }
    auto whole = std::make_shared<MWListInfo>();
    whole->setResult(std::move(all));
    whole->setCountInNet(info->countInNet());
    MWListViewController::onAction(action, MWActionData(whole));
    comments_.clear();
    for (const auto& e : itemArray()) {
        if (auto c = e.as<MWCommentData>()) comments_.push_back(std::move(c));
    }
    if (!comments_.empty()) removeErrTips();
    // While more comments are to come the list's footer sits under the last row.
    if (footer_ && tableView()) {
        const auto& table = tableView();
        table->numberOfSections();
        footer_->setFrame(
            ui::Rect(0, table->contentSize().height, table->bounds().width(), table->bounds().height()));
        footer_->setHidden(false);
    }
}

void MWCommentController::onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) {
    setActionState(StateFailed);
    releaseAction();
    loadingHidden();
    doneLoadingTableViewData();
    if (!comments_.empty()) return;
    const bool offline = error.domain == "com.garrow.service" && error.code == -4;
    removeErrTips();
    showErrorView(offline ? kNoNetworkText : kLoadFailedText, true);
}
