/*
 * Lists the locally stored scene packages in two tabs and lets the user mark and delete them in an
 * edit mode. showLocalItems() loads a tab into internalItems_, and setShown() hands the same rows
 * to the table; both must keep the same order, because cells are filled from internalItems_ by row
 * index. The selection lives twice, as isSelected on the shared items and as selectedItemArray_,
 * and both have to change together. Deleting runs from the edit bar through a confirming alert to
 * deleteSelectedItems(), and doAnimation() then leaves the edit mode and clears the selection.
 */
#include "app/companion/screens/MWSceneManagerViewController.h"

#include <algorithm>

#include "app/companion/CDMItemHelper.h"
#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWSceneData.h"
#include "app/companion/screens/MWSceneUpdateCell.h"
#include "app/kit/common/MWEmptyView.h"
#include "platform/core/ThreadChecker.h"

namespace {

// The layout margin of the scene screens: 44 points below system version 7.0, which this platform is
// not.
constexpr double kSceneManagerMargin = 0;
// Height of both the tab bar and the edit bar, and part of the slide distance, so the edit bar at
// y -50 comes to rest at 0, exactly over the tabs.
constexpr double kSceneManagerBarHeight = 50;

} // namespace

MWSceneManagerViewController::MWSceneManagerViewController() {
    setHidesBottomBarWhenPushed(true);
}

MWSceneManagerViewController::~MWSceneManagerViewController() = default;

// Needs a shared_ptr that already owns the screen, so it must not be called from the constructor
// or the destructor.
std::shared_ptr<MWSceneManagerViewController> MWSceneManagerViewController::managerSelf() {
    return std::static_pointer_cast<MWSceneManagerViewController>(shared_from_this());
}

void MWSceneManagerViewController::viewDidLoad() {
    MWBaseTableViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::whiteColor());
    auto self = managerSelf();
    tabView_ = MWSceneTab::initWithFrame(ui::Rect(0, kSceneManagerMargin, 320, kSceneManagerBarHeight));
    // The delegates are weak, because the screen owns both bars and a strong pointer back would
    // keep all of them alive for good.
    tabView_->setTabDelegate(
        std::weak_ptr<MWSceneTabDelegate>(std::static_pointer_cast<MWSceneTabDelegate>(self)));
    view()->addSubview(tabView_);
    editorView_ =
        MWMyStoryHeaderView::initWithFrame(ui::Rect(0, -kSceneManagerBarHeight, 320, kSceneManagerBarHeight));
    editorView_->setDelegate(std::weak_ptr<MWMyStoryHeaderViewDelegate>(
        std::static_pointer_cast<MWMyStoryHeaderViewDelegate>(self)));
    editorView_->showControlButtons(MWMyStoryHeaderView::kLayoutLocalVideoEdit);
    editorView_->setHidden(true);
    view()->addSubview(editorView_);
    selectedItemArray_.clear();
}

void MWSceneManagerViewController::viewWillAppear(bool animated) {
    MWBaseTableViewController::viewWillAppear(animated);
    setNavBarTitle("动画及背景管理");
    setRightButtonWithTitle("编辑", managerSelf(), &MWSceneManagerViewController::editorPressed);
    // The edit mode can still be on when the screen appears again, so the title follows isEditing_
    // and not the default given above.
    if (rightItemButton()) rightItemButton()->setTitle(isEditing_ ? "完成" : "编辑");
    if (tableView()) {
        const ui::Rect b = view()->bounds();
        // The table takes what the tab bar leaves: in a view 600 high it starts at 50 and is 550
        // high.
        tableView()->setFrame(ui::Rect(0, kSceneManagerMargin + kSceneManagerBarHeight, b.width(),
                                       b.height() - kSceneManagerMargin - kSceneManagerBarHeight));
    }
    // Each appearance goes back to the first tab and reloads it, which also drops the selection.
    firstTab();
}

void MWSceneManagerViewController::firstTab() {
    showLocalItems(2);
}

void MWSceneManagerViewController::secondTab() {
    showLocalItems(1);
}

// Loads one tab. The kinds run opposite to the tabs: kind 2 is tab 1 and kind 1 is tab 2.
void MWSceneManagerViewController::showLocalItems(uint32_t kind) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (tabView_) tabView_->setTabType(kind == 2 ? 1 : 2);
    // The selection belongs to the rows of the tab it was made on.
    clearSelection();
    // Stays empty when the lookup returns nothing, so the tab then shows the empty message instead
    // of the rows of the tab before.
    SceneItems items;
    if (auto rows = CDMItemHelper::getLocalSceneItemsWithType(kind)) {
        items = CDMItemHelper::CDObjectToMemoryObject(*rows);
    }
    internalItems_ = items;
    setShown(items);
    if (tableView()) tableView()->reloadData();
    showErrorViewLogic();
}

