// MWCustomListContrller: the user's lists, their menu, and deleting a list.
#include "app/library/MWCustomListContrller.h"

#include <algorithm>

#include "app/foundation/CDFolder.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/library/MWCustomDetailController.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/SimpleControls.h"

namespace {

const ui::Color kLightBeige = ui::Color::rgb(247, 247, 245);

} // namespace

MWCustomListContrller::MWCustomListContrller() = default;

MWCustomListContrller::~MWCustomListContrller() {
    if (storyMenuView_) storyMenuView_->setDelegate({});
}

void MWCustomListContrller::viewDidLoad() {
    MWMyStoryBaseController::viewDidLoad();
    view()->setBackgroundColor(kLightBeige);
    tableView()->setBackgroundColor(ui::Color::clear());
}

void MWCustomListContrller::viewWillAppear(bool animated) {
    MWMyStoryBaseController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    generateDataSource();
    tableView()->reloadData();
}

void MWCustomListContrller::generateDataSource() {
    STORYAPP_DCHECK_MAIN_THREAD();
    Items lists;
    for (auto& folder : MWLocalStoryHandler::readUserDefinedFolders())
        lists.emplace_back(folder);
    setItems(std::move(lists));
}

std::vector<MWCustomListContrller::Folder> MWCustomListContrller::lists() const {
    std::vector<Folder> out;
    for (const auto& item : items())
        if (auto folder = item.as<CDFolder>()) out.push_back(folder);
    return out;
}

MWCustomListContrller::Folder MWCustomListContrller::listAtRow(int row) const {
    const auto& all = items();
    if (row < 0 || static_cast<size_t>(row) >= all.size()) return nullptr;
    return all[static_cast<size_t>(row)].as<CDFolder>();
}

// ---- The list menu ----

void MWCustomListContrller::customListPopMenClick(MWCustomCell& cell) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto folder = cell.customFolder();
    if (!folder) return;
    if (storyMenuView_) storyMenuView_->setDelegate({});
    storyMenuView_ = MWNewStoryMenuView::initWithType(kListMenuType, folder->name().value_or(std::string()));
    storyMenuView_->setUserInfo(folder);
    storyMenuView_->setDelegate(
        std::dynamic_pointer_cast<MWNewStoryMenuViewSelectDelegate>(shared_from_this()));
    storyMenuView_->showMenuView();
}

void MWCustomListContrller::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto* held = std::any_cast<Folder>(&menu.userInfo());
    if (!held || !*held) return;
    const Folder folder = *held;
    if (functionType == kFunctionRename) {
        needRenameAlbumName(folder->name().value_or(std::string()), folder);
    } else if (functionType == kFunctionDelete) {
        deleteOneCustomList(folder);
    }
}

// ---- Deleting a list ----

void MWCustomListContrller::deleteOneCustomList(const Folder& folder) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!folder || deleteOperation_) return;
    showProgressView();
    deleteCustomFolder(folder);
    // The model queued the store change on the serial queue: an operation queued after it completes once
    // the list is gone (or its delete failed).
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    deleteOperation_ = MWSingleOperationQueue::operationWithBlock({}, [weak, folder] {
        auto self = std::dynamic_pointer_cast<MWCustomListContrller>(weak.lock());
        if (!self) return;
        self->updateUI(folder);
        self->hideProgressView();
        self->deleteOperation_.reset();
    });
    MWSingleOperationQueue::addOperation(deleteOperation_);
}

void MWCustomListContrller::deleteCustomFolder(const Folder& folder) {
    MWMyStoriesManager::sharedInstance()->deleteCustomFolder(folder);
}

void MWCustomListContrller::updateUI(const Folder& folder) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!folder) return;
    // Seen again from the main context: a list still stored was not deleted and keeps its row.
    if (MWLocalStoryHelper::getCurrentThreadFolder(folder)) return;
    const auto id = folder->objectID();
    Items kept;
    for (const auto& item : items()) {
        auto list = item.as<CDFolder>();
        if (!list || list->objectID() != id) kept.push_back(item);
    }
    setItems(std::move(kept));
    tableView()->reloadData();
}

void MWCustomListContrller::showProgressView() {
    if (progressView_) return;
    progressView_ = std::make_shared<ui::View>(view()->bounds());
    progressView_->setTag(kProgressViewTag);
    progressView_->setBackgroundColor(ui::Color::black().withAlpha(0.3));
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
    spinner->setCenter(ui::Point{progressView_->bounds().midX(), progressView_->bounds().midY()});
    spinner->startAnimating();
    progressView_->addSubview(spinner);
    view()->addSubview(progressView_);
}

void MWCustomListContrller::hideProgressView() {
    if (!progressView_) return;
    progressView_->removeFromSuperview();
    progressView_.reset();
}

void MWCustomListContrller::enterCustomDetailController(const Folder& folder) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!folder) return;
    auto detail = std::make_shared<MWCustomDetailController>();
    detail->setAlbumName(folder->name().value_or(std::string()));
    detail->setFolder(folder);
    if (auto nav = navigationController()) nav->pushViewController(detail, true);
}

void MWCustomListContrller::createRowTapped() {
    createOneNewCustomList();
}

// ---- Table ----

int MWCustomListContrller::numberOfRowsInSection(ui::TableView&, int section) {
    if (section == 0) return static_cast<int>(items().size());
    return section == 1 ? 1 : 0;
}

std::shared_ptr<ui::TableViewCell>
MWCustomListContrller::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        auto cell =
            std::dynamic_pointer_cast<MWCustomCell>(tableView.dequeueReusableCell(MWCustomCell::kIdentifier));
        if (!cell)
            cell = std::make_shared<MWCustomCell>(ui::TableViewCellStyle::Default, MWCustomCell::kIdentifier);
        cell->setPopMenuDelegate(std::dynamic_pointer_cast<MWCustomCellDelegate>(shared_from_this()));
        cell->setCustomFolder(listAtRow(indexPath.row));
        cell->update();
        return cell;
    }
    auto cell = tableView.dequeueReusableCell(MWAddNewCustomListCell::kIdentifier);
    if (!cell)
        cell = std::make_shared<MWAddNewCustomListCell>(ui::TableViewCellStyle::Default,
                                                        MWAddNewCustomListCell::kIdentifier);
    return cell;
}

void MWCustomListContrller::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (indexPath.section == 0) {
        enterCustomDetailController(listAtRow(indexPath.row));
    } else if (indexPath.section == 1) {
        createRowTapped();
        MWStatHelper::reportEvent(kCreateClickedEvent);
    }
}
