/*
 * Answers a table's data source and delegate calls from one item array and a few overridable
 * hooks. A row request runs from cellForRowAtIndexPath, which reuses or creates a cell, to
 * updateTableViewCellAtIndexPath, which tags it and passes updateTableViewCell the value found by
 * objectAtIndexPath; a tap takes the same lookup to didSelectedAtObject. The table exists only
 * once viewDidLoad has run, and viewWillAppear then corrects its frame. The scroll callbacks drive
 * one suspended flag on a queue that other users share, so a callback that sets it relies on a
 * later one to clear it.
 */
#include "app/kit/base/MWBaseTableViewController.h"

#include "platform/net/ImageRequestQueue.h"

namespace {
void suspendImages(bool suspended) {
    net::ImageRequestQueue::shared()->setSuspended(suspended);
}
} // namespace

MWBaseTableViewController::MWBaseTableViewController() = default;

// A caller can keep the table through tableView() after the screen is gone, so both links are
// emptied here. The check covers a screen whose view was never loaded.
MWBaseTableViewController::~MWBaseTableViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void MWBaseTableViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    ui::Rect b = view()->bounds();
    tableView_ =
        ui::make<ui::TableView>(ui::Rect(b.x(), b.y(), b.width(), b.height() - 2), ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setClipsToBounds(false);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    // shared_from_this needs a shared_ptr that already owns the screen, so this can't run from a
    // constructor. The links are weak because the screen owns the table, and a strong link back
    // would keep both alive.
    auto self = std::static_pointer_cast<MWBaseTableViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void MWBaseTableViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    if (!hideNavigationBarWhenPush() && tableView_) {
        // The table starts right below the navigation bar: 44 points down in a view that begins under the
        // bar; our navigation controller already keeps a shown bar's screen below it.
        ui::Rect b = view()->bounds();
        double underBar = navigationController() ? ui::NavigationController::kBarHeight : 0;
        // underBar cancels out of the bottom edge: (44 - underBar) + (height - 46 + underBar) =
        // height - 2, the same 2-point gap as in viewDidLoad. A 480-point view without a
        // navigation controller gives y 44 and height 434, ending at 478.
        tableView_->setFrame(ui::Rect(0, 44 - underBar, b.width(), b.height() - 46 + underBar));
    }
}

std::shared_ptr<ui::TableViewCell>
MWBaseTableViewController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                          const std::string& cellIdentifier) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, cellIdentifier);
}

void MWBaseTableViewController::updateTableViewCell(ui::TableViewCell&, const MWCacheValue&) {}

void MWBaseTableViewController::didSelectedAtObject(const MWCacheValue&) {}

MWCacheValue MWBaseTableViewController::objectAtIndexPath(const ui::IndexPath& indexPath) {
    const Items& items = itemArray();
    // The sign is tested before the cast, since a negative row turned into size_t would become a
    // huge index.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= items.size()) {
        return {};
    }
    return items[static_cast<size_t>(indexPath.row)];
}

int MWBaseTableViewController::positionTag(size_t row, size_t count) {
    // Tested first so that the last row wins: 5 rows give 100, 200, 300, 400, 500, two rows give
    // 100, 500, and a single row gives 500.
    if (row + 1 == count) {
        return 500;
    }
    return row < 3 ? static_cast<int>(row + 1) * 100 : 400;
}

void MWBaseTableViewController::updateTableViewCellAtIndexPath(ui::TableViewCell& cell,
                                                               const ui::IndexPath& indexPath) {
    // The clamp to 0 affects the tag only; for a negative row the lookup below still yields an
    // empty value.
    cell.setTag(positionTag(static_cast<size_t>(std::max(0, indexPath.row)), itemArray().size()));
    updateTableViewCell(cell, objectAtIndexPath(indexPath));
}

int MWBaseTableViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(itemArray().size());
}

std::shared_ptr<ui::TableViewCell>
MWBaseTableViewController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCell(kCellIdentifier);
    if (!cell) {
        cell = tableViewCellForRowAtIndexPath(indexPath, kCellIdentifier);
    }
    // Runs for reused cells too, which may still show an earlier row, so an updateTableViewCell
    // override must also reset what the new object lacks.
    updateTableViewCellAtIndexPath(*cell, indexPath);
    return cell;
}

void MWBaseTableViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                        const ui::IndexPath& indexPath) {
    // The lookup returns by value, so the hook may replace the item array while it runs. A row
    // outside the array reaches the hook as an empty value.
    didSelectedAtObject(objectAtIndexPath(indexPath));
    table.deselectRowAtIndexPath(indexPath, true);
}

void MWBaseTableViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::rgb(247, 247, 245));
}

void MWBaseTableViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    suspendImages(true);
}

void MWBaseTableViewController::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
    // If the list is going to decelerate it is still moving, so the queue stays suspended until
    // scrollViewDidEndDecelerating.
    if (!willDecelerate) {
        suspendImages(false);
    }
}

void MWBaseTableViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
    suspendImages(false);
}

bool MWBaseTableViewController::scrollViewShouldScrollToTop(ui::ScrollView&) {
    suspendImages(true);
    return true;
}

void MWBaseTableViewController::scrollViewDidScrollToTop(ui::ScrollView&) {
    suspendImages(false);
}