void MWSceneManagerViewController::setShown(const SceneItems& items) {
    Items rows;
    rows.reserve(items.size());
    for (const auto& item : items)
        rows.emplace_back(item);
    setItemArray(std::move(rows));
}

// Brings the empty message in line with internalItems_, so call it after each change of that list.
// The message is found by its tag, which keeps a second one from being added when the list is
// still empty.
void MWSceneManagerViewController::showErrorViewLogic() {
    if (auto v = view()->viewWithTag(kManagerEmptyViewTag)) {
        if (!internalItems_.empty()) v->removeFromSuperview();
        return;
    }
    if (!internalItems_.empty()) return;
    const ui::Rect frame = tableView() ? tableView()->frame() : view()->bounds();
    auto empty = MWEmptyView::initWithContent("目前还没有内容哦~", false);
    empty->setImageName("zirudazijianying_brown.png");
    empty->setChangeTextColor(ui::Color::rgb(146, 119, 85));
    empty->update();
    empty->setFrame(frame);
    empty->setTag(kManagerEmptyViewTag);
    if (auto group = empty->emptyBackgroundView()) {
        ui::Rect f = group->frame();
        // Centred in the table's area and moved up by 30: a group 100 high in a frame of 500 gets
        // y 250 - 50 - 30 = 170.
        group->setFrame(ui::Rect(f.x(), frame.height() / 2 - f.height() / 2 - 30, f.width(), f.height()));
    }
    view()->addSubview(empty);
    // The message was added last and would cover the edit bar, so the bar is brought back above
    // it.
    if (editorView_) view()->bringSubviewToFront(editorView_);
}

std::shared_ptr<ui::TableViewCell>
MWSceneManagerViewController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                             const std::string& cellIdentifier) {
    return MWLocalSceneCell::create(cellIdentifier);
}

void MWSceneManagerViewController::updateTableViewCellAtIndexPath(ui::TableViewCell& cell,
                                                                  const ui::IndexPath& indexPath) {
    auto* row = dynamic_cast<MWLocalSceneCell*>(&cell);
    if (!row || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= internalItems_.size()) return;
    const auto& item = internalItems_[static_cast<size_t>(indexPath.row)];
    row->setCellData(item);
    row->updateCell();
    // A reused cell already has its button, so it is added only once; picture, label and
    // visibility are set on each update, because the cell may come from another row.
    if (!cell.viewWithTag(kSelectButtonTag)) addSelectedButtonToCell(cell);
    if (auto button = std::dynamic_pointer_cast<ui::Button>(cell.viewWithTag(kSelectButtonTag))) {
        setSelectionPicture(*button, item->isSelected);
        // The round mark alone: named after the package it selects, so a tap by text picks the row.
        button->setAccessibilityLabel(std::string(kSelectLabel) + " " + item->title);
        button->setHidden(!isEditing_);
    }
}

void MWSceneManagerViewController::setSelectionPicture(ui::Button& button, bool selected) const {
    button.setImageNamed(selected ? MWMyStoryHeaderView::kSelectedImage
                                  : MWMyStoryHeaderView::kUnselectedImage);
}

void MWSceneManagerViewController::addSelectedButtonToCell(ui::TableViewCell& cell) {
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(270, 17, 31, 31));
    button->setTag(kSelectButtonTag);
    button->setExclusiveTouch(true);
    button->addTarget(managerSelf(), &MWSceneManagerViewController::cellSelectedBtnPressed,
                      ui::ControlEventTouchUpInside);
    auto* row = dynamic_cast<MWSceneUpdateCell*>(&cell);
    setSelectionPicture(*button, row && row->cellData() && row->cellData()->isSelected);
    button->setHidden(!isEditing_);
    cell.contentView()->addSubview(button);
}

// The button does not know its row. The search climbs the superviews to the enclosing cell and
// takes the item from there, so it does not depend on row numbers.
void MWSceneManagerViewController::cellSelectedBtnPressed(ui::Button& sender) {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::shared_ptr<MWSceneUpdateCell> cell;
    for (ui::ViewPtr v = sender.superview(); v && !cell; v = v->superview())
        cell = std::dynamic_pointer_cast<MWSceneUpdateCell>(v);
    if (!cell || !cell->cellData()) return;
    const auto item = cell->cellData();
    item->isSelected = !item->isSelected;
    setSelectionPicture(sender, item->isSelected);
    // Removed first in either case, so an item can never stand in the selection twice.
    std::erase(selectedItemArray_, item);
    if (item->isSelected) selectedItemArray_.push_back(item);
    sender.setHidden(!isEditing_);
}

