#include "app/home/discover/MWSearchResultContrller.h"

#include "app/foundation/MWAStory.h"
#include "app/home/discover/MWDiscoverStoryMenu.h"
#include "app/home/discover/MWGetSearchAction.h"
#include "app/player/MWPlayerHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/ui/Screen.h"

MWSearchResultContrller::MWSearchResultContrller(std::string keyWord) : keyWord_(std::move(keyWord)) {}

std::shared_ptr<MWSearchResultContrller> MWSearchResultContrller::initWithKeyWord(std::string keyWord) {
    return std::make_shared<MWSearchResultContrller>(std::move(keyWord));
}

void MWSearchResultContrller::viewDidLoad() {
    MWVideoContainBaseActionController::viewDidLoad();
    const double height = ui::Screen::main().bounds().height() - 44 - 75 - 51;
    view()->setFrame(ui::Rect(0, 0, 320, height));
    view()->setBackgroundColor(ui::Color::clear());
    tableView()->setFrame(view()->bounds());
    emptyView_ = MWEmptyView::initWithContent(kEmptyText, false);
    emptyView_->setFrame(view()->bounds());
    emptyView_->setHidden(true);
    view()->addSubview(emptyView_);
}

void MWSearchResultContrller::viewWillAppear(bool animated) {
    tableView()->setClipsToBounds(true);
    showEmptyView(false);
    MWVideoContainBaseActionController::viewWillAppear(animated);
}

void MWSearchResultContrller::showEmptyView(bool show) {
    if (!emptyView_) return;
    emptyView_->setHidden(!show);
    if (show) view()->bringSubviewToFront(emptyView_);
}

void MWSearchResultContrller::retryAction() {
    if (receivedItems().empty()) return;
    tableView()->setContentOffset(ui::Point{0, 0}, false);
    nextPage_ = false;
    MWVideoContainBaseActionController::retryAction();
}

void MWSearchResultContrller::cancel() {
    cancelAction();
    menuView_.reset();
}

std::shared_ptr<MWBaseAction> MWSearchResultContrller::baseAction() {
    if (!currentAction()) {
        int64_t lastID = 0;
        if (nextPage_ && !receivedItems().empty()) {
            if (auto last = receivedItems().back().as<MWAStory>()) lastID = last->storyID();
        }
        nextPage_ = false;
        auto action = std::make_shared<MWGetSearchAction>(lastID, keyWord_);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWSearchResultContrller>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

void MWSearchResultContrller::reloadTableViewDataSource() {
    nextPage_ = true;
    MWVideoContainBaseActionController::reloadTableViewDataSource();
}

void MWSearchResultContrller::onAction(const std::shared_ptr<MWBaseAction>& action,
                                       const MWActionData& data) {
    auto page = data.as<MWListInfo>();
    auto search = std::dynamic_pointer_cast<MWGetSearchAction>(action);
    if (page && search && search->lastID() != 0 && results_) {
        for (const auto& entry : page->result())
            results_->editableResult().push_back(entry);
        results_->setCountInNet(page->countInNet());
    } else {
        results_ = page;
    }
    MWVideoContainBaseActionController::onAction(action, results_ ? MWActionData(results_) : data);
}

MWBaseTableViewController::SharedItems
MWSearchResultContrller::tableViewArrayWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info ? info->sharedResult() : nullptr;
}

uint32_t MWSearchResultContrller::tableViewCountWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info && info->countInNet() > 0 ? static_cast<uint32_t>(info->countInNet()) : 0;
}

std::shared_ptr<ui::TableViewCell>
MWSearchResultContrller::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                        const std::string& cellIdentifier) {
    auto cell = std::make_shared<MWOneBookStorysCell>(ui::TableViewCellStyle::Default, cellIdentifier);
    cell->setShowAge(true);
    cell->setShowCategoryName(true);
    cell->setOneDelegate(std::weak_ptr<MWOneBookStoryDelete>(
        std::static_pointer_cast<MWSearchResultContrller>(shared_from_this())));
    return cell;
}

void MWSearchResultContrller::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    if (auto row = dynamic_cast<MWOneBookStorysCell*>(&cell)) row->drawCell(object.as<MWAStory>());
}

void MWSearchResultContrller::didSelectedAtObject(const MWCacheValue& object) {
    auto story = object.as<MWAStory>();
    if (!story) return;
    MWStatHelper::reportEvent("MWStat_4_3_SearchResultCellClicked");
    MWPlayerHelper::playStories({story}, story, 1, shared_from_this());
}

void MWSearchResultContrller::actionDidSuccess(const std::shared_ptr<MWBaseAction>&,
                                               const MWActionData& data) {
    std::shared_ptr<const MWListInfo> info = data.as<MWListInfo>(); // read only: the rows share its entries
    showEmptyView(!info || info->result().empty());
}

void MWSearchResultContrller::actionDidFail(const std::shared_ptr<MWBaseAction>&, const core::Error&) {
    showEmptyView(false);
}

void MWSearchResultContrller::onePress(const std::shared_ptr<MWAStory>& story) {
    menuView_ = discover_menu::show(
        story, true, std::static_pointer_cast<MWSearchResultContrller>(shared_from_this()), menuView_);
}

void MWSearchResultContrller::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    auto navigation = navigationController();
    if (!navigation) {
        if (auto parent = parentViewController()) navigation = parent->navigationController();
    }
    discover_menu::select(menu, functionType, {}, navigation, tableView());
}