void MWSceneManagerViewController::editorPressed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (internalItems_.empty()) {
        ui::Toast::showCentred("无可编辑资源", 1.0);
        return;
    }
    // A press during the slide is dropped; the end of the slide takes the flag down again.
    if (!isAnimating_) doAnimation();
}

// Switches between viewing and editing. isEditing_ still holds the old mode at the branch, so
// false means that the bar has to come in.
void MWSceneManagerViewController::doAnimation() {
    STORYAPP_DCHECK_MAIN_THREAD();
    isAnimating_ = true;
    // The slide may outlast the screen, so the completions hold the screen weakly; the bar is held
    // strongly and is there until the slide ends.
    std::weak_ptr<MWSceneManagerViewController> weak = managerSelf();
    auto bar = editorView_;
    const double distance = kSceneManagerBarHeight + kSceneManagerMargin;
    if (!isEditing_) {
        bar->setHidden(false);
        view()->bringSubviewToFront(bar);
        const ui::Rect f = bar->frame();
        ui::View::animate(
            kSlideSeconds,
            [bar, f, distance] { bar->setFrame(ui::Rect(f.x(), f.y() + distance, f.width(), f.height())); },
            [weak](bool) {
                if (auto screen = weak.lock()) screen->isAnimating_ = false;
            });
    } else {
        myStoryHeaderViewCancelAllSelected();
        const ui::Rect f = bar->frame();
        ui::View::animate(
            kSlideSeconds,
            [bar, f, distance] { bar->setFrame(ui::Rect(f.x(), f.y() - distance, f.width(), f.height())); },
            [weak, bar](bool) {
                // Hidden only when the slide is over, or the bar would vanish instead of moving
                // out.
                bar->setHidden(true);
                bar->retStatus();
                if (auto screen = weak.lock()) screen->isAnimating_ = false;
            });
    }
    // Changed at once and not at the end of the slide, because the title and the reloaded cells
    // below read the new mode.
    isEditing_ = !isEditing_;
    if (rightItemButton()) rightItemButton()->setTitle(isEditing_ ? "完成" : "编辑");
    if (tableView()) tableView()->reloadData();
}

// Walks both lists, because after a deletion the removed items are left only in
// selectedItemArray_.
void MWSceneManagerViewController::clearSelection() {
    for (const auto& item : internalItems_)
        item->isSelected = false;
    for (const auto& item : selectedItemArray_)
        item->isSelected = false;
    selectedItemArray_.clear();
}

void MWSceneManagerViewController::myStoryHeaderViewAllSelected() {
    // Copies the list of pointers, so removing entries from one list later leaves the other as it
    // is, while the items stay shared.
    selectedItemArray_ = internalItems_;
    for (const auto& item : internalItems_)
        item->isSelected = true;
    if (tableView()) tableView()->reloadData();
}

void MWSceneManagerViewController::myStoryHeaderViewCancelAllSelected() {
    clearSelection();
    if (tableView()) tableView()->reloadData();
}

void MWSceneManagerViewController::myStoryHeaderViewBatchDelete() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (selectedItemArray_.empty()) {
        ui::Toast::showCentred("请选择要删除的资源！", 1.0);
        return;
    }
    auto alert = std::make_shared<ui::AlertView>(
        "删除确认", "是否删除已选中的资源?",
        std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<ui::AlertViewDelegate>(managerSelf())),
        "取消", std::vector<std::string>{"确认"});
    alert->show();
}

void MWSceneManagerViewController::alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) {
    // Index 0 is the cancel button and 1 the first of the other titles, here the confirmation.
    if (buttonIndex != 1) return;
    deleteSelectedItems();
    // Has to follow the deletion: leaving the edit mode clears the selection that
    // deleteSelectedItems() works from.
    doAnimation();
}

void MWSceneManagerViewController::deleteSelectedItems() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (selectedItemArray_.empty()) return;
    auto manager = MWAnimationDownloadManager::shared();
    std::vector<int64_t> ids;
    for (const auto& item : selectedItemArray_) {
        // Cleared before updateData(), so that the manager is given the item as no longer local.
        item->isInLocal = false;
        manager->updateData(*item);
        ids.push_back(item->fileId);
        // Erases from internalItems_ while the loop runs over selectedItemArray_, a separate
        // vector, so the iteration stays valid.
        std::erase(internalItems_, item);
    }
    setShown(internalItems_);
    if (tableView()) tableView()->reloadData();
    showErrorViewLogic();
    // One type serves for all ids: changing tabs clears the selection, so the selected items come
    // from a single tab.
    CDMItemHelper::deleteLocalSceneItems(selectedItemArray_.front()->type, ids);
}
